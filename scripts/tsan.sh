#!/usr/bin/env bash
# Builds the library and its tests with ThreadSanitizer in build-tsan and runs the tests of its
# threads: the acquisition stream, the continuous record, the read-back, the device access and the
# kernels that spread a call over the library's worker threads; and the program's band-values
# worker with the library's kernel (test_bandworker). A data race or any other ThreadSanitizer
# report fails the run.
#   TSAN_JOBS  build jobs (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs="${TSAN_JOBS:-2}"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNETRIX_TSAN=ON -DVARNETRIX_SANITIZE=OFF \
  -DVARNETRIX_TESTS=ON >/dev/null
cmake --build build-tsan --parallel "$jobs" --target test_library test_library_workerfaults test_bandworker
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=4"
# The tests mostly wait for the simulated module's clock: a few shards side by side keep the run
# short on two cores. Each shard is bounded, so a hang fails the run instead of stalling it.
shards="${TSAN_SHARDS:-3}"
filter='DeviceOpen.*:DeviceServices.*:DeviceStream.*:RecordRing.*:Record.*:RecordReadback.*'
filter+=':Kernels1Fft.*Spread*:Kernels1Spectra.*Spread*:Kernels1Bands.*Spread*:Kernels1AnyRows.*Spread*'
filter+=':AccountSignalMax.*Spread*'
filter+=':Otmetchick.*Spread*:AccountDataBuildSignals.*'
pids=()
for ((i = 0; i < shards; ++i)); do
  GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$i" timeout 900 ./build-tsan/bin/test_library --gtest_brief=1 \
    --gtest_filter="$filter" >"build-tsan/tsan-shard-$i.log" 2>&1 &
  pids+=($!)
done
timeout 900 ./build-tsan/bin/test_bandworker --gtest_brief=1 >"build-tsan/tsan-shard-$shards.log" 2>&1 &
pids+=($!)
failed=0
for ((i = 0; i <= shards; ++i)); do
  if ! wait "${pids[$i]}"; then
    failed=1
    echo "== shard $i failed:"
    cat "build-tsan/tsan-shard-$i.log"
  fi
done
# The kernels' parts with every allocation off the caller's thread refused (what a part throws is
# handed to the caller's thread).
if ! timeout 300 ./build-tsan/bin/test_library_workerfaults --gtest_brief=1 >build-tsan/tsan-workerfaults.log 2>&1; then
  failed=1
  echo "== worker faults failed:"
  cat build-tsan/tsan-workerfaults.log
fi
if [ "$failed" -ne 0 ]; then
  exit 1
fi
cat build-tsan/tsan-shard-*.log build-tsan/tsan-workerfaults.log | grep -E '^\[  PASSED  \]' || true
echo "ThreadSanitizer: no report"
