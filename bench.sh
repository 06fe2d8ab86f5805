#!/usr/bin/env bash
# Builds the benchmarks (not part of CI) and runs each; arguments go to every
# benchmark, e.g. ./bench.sh --benchmark_filter=Blend.
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh
dir=build-bench
cmake -S . -B "$dir" -G Ninja -DPMK_WERROR=ON -DPMK_BENCH=ON -DPMK_TESTS=OFF -DPMK_SANITIZE=
cmake --build "$dir" -j "$(nproc)"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
for bench in "$dir"/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" "$@"
done
