// Every benchmark names the compiler that built it (the engine is built by
// the same one): the same source runs at different speeds from clang and gcc,
// so a row's figures say nothing without it.
#include <benchmark/benchmark.h>

namespace {

const bool kNoted = [] {
#if defined(__clang__)
    benchmark::AddCustomContext("compiler", "clang " __clang_version__);
#elif defined(__GNUC__)
    benchmark::AddCustomContext("compiler", "gcc " __VERSION__);
#else
    benchmark::AddCustomContext("compiler", "unknown");
#endif
    return true;
}();

}  // namespace
