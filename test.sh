#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh

JOBS=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$JOBS"

cd build
ctest --output-on-failure -j "$JOBS" -LE 'x11|tsan'
if ctest -N -L x11 | grep -q 'Total Tests: [1-9]'; then
  xvfb-run -a ctest --output-on-failure -L x11
fi
cd ..

# The thread and file-cache tests once more under ThreadSanitizer, in a build
# of their own that holds only what they stand on.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEV_TSAN=ON >/dev/null
cmake --build build-tsan -j "$JOBS" --target test_base_threads
ctest --test-dir build-tsan --output-on-failure -j "$JOBS" -L tsan
