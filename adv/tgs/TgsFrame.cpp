/*
 * Runs a scenario from script memory: Interpret walks its bytes, collects plain text in a page
 * buffer and executes the bracketed records in between. A record's condition and arguments are
 * decoded first; opcodes below 12 steer the scenario here, and the others go to the registered
 * handlers. A handler that must act at its place in the text is packed into the page buffer with
 * QueueCommand and later runs through DispatchCommand. Nested script code is linked on first use
 * and runs on the frame's own context, with frame passes between so that the game stays
 * responsive. An address of 0 means that the run stops, and result_ then holds the reason.
 */
#include "adv/tgs/TgsFrame.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "framework/app/StartupLog.h"
#include "platform/gdi/Gdi.h"
#include "script/host/ScriptHostBase.h"
#include "text_ui/fonts/SurfaceText.h"
#include "script/vm/ScriptArena.h"

namespace pmk {

namespace {

constexpr char kCallLoadFailed[] =
    "Call\x96\xBD\x97\xDF\x82\xC5\x83X\x83N\x83\x8A\x83v\x83g\x82\xCC\x83\x8D\x81[\x83h\x82\xC9\x8E\xB8\x94s";
constexpr char kJumpLoadFailed[] =
    "Jump\x96\xBD\x97\xDF\x82\xC5\x83X\x83N\x83\x8A\x83v\x83g\x82\xCC\x83\x8D\x81[\x83h\x82\xC9\x8E\xB8\x94s";
constexpr char kJumpRefused[] =
    "\x83V\x83X\x83"
    "e\x83\x80\x83X\x83N\x83\x8A\x83v\x83g\x92\x86\x82\xC5Jump\x96\xBD\x97\xDF\x82\xCD\x8Eg\x97p\x82\xC5\x82\xAB\x82\xDC"
    "\x82\xB9\x82\xF1";

// Longest text a record's argument may point at: a page's whole text buffer.
constexpr uint32_t kLongestText = 4096;

// Once per address: a page shows it on every pass.
void ReportUnreadableText(uint32_t address) {
    static std::mutex lock;
    // Kept for the whole process, so an address reported in one run stays silent in later ones.
    // The lock covers just the insertion; the message is written after it is released.
    static std::set<uint32_t> reported;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!reported.insert(address).second) return;
    }
    char line[96];
    std::snprintf(line, sizeof line, "a scenario text argument at 0x%08X is no text in script memory; nothing is shown",
                  address);
    std::fprintf(stderr, "pellmark: %s\n", line);
    AddStartupNote(line);
}

bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Appends the lowest byte first, the order the decoder reads: 0x12345678 becomes 78 56 34 12.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Records, and control transfers of nested script code, between two frame passes: a scenario or
// its code that never waits still lets the window, input and an end request through.
constexpr uint32_t kRecordsPerPass = 1u << 16;
constexpr uint64_t kTransfersPerPass = uint64_t{1} << 22;
// None of the context's own results: a frame pass said the game ends.
constexpr int kGameEnding = 100;
// Held in 64 bits like the address parameter of RunPassing, so it can't be mistaken for a 32-bit
// script address.
constexpr int64_t kGoOn = -1;

// Runs nested code from address (kGoOn: on from where it stopped), kTransfersPerPass transfers at a
// time with a frame pass between. Only an outermost run is bounded: a nested one shares its
// caller's count. Without a pass the run is as the caller left the context's limit.
int RunPassing(ScriptExecContext& exec, const std::function<int()>& pass, int64_t address) {
    // A context that is already running has its caller's limit in force, and setting a new one
    // here would replace the caller's count.
    const bool bounded = pass && !exec.IsRunning();
    if (bounded) exec.SetStepLimit(kTransfersPerPass);
    int r = address == kGoOn ? exec.Run() : exec.RunFrom(static_cast<uint32_t>(address));
    // Running out of steps is the one fault that is continued, with a fresh limit for each round.
    // Other faults, a return and a yield go to the caller as they are.
    while (bounded && r == ScriptExecContext::kFaulted && exec.LastFault() == ScriptFault::kStepLimit) {
        // The transfer that found no step left has done nothing yet: the run goes on from it.
        if (pass() == 0) return kGameEnding;
        exec.SetStepLimit(kTransfersPerPass);
        r = exec.Run();
    }
    return r;
}

}  // namespace

// Reads the code stream in script memory, never past the loaded script's end.
class TgsCursor {
public:
    TgsCursor(const ScriptArena& arena, uint32_t at, uint32_t end) : arena_(arena), at_(at), end_(end) {
        // The order of the tests matters: end - at is computed when at is not past end, so the
        // unsigned difference can't wrap.
        if (at > end || !arena.Valid(at, end - at)) ok_ = false;
    }
    bool Ok() const { return ok_; }
    uint32_t At() const { return at_; }
    uint32_t Left() const { return ok_ ? end_ - at_ : 0; }
    bool Skip(uint64_t n) {
        // Failure is sticky: once ok_ is false, later reads give 0 and don't move. Callers can
        // therefore read several fields in a row and test Ok once. The length is compared with
        // what is left rather than added first, so a huge one can't wrap the address.
        if (!ok_ || n > Left()) return ok_ = false;
        at_ += static_cast<uint32_t>(n);
        return true;
    }
    uint32_t Read(int bytes) {
        if (!ok_ || static_cast<uint32_t>(bytes) > Left()) {
            ok_ = false;
            return 0;
        }
        uint32_t v = 0;
        const uint8_t* p = arena_.Ptr(at_);
        // Put together byte by byte, lowest first, because fields in the stream have no alignment.
        for (int i = 0; i < bytes; ++i) v |= uint32_t{p[i]} << (8 * i);
        at_ += static_cast<uint32_t>(bytes);
        return v;
    }
    uint8_t U8() { return static_cast<uint8_t>(Read(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Read(2)); }
    uint32_t U32() { return Read(4); }
    int32_t I32() { return static_cast<int32_t>(Read(4)); }
    bool Fail() { return ok_ = false; }

private:
    const ScriptArena& arena_;
    uint32_t at_;
    uint32_t end_;
    bool ok_ = true;
};

std::vector<std::string> InstalledShiftJisFaces() {
    // Listed once per process, so a font installed later doesn't appear. If no device context can
    // be had, the empty list is kept as well. 128 is GDI's Shift-JIS character set.
    static const std::vector<std::string> faces = [] {
        std::vector<std::string> names;
        platform::HDC dc = platform::CreateCompatibleDC(nullptr);
        if (!dc) return names;
        FontList list;
        EnumerateFonts(list, dc, kFontsCharset, 128);
        platform::DeleteDC(dc);
        for (const platform::LOGFONTA& f : list.fonts) names.emplace_back(f.lfFaceName);
        return names;
    }();
    return faces;
}

// Gives a pointer into script memory, not a copy, so it must not be kept across a call that may
// unload the script it points into. Null covers an absent argument, an empty literal, a jump
// offset and a value that is no text.
const char* TgsArgs::Text(size_t k) const {
    if (!Given(k)) return nullptr;
    const TgsCommandArg& a = args_[k];
    if ((a.flags & TgsCommandArg::kString) != 0) {
        if (a.address == 0 || a.length == 0 || !arena_.Valid(a.address, a.length)) return nullptr;
        return reinterpret_cast<const char*>(arena_.Ptr(a.address));
    }
    // A value of 0 means no text and is not reported, unlike an address that turns out to be
    // unreadable.
    if (a.flags == TgsCommandArg::kOffsetTarget || a.value == 0) return nullptr;
    // A variable or expression in a text's place holds the text's script address (a player's
    // name kept in a script variable); a value that is no text there gives none.
    const uint32_t address = static_cast<uint32_t>(a.value);
    if (arena_.StringLength(address, kLongestText) < 0) {
        ReportUnreadableText(address);
        return nullptr;
    }
    return reinterpret_cast<const char*>(arena_.Ptr(address));
}

// Without operations the built-in null ones take their place, so handlers can call Ops() without a
// test. The command table is registered here, before a record can run.
TgsFrame::TgsFrame(GameScriptHost& host, TgsFrameOps* ops)
    : TgsFrameBase(host.Arena(), host.Files()),
      host_(host),
      ops_(ops ? ops : &nullOps_),
      exec_(host.Arena(), &host.Natives(), &host) {
    exec_.AllocateStack(kExecStackWords);
    text_.reserve(kTextBufferSize);
    RegisterTgsCommands(*this);
}

TgsFrame::~TgsFrame() = default;

int TgsFrame::RegisterCommand(Handler handler) {
    commands_.push_back(handler);
    return 0;
}

int TgsFrame::BeginRun(bool resume) {
    resumed = resume;
    // Cleared even on a resume: a record that stopped the run returned before it gave its
    // arguments back. The page text, message number and wait chain are kept on a resume, since the
    // run goes on in the middle of a page.
    argArea_.clear();
    if (!resume) {
        ClearText();
        missingVariableAt_.clear();
        inserted_.clear();
        insertedPos_ = 0;
        waitChain = 0;
        messageNumber = -1;
    }
    return 0;
}

// Drops the page, the pending inserted text and the loaded scripts. argArea_ is left as it is,
// since BeginRun empties it.
void TgsFrame::EndRun() {
    ClearText();
    missingVariableAt_.clear();
    inserted_.clear();
    insertedPos_ = 0;
    resumed = false;
    UnloadAll();
}

// Finds the script that holds an address, looking at the call stack before the residents. The
// range starts at the code, so an address in a script's header is refused, and the end itself lies
// outside. *out is set on success alone.
bool TgsFrame::BoundsAt(uint32_t address, Bounds* out) const {
    auto inside = [&](const TgsScript& s) {
        if (address < s.CodeStart() || address >= s.image + s.imageSize) return false;
        *out = {s.CodeStart(), s.image + s.imageSize};
        return true;
    };
    for (const auto& s : StackScripts())
        if (inside(*s)) return true;
    for (const auto& s : Residents())
        if (inside(*s)) return true;
    return false;
}

uint32_t TgsFrame::Fail() {
    // Code that stopped because the game ends is no bad record.
    if (result_ != -1) result_ = kBadRecord;
    return 0;
}

int TgsFrame::AppendTextChar(const uint8_t* p, size_t avail) {
    // Returns the bytes consumed even when the character is left out, so the reader moves on. With
    // one byte free, a two-byte character stays out, and a single-byte one after it does too,
    // although it would fit.
    const size_t n = (IsLeadByte(p[0]) && avail >= 2) ? 2 : 1;
    // Once a page has run over, what follows on it stays out too, so nothing shows out of order.
    if (pageCut_ || text_.size() + n > kTextBufferSize) {
        LeaveOutOfPage();
    } else {
        text_.insert(text_.end(), p, p + n);
    }
    return static_cast<int>(n);
}

void TgsFrame::ReportMissingVariable(uint32_t index, uint32_t element) {
    // Once per record and run: a loop reads it again and again.
    if (!missingVariableAt_.insert(Position()).second) return;
    char what[120];
    std::snprintf(what, sizeof what,
                  " reads variable %u element %u, which the variable table does not have; it reads as 0", index,
                  element);
    TellScenarioFault("the record at", what);
}

void TgsFrame::TellScenarioFault(const char* where, const char* what) {
    const TgsScript* script = CurrentScript();
    // The offset counts from the code's start: a start of 0x2000 and a position of 0x2010 give 16.
    // It is 0 when there is no script or the position lies before its code.
    const uint32_t at = script && Position() >= script->CodeStart() ? Position() - script->CodeStart() : 0;
    char line[240];
    std::snprintf(line, sizeof line, "scenario %s: %s code offset %u%s", script ? script->name.c_str() : "?", where, at,
                  what);
    std::fprintf(stderr, "pellmark: %s\n", line);
    AddStartupNote(line);
}

void TgsFrame::LeaveOutOfPage() {
    if (pageCut_) return;
    // One flag does two jobs: it keeps later text and commands off the page, and it limits the
    // report to one.
    pageCut_ = true;
    char where[80];
    std::snprintf(where, sizeof where, "a page runs past its %zu-byte text buffer at", kTextBufferSize);
    TellScenarioFault(where, "; the rest of the page is left out");
}

int TgsFrame::Interpret() {
    const int result = InterpretRecords();
    // The script decides what a damaged record means for the game; the terminal says where it was.
    if (result == kBadRecord) TellScenarioFault("a damaged record at", " ends the run");
    return result;
}

int TgsFrame::InterpretRecords() {
    if (StackScripts().empty() || !CurrentScript()) return -2;
    ScriptArena& arena = Arena();
    uint32_t recordsLeft = kRecordsPerPass;
    for (;;) {
        // A number or text inserted by opcodes 5 and 6 enters the page before the next script byte
        // is read, so it stands where its record stood. It bypasses the record check, so a '[' in
        // it is plain text.
        while (insertedPos_ < inserted_.size()) {
            const auto* p = reinterpret_cast<const uint8_t*>(inserted_.data()) + insertedPos_;
            const int n = AppendTextChar(p, inserted_.size() - insertedPos_);
            insertedPos_ += static_cast<size_t>(n);
        }
        inserted_.clear();
        insertedPos_ = 0;

        const uint32_t pc = Position();
        Bounds b;
        // Looked up anew on each round, because the last record may have jumped into another
        // script.
        if (!BoundsAt(pc, &b)) return kBadRecord;
        const uint8_t* p = arena.Ptr(pc);
        const size_t avail = b.end - pc;
        // A zero byte ends the run normally. The position stays on it, so interpreting again stops
        // here at once.
        if (p[0] == 0) return 0;
        if (p[0] == '[') {
            if (avail < 2) return kBadRecord;
            // A spent budget stops before the record is touched: the position still points at its
            // '[', and a later call can execute it.
            if (recordBudget_ == 0) return 0;
            --recordBudget_;
            // After 65536 records a frame pass is made, so a loop of records that don't wait can't
            // freeze the window. A pass that returns 0 ends the run with -1.
            if (--recordsLeft == 0) {
                if (framePass_ && framePass_() == 0) return -1;
                recordsLeft = kRecordsPerPass;
            }
            if (p[1] == ' ') {
                const uint32_t next = ExecuteRecord(pc + 1);
                if (next == 0) {
                    // The end of the scenario counts as a normal 0. Other results below -1 become
                    // a bad record, while -1 and the pending actions 1 to 3 go out unchanged. The
                    // position isn't moved for a table command, so a resumed run meets the same
                    // record again.
                    if (result_ == kEndOfScenario) return 0;
                    return result_ < -1 ? kBadRecord : result_;
                }
                SetPosition(next);
            } else if (p[1] == 's') {
                const uint32_t next = RunScriptBlock(pc + 1, b);
                if (next == 0) return result_;
                SetPosition(next);
            } else {
                SetPosition(pc + 1);  // the '[' is dropped; the byte after it is read next
            }
            continue;
        }
        const int n = AppendTextChar(p, avail);
        SetPosition(pc + static_cast<uint32_t>(n));
    }
}

// Writes run-time addresses into nested code from five lists of site and index pairs: variable
// cells, natives, host symbols, library code and places in the code itself. The words are
// replaced, not added to, so linking again after a failure halfway gives the same result.
bool TgsFrame::LinkScriptCode(TgsCursor& c, uint32_t code, uint32_t codeLength, bool u32Counts) {
    ScriptArena& arena = Arena();
    const auto& bindings = host_.LiveVariables().bindings;
    const auto& symbols = host_.HostSymbols();
    for (int list = 0; list < 5; ++list) {
        const uint32_t count = u32Counts ? c.U32() : c.U8();
        // The cursor's state is tested in the loop, so a damaged count stops at the end of the
        // lists instead of running on.
        for (uint32_t i = 0; i < count && c.Ok(); ++i) {
            const uint32_t site = c.U32();
            const uint32_t index = c.U32();
            // The site must leave room for four bytes: with a length of 10 the last one is 6.
            // Lengths below 4 are refused first, since the subtraction would wrap.
            if (!c.Ok() || codeLength < 4 || site > codeLength - 4) return false;
            uint32_t word = 0;
            switch (list) {
            case 0:
                if (index >= bindings.size()) return false;
                word = bindings[index].cell;
                break;
            case 1:
                if (index >= host_.Natives().size()) return false;
                word = ScriptArena::NativeAddress(index);
                break;
            case 2:
                if (index >= symbols.size()) return false;
                word = symbols[index].address;
                break;
            case 3:
                if (host_.LibraryCodeBase() == 0) return false;
                word = host_.LibraryCodeBase() + index;
                break;
            default:
                // Just past the end is where an empty block placed last starts.
                if (index > codeLength) return false;
                word = code + index;
                break;
            }
            arena.Write32(code + site, static_cast<int32_t>(word));
        }
    }
    return c.Ok();
}

bool TgsFrame::ReadExpression(TgsCursor& c, int32_t* value) {
    const uint16_t length = c.U16();
    const uint32_t code = c.At();
    if (!c.Skip(length)) return false;
    const uint32_t linkedAt = c.At();
    const uint8_t linked = c.U8();
    const uint32_t tailAt = c.At();
    const uint16_t tail = c.U16();
    // The tail length counts its own two bytes, so 2 means that no list bytes follow. Smaller
    // values are refused before 2 is taken off.
    if (!c.Ok() || tail < 2 || tail - 2u > c.Left()) return false;
    TgsCursor lists(Arena(), tailAt + 2, tailAt + tail);
    // The flag lives in script memory beside the code and is set after linking succeeded, so an
    // expression in a loop is linked once and a failed attempt is not taken for done.
    if (linked == 0) {
        if (!LinkScriptCode(lists, code, length, false)) return false;
        Arena().Ptr(linkedAt)[0] = 1;
    }
    if (!c.Skip(tail - 2u)) return false;
    const int r = RunPassing(exec_, framePass_, code);
    // Sets the reason before reporting failure; Fail keeps a -1, so the end of the game isn't
    // turned into a damaged record.
    if (r == kGameEnding) result_ = -1;
    // An expression must run through to its return: a yield counts as failure here, unlike in a
    // script block.
    if (r != ScriptExecContext::kReturned) return false;
    *value = host_.ReadWord(host_.RetTgsExpAddress());
    return true;
}

// Reads one value by kind: a stored number, the constant 1 (which takes no bytes), a variable's
// element or an expression. An element outside the variable table reads as 0 and the run goes on,
// while storage that can't be read fails the record.
bool TgsFrame::Evaluate(TgsCursor& c, uint8_t kind, int32_t* value) {
    switch (kind) {
    case 0: *value = c.I32(); return c.Ok();
    case 1: *value = 1; return true;
    case 2: {
        const uint32_t index = c.U32();
        const uint32_t element = c.U32();
        if (!c.Ok()) return false;
        const VariableSet& live = host_.LiveVariables();
        // A scenario built against another variable table: the record still reads, as 0.
        if (index >= live.bindings.size() || element >= live.bindings[index].size / 4) {
            ReportMissingVariable(index, element);
            *value = 0;
            return true;
        }
        const uint32_t storage = host_.VariableStorage(live, index);
        if (storage == 0 || !Arena().Valid(storage + 4 * element, 4)) return false;
        *value = host_.ReadWord(storage + 4 * element);
        return true;
    }
    case 3: return ReadExpression(c, value);
    default: return false;
    }
}

// Decodes a record from the byte after its '[': opcode, condition, skip distance and arguments. It
// returns the address to go on from, or 0 with the reason in result_.
uint32_t TgsFrame::ExecuteRecord(uint32_t at) {
    result_ = 0;
    Bounds b;
    if (!BoundsAt(at, &b)) return Fail();
    TgsCursor c(Arena(), at, b.end);
    c.U8();  // ' '
    const int32_t opcode = c.I32();
    const uint8_t condKind = c.U8();
    if (!c.Ok() || opcode < 0 || opcode >= kCommandCount) return Fail();
    int32_t cond = 0;
    if (!Evaluate(c, condKind, &cond)) return Fail();
    const uint32_t skipAt = c.At();
    const int32_t skip = c.I32();
    if (!c.Ok()) return Fail();
    // Opcode 0 shares its jump with 1 to 3 but takes it when the condition is 0, so the condition
    // is turned round before the common test.
    if (opcode == 0) cond = cond == 0 ? 1 : 0;
    if (cond == 0) {
        // The distance counts from its own field, not from the byte after it: a field at 0x1000
        // with 30 gives 0x101E. The sum is made in 64 bits, so a negative distance can't wrap, and
        // the script's end is no target.
        const int64_t target = int64_t{skipAt} + skip;
        if (target < b.codeStart || target >= b.end) return Fail();
        return static_cast<uint32_t>(target);
    }

    const uint8_t count = c.U8();
    if (!c.Ok()) return Fail();
    const size_t base = argArea_.size();
    // The work area holds 4096 bytes of decoded arguments (16 bytes each here, 8 in the original layout).
    if (base + count > TgsScriptVm::kWorkStackWords / 2) return Fail();
    // The arguments are appended after those already in the area, and the area shrinks back to
    // base afterwards. New entries start empty, which is what an argument with flag 0 relies on.
    argArea_.resize(base + count);
    for (uint8_t i = 0; i < count; ++i) {
        TgsCommandArg& a = argArea_[base + i];
        const uint8_t flag = c.U8();
        if (!c.Ok()) return Fail();
        if (flag == 0) continue;
        if (flag == 2) {
            a.value = c.I32();  // absent, with its stored word
            if (!c.Ok()) return Fail();
            continue;
        }
        a.flags = flag;
        const uint8_t kind = c.U8();
        if (!c.Ok()) return Fail();
        // In an argument, kind 1 is an inline text, whereas in a condition it is the constant 1;
        // that is why it is handled before Evaluate. An empty text keeps address 0, and Text gives
        // null for it.
        if (kind == 1) {
            const uint16_t length = c.U16();
            const uint32_t address = c.At();
            if (!c.Skip(length)) return Fail();
            a.flags |= TgsCommandArg::kString;
            if (length != 0) {
                // The text must end inside its own bytes.
                if (Arena().Ptr(address)[length - 1] != 0) return Fail();
                a.address = address;
                a.length = length;
            }
            continue;
        }
        if (kind > 3 || !Evaluate(c, kind, &a.value)) return Fail();
    }
    const uint32_t next = c.At();
    argCount_ = count;
    const std::span<const TgsCommandArg> args(argArea_.data() + base, count);

    uint32_t result = 0;
    if (opcode >= 12) {
        opcode_ = opcode;
        const int32_t chain = waitChain;
        Handler h = static_cast<size_t>(opcode) < commands_.size() ? commands_[static_cast<size_t>(opcode)] : nullptr;
        result_ = h ? h(*this, TgsArgs(args, Arena())) : 0;
        // Keeps a chain of waits unbroken: a wait that raises it from 1 to 2 carries it on, while
        // a sprite command that leaves it at 2 ends it with 0.
        if (waitChain == chain) waitChain = 0;
        // The arguments stay in the area on this path until the next BeginRun empties it.
        if (result_ != 0) return 0;
        result = next;
    } else {
        result_ = 0;
        result = RunBuiltIn(opcode, args, next, b);
    }
    argArea_.resize(base);
    return result;
}

uint32_t TgsFrame::RunBuiltIn(int32_t opcode, std::span<const TgsCommandArg> args, uint32_t next, Bounds b) {
    const TgsArgs a(args, Arena());
    // Copies a text out of script memory before Call, Jump or Return, which may unload the script
    // it lies in.
    auto copy = [&](size_t k, std::string* out) {
        const char* t = a.Text(k);
        if (t) *out = t;
        return t != nullptr;
    };
    switch (opcode) {
    case 0:
    case 1:
    case 2:
    case 3: {
        // Opcodes 0 to 3 share this jump. The offset counts from the code's start: a start of
        // 0x2000 and an offset of 0x40 give 0x2040. Negative offsets and those at or past the end
        // fail the record.
        const int64_t target = int64_t{b.codeStart} + a.Int(0);
        if (a.Int(0) < 0 || target >= b.end) return Fail();
        return static_cast<uint32_t>(target);
    }
    case 4: return next;
    case 5: inserted_ = std::to_string(a.Int(0)); insertedPos_ = 0; return next;
    case 6: {
        const char* t = a.Text(0);
        inserted_ = t ? t : "";
        insertedPos_ = 0;
        return next;
    }
    case 7:
    case 8: {
        std::string name, label;
        const bool hasName = copy(1, &name);
        // The target is either an offset or a label, told apart by the argument's flag, so an
        // offset isn't read as a text address.
        const bool offsetTarget = a.Given(0) && args[0].flags == TgsCommandArg::kOffsetTarget;
        const bool hasLabel = !offsetTarget && copy(0, &label);
        const int32_t offset = offsetTarget ? a.Int(0) : 0;
        if (hasName) messageNumber = -1;
        // Moved past this record first, so that Call sees the place to come back to and not the
        // call itself.
        SetPosition(next);
        const uint32_t to = opcode == 7 ? Call(hasName ? name.c_str() : nullptr, hasLabel ? label.c_str() : nullptr, offset)
                                        : Jump(hasName ? name.c_str() : nullptr, hasLabel ? label.c_str() : nullptr, offset);
        return to;  // 0: the target is missing and the run ends as at the scenario's end
    }
    case 9: {
        std::string name, label;
        const bool hasName = copy(1, &name);
        const bool offsetTarget = a.Given(0) && args[0].flags == TgsCommandArg::kOffsetTarget;
        const bool hasLabel = !offsetTarget && copy(0, &label);
        int32_t offset = 0;
        // 0 stands for no offset at all, so an offset that really is 0 is passed as -1 to keep the
        // two apart.
        if (offsetTarget) offset = a.Int(0) == 0 ? -1 : a.Int(0);
        messageNumber = -1;
        const uint32_t to = Return(hasName ? name.c_str() : nullptr, hasLabel ? label.c_str() : nullptr, offset);
        // With nowhere to return to, the scenario is over. The special code makes the interpreter
        // give a normal 0 instead of an error.
        if (to == 0) result_ = kEndOfScenario;
        return to;
    }
    case 10: {
        // An absent name loads nothing, and the scenario goes on either way.
        if (const char* t = a.Text(0)) LoadResident(t);
        return next;
    }
    case 11: UnloadResident(a.Text(0)); return next;
    default: return next;
    }
}

uint32_t TgsFrame::RunScriptBlock(uint32_t at, Bounds b) {
    result_ = 0;
    TgsCursor c(Arena(), at, b.end);
    c.U8();  // 's'
    const uint32_t length = c.U32();
    const uint32_t code = c.At();
    if (!c.Skip(length)) return Fail();
    const uint32_t linkedAt = c.At();
    const uint8_t linked = c.U8();
    const uint32_t tailAt = c.At();
    const uint32_t tail = c.U32();
    // As in an expression but with a 32-bit length, which counts its own four bytes: 4 means that
    // nothing follows, and less is refused.
    if (!c.Ok() || tail < 4 || tail - 4u > c.Left()) return Fail();
    if (linked == 0) {
        TgsCursor lists(Arena(), tailAt + 4, tailAt + tail);
        if (!LinkScriptCode(lists, code, length, true)) return Fail();
        Arena().Ptr(linkedAt)[0] = 1;
    }
    const uint32_t next = tailAt + tail;
    const int r = RunPassing(exec_, framePass_, code);
    if (r == kGameEnding) {
        result_ = -1;
        return 0;
    }
    if (r == ScriptExecContext::kFaulted) return Fail();
    // The block stopped to wait for a frame or to have a module called. RunScriptCode carries it
    // on, with jumps refused because the scenario is still in the middle of a record.
    if (r == ScriptExecContext::kYielded || gScriptRequest != 0) {
        const int rc = RunScriptCode(false, true);
        if (rc != 0) {
            // A module that couldn't be loaded (1) or a refused jump (3) ends the run with -1,
            // just as the end of the game does. A damaged record keeps its own code.
            result_ = rc == kBadRecord ? kBadRecord : -1;
            return 0;
        }
    }
    return next;
}

// Drives nested code until it is done, serving its requests: 1 jumps to a module, 2 calls one and
// 3 ends. The result is 0 when finished, -1 when the game ends, 1 or 2 when a called or jumped-to
// module can't be loaded, 3 for a refused jump, or kBadRecord. Code that was already started is
// treated as yielded, so its request is looked at first.
int TgsFrame::RunScriptCode(bool allowJump, bool alreadyStarted) {
    int r = alreadyStarted ? ScriptExecContext::kYielded : RunPassing(exec_, framePass_, kGoOn);
    if (alreadyStarted && gScriptRequest == 0) {
        // RunFrom left the context suspended at its yield: go on from there.
    }
    int nesting = 0;
    std::vector<uint32_t> loaded;  // modules this code loaded, innermost last
    auto popLoaded = [&]() {
        // The top module must be the one this code loaded last. If it isn't, popping would remove
        // someone else's, so the caller gets false.
        if (loaded.empty() || host_.Modules().empty() || host_.Modules().back()->image != loaded.back()) return false;
        host_.PopModule();
        loaded.pop_back();
        return true;
    };
    for (;;) {
        if (r == kGameEnding) return -1;
        if (r == ScriptExecContext::kFaulted) return kBadRecord;
        const int32_t request = gScriptRequest;
        if (request == 2) {
            // The return point is saved before the module is loaded, and a failed load takes it
            // back off, so the return stack stays level with the nesting count.
            if (exec_.PushReturn() != 0) return kBadRecord;
            if (host_.LoadScript(nullptr, &exec_) != 0) {
                if (host_.Services()) host_.Services()->ShowFrameMessage(kCallLoadFailed);
                exec_.PopReturn();
                gScriptRequest = 0;
                return 1;
            }
            loaded.push_back(host_.Modules().back()->image);
            ++nesting;
            // Cleared before the module runs; a request left standing would be served a second
            // time when the run stops.
            gScriptRequest = 0;
            r = RunPassing(exec_, framePass_, kGoOn);
            continue;
        }
        if (request == 1) {
            if (!allowJump) {
                if (host_.Services()) host_.Services()->ShowFrameMessage(kJumpRefused);
                gScriptRequest = 0;
                return 3;
            }
            // A jump replaces the running module, so one goes before one is loaded, and the
            // nesting stays as it is: when the new module returns, it returns to the old one's
            // caller. With nothing loaded by this code, it is the module the caller loaded that
            // goes.
            if (!loaded.empty()) {
                if (!popLoaded()) return kBadRecord;
            } else {
                host_.PopModule();
            }
            if (host_.LoadScript(nullptr, &exec_) != 0) {
                if (host_.Services()) host_.Services()->ShowFrameMessage(kJumpLoadFailed);
                gScriptRequest = 0;
                return 2;
            }
            loaded.push_back(host_.Modules().back()->image);
            gScriptRequest = 0;
            r = RunPassing(exec_, framePass_, kGoOn);
            continue;
        }
        if (request == 3) return -1;
        // No request (or an unknown one).
        if (r == ScriptExecContext::kYielded) {
            if (!framePass_ || framePass_() == 0) return -1;
            r = RunPassing(exec_, framePass_, kGoOn);
            continue;
        }
        // At the outermost level the code is finished. A module that a jump put in place stays
        // loaded here, and CallSystemScript removes it.
        if (nesting == 0) return 0;
        // A called module returned: strictly the innermost one goes.
        if (!popLoaded()) return kBadRecord;
        if (exec_.PopReturn() != 0) return kBadRecord;
        --nesting;
        r = RunPassing(exec_, framePass_, kGoOn);
    }
}

int TgsFrame::CallSystemScript(const char* module) {
    // The depth is taken first because the module may already be gone at the end: a jump pops it,
    // and if the new one fails to load, the count is back at this depth and nothing more may be
    // popped.
    const size_t depth = host_.Modules().size();
    if (host_.LoadScript(module, &exec_) != 0) return kModuleNotLoaded;
    const int r = RunScriptCode(true, false);
    // The module it ran (or the one a jump put in its place) goes.
    if (host_.Modules().size() > depth) host_.PopModule();
    return r;
}

uint8_t TgsFrame::ApplyUserConfig(TgsUserSettings& settings, bool choiceList, bool fonts, bool historySize,
                                  bool onlyIfChanged, bool clearChanged) {
    // The returned value is the flag from before it is cleared, so the caller learns whether
    // something had changed.
    const uint8_t changed = settings.settingsChanged;
    if (onlyIfChanged && changed == 0) return 0;
    if (choiceList) ops_->SetChoiceHighlight(settings.option0_1 != 0 ? 1 : 0);
    if (fonts) {
        for (int font = 0; font < 2; ++font) {
            ops_->SetFontEffect(font, settings.messageFont3, 2, 2);
            ops_->SetFontGradient(font, settings.messageFont2 != 0 ? 1 : 0);
            ops_->SetFontStyle(font, settings.messageFont1 << 1);
            const uint8_t bold = font == 0 ? settings.messageFont4 : settings.messageFont5;
            // Re-creating a font costs its glyph cache: only a new face or weight does it.
            if (ops_->FontFace(font) != settings.messageFontName || ops_->FontBold(font) != (bold != 0)) {
                // The size is passed as a positive number: a font height of -24 gives 24.
                const int32_t height = ops_->FontHeight(font);
                ops_->RecreateFont(font, settings.messageFontName.c_str(), height < 0 ? -height : height, bold);
            }
        }
    }
    if (historySize) {
        // One page more than the setting is kept, except that 0 stays 0: 50 pages give 51. The
        // history is resized when this differs from what it has now.
        const int32_t capacity = settings.historyPages != 0 ? settings.historyPages + 1 : 0;
        if (capacity != ops_->HistoryCapacity()) ops_->ResizeHistory(capacity);
    }
    // Clearing is the caller's choice, so one that applies just part of the settings can leave the
    // flag for a later call.
    if (clearChanged) settings.settingsChanged = 0;
    return changed;
}

int TgsFrame::DispatchCommand(int32_t opcode, std::span<const TgsCommandArg> args) {
    if (opcode < 0 || static_cast<size_t>(opcode) >= commands_.size()) return 0;
    // A page end's handler lays the page out, which dispatches the page's own
    // records: the handler that is running gets its opcode and state back.
    const bool outerDispatch = inDispatch_;
    const int32_t outerOpcode = opcode_, outerCount = argCount_;
    // While this is on, Queue lets the handlers act instead of putting their records into the page
    // again.
    inDispatch_ = true;
    opcode_ = opcode;
    argCount_ = static_cast<int32_t>(args.size());
    result_ = commands_[static_cast<size_t>(opcode)](*this, TgsArgs(args, Arena()));
    inDispatch_ = outerDispatch;
    opcode_ = outerOpcode;
    argCount_ = outerCount;
    // The result also goes to the word from which expression results are read, which lets script
    // code see it.
    host_.WriteWord(host_.RetTgsExpAddress(), result_);
    return result_;
}

// Packs a command into the page text: a zero byte and '[' as the marker, then length, opcode and
// count, then a flag byte and a number or text per argument. Texts are copied in with their
// terminator, so the record doesn't depend on the script staying loaded.
int TgsFrame::QueueCommand(int32_t opcode, std::span<const TgsCommandArg> args) {
    std::vector<uint8_t> rec{0x00, '['};
    Put32(rec, 0);
    Put32(rec, static_cast<uint32_t>(opcode));
    Put32(rec, static_cast<uint32_t>(args.size()));
    const TgsArgs view(args, Arena());
    for (size_t k = 0; k < args.size(); ++k) {
        const TgsCommandArg& a = args[k];
        rec.push_back(static_cast<uint8_t>(a.flags));
        if ((a.flags & TgsCommandArg::kString) == 0) {
            Put32(rec, static_cast<uint32_t>(a.value));
            continue;
        }
        const char* t = view.Text(k);
        const size_t n = t ? std::strlen(t) + 1 : 0;
        Put32(rec, static_cast<uint32_t>(n));
        if (t) rec.insert(rec.end(), t, t + n);
    }
    // The length leaves out the two marker bytes but counts itself. A command with one number has
    // 12 + 1 + 4 = 17, and takes 19 bytes of the page.
    const uint32_t length = static_cast<uint32_t>(rec.size() - 2);
    for (int i = 0; i < 4; ++i) rec[2 + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
    // The record goes in whole or not at all; half of one would make the rest of the page
    // unreadable.
    if (pageCut_ || text_.size() + rec.size() > kTextBufferSize) return 1;
    text_.insert(text_.end(), rec.begin(), rec.end());
    return 0;
}

// Expects *readPos at the length field, past the two marker bytes. On success it moves to the
// first byte after the record, and on failure it stays.
int TgsFrame::DecodeQueuedCommand(size_t* readPos, TgsQueuedCommand* out) {
    if (!readPos || !out || *readPos > text_.size()) return 1;
    const std::span<const uint8_t> rest(text_.data() + *readPos, text_.size() - *readPos);
    uint32_t length = 0;
    if (DecodeQueuedRecord(rest, out, &length) != 0) return 1;
    *readPos += length;
    return 0;
}

int TgsFrame::DecodeQueuedRecord(std::span<const uint8_t> bytes, TgsQueuedCommand* out, uint32_t* used) {
    if (!out) return 1;
    auto u32 = [&](size_t pos) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t{bytes[pos + static_cast<size_t>(i)]} << (8 * i);
        return v;
    };
    if (bytes.size() < 12) return 1;
    const uint32_t length = u32(0);
    if (length < 12 || length > bytes.size()) return 1;
    const size_t end = length;
    out->opcode = static_cast<int32_t>(u32(4));
    const uint32_t count = u32(8);
    // An argument takes at least five bytes, so a count above the length can't be right. It is
    // refused before it sizes the list.
    if (count > length) return 1;
    // Room for the strings, sized by the record rather than a fixed area.
    out->args.assign(count, {});
    // One block holds the record's texts. The record's own length is enough, since the texts are
    // part of it. The caller gives the block back with ReleaseQueued, and the failing paths below
    // do so themselves.
    out->room = length > 12 ? Arena().Allocate(length) : 0;
    uint32_t roomUsed = 0;
    size_t pos = 12;
    for (uint32_t k = 0; k < count; ++k) {
        if (pos >= end) return ReleaseQueued(out), 1;
        TgsCommandArg& a = out->args[k];
        a.flags = bytes[pos++];
        if (end - pos < 4) return ReleaseQueued(out), 1;
        const uint32_t v = u32(pos);
        pos += 4;
        if ((a.flags & TgsCommandArg::kString) == 0) {
            a.value = static_cast<int32_t>(v);
            continue;
        }
        // The text must fit in the rest of the record and end with a zero byte, so that it can be
        // read as a C string afterwards. A block that couldn't be had fails here too.
        if (v > end - pos || (v != 0 && bytes[pos + v - 1] != 0) || !out->room) return ReleaseQueued(out), 1;
        if (v != 0) {
            std::memcpy(Arena().Ptr(out->room + roomUsed), bytes.data() + pos, v);
            a.address = out->room + roomUsed;
            a.length = v;
            roomUsed += v;
        }
        pos += v;
    }
    if (used) *used = length;
    return 0;
}

// After this, text addresses in the command's arguments point at freed memory, so it belongs after
// the dispatch. Setting room to 0 makes a second call do nothing, and a null command is accepted.
void TgsFrame::ReleaseQueued(TgsQueuedCommand* command) {
    if (command && command->room) Arena().Free(command->room);
    if (command) command->room = 0;
}

}  // namespace pmk
