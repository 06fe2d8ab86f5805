/*
 * Answers questions about the processor through one replaceable source, by default the machine
 * itself. The free functions forward to whichever source is installed, while ProcessorHasAvx2 asks
 * the real processor directly. Builds for other architectures compile the instructions out and
 * report no CPUID and a zero time stamp.
 */
#include "platform/core/Cpuid.h"

#include <atomic>
#include <fstream>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define PMK_HAVE_CPUID 1
#else
#define PMK_HAVE_CPUID 0
#endif

namespace platform {
namespace {

class RealCpu : public CpuidSource {
public:
    bool HasCpuid() override { return PMK_HAVE_CPUID != 0; }
    CpuidRegs Cpuid(uint32_t leaf) override {
        CpuidRegs r;
#if PMK_HAVE_CPUID
        // The subleaf is fixed at 0, so leaves that are split into several give only their first
        // part.
        __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
#else
        (void)leaf;
#endif
        return r;
    }
    uint64_t Rdtsc() override {
#if PMK_HAVE_CPUID
        return __rdtsc();
#else
        return 0;
#endif
    }
    uint32_t ProcessorType() override {
#if defined(__x86_64__)
        return 8664;
#elif defined(__i386__)
        return 586;
#else
        return 0;
#endif
    }
    std::string SystemModelName() override {
        std::ifstream in("/proc/cpuinfo");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("model name", 0) != 0) continue;
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            const size_t first = line.find_first_not_of(" \t", colon + 1);
            const size_t last = line.find_last_not_of(" \t\r");
            // Trims both ends: "model name : Foo 3" gives "Foo 3". With nothing but blanks after
            // the colon, first is npos and the name is empty; last always finds at least the
            // colon.
            return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
        }
        return {};
    }
};

RealCpu gRealCpu;
std::atomic<CpuidSource*> gSource{&gRealCpu};

CpuidSource& Source() { return *gSource.load(std::memory_order_acquire); }

}  // namespace

void SetCpuidSource(CpuidSource* source) { gSource.store(source ? source : &gRealCpu, std::memory_order_release); }

bool HasCpuid() { return Source().HasCpuid(); }
CpuidRegs Cpuid(uint32_t leaf) { return Source().Cpuid(leaf); }
uint64_t Rdtsc() { return Source().Rdtsc(); }
uint32_t GetProcessorType() { return Source().ProcessorType(); }
std::string GetSystemModelName() { return Source().SystemModelName(); }

// An installed source cannot change this answer, so code chosen by it never meets instructions the
// machine lacks. The builtin also checks that the system saves the wide registers.
bool ProcessorHasAvx2() {
#if PMK_HAVE_CPUID
    __builtin_cpu_init();  // may run before the library's own start-up does
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace platform
