#!/usr/bin/env bash
# Builds the engine and runs it on a game folder. Without a folder it plays the
# sample game, written into build/sample-game when missing or older than its writer.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DPMK_SANITIZE= >/dev/null
if [ $# -eq 0 ]; then
  cmake --build "$here/build" -j "$(nproc)" --target pellmark pellmark-sample
  game="$here/build/sample-game"
  writer="$here/build/app/pellmark-sample"
  if [ ! -d "$game" ] || [ "$writer" -nt "$game" ]; then
    "$writer" "$game"
  fi
else
  game=$1
  cmake --build "$here/build" -j "$(nproc)" --target pellmark
fi
exec "$here/build/app/pellmark" /L "$(cd "$game" && pwd)"
