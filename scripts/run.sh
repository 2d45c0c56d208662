#!/usr/bin/env bash
# Installs what is needed, builds Varnetrix (program, library, vendor layer) and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNETRIX_TESTS=OFF
# Make moc look again at every header: a header added since the last build is otherwise missed.
rm -f build/*_autogen/timestamp build/tests/*_autogen/timestamp
cmake --build build --parallel
exec ./build/bin/Varnetrix "$@"
