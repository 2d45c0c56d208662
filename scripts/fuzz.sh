#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz, writes the seeds from the fixture generator and runs each harness for a bounded time.
# A crash, a sanitizer report or a broken invariant exits non-zero.
#   FUZZ_SECONDS  seconds per harness (default 20; CI passes 20: nine harnesses, about three and a half minutes)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
seconds="${FUZZ_SECONDS:-20}"
cmake -S tests/fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-fuzz --parallel 4
rm -rf build-fuzz/seeds build-fuzz/corpus build-fuzz/artifacts
mkdir -p build-fuzz/seeds build-fuzz/artifacts
./build-fuzz/make_seeds build-fuzz/seeds
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Each harness with the seeds of its own format, and a corpus of its own.
for pair in fuzz_datafile:vnx fuzz_znt:znt fuzz_tvl:tvl fuzz_wave:wav fuzz_template:xlsx fuzz_ini:ini \
            fuzz_ini_edit:ini_edit fuzz_import:vnx fuzz_solid_page:vnx; do
  harness="${pair%%:*}"
  format="${pair##*:}"
  mkdir -p "build-fuzz/corpus/$harness"
  echo "== $harness for ${seconds} s"
  ./build-fuzz/$harness -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix=build-fuzz/artifacts/ -print_final_stats=1 "build-fuzz/corpus/$harness" "build-fuzz/seeds/$format"
done
echo "fuzzing: no crash"
