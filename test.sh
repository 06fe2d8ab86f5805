#!/usr/bin/env bash
# Builds and runs every test. --asan: ASan+UBSan build with the fuzz smoke runs;
# --tsan: ThreadSanitizer build. --build-only: builds and stops there.
set -euo pipefail
cd "$(dirname "$0")"

mode=plain
build_only=
for arg in "$@"; do
  case "$arg" in
    --asan) mode=asan ;;
    --tsan) mode=tsan ;;
    --build-only) build_only=1 ;;
    *) echo "usage: ./test.sh [--asan|--tsan] [--build-only]" >&2; exit 2 ;;
  esac
done

scripts/deps.sh
jobs=$(nproc)

case "$mode" in
  plain)
    dir=build
    # Clang, as ./run.sh builds: it compiles the tests in half GCC's time. Line tables serve a
    # backtrace; full debug info would cost a third of the engine's build.
    cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DPMK_WERROR=ON -DPMK_BENCH=OFF -DPMK_SANITIZE= \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" ;;
  asan)
    dir=build-asan
    # Line tables are all a sanitizer report needs; full debug info would cost a fifth of the build.
    # The fuzz targets' smoke runs last seconds, too short for coverage to guide them: the engine is
    # built without it (a quarter of this build). Campaigns configure with -DPMK_FUZZ_COVERAGE=ON.
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DPMK_WERROR=ON -DPMK_SANITIZE=asan -DPMK_FUZZ=ON \
      -DPMK_FUZZ_COVERAGE=OFF \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" ;;
  tsan)
    dir=build-tsan
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DPMK_WERROR=ON -DPMK_SANITIZE=tsan \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo ;;
esac

cmake --build "$dir" -j "$jobs"
[ -z "$build_only" ] || exit 0

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# Freed memory stays with the process: the tests make and drop pictures of many sizes, and memory
# fresh from the system costs a fault a page (a third of the suite's processor time went to them).
export GLIBC_TUNABLES=glibc.malloc.mmap_threshold=1073741824:glibc.malloc.trim_threshold=1073741824
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan-suppressions.txt"
# No display for the suite; the desktop backend's tests start their own Xvfb
# (xvfb-run -a) and set their drivers themselves (tests/sdl).
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

fuzz_pid=
if [ "$mode" = asan ] && [ -d "$dir/fuzz" ]; then
  # A few seconds of each fuzz target, seeded from fuzz/corpus/<target> when present, one per core at a
  # time. A fixed seed keeps the run repeatable; longer campaigns run by hand with fresh seeds.
  smoke() {
    local target=$1 name work
    name=$(basename "$target")
    work=$(mktemp -d)
    mkdir "$work/corpus" "$work/run"
    [ -d "fuzz/corpus/${name#fuzz_}" ] && cp -r "fuzz/corpus/${name#fuzz_}/." "$work/corpus/"
    # Crash and slow inputs land in the work folder, not in the source tree; a failure keeps them.
    # The folders a target keeps for its whole run land there too (TMPDIR): it never frees them.
    if TMPDIR="$work" XDG_RUNTIME_DIR="$work/run" "$target" -seed=1 -max_total_time=3 -rss_limit_mb=2048 -print_final_stats=0 \
         -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1; then
      echo "fuzz smoke: $name passed"
      rm -rf "$work"
    else
      cat "$work/log"
      echo "fuzz target $name failed; its inputs are in $work" >&2
      return 1
    fi
  }
  export -f smoke
  targets=()
  for target in "$dir"/fuzz/fuzz_*; do
    [ -f "$target" ] && [ -x "$target" ] && targets+=("$target")
  done
  # Beside the suite, on what its entries leave of the processors: a target's run is a time, not
  # an amount of work, and the suite's real-window entries mostly wait. Every seed input still runs.
  # xargs runs every target even after a failure, then fails as a whole.
  printf '%s\0' "${targets[@]}" | nice -n 15 xargs -0 -n 1 -P "$jobs" bash -c 'smoke "$1"' _ &
  fuzz_pid=$!
fi

# An entry that keeps a processor busy holds one of these "cores"; a real-window entry holds a
# "screen" instead and plays beside them, as it mostly waits on its X server. Sanitized games need
# more of the processors: fewer of them play at once.
screens=4
[ "$mode" = plain ] || screens=2
resources="$PWD/$dir/resources.json"
cat >"$resources" <<EOF
{"version": {"major": 1, "minor": 0},
 "local": [{"cores": [{"id": "0", "slots": $jobs}], "screens": [{"id": "0", "slots": $screens}]}]}
EOF
status=0
ctest --test-dir "$dir" --output-on-failure -j "$((jobs + screens))" --resource-spec-file "$resources" \
  --timeout 600 || status=$?
if [ "$status" -ne 0 ]; then
  # An entry that failed runs once more, alone with the others that failed: a fault fails again, while
  # a real-window play that lost a race with a loaded machine's X server passes. The first failure
  # stays above in the log.
  echo "entries that failed run once more:" >&2
  status=0
  ctest --test-dir "$dir" --output-on-failure --rerun-failed -j "$((jobs + screens))" \
    --resource-spec-file "$resources" --timeout 600 || status=$?
fi
if [ -n "$fuzz_pid" ] && ! wait "$fuzz_pid"; then
  echo "fuzz smoke failed" >&2
  status=1
fi
exit "$status"
