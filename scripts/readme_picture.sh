#!/usr/bin/env bash
# Makes docs/world.jpg, the README's picture: the client plays the headless
# loopback fight (./run.sh --loopback with its key script) and its last
# screenshot is halved and kept. Run it again when the look changes.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v djpeg >/dev/null || ! command -v cjpeg >/dev/null; then
  sudo=""
  [ "$(id -u)" != 0 ] && sudo=sudo
  $sudo apt-get install -y -q libjpeg-turbo-progs >/dev/null
fi
before=$(mktemp)
trap 'rm -f "$before"' EXIT
env -u DISPLAY ./run.sh --loopback >/dev/null 2>&1
shot=$(ls -t client/screenshots/ScrnShot_*.jpg 2>/dev/null | head -1)
[ -n "$shot" ] && [ "$shot" -nt "$before" ] || { echo "the client left no new screenshot" >&2; exit 1; }
mkdir -p docs
djpeg -scale 1/2 "$shot" | cjpeg -quality 85 -optimize >docs/world.jpg
echo "docs/world.jpg from $shot ($(stat -c %s docs/world.jpg) bytes)"
