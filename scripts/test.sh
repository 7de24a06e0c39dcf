#!/usr/bin/env bash
# Sets up, builds and runs every test: the full build (core, CLI and app tests on the
# offscreen platform), then the core tests again under AddressSanitizer, LeakSanitizer and
# UBSan, then every fuzz target (each fuzz/*.cpp) built with clang and libFuzzer and run for
# LUMIVRA_FUZZ_SECONDS (20 s) each from a fixed seed (LUMIVRA_FUZZ_SEED, 1); each target
# counts as one test.
# Ends with one line of counts: "tests: N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
# Paths relative to the checkout, so another clone of the project reuses the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export QT_QPA_PLATFORM=offscreen

configure() {  # dir, extra cmake args...
  local dir="$1"; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null || return 1
  fi
}

passed=0
failed=0
status=0
run_ctest() {  # dir, label (empty = all)
  local dir="$1" label="$2" log
  log="$(mktemp)"
  local args=(--test-dir "$dir" -j2 --output-on-failure --timeout 600)
  [ -n "$label" ] && args+=(-L "$label")
  ctest "${args[@]}" 2>&1 | tee "$log"
  local line total nfail
  line="$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)"
  if [ -z "$line" ]; then
    echo "test.sh: no test summary from ctest in $dir"; status=1; failed=$((failed + 1))
  else
    nfail="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")"
    total="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")"
    passed=$((passed + total - nfail)); failed=$((failed + nfail))
    [ "$nfail" -eq 0 ] || status=1
  fi
  rm -f "$log"
}

echo "== build (release with debug info)"
if configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build build; then
  run_ctest build ""
else
  echo "test.sh: build failed"; status=1; failed=$((failed + 1))
fi

echo "== build (AddressSanitizer + UBSan, core and CLI)"
if configure build-asan -DCMAKE_BUILD_TYPE=Debug -DLUMIVRA_SANITIZE=ON -DLUMIVRA_BUILD_APP=OFF \
   && cmake --build build-asan; then
  ASAN_OPTIONS=detect_leaks=1 run_ctest build-asan core
else
  echo "test.sh: sanitizer build failed"; status=1; failed=$((failed + 1))
fi

echo "== fuzz targets (clang, libFuzzer, AddressSanitizer + UBSan)"
fuzzlog="$(mktemp)"
LUMIVRA_FUZZ_SEED="${LUMIVRA_FUZZ_SEED:-1}" bash scripts/fuzz.sh "${LUMIVRA_FUZZ_SECONDS:-20}" 2>&1 | tee "$fuzzlog" | grep -vE '^\[[0-9]+/[0-9]+\]'
fuzzok="$(grep -cE '^fuzz: [^ ]+ [0-9]+s [0-9]+ runs 0 findings$' "$fuzzlog")"
fuzzbad="$(grep -cE '^fuzz: [^ ]+ [0-9]+s [0-9]+ runs [1-9][0-9]* findings$' "$fuzzlog")"
if [ "$fuzzok" -eq 0 ] || ! grep -qE '^fuzz: [^ ]+ [0-9]+s' "$fuzzlog" || grep -q '^fuzz: .* failed$' "$fuzzlog"; then
  echo "test.sh: the fuzz targets did not build or run"; fuzzbad=$((fuzzbad + 1))
fi
passed=$((passed + fuzzok)); failed=$((failed + fuzzbad))
[ "$fuzzbad" -eq 0 ] || status=1
rm -f "$fuzzlog"

echo "tests: $passed passed, $failed failed"
exit $status
