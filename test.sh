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
