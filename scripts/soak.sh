#!/usr/bin/env bash
# Plays the loopback loop over and over for MINUTES (default 10): the built
# loopback server running the sample world and the headless client, the
# client's key script entering the game and walking out to the wolves (the
# road of tests/support/loopback/fight.keys) and then repeating
# tests/support/loopback/soak_loop.keys until the time is up. Prints the client's resident memory at entry, after the
# first loop and at the end, the frame time's median and worst, and every
# ERRO line of both logs. Exits non-zero when a program fails or an ERRO
# line was written.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes="${1:-10}"
case "$minutes" in
  ''|*[!0-9]*) echo "usage: scripts/soak.sh [MINUTES]" >&2; exit 2 ;;
esac

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j 3 --target game_client loopback_server client_data client_pack >/dev/null

work=$(mktemp -d /tmp/soak.XXXXXX)
server_pid=
client_pid=
cleanup() {
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

# The client runs over its own copy of the client folder: links to the
# built data, its own log, settings and screenshots.
mkdir -p "$work/client"
for entry in client/*; do
  name=$(basename "$entry")
  case "$name" in log|screenshots|misc|config.ini) continue ;; esac
  ln -s "$PWD/$entry" "$work/client/$name"
done

# The server as ./run.sh --loopback starts it.
build/bin/loopback_server --events tests/support/loopback/server_client_events.txt \
  --data tests/support/loopback/loopback_accounts.txt --client client --ports-file "$work/ports" \
  world=1 chatnotice=1 shortcut=1 itemdlg=1 shop=1 skills=1 task=1 guild=1 guildinvite=1 >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  [ -f "$work/ports" ] && grep -q '^list=' "$work/ports" && break
  sleep 0.1
done
list_port=$(sed -n 's/^list=//p' "$work/ports")
[ -n "$list_port" ] || { echo "soak: the loopback server gave no ports" >&2; cat "$work/server.log" >&2; exit 1; }

# The road into the game and out to the wolves, then the loop as often as
# the minutes hold it
# (each loop ends on a wait that the client's output marks), then quit.
loop=tests/support/loopback/soak_loop.keys
loop_ms=$(awk '$1 == "sleep" { s += $2 } END { print s + 0 }' "$loop")
[ "$loop_ms" -gt 0 ] || loop_ms=1000
loops=$(( (minutes * 60000 + loop_ms - 1) / loop_ms ))
[ "$loops" -ge 2 ] || loops=2
{
  sed -n '/^key TAB/q;p' tests/support/loopback/fight.keys
  for _ in $(seq "$loops"); do
    cat "$loop"
    echo "wait widget layWorld.frSystemButton 10000"
  done
  # The client refuses to quit in a fight: the walk off it that ends
  # fight.keys comes first.
  sed -n '/^click layWorld.frmMap.btWorldMap/,/^sleep 12000/p' tests/support/loopback/fight.keys
  echo "quit"
  # In the world the client asks first; its box's OK stands at (432, 302).
  echo "sleep 500"
  echo "click 432,302"
} >"$work/soak.keys"

start=$(date +%s)
(
  cd "$work/client"
  EVPLAT_WINDOW=null EVPLAT_D3D8=gl EVPLAT_NULL_VSYNC=1 LP_NUM_THREADS=1 SDL_AUDIODRIVER=dummy \
    EVPLAT_KEY_SCRIPT="$work/soak.keys" EV_CLIENT_FRAME_TIMES="$work/frames.txt" \
    exec "$OLDPWD/build/bin/game_client" "tamrivel;ip=127.0.0.1;port=$list_port"
) >"$work/client.out" 2>&1 &
client_pid=$!

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$client_pid/status" 2>/dev/null || true; }
rss_entry= rss_first= rss_last= rss_most=0
limit=$(( minutes * 60 + 180 ))
while kill -0 "$client_pid" 2>/dev/null; do
  now=$(rss)
  if [ -n "$now" ]; then
    [ "$now" -gt "$rss_most" ] && rss_most=$now
    if [ -z "$rss_entry" ] && grep -q "stage gs_game shown" "$work/client.out"; then rss_entry=$now; fi
    if [ -z "$rss_first" ] && grep -q "widget layWorld.frSystemButton shown" "$work/client.out"; then rss_first=$now; fi
    # The last sample before the script's quit.
    grep -q "played to its end" "$work/client.out" || rss_last=$now
  fi
  if [ $(( $(date +%s) - start )) -gt "$limit" ]; then
    echo "soak: the client outlived its ${limit} s; killed" >&2
    kill "$client_pid"
    break
  fi
  sleep 2
done
client_status=0
wait "$client_pid" || client_status=$?
client_pid=
kill "$server_pid" 2>/dev/null || true
server_status=0
wait "$server_pid" || server_status=$?
server_pid=
elapsed=$(( $(date +%s) - start ))

played=$(grep -c "widget layWorld.frSystemButton shown" "$work/client.out" || true)
echo "soak: $elapsed s, $played of $loops loops played; client exit $client_status, server exit $server_status"
echo "client resident memory: entry ${rss_entry:-?} kB, after the first loop ${rss_first:-?} kB, end ${rss_last:-?} kB, most ${rss_most} kB"
if [ -s "$work/frames.txt" ]; then
  sort -n "$work/frames.txt" | awk '{ v[NR] = $1 } END {
    printf "frame time: %d frames, median %.1f ms, worst %.1f ms\n", NR, v[int((NR + 1) / 2)] / 1000, v[NR] / 1000 }'
fi
# Lines written at the error level: the client's "[date time ERRO ...]" and
# the server's "[loopback ERRO]".
errors=$( (cat "$work"/client/log/*.log 2>/dev/null | iconv -f GBK -t UTF-8 -c; cat "$work/server.log") |
  grep -a -E " ERRO[] ]" || true)
warnings=$( (cat "$work"/client/log/*.log 2>/dev/null; cat "$work/server.log") | grep -a -c -E " WARN[] ]" || true)
if [ -n "$errors" ]; then
  echo "ERRO lines:"
  echo "$errors"
else
  echo "ERRO lines: none"
fi
echo "WARN lines: $warnings"
echo "soak: the runs are kept in $work"
trap - EXIT
[ "$client_status" = 0 ] && [ "$server_status" = 0 ] && [ -z "$errors" ] && [ "$played" = "$loops" ]
