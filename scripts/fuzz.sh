#!/usr/bin/env bash
# Builds the fuzz programs (clang: libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every target for the given time.
#
#   scripts/fuzz.sh [seconds] [target ...]   default 60 s, every target
#   FUZZ_JOBS=2 scripts/fuzz.sh 600          two targets at once
#
# Each run starts from the committed corpus (fuzz/corpus/<target>), the
# regression inputs (fuzz/regressions/<target>) and the seeds the library's
# writers give (make_seeds); what it finds and what it adds go into a folder
# of its own under build/fuzz/runs/, never into the repository. The table at
# the end gives per target the executions, executions per second, coverage
# (cov: edges, ft: features, from libFuzzer's final status line) and the
# findings. Exit status 1 when a target found something or gave no figures;
# 0 without clang (nothing to run: the run is skipped, and says so).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
jobs=${FUZZ_JOBS:-1}
build=${FUZZ_BUILD:-build/fuzz}

if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "fuzz: clang not found, the fuzz targets are not run"
  exit 0
fi

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for f in fuzz/fuzz_*.cpp; do
    t=$(basename "$f" .cpp)
    t=${t#fuzz_}
    if [ "$t" = field_workbook ] && [ ! -f src/field/UoFieldWorkbook.h ]; then continue; fi
    targets+=("$t")
  done
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DSM_FUZZ=ON -DSM_BUILD_TESTS=OFF -DSM_BUILD_BENCH=OFF >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
programs=(make_seeds)
for t in "${targets[@]}"; do programs+=("fuzz_$t"); done
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target "${programs[@]}"

run=$build/runs/$(date +%Y%m%d-%H%M%S)-$$
mkdir -p "$run"
run=$(cd "$run" && pwd)
"$build/fuzz/make_seeds" "$run/seeds" >/dev/null

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

fuzz_one() {
  local t=$1 dir=$run/$1
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
  local inputs=("$dir/corpus")
  # Absolute paths: the targets work in a folder of their own.
  for d in "$PWD/fuzz/corpus/$t" "$PWD/fuzz/regressions/$t" "$run/seeds/$t"; do
    [ -d "$d" ] && inputs+=("$d")
  done
  local rc=0
  # The targets' working folders go below the run (left there when a
  # target dies).
  TMPDIR=$dir/tmp "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=3072 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/" "${inputs[@]}" >"$dir/log" 2>&1 || rc=$?
  echo "$rc" >"$dir/rc"
}

echo "fuzz: ${#targets[@]} targets, ${seconds} s each, $jobs at once; output in $run"
running=0
for t in "${targets[@]}"; do
  fuzz_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

status=0
printf '\n%-16s %12s %9s %7s %8s %7s  %s\n' target execs execs/s cov ft corpus findings
for t in "${targets[@]}"; do
  dir=$run/$t
  rc=$(cat "$dir/rc" 2>/dev/null || echo 1)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/log" | tail -1)
  last=$(grep -E '^#[0-9]+.*cov: ' "$dir/log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  findings=$(find "$dir/artifacts" -type f | wc -l)
  note="none"
  if [ "$findings" -gt 0 ] || [ "$rc" != 0 ]; then
    note="$findings (exit $rc): $(find "$dir/artifacts" -type f | head -3 | tr '\n' ' ')"
    status=1
  elif [ -z "$execs" ] || [ -z "$cov" ]; then
    note="no figures (see $dir/log)"
    status=1
  fi
  printf '%-16s %12s %9s %7s %8s %7s  %s\n' "$t" "${execs:--}" "${rate:--}" "${cov:--}" "${ft:--}" "${corp:--}" "$note"
done
if [ "$status" != 0 ]; then
  echo
  echo "fuzz: findings or failed runs; the logs are in $run/<target>/log. A mended fault's input goes into"
  echo "fuzz/regressions/<target>/ so that the ordinary suite replays it."
fi
exit "$status"
