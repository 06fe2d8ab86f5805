/*
 * Identifies the processor and keeps the result in one global record. IdentifyCpu gathers the
 * CPUID leaves into a local Signature, works out the cache sizes and only then picks a name,
 * because many naming rules depend on the L2 or L3 size. A name the tables cannot vouch for gives
 * way to the one the system or the processor itself reports. The clock measurement and the feature
 * restriction work on the same record, so they belong after IdentifyCpu.
 */
#include "framework/core/CpuInfo.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/Cpuid.h"

namespace pmk {

CpuInfo gCpuInfo{};
// Bound to the field itself, so it follows identification, restriction and reset, all of which
// assign to the record in place.
uint8_t& gHasMmx = gCpuInfo.mmx;

namespace {

// Everything the model-name rules read.
struct Signature {
    std::string vendor;
    int type = 0, family = 0, model = 0, stepping = 0;
    int extFamily = 0, extModel = 0;
    int brandIndex = 0;
    // Cache sizes in KB, copied from the global record once the cache readers have filled it.
    int l2 = 0, l3 = 0;
    bool hyperThreading = false, mobile = false, multiprocessor = false, longMode = false;
    // EBX of extended leaf 0x80000001; AmdHammerName splits it into a product line and a number.
    uint32_t extBrandId = 0;
};

// A model range of one family that names the processor without further conditions.
struct ModelName {
    // Both ends of the model range are inclusive.
    int family, modelFrom, modelTo;
    const char* name;
};

// The first matching row wins, so a table may end a family with a catch-all such as models 0 to
// 15, provided the specific rows stand above it. Null tells the caller that no row fits.
const char* FindModel(const ModelName* rows, size_t n, int family, int model) {
    for (size_t i = 0; i < n; ++i)
        if (rows[i].family == family && model >= rows[i].modelFrom && model <= rows[i].modelTo) return rows[i].name;
    return nullptr;
}

// Family 5 models 1, 2 and 4, family 6 models 3, 5 to 9 and 0xB, and family 15 models 0 to 2 are
// left out on purpose: their names depend on more than the model, and IntelName settles them. A
// row added for one of them would hide its rules there.
constexpr ModelName kIntelModels[] = {
    {4, 0, 1, "486DX"},
    {4, 2, 2, "486SX"},
    {4, 3, 3, "486DX2"},
    {4, 4, 4, "486SL"},
    {4, 5, 5, "SX2"},
    {4, 7, 7, "LightbackEnhanced DX2"},
    {4, 8, 8, "DX4"},
    {4, 9, 9, "486DX4(WB)"},
    {4, 6, 6, "486 Family(Unknown)"},
    {4, 10, 15, "486 Family(Unknown)"},
    {5, 0, 0, "Pentium"},
    {5, 3, 3, "Pentium"},
    {5, 5, 5, "Pentium(DX4 ODP)"},
    {5, 6, 6, "Pentium(P5 ODP)"},
    {5, 7, 7, "Mobile Pentium(P54C)"},
    {5, 8, 8, "Mobile Pentium MMX(low voltage P55)"},
    {5, 9, 15, "Pentium Family(Unknown)"},
    {6, 0, 0, "Pentium Pro(A-step sample)"},
    {6, 1, 1, "Pentium Pro"},
    {6, 4, 4, "ODP"},
    {6, 0xA, 0xA, "Pentium III Xeon(Cascades)"},
    {6, 0xC, 0xC, "Mobile Pentium M(Dothan)"},
    {6, 2, 2, "P6 Family(Unknown)"},
    {6, 0xD, 15, "P6 Family(Unknown)"},
    {15, 3, 3, "Pentium 4 HT(Prescott)"},
    {15, 4, 15, "Pentium 4 Family(Unknown)"},
};

// Returns the appended part; "" means the prefix alone.
const char* IntelName(const Signature& s) {
    const int m = s.model, bi = s.brandIndex, l2 = s.l2;
    if (s.family == 7) return "Itanium(Merced)";
    // Must come before the table lookup, whose family 15 rows would otherwise answer for models 3
    // to 15.
    if (s.family == 15 && s.extFamily == 1) return "Itanium 2(McKinley)";
    if (const char* n = FindModel(kIntelModels, std::size(kIntelModels), s.family, m)) return n;
    switch (s.family) {
    case 3:
        if (m == 0) return s.type == 0 ? "386DX" : s.type == 2 ? "386SX/CX/EX" : "";
        if (m == 4) return s.type == 0 ? "RapidCAD coprocessor" : "";
        return "";
    case 5:
        if (m == 1 || m == 2) return s.type == 1 ? "Pentium ODP" : "Pentium";
        return s.type == 1 ? "Pentium MMX ODP" : "Pentium with MMX(P55C)";  // model 4
    case 6: {
        // Model 6 is shared by several products, and only these two steppings, together with the
        // L2 size, mark the Dixon parts. With 256 KB, stepping 0xA gives the mobile Pentium II,
        // while stepping 5 falls through to Mendocino.
        const bool dixon = s.stepping == 0xA || s.stepping == 0xD;
        switch (m) {
        case 3: return s.type == 1 ? "Pentium MMX ODP" : "Pentium II(Klamath)";
        case 5:
            if (l2 == 0) return "Celeron(Convington)";
            // The sizes are tested from the special cases inward: none, above 512 KB, exactly 512
            // KB, where type 1 marks the OverDrive, and last whatever is smaller.
            if (l2 > 512) return "Pentium II Xeon(Deschutes)";
            if (l2 == 512 && s.type == 1) return "Pentium II OverDrive";
            if (l2 == 512) return "Pentium II(Deschutes)";
            return "Celeron(Convinton)";
        case 6:
            if (l2 == 256 && dixon) return "Mobile Pentium II(Dixon)";
            if (l2 == 128 && dixon) return "Mobile Celeron(Dixon-128K)";
            return "Celeron(Mendocino)";
        case 7: return bi == 3 ? "Pentium III Xeon(Tanner)" : "Pentium III(Katmai)";
        case 8:
            if (bi == 3) return "Pentium III Xeon(Cascades)";
            return l2 == 256 ? "Pentium III(Coppermine)" : "Celeron(Coppermine-128K)";
        case 9: return l2 == 1024 ? "Mobile Pentium M(Banias)" : "Mobile Celeron(Banias)";
        default:  // 0xB
            if (bi == 6) return "Mobile Pentium III-M(Tualatin)";
            if (bi == 7) return "Mobile Celeron(Tualatin)";
            // The L2 size outranks brand index 4, so a part with index 4 and 512 KB is named
            // Pentium III-S.
            if (l2 == 512) return "Pentium III-S(Tualatin)";
            if (bi == 4) return "Pentium III(Tualatin)";
            return "Celeron(Tualatin)";
        }
    }
    case 15:
        if (m <= 1) {
            if (bi == 0xC) return "Xeon MP(Foster MP)";
            if (bi == 0xE) return "Xeon(Foster)";
            return l2 == 512 ? "Pentium 4(Willamette)" : "Celeron(Willamette-128K)";
        }
        // model 2
        switch (bi) {
        case 0xC: return "Xeon MP(Gallatin)";
        case 0xB: return s.l3 > 0 ? "Xeon(Gallatin)" : "Xeon(Prestonia)";
        case 9:
            // Within brand index 9 an L3 cache decides before hyper-threading does, so an Extreme
            // Edition is never named as a plain HT part.
            if (s.l3 > 0) return "Pentium 4 Extreme Edition(Gallatin)";
            return s.hyperThreading ? "Pentium 4 HT(Northwood)" : "Pentium 4(Northwood)";
        case 0xE: return s.hyperThreading ? "Mobile Pentium 4 HT(Northwood)" : "Mobile Pentium 4-M(Northwood)";
        default:
            if (l2 == 256) return "Mobile Celeron(Northwood-256K)";
            if (bi == 0xF && l2 == 512) return "Mobile Pentium 4-M ES(Northwood)";
            if (bi == 0xF) return "Mobile Celeron(Northwood-128K)";
            return "Celeron(Northwood-128K)";
        }
    default: return "Unknown Family";
    }
}

// Family 5 model 13 and family 6 models 6, 7, 8 and 10 have no row, since AmdName tells them apart
// by L2 size and capability bits. The family 4 catch-all has to stay below the other family 4
// rows.
constexpr ModelName kAmdModels[] = {
    {4, 3, 3, "486DX2/DX4 (2xWT)"},
    {4, 7, 7, "486DX2/DX2 (2xWB)"},
    {4, 8, 8, "486DX4/5x86 (3xWT)"},
    {4, 9, 9, "486DX4 SV8B (3xWB)"},
    {4, 14, 14, "5x86 (4xWT)"},
    {4, 15, 15, "5x86 (4xWB)"},
    {4, 0, 15, "486 Family(Unknown)"},
    {5, 0, 3, "K5"},
    {5, 6, 7, "K6"},
    {5, 8, 8, "K6-2(Chompers)"},
    {5, 9, 9, "K6-III(Sharptooth)"},
    {5, 4, 5, "K5/K6 Family(Unknown)"},
    {5, 10, 12, "K5/K6 Family(Unknown)"},
    {5, 14, 15, "K5/K6 Family(Unknown)"},
    {6, 1, 1, "Athlon(K7)"},
    {6, 2, 2, "Athlon(K75)"},
    {6, 3, 3, "Duron(Spitfire)"},
    {6, 4, 4, "Athlon(ThunderBird)"},
    {6, 0, 0, "Athlon Family(Unknown)"},
    {6, 5, 5, "Athlon Family(Unknown)"},
    {6, 9, 9, "Athlon Family(Unknown)"},
    {6, 11, 15, "Athlon Family(Unknown)"},
};

std::string AmdHammerName(const Signature& s) {
    const int x = static_cast<int>(s.extBrandId >> 8) & 0xF;
    const int nn = static_cast<int>(s.extBrandId & 0xFF);
    char buf[64];
    switch (x) {
    case 0: std::snprintf(buf, sizeof buf, "Engineering Sample %d", nn); break;
    case 1: std::snprintf(buf, sizeof buf, "Athlon 64 %d00+", nn + 22); break;
    case 2: std::snprintf(buf, sizeof buf, "Mobile Athlon 64 %d00+", nn + 22); break;
    case 3: std::snprintf(buf, sizeof buf, "Opteron UP 1%d", 2 * nn + 38); break;
    case 4: std::snprintf(buf, sizeof buf, "Opteron DP 2%d", 2 * nn + 38); break;
    case 5: std::snprintf(buf, sizeof buf, "Opteron MP 8%d", 2 * nn + 38); break;
    case 9: std::snprintf(buf, sizeof buf, "Athlon 64 FX-%d", nn + 24); break;
    default: std::snprintf(buf, sizeof buf, "Hammer"); break;
    }
    std::string name = buf;
    // The "(Unknown)" suffix is more than text: TableKnows finds the word and lets IdentifyCpu
    // look for a better name.
    name += s.model < 4 ? "(ClawHammer)" : s.model == 5 ? "(SledgeHammer)" : "(Unknown)";
    return name;
}

std::string AmdName(const Signature& s) {
    const int m = s.model, l2 = s.l2;
    // Long mode separates the 64-bit parts, named from their brand id, from the family 15 part
    // that lacks it.
    if (s.family == 15) return s.longMode ? AmdHammerName(s) : "Athlon XP(Paris)";
    if (s.family == 5 && m == 13) return l2 == 128 ? "K6-2+" : l2 == 256 ? "K6-III+" : "K6 Family(Unknown)";
    if (const char* n = FindModel(kAmdModels, std::size(kAmdModels), s.family, m)) return n;
    if (s.family != 6) return "Unknown Family";
    switch (m) {
    case 6:
        // The mobile tests come first, so a mobile part is never named by the multiprocessor rules
        // below. Of the remaining parts with 256 KB or more, a multiprocessor one of stepping 0 to
        // 2 gets the joint XP/MP name and a later one the plain MP name.
        if (s.mobile && l2 >= 256) return "Mobile Athlon 4(Palomino)";
        if (s.mobile) return "Mobile Duron(Palomino)";
        if (l2 >= 256 && s.multiprocessor && s.stepping <= 2) return "Athlon XP/MP(Palomino)";
        if (l2 >= 256 && s.multiprocessor) return "Athlon MP(Palomino)";
        if (l2 >= 256) return "Athlon XP(Palomino)";
        return "Duron(Palomino)";
    case 7: return s.mobile ? "Mobile Duron(Morgan)" : "Duron(Morgan)";
    case 8:
        if (l2 >= 256 && s.mobile) return "Mobile Athlon XP-M(Thoroughbred)";
        if (l2 >= 256 && s.multiprocessor) return "Athlon MP(Thoroughbred)";
        if (l2 >= 256) return "Athlon XP(Thoroughbred)";
        return "Duron(Applebred)";
    default:  // 10
        if (l2 >= 512 && s.mobile) return "Mobile Athlon XP-M(Barton)";
        if (l2 >= 512 && s.multiprocessor) return "Athlon MP(Barton)";
        if (l2 >= 512) return "Athlon XP(Barton)";
        return "Athlon XP(Thorton)";
    }
}

// Each family closes with a 0 to 15 row that catches the models not listed before it, so new rows
// go above that one.
constexpr ModelName kCyrixModels[] = {
    {4, 4, 4, "MediaGX/GXm/GXi"},       {4, 9, 9, "5x86"},
    {4, 0, 15, "5x86 Family(Unknown)"}, {5, 0, 0, "6x86 / 6x86L"},
    {5, 2, 2, "6x86 / 6x86L"},          {5, 4, 4, "MediaGX-MMX"},
    {5, 0, 15, "6x86 Family(Unknown)"}, {6, 0, 0, "6x86MX / M-II"},
    {6, 5, 5, "VIA Cyrix III(Joshua)"}, {6, 0, 15, "6x86MX / M-II Family(Unknown)"},
};
constexpr ModelName kUmcModels[] = {
    {4, 1, 1, "U5D (486DX)"},
    {4, 2, 2, "U5S (486SX)"},
    {4, 0, 15, "486 Family(Unknown)"},
};
constexpr ModelName kNexGenModels[] = {{5, 0, 15, "Nx586"}, {6, 0, 15, "Nx686"}};
constexpr ModelName kRiseModels[] = {
    {5, 0, 0, "mP6(iDragon)"},
    {5, 2, 2, "mP6(iDragon)"},
    {5, 8, 9, "mP6(iDragon II)"},
    {5, 0, 15, "mP6 Family(Unknown)"},
};
constexpr ModelName kSisModels[] = {{5, 0, 15, "55x"}};
constexpr ModelName kNscModels[] = {{4, 4, 4, "Geode GXM/GXLV/GX1"}, {4, 0, 15, "Geode CPU(Unknown)"}};

std::string CentaurName(const Signature& s) {
    const int m = s.model, st = s.stepping;
    if (s.family == 5) {
        if (m == 4) return "WinChip C6";
        // Stepping 10 and up is the 2B, 7 to 9 the 2A, and anything lower the plain WinChip 2.
        if (m == 8) return st >= 10 ? "WinChip 2B" : st >= 7 ? "WinChip 2A" : "WinChip 2";
        if (m == 9) return "WinChip 3";
        return "IDT C6 Family(Unknown)";
    }
    if (s.family == 6) {
        if (m == 6) return "VIA Cyrix III(Samuel)";
        if (m == 7) return st <= 7 ? "VIA C3(Samuel2)" : "VIA C3(Ezra)";
        if (m == 8) return "VIA C3(Ezra-T)";
        if (m == 9) return "VIA C3(Nehemiah)";
        return "VIA C3 Family(Unknown)";
    }
    return "Unknown Family";
}

std::string TransmetaName(const Signature& s) {
    // Transmeta has its own leaf range; the first leaf reports the highest one available, and the
    // revision leaf may be read only if it is covered.
    if (platform::Cpuid(0x80860000).eax < 0x80860001) return "Unknown Family";
    const uint32_t r = platform::Cpuid(0x80860001).ebx;
    const int l2 = s.l2;
    switch (r >> 16) {
    case 0x0101: return "Crusoe TM3200";
    case 0x0102: return "Crusoe TM5400";
    case 0x0103:
        // The upper half of the revision picks the chip group, and for 0x0103 the second byte
        // splits it again. A value of 0x01030000 has 0 there, so a 256 KB L2 means TM5500 and
        // other sizes TM5800.
        if (((r >> 8) & 0xFF) == 0) return l2 == 256 ? "Crusoe TM5500" : "Crusoe TM5800";
        return l2 == 256 ? "Crusoe TM5400" : "Crusoe TM5600";
    case 0x0104: return l2 == 256 ? "Crusoe TM5500" : l2 == 512 ? "Crusoe TM5800" : "";
    case 0x0105: return l2 == 256 ? "Crusoe TM5500" : "Crusoe TM5800";
    default: return l2 == 1024 ? "Efficeon (Astro, TM8000)" : "Unknown Family";
    }
}

struct VendorTable {
    const char* vendor;
    const char* prefix;
    const ModelName* models;
    size_t count;
};

// The vendor strings are compared whole, so the trailing blanks that fill them to 12 characters
// must stay. The prefixes end in a blank because the model name is appended directly.
constexpr VendorTable kPlainVendors[] = {
    {"UMC UMC UMC ", "UMC ", kUmcModels, std::size(kUmcModels)},
    {"CyrixInstead", "Cyrix ", kCyrixModels, std::size(kCyrixModels)},
    {"NexGenDriven", "NexGen ", kNexGenModels, std::size(kNexGenModels)},
    {"RiseRiseRise", "Rise ", kRiseModels, std::size(kRiseModels)},
    {"SiS SiS SiS ", "SiS ", kSisModels, std::size(kSisModels)},
    {"Geode by NSC", "NSC ", kNscModels, std::size(kNscModels)},
};

// The model name; false when the vendor takes the processor-type fallback.
bool BuildModelName(const Signature& s, std::string& name) {
    if (s.vendor == "GenuineIntel") {
        name = std::string("Intel ") + IntelName(s);
        return true;
    }
    if (s.vendor == "AuthenticAMD") {
        name = "AMD " + AmdName(s);
        return true;
    }
    if (s.vendor == "CentaurHauls") {
        name = "Centaur " + CentaurName(s);
        return true;
    }
    if (s.vendor == "GenuineTMx86") {
        name = "Transmeta " + TransmetaName(s);
        return true;
    }
    // A listed vendor returns true even when no model row fits; the "Unknown Family" text then
    // makes TableKnows reject the name.
    for (const VendorTable& v : kPlainVendors) {
        if (s.vendor != v.vendor) continue;
        const char* n = FindModel(v.models, v.count, s.family, s.model);
        name = std::string(v.prefix) + (n ? n : "Unknown Family");
        return true;
    }
    if (s.vendor == "Compaq FX!32")
        name = "Alpha";
    else if (s.vendor == "ConnectixCPU")
        name = "PowerPC";
    else
        name.clear();
    return false;
}

// The tables name processors of their time only: later families and models (told apart by the
// extended family and model fields) are not in them, nor are those they call unknown.
bool TableKnows(const Signature& s, const std::string& name) {
    // The word "Unknown" in a table name acts as a marker, so rewording such an entry changes
    // which name the user gets.
    if (name.find("Unknown") != std::string::npos) return false;
    // A signature of 0x000306C3 has family 6, model 0xC and extended model 3. The table sees only
    // the first two and would answer Dothan, so a nonzero extended model rules the name out. In
    // family 15 the extended family 1 is still accepted because IntelName handles it.
    if (s.vendor == "GenuineIntel") return !(s.family == 6 && s.extModel != 0) && !(s.family == 15 && s.extFamily > 1);
    if (s.vendor == "AuthenticAMD") return !(s.family == 15 && s.extFamily != 0);
    return true;
}

struct ProcessorTypeName {
    uint32_t type;
    const char* name;
};

constexpr ProcessorTypeName kProcessorTypes[] = {
    {103, "SH3"},           {104, "SH4"},           {386, "Intel 386"},     {486, "Intel 486"},
    {601, "PowerPC 601"},   {603, "PowerPC 603"},   {604, "PowerPC 604"},   {620, "PowerPC 620"},
    {1824, "ARM 720"},      {2000, "MIPS R2000"},   {2080, "ARM 820"},      {2336, "ARM 920"},
    {2577, "StrongARM"},    {3000, "MIPS R3000"},   {4000, "MIPS R4000"},   {10003, "HITACHI SH3E"},
    {10004, "HITACHI SH3"}, {10005, "HITACHI SH4"}, {21064, "Alpha 21064"}, {21066, "Alpha 21066"},
    {21164, "Alpha 21164"}, {70001, "ARM 7TDMI"},
};

// Overwrites the name only when the system's processor type is listed, so "Alpha" or "PowerPC"
// from BuildModelName survives as the general answer.
void ApplyProcessorType(std::string& name) {
    const uint32_t type = platform::GetProcessorType();
    for (const ProcessorTypeName& p : kProcessorTypes)
        if (p.type == type) name = p.name;
}

// Intel leaf-2 descriptors: which cache each names and its size.
enum CacheSlot { kCode, kTrace, kData, kL2, kL3 };
struct CacheDescriptor {
    uint8_t code;
    CacheSlot slot;
    // KB, except for the trace cache, which is measured in thousands of micro-operations.
    int32_t size;
};

constexpr CacheDescriptor kIntelCaches[] = {
    {0x06, kCode, 8},   {0x08, kCode, 16},  {0x15, kCode, 16},  {0x77, kCode, 16}, {0x30, kCode, 32}, {0x0A, kData, 8},
    {0x66, kData, 8},   {0x0C, kData, 16},  {0x10, kData, 16},  {0x67, kData, 16}, {0x2C, kData, 32}, {0x68, kData, 32},
    {0x70, kTrace, 12}, {0x71, kTrace, 16}, {0x72, kTrace, 32}, {0x1A, kL2, 96},   {0x39, kL2, 128},  {0x3B, kL2, 128},
    {0x41, kL2, 128},   {0x79, kL2, 128},   {0x81, kL2, 128},   {0x3C, kL2, 256},  {0x42, kL2, 256},  {0x7A, kL2, 256},
    {0x7E, kL2, 256},   {0x82, kL2, 256},   {0x43, kL2, 512},   {0x7B, kL2, 512},  {0x83, kL2, 512},  {0x86, kL2, 512},
    {0x44, kL2, 1024},  {0x7C, kL2, 1024},  {0x84, kL2, 1024},  {0x87, kL2, 1024}, {0x45, kL2, 2048}, {0x85, kL2, 2048},
    {0x22, kL3, 512},   {0x23, kL3, 1024},  {0x25, kL3, 2048},  {0x88, kL3, 2048}, {0x29, kL3, 4096}, {0x89, kL3, 4096},
    {0x8A, kL3, 8192},  {0x8D, kL3, 3072},
};

int32_t* CacheField(CpuInfo& info, CacheSlot slot) {
    switch (slot) {
    case kCode: return &info.cacheL1Code;
    case kTrace: return &info.cacheL1Trace;
    case kData: return &info.cacheL1Data;
    case kL2: return &info.cacheL2;
    default: return &info.cacheL3;
    }
}

// Treats the four registers as 16 descriptor bytes, lowest byte first; i = 5, for instance, is the
// second byte of EBX. Counting starts at 1 because the low byte of EAX is not a descriptor. Codes
// missing from the table are passed over, and a later descriptor for the same cache replaces an
// earlier one.
void IntelCaches(CpuInfo& info, const platform::CpuidRegs& leaf2, int family) {
    const uint32_t regs[4] = {leaf2.eax, leaf2.ebx, leaf2.ecx, leaf2.edx};
    for (int i = 1; i < 16; ++i) {
        const uint8_t d = static_cast<uint8_t>(regs[i / 4] >> (8 * (i % 4)));
        // Descriptor 0x40 reports a missing cache level rather than a size: the L3 on family 15,
        // the L2 elsewhere.
        if (d == 0x40) {
            *CacheField(info, family == 15 ? kL3 : kL2) = 0;
            continue;
        }
        for (const CacheDescriptor& c : kIntelCaches)
            if (c.code == d) *CacheField(info, c.slot) = c.size;
    }
}

void OtherCaches(CpuInfo& info, const Signature& s, uint32_t maxExt) {
    // Family 5 gets fixed L1 sizes by model and leaves before the extended leaves: model 8 gives
    // 16, model 6 gives 8 and model 9 gives 0.
    if (s.family == 5) {
        int32_t size = 0;
        if (s.model == 4 || s.model == 8)
            size = 16;
        else if (s.model <= 7)
            size = 8;
        info.cacheL1Code = info.cacheL1Data = size;
        return;
    }
    if (maxExt >= 0x80000005) {
        const platform::CpuidRegs l1 = platform::Cpuid(0x80000005);
        // The top byte of each register holds the size in KB, data in ECX and code in EDX.
        info.cacheL1Data = static_cast<int32_t>(l1.ecx >> 24);
        info.cacheL1Code = static_cast<int32_t>(l1.edx >> 24);
    }
    if (maxExt >= 0x80000006) {
        const uint32_t ecx = platform::Cpuid(0x80000006).ecx;
        // These Centaur models keep the L2 size in the top 8 bits instead of the top 16. Read the
        // usual way, a size of 64 KB would come out as 0x40xx, far too large.
        const bool centaurShort = s.vendor == "CentaurHauls" && s.family == 6 && (s.model == 7 || s.model == 8);
        info.cacheL2 = static_cast<int32_t>(centaurShort ? ecx >> 24 : ecx >> 16);
    }
    if (s.vendor == "AuthenticAMD" && s.family == 6) {
        // Fixed sizes for two early model and stepping ranges. They have to follow the leaf read
        // above, which would otherwise overwrite them.
        if (s.model == 3 && s.stepping == 0) info.cacheL2 = 64;
        if (s.model == 4 && s.stepping <= 1) info.cacheL2 = 256;
    }
}

// Cuts the text to size - 1 bytes and always terminates it. The size must be at least 1, or the
// subtraction wraps.
void CopyText(char* dst, size_t size, const std::string& text) {
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(dst, text.data(), n);
    dst[n] = 0;
}

uint8_t Bit(uint32_t v, int bit) { return static_cast<uint8_t>((v >> bit) & 1); }

}  // namespace

// Returns 1 after a full identification, 0 when the processor has no CPUID and only the system's
// processor type was consulted, and 2 when an earlier call has already done the work.
uint8_t IdentifyCpu() {
    CpuInfo& info = gCpuInfo;
    if (info.identified) return 2;
    // Set before the CPUID test, so the path without CPUID also counts as done and is not
    // repeated.
    info.identified = 1;
    std::string name;
    if (!platform::HasCpuid()) {
        ApplyProcessorType(name);
        CopyText(info.modelName, sizeof info.modelName, name.empty() ? "Unknown" : name);
        return 0;
    }

    Signature s;
    const platform::CpuidRegs leaf0 = platform::Cpuid(0);
    char vendor[13] = {};
    // CPUID returns the vendor text in the order EBX, EDX, ECX: "Genu", "ineI", "ntel". The 13th
    // byte stays 0 and ends the string.
    std::memcpy(vendor, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    s.vendor = vendor;
    std::memcpy(info.vendor, vendor, sizeof vendor);

    platform::CpuidRegs leaf1, leaf2;
    if (leaf0.eax >= 1) leaf1 = platform::Cpuid(1);
    if (leaf0.eax >= 2) leaf2 = platform::Cpuid(2);
    const uint32_t maxExt = platform::Cpuid(0x80000000).eax;
    platform::CpuidRegs ext1;
    if (maxExt >= 0x80000001) ext1 = platform::Cpuid(0x80000001);
    if (maxExt >= 0x80000004) {
        char brand[49] = {};
        // Three leaves of 16 bytes fill 48 characters, and the 49th is the terminator. The copy
        // relies on CpuidRegs holding eax, ebx, ecx and edx in that order.
        for (uint32_t i = 0; i < 3; ++i) {
            const platform::CpuidRegs r = platform::Cpuid(0x80000002 + i);
            std::memcpy(brand + 16 * i, &r, 16);
        }
        // The brand text may be padded with leading blanks. One that is entirely blank leaves
        // brandStringValid unset, so it is not used as a fallback name.
        const char* b = brand;
        while (*b == ' ') ++b;
        if (*b) {
            CopyText(info.brandString, sizeof info.brandString, b);
            info.brandStringValid = 1;
        }
    }
    // Bit 2 of EDX reports voltage control, which the AMD rules take as the sign of a mobile part.
    if (maxExt >= 0x80000007) s.mobile = Bit(platform::Cpuid(0x80000007).edx, 2);

    const uint32_t sig = leaf1.eax;
    s.stepping = static_cast<int>(sig & 0xF);
    s.model = static_cast<int>((sig >> 4) & 0xF);
    s.family = static_cast<int>((sig >> 8) & 0xF);
    s.type = static_cast<int>((sig >> 12) & 0x3);
    s.extFamily = static_cast<int>((sig >> 20) & 0xFF);
    s.extModel = static_cast<int>((sig >> 16) & 0xF);
    s.brandIndex = static_cast<int>(leaf1.ebx & 0xFF);
    const int logicalCount = static_cast<int>((leaf1.ebx >> 16) & 0xFF);
    // The feature bit alone is not enough; the processor must also report at least two logical
    // processors.
    s.hyperThreading = Bit(leaf1.edx, 28) && logicalCount >= 2;
    s.multiprocessor = Bit(ext1.edx, 19);
    s.longMode = Bit(ext1.edx, 29);
    s.extBrandId = ext1.ebx;
    info.type = static_cast<uint8_t>(s.type);
    info.family = static_cast<uint8_t>(s.family);
    info.model = static_cast<uint8_t>(s.model);
    info.stepping = static_cast<uint8_t>(s.stepping);

    if (s.vendor == "GenuineIntel")
        IntelCaches(info, leaf2, s.family);
    else
        OtherCaches(info, s, maxExt);
    // The L2 and L3 sizes must be in the signature before BuildModelName runs, or the rules would
    // see 0 and choose wrong names.
    s.l2 = info.cacheL2;
    s.l3 = info.cacheL3;

    if (!BuildModelName(s, name)) {
        ApplyProcessorType(name);
    } else if (!TableKnows(s, name)) {
        // The name the system lists the processor by, else the one it gives itself.
        std::string listed = platform::GetSystemModelName();
        if (listed.empty() && info.brandStringValid) listed = info.brandString;
        while (!listed.empty() && listed.back() == ' ') listed.pop_back();
        if (!listed.empty()) name = listed;
    }
    CopyText(info.modelName, sizeof info.modelName, name.empty() ? "Unknown" : name);

    info.fpu = Bit(leaf1.edx, 0);
    info.tsc = Bit(leaf1.edx, 4);
    info.cmov = Bit(leaf1.edx, 15);
    info.mmx = Bit(leaf1.edx, 23);
    info.sse = Bit(leaf1.edx, 25);
    info.sse2 = Bit(leaf1.edx, 26);
    info.sse3 = Bit(leaf1.ecx, 0);
    info.ia64 = Bit(leaf1.edx, 30);
    info.hyperThreading = s.hyperThreading;
    info.amdMmxExt = Bit(ext1.edx, 22);
    info.amd3dNowExt = Bit(ext1.edx, 30);
    info.amd3dNow = Bit(ext1.edx, 31);
    info.longMode = s.longMode;
    // SSE brings the same MMX additions that AMD reports with a bit of its own, so either one is
    // enough.
    info.mmxExt = info.amdMmxExt || info.sse;
    return 1;
}

// Counts time stamp cycles over about half a second and divides them by the time that passed. The
// first call blocks for that long and later calls return the stored value. IdentifyCpu must have
// run, because without the tsc flag the result is 0 and stays so until ResetCpuInfo.
float MeasureCpuClockMhz() {
    CpuInfo& info = gCpuInfo;
    if (info.clockMeasured) return info.clockMhz;
    info.clockMeasured = 1;
    if (!info.tsc) return 0.0f;
    const int64_t f = platform::QueryPerformanceFrequency();
    const uint64_t t0 = platform::Rdtsc();
    int64_t c0 = 0;
    if (f != 0) {
        c0 = platform::QueryPerformanceCounter();
        platform::Sleep(500);
    } else {
        const uint32_t start = platform::timeGetTime();
        while (platform::timeGetTime() - start < 500) platform::Sleep(1);
    }
    // All 64 bits: a 32-bit delta wraps on any clock above ~8.6 GHz per 500 ms.
    const uint64_t cycles = platform::Rdtsc() - t0;
    double mhz;
    if (f != 0) {
        const int64_t c1 = platform::QueryPerformanceCounter();
        // Sleep may overrun, so the true interval is 500000 microseconds plus the surplus ticks
        // converted. At 10,000,000 ticks per second, 5,100,000 elapsed ticks leave 100,000 over,
        // which is 10,000 microseconds; 1,530,000,000 cycles over 510,000 microseconds give 3000
        // MHz.
        const int64_t excess = (c1 - c0) - f / 2;
        const double micros = 500000.0 + static_cast<double>(excess) * 500000.0 / static_cast<double>(f / 2);
        mhz = static_cast<double>(cycles) / micros;
    } else {
        // Without a performance counter the interval is taken as exactly 500 ms: 1,500,000,000
        // cycles give 3000 MHz.
        mhz = static_cast<double>(cycles) * 0.000002;
    }
    info.clockMhz = static_cast<float>(mhz);
    return info.clockMhz;
}

// Only clears flags, so passing true never grants a feature the processor lacks. It belongs after
// IdentifyCpu, which would write the flags again.
void RestrictCpuFeatures(bool allowCmov, bool allowMmx, bool allowSse, bool allowSse2) {
    CpuInfo& info = gCpuInfo;
    if (!allowCmov) info.cmov = 0;
    if (!allowMmx) info.mmx = info.amdMmxExt = 0;
    // The MMX additions go together with SSE here, even where the AMD bit had set them.
    if (!allowSse) info.mmxExt = info.sse = 0;
    if (!allowSse2) info.sse2 = 0;
}

// Also clears the two done marks, so the next calls identify and measure afresh, and any earlier
// restriction is lost.
void ResetCpuInfo() { gCpuInfo = CpuInfo{}; }

}  // namespace pmk
