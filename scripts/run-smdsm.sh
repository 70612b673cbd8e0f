#!/usr/bin/env bash
# Builds the library and the smdsm host (Release) and runs it on the built-in
# caster. Extra arguments go to smdsm (see: ./scripts/run-smdsm.sh --help).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DSM_BUILD_TESTS=OFF -DSM_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc 2>/dev/null || echo 2)" --target smdsm
exec ./build/release/tools/smdsm/smdsm "$@"
