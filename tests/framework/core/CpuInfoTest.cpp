/*
 * Feeds made-up CPUID registers, counter readings and system names to the processor identification
 * code and checks the names, cache sizes, flags and clock speed it leaves in the global gCpuInfo.
 * The fixture installs a table-backed source; a test fills its leaves, calls IdentifyCpu and then
 * reads the global record. A second identification does not rewrite that record, so tests that
 * loop over cases call ResetCpuInfo before each one. The clock tests also put in a manual clock,
 * so the measurement's sleep moves simulated time.
 */
#include "framework/core/CpuInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/Cpuid.h"

namespace pmk {
namespace {

using platform::CpuidRegs;

// Answers CPUID from a register table; unknown leaves read as zeros.
class TableCpu : public platform::CpuidSource {
public:
    bool hasCpuid = true;
    std::map<uint32_t, CpuidRegs> leaves;
    // Readings are handed out in order and removed, so the number left shows whether the counter
    // was read. An empty queue reads as 0.
    std::deque<uint64_t> tsc;
    uint32_t processorType = 8664;

    bool HasCpuid() override { return hasCpuid; }
    CpuidRegs Cpuid(uint32_t leaf) override {
        auto it = leaves.find(leaf);
        return it == leaves.end() ? CpuidRegs{} : it->second;
    }
    uint64_t Rdtsc() override {
        if (tsc.empty()) return 0;
        uint64_t v = tsc.front();
        tsc.pop_front();
        return v;
    }
    uint32_t ProcessorType() override { return processorType; }
    std::string SystemModelName() override { return systemName; }
    std::string systemName;
};

// Copies the characters in memory order, which is how CPUID packs vendor text into a register on a
// little-endian machine.
uint32_t Word(const char* four) {
    uint32_t w;
    std::memcpy(&w, four, 4);
    return w;
}

// One processor described the way the Part's rules read it.
struct Cpu {
    // Needs at least 12 characters, because Describe reads four bytes at each of the offsets 0, 4
    // and 8.
    const char* vendor;
    // These are the raw signature fields. Model and stepping must stay below 16, or they would
    // spill into the neighbouring field when Describe packs them.
    int family, model, stepping;
    int type = 0, extFamily = 0, brandIndex = 0, logicalCount = 1;
    uint32_t edx1 = 0;
    uint32_t leaf2[4] = {1, 0, 0, 0};  // AL = 1: one leaf-2 round
    uint32_t extEdx1 = 0, extEbx1 = 0;
    uint32_t l1Ecx = 0, l1Edx = 0, l2Ecx = 0;
    uint32_t edx7 = 0;
};

// Overwrites just the leaves named here. Others a test has added, such as the brand string leaves,
// stay in the map until it is cleared.
void Describe(TableCpu& cpu, const Cpu& c) {
    // CPUID spreads the vendor text over EBX, EDX and ECX in that order, while the initializer
    // runs EBX, ECX, EDX. The last four characters therefore come before the middle four: "Genu",
    // "ntel", "ineI".
    cpu.leaves[0] = {2, Word(c.vendor), Word(c.vendor + 8), Word(c.vendor + 4)};
    // Stepping fills bits 0-3, model 4-7, family 8-11, type from 12 and extended family from 20.
    // Family 15, model 2, stepping 9 gives 0xF29. The extended model in bits 16-19 stays zero
    // here.
    const uint32_t sig =
        static_cast<uint32_t>(c.stepping | c.model << 4 | c.family << 8 | c.type << 12 | c.extFamily << 20);
    // The brand index is the low byte of EBX and the logical processor count sits in bits 16-23.
    cpu.leaves[1] = {sig, static_cast<uint32_t>(c.brandIndex | c.logicalCount << 16), 0, c.edx1};
    cpu.leaves[2] = {c.leaf2[0], c.leaf2[1], c.leaf2[2], c.leaf2[3]};
    // EAX of this leaf announces the highest extended leaf, which must cover the ones filled in
    // below.
    cpu.leaves[0x80000000] = {0x80000007, 0, 0, 0};
    cpu.leaves[0x80000001] = {0, c.extEbx1, 0, c.extEdx1};
    cpu.leaves[0x80000005] = {0, 0, c.l1Ecx, c.l1Edx};
    cpu.leaves[0x80000006] = {0, 0, c.l2Ecx, 0};
    cpu.leaves[0x80000007] = {0, 0, 0, c.edx7};
}

class CpuInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCpuInfo();
        platform::SetCpuidSource(&cpu);
    }
    void TearDown() override {
        // The source is a member of this fixture, so its pointer has to be withdrawn before the
        // fixture is destroyed. The reset then keeps the global record from reaching other tests.
        platform::SetCpuidSource(nullptr);
        ResetCpuInfo();
    }
    TableCpu cpu;
};

struct NameCase {
    const char* label;
    Cpu cpu;
    const char* name;
    int code, trace, data, l2, l3;
};

// Hyper-threading bit of leaf 1 EDX. The bit alone is not enough: with a logical count of 1 the
// Northwood row gets the plain name, with 2 it gets the "HT" one.
constexpr uint32_t kHt = 1u << 28;

// Intel cache sizes come from the leaf 2 descriptor bytes, taken from low to high after the count
// in AL. In 0x00424301 the count is 01, then 0x43 sets L2 and 0x42 replaces it, leaving 256. AMD
// sizes come from the extended leaves, with L2 in the upper half of ECX, so 512u << 16 reads as
// 512. Spitfire stepping 0 is an exception and turns a reported 1 into 64. Rows end at the last
// field they need, and the rest take the defaults in Cpu.
const NameCase kNameCases[] = {
    {"P4 Northwood HT",
     {"GenuineIntel", 15, 2, 9, 0, 0, 9, 2, kHt, {0x66707B01, 0, 0, 0}},
     "Intel Pentium 4 HT(Northwood)",
     0,
     12,
     8,
     512,
     0},
    {"HT bit with one logical processor",
     {"GenuineIntel", 15, 2, 9, 0, 0, 9, 1, kHt, {0x66707B01, 0, 0, 0}},
     "Intel Pentium 4(Northwood)",
     0,
     12,
     8,
     512,
     0},
    {"descriptor 0x40 clears L2 below family 15",
     {"GenuineIntel", 6, 5, 0, 0, 0, 0, 1, 0, {0x00404201, 0, 0, 0}},
     "Intel Celeron(Convington)",
     0,
     0,
     0,
     0,
     0},
    {"later descriptor of the same cache wins",
     {"GenuineIntel", 6, 5, 0, 0, 0, 0, 1, 0, {0x00424301, 0, 0, 0}},
     "Intel Celeron(Convinton)",
     0,
     0,
     0,
     256,
     0},
    {"descriptor 0x40 clears L3 on family 15",
     {"GenuineIntel", 15, 2, 0, 0, 0, 0xB, 1, 0, {0x40224401, 0, 0, 0}},
     "Intel Xeon(Prestonia)",
     0,
     0,
     0,
     1024,
     0},
    {"descriptors in every register",
     {"GenuineIntel", 15, 2, 0, 0, 0, 0xB, 1, 0, {0x01, 0x06, 0x2C00, 0x29000000}},
     "Intel Xeon(Gallatin)",
     8,
     0,
     32,
     0,
     4096},
    {"extended family 1 before the model",
     {"GenuineIntel", 15, 7, 0, 0, 1},
     "Intel Itanium 2(McKinley)",
     0,
     0,
     0,
     0,
     0},
    {"family 3 model 1 is the prefix alone", {"GenuineIntel", 3, 1, 0}, "Intel ", 0, 0, 0, 0, 0},
    {"386SX by type", {"GenuineIntel", 3, 0, 0, 2}, "Intel 386SX/CX/EX", 0, 0, 0, 0, 0},
    {"Tualatin brand index 7", {"GenuineIntel", 6, 0xB, 1, 0, 0, 7}, "Intel Mobile Celeron(Tualatin)", 0, 0, 0, 0, 0},
    {"Intel family 9", {"GenuineIntel", 9, 0, 0}, "Intel Unknown Family", 0, 0, 0, 0, 0},
    {"Athlon 64 by extended brand id",
     {"AuthenticAMD", 15, 0, 0, 0, 0, 0, 1, 0, {}, 1u << 29, 0x108, 64u << 24, 64u << 24, 512u << 16},
     "AMD Athlon 64 3000+(ClawHammer)",
     64,
     0,
     64,
     512,
     0},
    {"Opteron",
     {"AuthenticAMD", 15, 5, 0, 0, 0, 0, 1, 0, {}, 1u << 29, 0x405},
     "AMD Opteron DP 248(SledgeHammer)",
     0,
     0,
     0,
     0,
     0},
    {"Hammer without long mode", {"AuthenticAMD", 15, 5, 0}, "AMD Athlon XP(Paris)", 0, 0, 0, 0, 0},
    {"Spitfire stepping 0 takes 64 KB",
     {"AuthenticAMD", 6, 3, 0, 0, 0, 0, 1, 0, {}, 0, 0, 0, 0, 1u << 16},
     "AMD Duron(Spitfire)",
     0,
     0,
     0,
     64,
     0},
    {"Thoroughbred multiprocessor",
     {"AuthenticAMD", 6, 8, 0, 0, 0, 0, 1, 0, {}, 1u << 19, 0, 0, 0, 256u << 16},
     "AMD Athlon MP(Thoroughbred)",
     0,
     0,
     0,
     256,
     0},
    {"Palomino mobile",
     {"AuthenticAMD", 6, 6, 0, 0, 0, 0, 1, 0, {}, 0, 0, 0, 0, 256u << 16, 4},
     "AMD Mobile Athlon 4(Palomino)",
     0,
     0,
     0,
     256,
     0},
    {"K6-2+ needs L2 equal to 128", {"AuthenticAMD", 5, 13, 0}, "AMD K6 Family(Unknown)", 0, 0, 0, 0, 0},
    {"Centaur family 6 model 7 reads L2 from ECX bits 24-31",
     {"CentaurHauls", 6, 7, 8, 0, 0, 0, 1, 0, {}, 0, 0, 0, 0, 64u << 24},
     "Centaur VIA C3(Ezra)",
     0,
     0,
     0,
     64,
     0},
    {"other vendor family 5 models 4 and 8", {"CyrixInstead", 5, 4, 0}, "Cyrix MediaGX-MMX", 16, 0, 16, 0, 0},
    {"WinChip 2B by stepping", {"CentaurHauls", 5, 8, 12}, "Centaur WinChip 2B", 16, 0, 16, 0, 0},
    {"unlisted family of a listed vendor", {"SiS SiS SiS ", 6, 0, 0}, "SiS Unknown Family", 0, 0, 0, 0, 0},
    {"NexGen", {"NexGenDriven", 5, 1, 0}, "NexGen Nx586", 8, 0, 8, 0, 0},
};

TEST_F(CpuInfoTest, RegistersGiveNameAndCaches) {
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.label);
        ResetCpuInfo();
        // Without this, a leaf set for the previous row could still answer for one that the
        // current row leaves out.
        cpu.leaves.clear();
        Describe(cpu, c.cpu);
        EXPECT_EQ(IdentifyCpu(), 1);
        EXPECT_STREQ(gCpuInfo.modelName, c.name);
        EXPECT_EQ(gCpuInfo.cacheL1Code, c.code);
        EXPECT_EQ(gCpuInfo.cacheL1Trace, c.trace);
        EXPECT_EQ(gCpuInfo.cacheL1Data, c.data);
        EXPECT_EQ(gCpuInfo.cacheL2, c.l2);
        EXPECT_EQ(gCpuInfo.cacheL3, c.l3);
        EXPECT_STREQ(gCpuInfo.vendor, c.cpu.vendor);
        // The record keeps the raw family field: the McKinley row has extended family 1 and still
        // reports 15.
        EXPECT_EQ(gCpuInfo.family, c.cpu.family);
        EXPECT_EQ(gCpuInfo.model, c.cpu.model);
    }
}

TEST_F(CpuInfoTest, TransmetaNamesFromItsOwnLeaf) {
    // EAX of leaf 0x80860000 is the highest leaf of this vendor's own range. The first row stops
    // there, so the revision in 0x80860001 goes unused and the family is unknown. The second and
    // third rows differ just in EBX and get different models. The fourth gets the vendor prefix
    // with no model after it.
    struct Case {
        uint32_t maxLeaf, ebx, l2ecx;
        const char* name;
    } cases[] = {
        {0x80860000, 0x01010000, 0, "Transmeta Unknown Family"},
        {0x80860001, 0x01030000, 256u << 16, "Transmeta Crusoe TM5500"},
        {0x80860001, 0x01030100, 256u << 16, "Transmeta Crusoe TM5400"},
        {0x80860001, 0x01040000, 128u << 16, "Transmeta "},
        {0x80860001, 0x02000000, 1024u << 16, "Transmeta Efficeon (Astro, TM8000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetCpuInfo();
        Describe(cpu, {"GenuineTMx86", 6, 0, 0, 0, 0, 0, 1, 0, {}, 0, 0, 0, 0, c.l2ecx});
        cpu.leaves[0x80860000] = {c.maxLeaf, 0, 0, 0};
        cpu.leaves[0x80860001] = {0, c.ebx, 0, 0};
        IdentifyCpu();
        EXPECT_STREQ(gCpuInfo.modelName, c.name);
    }
}

// Processors the tables were written before: the name the system lists them by, else the name the
// processor gives itself (its brand string), instead of a row that only matches their low fields.
TEST_F(CpuInfoTest, ProcessorsBeyondTheTablesAreNamedAsTheSystemNamesThem) {
    // The first row's family is 15 + 11 = 26, but its low fields alone look like a K8. The Intel
    // row likewise has model 5 with extended model 5, and by its low fields would match the family
    // 6 model 5 Celeron rows. The second row also shows that the brand string loses its trailing
    // blanks.
    struct Case {
        const char* label;
        Cpu cpu;
        int extModel;
        const char* brand;
        const char* system;
        const char* name;
    } cases[] = {
        {"AMD family 26 in long mode",
         {"AuthenticAMD", 15, 2, 0, 0, 11, 0, 1, 0, {}, 1u << 29},
         0,
         "Virtual Turin-like Processor",
         "AMD EPYC",
         "AMD EPYC"},
        {"the brand string when the system lists none",
         {"AuthenticAMD", 15, 2, 0, 0, 11, 0, 1, 0, {}, 1u << 29},
         0,
         "AMD EPYC 9654 96-Core Processor   ",
         "",
         "AMD EPYC 9654 96-Core Processor"},
        {"Intel family 6 with an extended model",
         {"GenuineIntel", 6, 5, 4, 0, 0, 0, 1},
         5,
         "  Intel(R) Xeon(R) Gold 6140 CPU @ 2.30GHz",
         "Intel(R) Xeon(R) Gold 6140 CPU @ 2.30GHz",
         "Intel(R) Xeon(R) Gold 6140 CPU @ 2.30GHz"},
        {"a row the table calls unknown", {"AuthenticAMD", 5, 13, 0}, 0, "", "AMD K6(tm) 3D+", "AMD K6(tm) 3D+"},
        {"a K8 the table names keeps its name",
         {"AuthenticAMD", 15, 0, 0, 0, 0, 0, 1, 0, {}, 1u << 29, 0x108},
         0,
         "AMD Athlon(tm) 64 Processor 3000+",
         "AMD Athlon(tm) 64 Processor 3000+",
         "AMD Athlon 64 3000+(ClawHammer)"},
        {"with no name from anywhere the table's stays",
         {"AuthenticAMD", 15, 2, 0, 0, 11, 0, 1, 0, {}, 1u << 29},
         0,
         "",
         "",
         "AMD Engineering Sample 0(ClawHammer)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ResetCpuInfo();
        cpu.leaves.clear();
        Describe(cpu, c.cpu);
        // Describe leaves bits 16-19 clear, so OR is enough to add the extended model: 0x654
        // becomes 0x50654 in the Intel row.
        cpu.leaves[1].eax |= static_cast<uint32_t>(c.extModel) << 16;
        cpu.leaves[0x80000000].eax = 0x80000007;
        // The brand string is 48 bytes over three leaves of 16 bytes each. The zero fill ends
        // shorter texts, and a row's text must not be longer than the array.
        char brand[48] = {};
        std::memcpy(brand, c.brand, std::strlen(c.brand));
        for (uint32_t i = 0; i < 3; ++i) {
            CpuidRegs r;
            // This works because CpuidRegs holds EAX, EBX, ECX and EDX one after another, the
            // order in which the brand text is stored.
            std::memcpy(&r, brand + 16 * i, 16);
            cpu.leaves[0x80000002 + i] = r;
        }
        cpu.systemName = c.system;
        EXPECT_EQ(IdentifyCpu(), 1);
        EXPECT_STREQ(gCpuInfo.modelName, c.name);
    }
    cpu.systemName.clear();
}

TEST_F(CpuInfoTest, FallbackNamesFromProcessorType) {
    // When neither the vendor nor CPUID settles the name, the processor type number does, and 9999
    // stands for a type that matches nothing. "ConnectixCPU" still yields "PowerPC" for that type,
    // because the vendor alone decides that much.
    struct Case {
        bool hasCpuid;
        const char* vendor;
        uint32_t type;
        const char* name;
        uint8_t result;
    } cases[] = {
        {false, nullptr, 386, "Intel 386", 0},           {false, nullptr, 9999, "Unknown", 0},
        {true, "FooBarBazQux", 9999, "Unknown", 1},      {true, "FooBarBazQux", 70001, "ARM 7TDMI", 1},
        {true, "ConnectixCPU", 9999, "PowerPC", 1},      {true, "ConnectixCPU", 601, "PowerPC 601", 1},
        {true, "Compaq FX!32", 21164, "Alpha 21164", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetCpuInfo();
        cpu.leaves.clear();
        cpu.hasCpuid = c.hasCpuid;
        cpu.processorType = c.type;
        // All feature bits of leaf 1 are set, so the names here cannot depend on a missing
        // feature.
        if (c.vendor) Describe(cpu, {c.vendor, 6, 0, 0, 0, 0, 0, 1, 0xFFFFFFFF});
        EXPECT_EQ(IdentifyCpu(), c.result);
        EXPECT_STREQ(gCpuInfo.modelName, c.name);
        if (!c.hasCpuid) {
            EXPECT_EQ(gCpuInfo.mmx, 0);
            EXPECT_EQ(gCpuInfo.tsc, 0);
            EXPECT_EQ(gCpuInfo.fpu, 0);
        }
    }
}

TEST_F(CpuInfoTest, FlagsFromFeatureBits) {
    Cpu c{"GenuineIntel", 6, 8, 0};
    // In order: FPU, time-stamp counter, CMOV, MMX, SSE, SSE2 and hyper-threading.
    c.edx1 = 1u << 0 | 1u << 4 | 1u << 15 | 1u << 23 | 1u << 25 | 1u << 26 | kHt;
    c.logicalCount = 2;
    // Long mode and 3DNow!. Bits 30 and 22, the extended 3DNow! and AMD MMX extension bits, stay
    // clear, which is why those two flags are expected to be 0.
    c.extEdx1 = 1u << 29 | 1u << 31;
    Describe(cpu, c);
    // SSE3 is bit 0 of leaf 1 ECX. It has to be set after Describe, which writes a zero there.
    cpu.leaves[1].ecx = 1;
    IdentifyCpu();
    EXPECT_EQ(gCpuInfo.fpu, 1);
    EXPECT_EQ(gCpuInfo.tsc, 1);
    EXPECT_EQ(gCpuInfo.cmov, 1);
    EXPECT_EQ(gHasMmx, 1);
    EXPECT_EQ(gCpuInfo.sse, 1);
    EXPECT_EQ(gCpuInfo.sse2, 1);
    EXPECT_EQ(gCpuInfo.sse3, 1);
    EXPECT_EQ(gCpuInfo.hyperThreading, 1);
    EXPECT_EQ(gCpuInfo.longMode, 1);
    EXPECT_EQ(gCpuInfo.amd3dNow, 1);
    EXPECT_EQ(gCpuInfo.amd3dNowExt, 0);
    EXPECT_EQ(gCpuInfo.amdMmxExt, 0);
    EXPECT_EQ(gCpuInfo.mmxExt, 1);  // SSE alone implies the MMX extensions
    EXPECT_EQ(gCpuInfo.ia64, 0);

    // With the first and last arguments set, MMX, its extensions and SSE drop to 0, while SSE2 and
    // CMOV keep what identification found.
    RestrictCpuFeatures(true, false, false, true);
    EXPECT_EQ(gHasMmx, 0);
    EXPECT_EQ(gCpuInfo.mmxExt, 0);
    EXPECT_EQ(gCpuInfo.sse, 0);
    EXPECT_EQ(gCpuInfo.sse2, 1);
    EXPECT_EQ(gCpuInfo.cmov, 1);
}

TEST_F(CpuInfoTest, BrandStringSkipsLeadingSpacesAndSecondCallChangesNothing) {
    Describe(cpu, {"GenuineIntel", 6, 8, 0});
    // 0x80000004 is the last of the three brand string leaves, so this is the lowest maximum that
    // still announces the whole text.
    cpu.leaves[0x80000000].eax = 0x80000004;
    char brand[48] = {};
    std::memcpy(brand, "    Test CPU @ 1.00GHz", 22);
    for (uint32_t i = 0; i < 3; ++i) std::memcpy(&cpu.leaves[0x80000002 + i], brand + 16 * i, 16);
    EXPECT_EQ(IdentifyCpu(), 1);
    EXPECT_STREQ(gCpuInfo.brandString, "Test CPU @ 1.00GHz");
    EXPECT_EQ(gCpuInfo.brandStringValid, 1);

    Describe(cpu, {"AuthenticAMD", 6, 1, 0});
    // The record is already filled, so the call returns 2 and the new vendor in the registers is
    // ignored.
    EXPECT_EQ(IdentifyCpu(), 2);
    EXPECT_STREQ(gCpuInfo.vendor, "GenuineIntel");
}

TEST_F(CpuInfoTest, ClockUsesTheWholeCounterDeltaAndMeasuresOnce) {
    platform::ManualClock clock;
    platform::ScopedClock scoped(&clock);
    Cpu c{"GenuineIntel", 6, 8, 0};
    c.edx1 = 1u << 4;
    Describe(cpu, c);
    IdentifyCpu();
    // 5e9 cycles in 500 ms: a 32-bit delta would wrap.
    const uint64_t t0 = 0xFFFFFF00ull;
    // The delta of 5e9 over 500,000 microseconds is 10000 MHz. Cut to 32 bits it would be
    // 705,032,704, or about 1410 MHz.
    cpu.tsc = {t0, t0 + 5000000000ull};
    const uint32_t before = platform::timeGetTime();
    EXPECT_FLOAT_EQ(MeasureCpuClockMhz(), 10000.0f);
    EXPECT_EQ(platform::timeGetTime() - before, 500u);
    // The stored result is returned. Both readings are used up, so a second measurement would see
    // zeros and could not give 10000, and it would also move the clock past 500 ms.
    EXPECT_FLOAT_EQ(MeasureCpuClockMhz(), 10000.0f);
    EXPECT_EQ(platform::timeGetTime() - before, 500u);
    EXPECT_EQ(gCpuInfo.clockMeasured, 1);
}

// A clock whose sleeps run late by a fixed amount.
class LateSleepClock : public platform::ManualClock {
public:
    explicit LateSleepClock(uint32_t lateMs) : lateMs_(lateMs) {}
    // Time moves further than was asked for, so a measurement that trusts the requested sleep
    // length comes out too high.
    void SleepMilliseconds(uint32_t ms) override { AdvanceMs(ms + lateMs_); }

private:
    uint32_t lateMs_;
};

TEST_F(CpuInfoTest, ClockCountsTheTimeTheSleepOverran) {
    struct Case {
        const char* name;
        uint32_t lateMs;
    };
    const Case cases[] = {{"on time", 0}, {"30 ms late", 30}, {"a whole extra sleep", 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetCpuInfo();
        LateSleepClock clock(c.lateMs);
        platform::ScopedClock scoped(&clock);
        Cpu p{"GenuineIntel", 6, 8, 0};
        p.edx1 = 1u << 4;  // time-stamp counter
        Describe(cpu, p);
        IdentifyCpu();
        // A 2000 MHz processor counts 2000 cycles in every microsecond the measurement really took.
        cpu.tsc = {1000, 1000 + 2000ull * 1000 * (500 + c.lateMs)};
        // When 30 ms late, the counter moves 1,060,000,000 in 530 ms, which is 2000 MHz. Dividing
        // by the nominal 500 ms would give 2120.
        EXPECT_FLOAT_EQ(MeasureCpuClockMhz(), 2000.0f);
    }
}

TEST_F(CpuInfoTest, ClockIsZeroWithoutTimeStampCounter) {
    Describe(cpu, {"GenuineIntel", 6, 8, 0});
    IdentifyCpu();
    // Both readings must still be queued at the end, which proves that the counter is not touched
    // when its feature bit is clear.
    cpu.tsc = {1, 2};
    EXPECT_EQ(MeasureCpuClockMhz(), 0.0f);
    EXPECT_EQ(cpu.tsc.size(), 2u);
}

}  // namespace
}  // namespace pmk
