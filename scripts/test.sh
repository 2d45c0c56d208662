#!/usr/bin/env bash
# Installs what is needed, builds every test with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs them all (windows on the offscreen platform).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNETRIX_SANITIZE=ON -DVARNETRIX_TESTS=ON
# Make moc look again at every header: a header added since the last build is otherwise missed.
rm -f build-asan/*_autogen/timestamp build-asan/tests/*_autogen/timestamp
cmake --build build-asan --parallel
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)" --timeout 600
