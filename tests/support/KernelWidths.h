#pragma once
// Runs a kernel test with the SSE2 rows alone and, where the processor has
// AVX2, once more with the eight-pixel rows, so both are held to the reference.
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/Kernels.h"

namespace pmk::testsupport {

template <class Body>
void ForEachKernelWidth(Body body) {
    const uint8_t had = gKernelAvx2;
    for (uint8_t wide : {uint8_t{0}, uint8_t{1}}) {
        if (wide && !had) break;
        gKernelAvx2 = wide;
        SCOPED_TRACE(wide ? "AVX2 rows" : "SSE2 rows");
        body();
    }
    gKernelAvx2 = had;
}

}  // namespace pmk::testsupport
