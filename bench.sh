#!/usr/bin/env bash
# Builds the benchmarks (not part of CI) and runs each; arguments go to every
# benchmark, e.g. ./bench.sh --benchmark_filter=Blend.
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh
# The engine as ./run.sh builds it, with Clang: what players run is what is timed.
# PMK_BENCH_COMPILER=gcc times the same source from GCC, in a folder of its
# own; each benchmark names its compiler in its context lines.
cc=clang cxx=clang++ dir=build-bench
if [ "${PMK_BENCH_COMPILER:-clang}" = gcc ]; then
  cc=gcc cxx=g++ dir=build-bench-gcc
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DPMK_WERROR=ON -DPMK_BENCH=ON \
  -DPMK_TESTS=OFF -DPMK_SANITIZE=
cmake --build "$dir" -j "$(nproc)"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
for bench in "$dir"/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" "$@"
done
