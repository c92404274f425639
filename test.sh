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

# The libraries that read outside input (base, pack, net, script) once more
# under AddressSanitizer and UndefinedBehaviorSanitizer, in a build of their
# own, with every fuzz seed and saved crashing input replayed through its
# harness (no fuzzing here: scripts/fuzz.sh does that). Leaks are looked for
# in the replays only: test fixtures make file systems they never shut down.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEV_SANITIZE=ON \
  -DEV_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$JOBS" --target test_base_input test_base_threads test_pack test_net \
  test_script fuzz_all
# Each test program runs whole, in one process: starting a sanitized process per
# test costs far more than the tests themselves. The fuzz replays keep ctest.
export EVPLAT_WINDOW=null EVPLAT_D3D8=record SDL_AUDIODRIVER=dummy UBSAN_OPTIONS=print_stacktrace=1
for t in test_base_input test_base_threads test_pack test_net test_script; do
  (cd build-asan/tests && ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=0 ./$t --gtest_brief=1)
done
ASAN_OPTIONS=allocator_may_return_null=0 ctest --test-dir build-asan --output-on-failure -j "$JOBS" -L fuzz
