#pragma once
// Runs a kernel test with the SSE2 rows alone and, where the processor has
// AVX2, once more with the eight-pixel rows, with AVX-512 once more with the
// sixteen-pixel rows, and with VNNI or VBMI once more with their dot products
// and byte look-ups, so each is held to the reference.
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/Kernels.h"

namespace pmk::testsupport {

template <class Body>
void ForEachKernelWidth(Body body) {
    const uint8_t had = gKernelAvx2, had512 = gKernelAvx512, hadVnni = gKernelVnni, hadVbmi = gKernelVbmi;
    static constexpr const char* kNames[] = {"SSE2 rows", "AVX2 rows", "AVX-512 rows",
                                             "AVX-512 rows with VNNI and VBMI where present"};
    for (int level = 0; level < 4; ++level) {
        if ((level >= 1 && !had) || (level >= 2 && !had512) || (level == 3 && !hadVnni && !hadVbmi)) break;
        gKernelAvx2 = level >= 1 ? 1 : 0;
        gKernelAvx512 = level >= 2 ? 1 : 0;
        gKernelVnni = level == 3 ? hadVnni : 0;
        gKernelVbmi = level == 3 ? hadVbmi : 0;
        SCOPED_TRACE(kNames[level]);
        body();
    }
    gKernelAvx2 = had;
    gKernelAvx512 = had512;
    gKernelVnni = hadVnni;
    gKernelVbmi = hadVbmi;
}

}  // namespace pmk::testsupport
