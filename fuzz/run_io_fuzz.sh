#!/usr/bin/env bash
# Runs every picture reader fuzz target (fuzz/io_*.cpp) with libFuzzer for a set time each.
# Not part of CI. Usage: fuzz/run_io_fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# Builds build-fuzz/ with clang, AddressSanitizer and UBSan; new inputs found go to
# build-fuzz/corpus/<target>/, crashes to build-fuzz/crashes/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/io_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DLUMIVRA_FUZZ=ON -DLUMIVRA_SANITIZE=ON \
  -DLUMIVRA_BUILD_APP=OFF -DLUMIVRA_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}"

status=0
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/crashes/$t"
  echo "== $t for ${seconds}s"
  if ! "build-fuzz/bin/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
      -artifact_prefix="build-fuzz/crashes/$t/" "build-fuzz/corpus/$t" "fuzz/corpus/$t"; then
    echo "!! $t found a failure; see build-fuzz/crashes/$t/"
    status=1
  fi
done
exit $status
