// Translated code against the interpreter: the input chooses a well-formed
// module (every opcode, operands that are values, data words, the module's
// own operand slots, stack slots, natives, instruction targets or wild
// addresses, calls as deep as the stack allows), which is translated and then
// run frame by frame under a budget of control transfers, once by the
// interpreter and once as machine code. Any difference in results, faults,
// native calls, registers, stack or memory stops the run.
//
// Both runs see the same memory: the interpreter runs the translated module
// too, so a script that reads an operation word (through a return address,
// say) reads the same offset in both. A run whose script rewrote an
// operation word is not compared: translated code falling through to it
// keeps the instruction it had, by design.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/ByteReader.h"
#include "fuzz/ScriptFuzzCommon.h"
#include "script/vm/ScriptArena.h"
#include "script/vm/ScriptCodeGenerator.h"
#include "script/vm/ScriptVm.h"
#include "tests/support/RecordingScriptHost.h"

namespace {

using pmk::ScriptArena;

constexpr uint32_t kDataWords = 32;
constexpr uint64_t kTransfers = 2000;
constexpr int kFrames = 8;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads choices from the input; zeros once it runs out.
class Choices {
public:
    Choices(const uint8_t* data, size_t size) : r_(data, size) {}
    uint8_t Byte() { return r_.U8(); }
    uint32_t Word() { return r_.U32(); }
    uint32_t Below(uint32_t n) { return n ? Byte() % n : 0; }

private:
    pmk::ByteReader r_;
};

// One word of the image: a literal, or an offset into the image that linking
// turns into an address.
struct Slot {
    uint32_t value = 0;
    bool self = false;
};

// Which operands each opcode has: v value, a address, d destination,
// t target, k stack offset, n stack move, f native, b argument block.
const char* const kOperands[47] = {
    "",    "",    "v",   "d",   "t",   "fbd", "t",  "",   "v",   "a",   "a",   "n",   "n",   "vvd", "vvd", "vvd",
    "vvd", "vvd", "vvd", "vvd", "vvd", "vvd", "vd", "vd", "vvd", "vvd", "a",   "a",   "k",   "k",   "vt",  "vd",
    "ad",  "va",  "vk",  "kd",  "ak",  "kk",  "kd", "ad", "kd",  "vvd", "vvd", "vvd", "vvd", "vvd", "vvd",
};

const uint32_t kWild[] = {0, 4, 0xFFFC, 0x3FFFFFF0, 0x40000000, 0x7FFFFFFF, 0xFFFFFFFC, 0xFFFFFFFE, 0xFFF00000};

struct Program {
    std::vector<uint8_t> file;
    uint32_t instructionLength = 0;
    std::vector<uint32_t> starts;  // offsets of the instructions
};

Program Build(Choices& in) {
    struct Instruction {
        uint32_t op;
        uint32_t tableSize;
        uint32_t offset;
    };
    std::vector<Instruction> list(1 + in.Below(40));
    uint32_t at = 0;
    for (Instruction& ins : list) {
        ins.op = in.Below(47);
        ins.tableSize = ins.op == 7 ? 1 + in.Below(4) : 0;
        ins.offset = at;
        at +=
            4 * (1 + static_cast<uint32_t>(std::strlen(kOperands[ins.op])) + (ins.op == 7 ? 1 + ins.tableSize + 1 : 0));
    }
    const uint32_t length = at;
    const uint32_t data = length;
    // Operand slots: a script may store into its own (operation words are
    // left alone).
    std::vector<uint32_t> storable;
    for (const Instruction& ins : list) {
        const uint32_t words =
            static_cast<uint32_t>(std::strlen(kOperands[ins.op])) + (ins.op == 7 ? 2 + ins.tableSize : 0);
        for (uint32_t k = 1; k <= words; ++k) storable.push_back(ins.offset + 4 * k);
    }

    auto value = [&]() -> Slot {
        switch (in.Below(8)) {
        case 0: return {static_cast<uint32_t>(static_cast<int32_t>(in.Below(9)) - 4), false};
        case 1: return {0x80000000u, false};
        case 2: return {0xFFFFFFFFu, false};
        case 3: return {data + 4 * in.Below(kDataWords), true};
        default: return {in.Word(), false};
        }
    };
    auto address = [&]() -> Slot {
        const uint32_t c = in.Below(16);
        if (c < 10) return {data + 4 * in.Below(kDataWords), true};
        if (c < 13 && !storable.empty()) return {storable[in.Below(static_cast<uint32_t>(storable.size()))], true};
        return {kWild[in.Below(sizeof kWild / sizeof kWild[0])], false};
    };
    auto target = [&]() -> Slot {
        if (in.Below(8) == 0) return {kWild[in.Below(sizeof kWild / sizeof kWild[0])], false};
        return {list[in.Below(static_cast<uint32_t>(list.size()))].offset, true};
    };
    auto offset = [&]() -> Slot {
        const uint32_t c = in.Below(16);
        if (c == 0) return {0x7FFFFFF0u, false};
        if (c == 1) return {0xFFFFFFFCu, false};
        return {4 * in.Below(24), false};
    };
    auto stackMove = [&]() -> Slot {
        const uint32_t c = in.Below(16);
        if (c == 0) return {0x00100000u, false};
        if (c == 1) return {0xFFFFFFF0u, false};
        return {4 * in.Below(16), false};
    };
    auto native = [&]() -> Slot {
        const uint32_t c = in.Below(8);
        if (c < 6) return {ScriptArena::NativeAddress(c % 4), false};
        if (c == 6) return {ScriptArena::NativeAddress(4000), false};
        return {data, true};
    };

    std::vector<Slot> image;
    for (const Instruction& ins : list) {
        image.push_back({ins.op, false});
        if (ins.op == 7) {
            image.push_back({static_cast<uint32_t>(static_cast<int32_t>(in.Below(ins.tableSize + 2)) - 1), false});
            for (uint32_t i = 0; i < ins.tableSize; ++i) image.push_back(target());
            image.push_back({0xFFFFFFFFu, false});
            continue;
        }
        for (const char* k = kOperands[ins.op]; *k; ++k) {
            switch (*k) {
            case 'v': image.push_back(value()); break;
            case 'a':
            case 'd':
            case 'b': image.push_back(address()); break;
            case 't': image.push_back(target()); break;
            case 'k': image.push_back(offset()); break;
            case 'n': image.push_back(stackMove()); break;
            case 'f': image.push_back(native()); break;
            default: break;
            }
        }
    }
    for (uint32_t i = 0; i < kDataWords; ++i) {
        const uint32_t c = in.Below(4);
        if (c == 0)
            image.push_back({data + 4 * in.Below(kDataWords), true});
        else if (c == 1)
            image.push_back({list[in.Below(static_cast<uint32_t>(list.size()))].offset, true});
        else
            image.push_back({in.Word(), false});
    }

    std::vector<uint8_t> bytes, selfList;
    uint32_t selfCount = 0;
    for (size_t i = 0; i < image.size(); ++i) {
        Put32(bytes, image[i].self ? 0 : image[i].value);
        if (image[i].self) {
            Put32(selfList, static_cast<uint32_t>(4 * i));
            Put32(selfList, image[i].value);
            ++selfCount;
        }
    }
    std::vector<uint8_t> relocs;
    for (int list4 = 0; list4 < 4; ++list4) Put32(relocs, 0);
    Put32(relocs, selfCount);
    relocs.insert(relocs.end(), selfList.begin(), selfList.end());
    Put32(relocs, 0);

    Program p;
    p.file = {'S', 'O', 'B', '0'};
    Put32(p.file, static_cast<uint32_t>(relocs.size()));
    p.file.insert(p.file.end(), relocs.begin(), relocs.end());
    Put32(p.file, length);
    Put32(p.file, static_cast<uint32_t>(bytes.size()));
    p.file.insert(p.file.end(), bytes.begin(), bytes.end());
    p.instructionLength = length;
    for (const Instruction& ins : list) p.starts.push_back(ins.offset);
    return p;
}

// What the natives saw, shared by the run in progress.
struct Run {
    std::string trace;
    uint32_t dataBegin = 0, dataEnd = 0;
    pmk::ScriptVm* vm = nullptr;
};
Run* gRun = nullptr;

// Both runs stop noting at the same size, so a script calling natives in a
// tight loop compares the same and stays within the fuzzer's memory.
void Trace(const std::string& line) {
    constexpr size_t kCap = size_t{1} << 20;
    if (gRun->trace.size() < kCap) gRun->trace += line;
}

// The natives read their block only inside the data area, so what they see
// never depends on how operation words look.
bool BlockInData(pmk::NativeArgs& a, uint32_t words) {
    return a.Block() >= gRun->dataBegin && uint64_t{a.Block()} + 4 * words <= gRun->dataEnd;
}

int32_t NativeRecord(pmk::NativeArgs& a) {
    if (!BlockInData(a, 2)) return -3;
    Trace("record " + std::to_string(a.i32(0)) + " " + std::to_string(a.i32(1)) + "\n");
    return a.i32(0) ^ static_cast<int32_t>(gRun->trace.size());
}

int32_t NativeString(pmk::NativeArgs& a) {
    if (!BlockInData(a, 1)) return -3;
    const uint32_t at = a.u32(0);
    if (at < gRun->dataBegin || at >= gRun->dataEnd) return -2;
    const char* s = a.str(0, gRun->dataEnd - at);
    Trace(std::string("string ") + (s ? s : "(none)") + "\n");
    return s ? static_cast<int32_t>(std::strlen(s)) : -1;
}

int32_t NativeReenter(pmk::NativeArgs& a) {
    if (!BlockInData(a, 1)) return -3;
    // A re-entry spends a transfer of the run's budget: straight code that
    // re-enters itself twice would otherwise branch out without one.
    pmk::ScriptExecContext& ctx = a.Vm()->Context();
    if (ctx.StepsLeft() == 0) return -4;
    ctx.SetStepLimit(ctx.StepsLeft() - 1);
    const int r = a.Vm()->RunEntry(a.u32(0));
    Trace("nested " + std::to_string(r) + "\n");
    return r;
}

int32_t NativeWrite(pmk::NativeArgs& a) {
    if (!BlockInData(a, 2)) return -3;
    const uint32_t at = a.u32(0);
    if (at < gRun->dataBegin || uint64_t{at} + 4 > gRun->dataEnd) return -2;
    pmk::ScriptRef r = a.ref(0);
    if (r) r.Set(a.i32(1));
    return 0;
}

struct Outcome {
    std::vector<int> results;
    std::string trace;
    uint32_t pc = 0, sp = 0, faultPc = 0;
    int32_t ret = 0;
    int fault = 0;
    uint64_t steps = 0;
    std::vector<uint8_t> image, stack;
    bool rewroteOperation = false;
};

Outcome Execute(const Program& program, bool translate) {
    pmk::fuzz::MemoryScriptFiles files(false);
    files.files["SCRIPT\\MAIN.SOB"] = program.file;
    pmk::testsupport::RecordingScriptVm vm;
    vm.SetFileAccess(&files);
    for (pmk::NativeFn fn : {&NativeRecord, &NativeString, &NativeReenter, &NativeWrite}) vm.RegisterNative(fn);
    vm.Context().SetJitEnabled(true);
    Outcome o;
    if (vm.LoadModule("SCRIPT\\MAIN.SOB", nullptr) != 0) {
        std::fprintf(stderr, "the built module does not load\n");
        std::abort();
    }
    if (!translate) vm.Context().SetJitEnabled(false);
    const pmk::ScriptModule& m = *vm.Modules().back();
    if (!m.code) {
        std::fprintf(stderr, "the built module was not translated\n");
        std::abort();
    }
    Run run;
    run.vm = &vm;
    run.dataBegin = m.image + program.instructionLength;
    run.dataEnd = m.image + m.imageSize;
    gRun = &run;
    pmk::ScriptExecContext& ctx = vm.Context();
    ctx.SetStepLimit(kTransfers);
    for (int frame = 0; frame < kFrames; ++frame) {
        const int r = ctx.Run();
        o.results.push_back(r);
        if (r != pmk::ScriptExecContext::kYielded) break;
    }
    gRun = nullptr;
    o.trace = run.trace;
    o.pc = ctx.ProgramCounter();
    o.sp = ctx.StackPointer();
    o.ret = ctx.ReturnValue();
    o.fault = static_cast<int>(ctx.LastFault());
    o.faultPc = ctx.FaultAddress();
    o.steps = ctx.StepsLeft();
    const uint8_t* image = vm.Arena().Ptr(m.image);
    o.image.assign(image, image + m.imageSize);
    for (uint32_t start : program.starts) {
        uint32_t word;
        std::memcpy(&word, o.image.data() + start, 4);
        if (m.code->OpcodeAt(m.image + start, word) < 0) o.rewroteOperation = true;
    }
    const uint8_t* stack = vm.Arena().Ptr(ctx.StackBase());
    o.stack.assign(stack, stack + (ctx.StackEnd() - ctx.StackBase()));
    return o;
}

void Check(bool same, const char* what) {
    if (same) return;
    std::fprintf(stderr, "translated and interpreted runs differ in %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if defined(__x86_64__)
    Choices in(data, size);
    const Program program = Build(in);
    const Outcome a = Execute(program, false);
    const Outcome b = Execute(program, true);
    if (a.rewroteOperation || b.rewroteOperation) return 0;
    Check(a.results == b.results, "results");
    Check(a.fault == b.fault, "the fault");
    Check(a.faultPc == b.faultPc, "the fault address");
    Check(a.trace == b.trace, "native calls");
    Check(a.pc == b.pc && a.sp == b.sp && a.ret == b.ret, "registers");
    Check(a.steps == b.steps, "transfers left");
    Check(a.image == b.image, "module memory");
    Check(a.stack == b.stack, "the stack");
#else
    (void)data;
    (void)size;
#endif
    return 0;
}
