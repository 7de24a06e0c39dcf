#!/usr/bin/env bash
# Long run of the model-based history test (tests/core/picture/HistoryModel*): random
# sequences of STEPS steps for SEEDS seeds starting at FIRST. A failing seed prints the
# shortest sequence of steps found that still fails.
# Usage: scripts/history_model.sh [STEPS] [SEEDS] [FIRST]   (default 10000 steps, 200 seeds, 1)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j2 --target core_tests
LUMIVRA_HISTORY_STEPS="${1:-10000}" LUMIVRA_HISTORY_SEEDS="${2:-200}" LUMIVRA_HISTORY_FIRST_SEED="${3:-1}" \
  build/bin/core_tests --gtest_filter='HistoryModel.RandomSequencesKeepEveryPromise'
