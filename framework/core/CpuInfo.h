#pragma once
// The process-wide CPU information block, filled once at start-up before
// anything draws. The blit table is chosen from gHasMmx on the first blit,
// so it must be final before the first one runs.
#include <cstdint>

namespace pmk {

struct CpuInfo {
    char vendor[13];
    char brandString[49];
    char modelName[50];
    float clockMhz;
    // KB (the trace cache in K micro-ops); 0 = none or not reported.
    int32_t cacheL1Code;
    int32_t cacheL1Trace;
    int32_t cacheL1Data;
    int32_t cacheL2;
    int32_t cacheL3;
    uint8_t type;
    uint8_t family;
    uint8_t model;
    uint8_t stepping;
    uint8_t fpu;
    uint8_t tsc;
    uint8_t cmov;
    uint8_t mmx;
    uint8_t mmxExt;
    uint8_t sse;
    uint8_t sse2;
    uint8_t sse3;
    uint8_t amdMmxExt;
    uint8_t amd3dNow;
    uint8_t amd3dNowExt;
    uint8_t hyperThreading;
    uint8_t ia64;
    uint8_t longMode;
    uint8_t identified;
    uint8_t clockMeasured;
    uint8_t brandStringValid;
};

extern CpuInfo gCpuInfo;
// The MMX flag of gCpuInfo; selects the MMX (SSE2 here) variant of every pixel kernel.
extern uint8_t& gHasMmx;

// 1 when CPUID exists, 0 when it does not (only the fallback name is set),
// 2 when already identified (nothing is redone).
uint8_t IdentifyCpu();
// Processor clock in MHz, measured once over a 500 ms sleep; 0.0 without a TSC.
float MeasureCpuClockMhz();
// Clears the flags the engine settings forbid; called once after the start-up log.
void RestrictCpuFeatures(bool allowCmov, bool allowMmx, bool allowSse, bool allowSse2);
// Zeroes the block so identification can run again (tests).
void ResetCpuInfo();

}  // namespace pmk
