#!/usr/bin/env bash
# Builds the engine and runs it on a game folder. Without a folder it plays the
# sample game, written into build/sample-game when missing or older than its writer.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage() {
  echo "usage: ./run.sh [GAME_FOLDER]"
  echo "Builds the engine and plays the game in GAME_FOLDER; without one, the sample game."
}
case "${1-}" in
  -h | --help) usage; exit 0 ;;
esac
# Checked before the build, so a mistyped folder is told at once.
if [ $# -gt 0 ] && [ ! -d "$1" ]; then
  if [ -e "$1" ]; then
    echo "run.sh: $1 is a file, not a game folder" >&2
  else
    echo "run.sh: no game folder at $1" >&2
  fi
  usage >&2
  exit 2
fi
"$here/scripts/deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPMK_SANITIZE= >/dev/null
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
folder=$(cd "$game" && pwd) || { echo "run.sh: cannot enter the game folder $game" >&2; exit 2; }
exec "$here/build/app/pellmark" /L "$folder"
