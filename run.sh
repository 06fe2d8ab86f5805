#!/usr/bin/env bash
# Builds the engine and runs it on a game folder (default: the current folder).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
game=${1:-$PWD}
"$here/scripts/deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DPMK_SANITIZE= >/dev/null
cmake --build "$here/build" -j "$(nproc)" --target pellmark
exec "$here/build/app/pellmark" /L "$(cd "$game" && pwd)"
