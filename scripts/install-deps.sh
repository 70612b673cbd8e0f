#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the host need.
# Does nothing when they are all present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache
  libzip-dev libpugixml-dev libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-openpyxl python3-pandas
  python3-scipy python3-numpy binutils
  libasio-dev libcairo2-dev libjpeg-dev libpng-dev fonts-dejavu-core chromium curl
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
