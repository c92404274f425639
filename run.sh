#!/usr/bin/env bash
# Builds the client and starts it in client/, the way the launcher would.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh

# --scene: the scene viewer draws the sample scene from a fixed camera and
# saves the last frame as a JPEG (headless: the null window).
if [ "${1:-}" = "--scene" ]; then
  shift
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$(nproc)" --target scene_view sample_data
  cd client
  [ -z "${DISPLAY:-}" ] && export EVPLAT_WINDOW=null
  mkdir -p screenshots
  exec ../build/bin/scene_view "$@"
fi

# --loopback: the client talks to the loopback test server on 127.0.0.1,
# which runs the sample world (world=1): wolves that fight back, loot, the
# task's kills and its reward.
loopback=0
if [ "${1:-}" = "--loopback" ]; then
  loopback=1
  shift
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets="game_client client_data client_pack"
[ $loopback = 1 ] && targets="$targets loopback_server"
cmake --build build -j "$(nproc)" --target $targets

# The options travel in the marker argument, separated by ";".
marker=tamrivel
if [ $loopback = 1 ]; then
  ports=$(mktemp -u /tmp/loopback_ports.XXXXXX)
  # Headless, fight.keys answers a guild invitation at entry; a player in a
  # window, who leads his guild already, gets none.
  invite=""
  [ -z "${DISPLAY:-}" ] && invite="guildinvite=1"
  build/bin/loopback_server --events tests/support/loopback/server_client_events.txt \
    --data tests/support/loopback/loopback_accounts.txt --client client --ports-file "$ports" world=1 chatnotice=1 shortcut=1 itemdlg=1 shop=1 skills=1 task=1 guild=1 mail=1 $invite &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; rm -f "$ports"' EXIT
  for _ in $(seq 100); do
    [ -f "$ports" ] && break
    kill -0 "$server_pid" 2>/dev/null || { echo "loopback server did not start" >&2; exit 1; }
    sleep 0.1
  done
  [ -f "$ports" ] || { echo "loopback server gave no ports" >&2; exit 1; }
  list_port=$(sed -n 's/^list=//p' "$ports")
  marker="tamrivel;ip=127.0.0.1;port=$list_port"
fi

cd client
if [ -z "${DISPLAY:-}" ]; then
  export EVPLAT_WINDOW=null
  if [ $loopback = 1 ]; then
    # Headless, the key script types the login, picks the world, enters the
    # game, walks out to the wolves, fights one, walks off the fight and
    # closes the window; the frame limit only stops a run gone astray.
    export EVPLAT_KEY_SCRIPT="${EVPLAT_KEY_SCRIPT:-$PWD/../tests/support/loopback/fight.keys}"
    export EV_CLIENT_FRAME_LIMIT="${EV_CLIENT_FRAME_LIMIT:-10000}"
  else
    # Headless, nobody closes the window: the client quits after these frames.
    export EV_CLIENT_FRAME_LIMIT="${EV_CLIENT_FRAME_LIMIT:-120}"
  fi
fi
status=0
../build/bin/game_client "$marker" "$@" || status=$?

latest=$(ls -t log/*.log 2>/dev/null | head -n 1 || true)
if [ -n "$latest" ]; then
  echo "---- $latest"
  iconv -f GBK -t UTF-8 "$latest" 2>/dev/null || cat "$latest"
fi
# Headless, the last frame is kept as a screenshot.
if [ -z "${DISPLAY:-}" ]; then
  shot=$(ls -t screenshots/*.jpg 2>/dev/null | head -n 1 || true)
  [ -n "$shot" ] && echo "---- last frame: client/$shot"
fi
exit $status
