#!/usr/bin/env bash
# Builds the benchmarks (not part of CI) and runs each; arguments go to every
# benchmark, e.g. ./bench.sh --benchmark_filter=Blend.
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh
dir=build-bench
# The engine as ./run.sh builds it, with Clang: what players run is what is timed.
cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPMK_WERROR=ON -DPMK_BENCH=ON \
  -DPMK_TESTS=OFF -DPMK_SANITIZE=
cmake --build "$dir" -j "$(nproc)"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
for bench in "$dir"/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" "$@"
done
