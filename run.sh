#!/usr/bin/env bash
# Builds the client and starts it in client/, the way the launcher would.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target game_client client_data client_pack

cd client
if [ -z "${DISPLAY:-}" ]; then
  export EVPLAT_WINDOW=null
  # Headless, nobody closes the window: the client quits after these frames.
  export EV_CLIENT_FRAME_LIMIT="${EV_CLIENT_FRAME_LIMIT:-120}"
fi
status=0
../build/bin/game_client tamrivel "$@" || status=$?

latest=$(ls -t log/*.log 2>/dev/null | head -n 1 || true)
if [ -n "$latest" ]; then
  echo "---- $latest"
  iconv -f GBK -t UTF-8 "$latest" 2>/dev/null || cat "$latest"
fi
exit $status
