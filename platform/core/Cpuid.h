#pragma once
// The processor-identification seam: CPUID, the time-stamp counter and the
// processor type GetSystemInfo reports. Tests install a CpuidSource that
// answers from register tables.
#include <cstdint>
#include <string>

namespace platform {

struct CpuidRegs {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// True when the CPUID instruction exists (the EFLAGS ID bit can be toggled).
bool HasCpuid();
// Runs CPUID for the leaf (sub-leaf 0).
CpuidRegs Cpuid(uint32_t leaf);
// Reads the 64-bit time-stamp counter (0 where the host has none).
uint64_t Rdtsc();
// SYSTEM_INFO.dwProcessorType of GetSystemInfo (8664 on x86-64 hosts).
uint32_t GetProcessorType();
// The processor's model name as the system lists it; empty when it gives none.
std::string GetSystemModelName();
// Whether the processor this runs on has AVX2, asked of it directly (not of an installed source):
// the pixel and byte loops choose their way by it, also while static objects are made.
bool ProcessorHasAvx2();

class CpuidSource {
public:
    virtual ~CpuidSource() = default;
    virtual bool HasCpuid() = 0;
    virtual CpuidRegs Cpuid(uint32_t leaf) = 0;
    virtual uint64_t Rdtsc() = 0;
    virtual uint32_t ProcessorType() = 0;
    // The processor's model name as the system lists it (the first "model name" of
    // /proc/cpuinfo); empty when it gives none.
    virtual std::string SystemModelName() = 0;
};

// Installs a source (null restores the real processor).
void SetCpuidSource(CpuidSource* source);

}  // namespace platform
