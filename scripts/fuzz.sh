#!/usr/bin/env bash
# Builds every fuzz target (each fuzz/*.cpp but StandaloneMain.cpp) with clang, libFuzzer,
# AddressSanitizer and UBSan into build-fuzz/, then runs each for a set time, one after the
# other. Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (default 300 s, all)
# Seeds come from fuzz/corpus/<target>/; inputs libFuzzer finds interesting collect in
# build-fuzz/corpus/<target>/, failing inputs in build-fuzz/crashes/<target>/ (copy each one
# into fuzz/corpus/<target>/ once fixed, so every build replays it).
# LUMIVRA_FUZZ_SEED=N fixes libFuzzer's random seed (the CI step does, so a short run
# explores the same inputs each time and a failure there can be replayed); unset, every run
# explores new ones.
# Prints one line per target, "fuzz: <target> <seconds>s <executions> runs <findings>
# findings", and exits 1 when any target failed to build or found a failure.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*.cpp; do
    name="$(basename "$f" .cpp)"
    [ "$name" = StandaloneMain ] || targets+=("$name")
  done
fi

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
dir=build-fuzz
if [ ! -f "$dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLUMIVRA_FUZZ=ON -DLUMIVRA_SANITIZE=ON -DLUMIVRA_BUILD_APP=OFF -DLUMIVRA_BUILD_TESTS=OFF \
    >/dev/null || { echo "fuzz: configuring $dir with clang failed"; exit 1; }
fi
if ! cmake --build "$dir" -j2 --target "${targets[@]/#/fuzz_}"; then
  echo "fuzz: building the fuzz targets with clang failed"
  exit 1
fi

status=0
seedflag=()
[ -n "${LUMIVRA_FUZZ_SEED:-}" ] && seedflag=(-seed="$LUMIVRA_FUZZ_SEED")
for t in "${targets[@]}"; do
  mkdir -p "$dir/corpus/$t" "$dir/crashes/$t"
  mkdir -p "$dir/logs"
  log="$dir/logs/$t.$$.log"  # one log per run: a long run and CI's short one may overlap
  seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds+=("fuzz/corpus/$t")
  # -rss_limit_mb: a reader that allocates past the pixel budget is a finding, not an
  # out-of-memory machine. -timeout: one input taking 20 s is a finding too.
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
    "$dir/bin/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 "${seedflag[@]}" \
    -artifact_prefix="$dir/crashes/$t/" "$dir/corpus/$t" "${seeds[@]}" >"$log" 2>&1
  rc=$?
  runs="$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -1)"
  took="$(sed -nE 's/^Done [0-9]+ runs in ([0-9]+) second.*/\1/p' "$log" | tail -1)"
  findings=0
  if [ $rc -ne 0 ]; then
    findings=1
    status=1
    echo "---- $t failed (exit $rc); the end of $log:"
    grep -E '^(==|SUMMARY|artifact_prefix|Test unit written)|runtime error' "$log" | tail -20
    grep -A25 -m1 -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error' "$log" | head -40
  fi
  echo "fuzz: $t ${took:-$seconds}s ${runs:-0} runs $findings findings"
done
exit $status
