#pragma once
// Pixel bytes for kernel tests and benchmarks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace pmk::testsupport {

// 32-bit words rich in the values kernels treat apart: 0, all ones, alpha 0
// and alpha 255, among plain random ones. Out of line, so that it runs optimised in the
// unoptimised tests (under the sanitizers it took half of a kernel test's time).
std::vector<uint8_t> MixedPixels(std::mt19937& rng, size_t bytes);

}  // namespace pmk::testsupport
