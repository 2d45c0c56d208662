#!/usr/bin/env bash
# Installs what is needed, builds Varnetrix (program, library, vendor layer) and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNETRIX_TESTS=OFF
cmake --build build --parallel
exec ./build/bin/Varnetrix "$@"
