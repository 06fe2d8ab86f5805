#pragma once
// What the fake pixel-operation library module records, read by the tests
// through its "PmkFakeTvpglState" export. Each variant of the module is its
// own file with its own state.
#include <cstdint>

#include "framework/core/CpuInfo.h"
#include "framework/core/Rect.h"
#include "graphics/TvpglLibrary.h"

namespace pmk::testsupport {

struct FakeTvpglCall {
    int word;
    int count;           // arguments after the destination
    const void* target;  // the destination (or, word 93, the row written)
    TvpglWord args[16];  // the rest in call order, pointers and integers alike
};

struct FakeTvpglState {
    // Set by the test: the rect each call reports and the routines' answers.
    Rect changed;
    bool boolResult;
    int intResult;
    // Recorded.
    int configCalls;
    int configZero;
    TvpglRowKernel configKernels[3];
    const CpuInfo* cpu;
    int destroyCalls;
    int destroyFlags;
    int callCount;
    FakeTvpglCall calls[32];
};

using FakeTvpglStateFunc = FakeTvpglState* (*)();

}  // namespace pmk::testsupport
