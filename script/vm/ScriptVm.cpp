/*
 * Loads script files into one arena and keeps the loaded modules as a stack. LoadProgram reads the
 * name table, the variables and then the library; LoadModule links a further module on top, points
 * a context at it and leaves running it to the caller. LinkModule writes variable, native, host
 * symbol and library addresses into the image, so whatever a module refers to must be registered
 * or loaded before it is linked. Pushing or dropping a module recomputes the current name and
 * module base.
 */
#include "script/vm/ScriptVm.h"

#include <cstdio>
#include <cstring>

#include "framework/core/PathHelpers.h"
#include "platform/text/ShiftJis.h"
#include "script/vm/ScriptFileAccess.h"

namespace pmk {

namespace {

bool HasMagic(const std::vector<uint8_t>& bytes, const char* magic) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), magic, 4) == 0;
}

// Module name as the name table holds it: the last path element without its
// extension, upper-cased (ASCII only, Shift-JIS aware). Empty when it does not fit.
std::string ModuleNameOf(const char* path) {
    char name[260];
    if (!GetLastPathElement(path, name, sizeof name, false)) return {};
    RemoveExtension(name, nullptr, 0);
    platform::CharUpperA(name);
    return name;
}

}  // namespace

ScriptVm::ScriptVm()
    : arena_(std::make_unique<ScriptArena>()), context_(*arena_, &natives_, this), files_(&DefaultScriptFiles()) {
    context_.AllocateStack(kStackWords);
    retTgsExp_ = arena_->Allocate(4);
    // Host symbols are numbered in order of registration, so this one has to be registered before
    // the others to keep its place.
    RegisterHostSymbol("retTgsExp", retTgsExp_);
}

// Drops the library too, which PopModule refuses to do. This happens in the body, while the arena
// and the context that translated code is registered with still exist.
ScriptVm::~ScriptVm() {
    while (!modules_.empty()) DropInnermostModule();
}

void ScriptVm::SetFileAccess(ScriptFileAccess* files) { files_ = files ? files : &DefaultScriptFiles(); }

int32_t ScriptVm::ReadWord(uint32_t address) const {
    int32_t v;
    arena_->Read32(address, v);
    return v;
}

void ScriptVm::WriteWord(uint32_t address, int32_t value) { arena_->Write32(address, value); }

// A native's number is its position in the table. Relocations refer to it by that number, so the
// registration order must match the one the scripts were built for.
int ScriptVm::RegisterNative(NativeFn fn) {
    natives_.push_back(fn);
    return 0;
}

int ScriptVm::RegisterHostSymbol(const char* name, uint32_t address) {
    hostSymbols_.push_back({address, name ? name : ""});
    return 0;
}

const ScriptNameEntry* ScriptVm::CurrentNameEntry() const {
    return currentName_ >= 0 ? &names_[static_cast<size_t>(currentName_)] : nullptr;
}

// The two results follow different rules. The module base is the image of the innermost module
// that is not the library, or 0 when there is none, while the name comes from the top module
// alone. A module linked with index -1 therefore has no current name.
void ScriptVm::UpdateCurrentEntries() {
    currentName_ = -1;
    moduleBase_ = 0;
    for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) {
        if ((*it)->isLibrary) continue;
        moduleBase_ = (*it)->image;
        break;
    }
    if (!names_.empty() && !modules_.empty()) {
        int32_t index = modules_.back()->nameIndex;
        if (index >= 0 && static_cast<size_t>(index) < names_.size()) currentName_ = index;
    }
}

// Entries are collected in a local table that replaces names_ only at the end, so a malformed file
// leaves the old table as it was. Returns 7 for bad data and 2 when the flags of an entry cannot
// be sized.
int ScriptVm::ParseNameTable(const std::vector<uint8_t>& bytes) {
    ByteReader r(bytes.data(), bytes.size());
    uint16_t count = r.U16();
    std::vector<ScriptNameEntry> table;
    for (uint32_t i = 0; i < count; ++i) {
        ScriptNameEntry e;
        e.length = r.U8();
        const uint8_t* name = r.Span(e.length);
        // The stored length counts the closing zero, which must be the first zero in the name:
        // "AB" has length 3 and its zero at index 2. An earlier zero or none at all is refused.
        if (!name || e.length == 0 || std::memchr(name, 0, e.length) != name + e.length - 1) return 7;
        e.name.assign(reinterpret_cast<const char*>(name), e.length - 1u);
        const uint16_t messages = r.U16();
        const uint16_t choices = r.U16();
        if (!r.Ok()) return 7;
        if (messages && e.messageRead->Resize(messages) != 0) return 2;
        if (choices && e.choiceTaken->Resize(choices) != 0) return 2;
        table.push_back(std::move(e));
    }
    if (!r.Ok()) return 7;
    names_ = std::move(table);
    return 0;
}

// Reads and checks the whole file before build allocates anything. Returns 3 for a wrong magic and
// 4 for any other failure.
int ScriptVm::ParseVariables(const std::vector<uint8_t>& bytes, bool makeInitialCopy, bool makeSnapshotCopy) {
    if (!HasMagic(bytes, "SOB1")) return 3;
    ByteReader r(bytes.data(), bytes.size());
    r.Skip(4);
    const uint32_t dataSize = r.U32();
    const uint8_t* image = r.Span(dataSize);
    if (!image || dataSize >= ScriptArena::kLimit) return 4;

    struct Record {
        uint8_t kind, scope;
        uint32_t offset, size;
    };
    std::vector<Record> records;
    int32_t count = r.I32();
    for (int32_t i = 0; i < count && r.Ok(); ++i) {
        // Braces make the reads run left to right, in file order; function arguments would not
        // guarantee that.
        Record rec{r.U8(), r.U8(), r.U32(), r.U32()};
        // Comparing with the remainder avoids a wrapped sum. With 16 data bytes, offset 8 and size
        // 0xFFFFFFFC would add up to 4 and pass, but here the size is compared with 8 and refused.
        if (rec.offset > dataSize || rec.size > dataSize - rec.offset) return 4;
        // A kind-1 variable's pointer cell must point at a word.
        if (rec.kind == 1 && rec.offset >= dataSize) return 4;
        records.push_back(rec);
    }
    struct Fixup {
        uint32_t offset, target;
    };
    std::vector<Fixup> fixups;
    int32_t fixupCount = r.I32();
    for (int32_t i = 0; i < fixupCount && r.Ok(); ++i) {
        Fixup f{r.U32(), r.U32()};
        // The size test comes first because dataSize - 4 would wrap for a smaller image and let
        // any offset through.
        if (dataSize < 4 || f.offset > dataSize - 4 || f.target >= dataSize) return 4;
        fixups.push_back(f);
    }
    // A zero word closes the file. The read comes before the Ok test, so records or fixups cut
    // short above are refused here as well.
    if (r.U32() != 0 || !r.Ok()) return 4;

    uint32_t kindOne = 0;
    for (const Record& rec : records) kindOne += rec.kind == 1 ? 1 : 0;

    // Fixed order: live set, then the initial-values copy, then the snapshot.
    auto build = [&](VariableSet& set) -> bool {
        set = VariableSet();
        set.data = arena_->Allocate(dataSize);
        set.dataSize = dataSize;
        set.cells = arena_->Allocate(kindOne * 4);
        set.cellCount = kindOne;
        if (!set.data || !set.cells) return false;
        std::memcpy(arena_->Ptr(set.data), image, dataSize);
        uint32_t k = 0;
        for (const Record& rec : records) {
            VariableBinding b{set.data + rec.offset, rec.kind, rec.scope, rec.size};
            if (rec.kind == 1) {
                // A kind-1 variable is reached through a separate word holding its data's address.
                // With data at 1000 and cells at 2000, the second such record at offset 24 stores
                // 1024 at 2004, and its cell is 2004.
                arena_->Write32(set.cells + 4 * k, static_cast<int32_t>(set.data + rec.offset));
                b.cell = set.cells + 4 * k++;
            }
            set.bindings.push_back(b);
        }
        // Fixups are rebased on this set's own data, so pointers inside a copy stay within that
        // copy. With data at 1000, offset 8 and target 20 store 1020 at 1008.
        for (const Fixup& f : fixups) arena_->Write32(set.data + f.offset, static_cast<int32_t>(set.data + f.target));
        set.present = true;
        return true;
    };
    if (!build(live_)) return 4;
    if (makeInitialCopy && !build(initial_)) return 4;
    if (makeSnapshotCopy && !build(snapshot_)) return 4;
    return 0;
}

int ScriptVm::LoadProgram(const char* nameTablePath, const char* variablesPath, const char* libraryPath,
                          bool makeInitialCopy, bool makeSnapshotCopy) {
    if (loaded_) return 1;
    // Set before anything is read, so a failed attempt also counts and later calls return 1.
    loaded_ = true;
    std::vector<uint8_t> bytes;
    // A path that is null or cannot be read is skipped without an error; only a file that was read
    // and is malformed stops the load. The same goes for the other two files.
    if (nameTablePath && files_->ReadWhole(nameTablePath, bytes)) {
        if (int rc = ParseNameTable(bytes)) return rc;
    }
    if (variablesPath && files_->ReadWhole(variablesPath, bytes)) {
        if (int rc = ParseVariables(bytes, makeInitialCopy, makeSnapshotCopy)) return rc;
    }
    if (libraryPath && files_->ReadWhole(libraryPath, bytes)) {
        if (!HasMagic(bytes, "SOB2")) return 5;
        if (LinkModule(bytes.data() + 4, bytes.size() - 4, 0, true) != 0) return 6;
        // Calls from translated modules into the library stay in machine code.
        if (context_.IsJitEnabled()) Translate(*modules_.back(), context_);
    }
    return 0;
}

// The block holds the relocation section's size, the section itself, the instruction length, the
// image size and the image. The image is copied into the arena and patched there, and the module
// joins the stack only when every check has passed. On failure it returns 1, with the reason in
// linkFault_ and linkFaultText_.
int ScriptVm::LinkModule(const uint8_t* block, size_t size, int32_t nameIndex, bool isLibrary) {
    linkFault_ = LinkFault::kNone;
    linkFaultText_.clear();
    auto refuse = [this](LinkFault fault, std::string text) {
        linkFault_ = fault;
        linkFaultText_ = std::move(text);
        return 1;
    };
    ByteReader header(block, size);
    const uint32_t relocSize = header.U32();
    // Widened before adding: in 32 bits, a size of 0xFFFFFFFF plus 4 would wrap to 3 and seek back
    // into the header.
    if (!header.Ok() || !header.Seek(4 + size_t{relocSize}))
        return refuse(LinkFault::kTruncated, "the relocation section runs past the end of the file");
    const uint32_t length = header.U32();
    const uint32_t imageSize = header.U32();
    const uint8_t* code = header.Span(imageSize);
    if (!code) return refuse(LinkFault::kTruncated, "the code image runs past the end of the file");
    if (length > imageSize) return refuse(LinkFault::kTruncated, "the instructions are longer than the code image");
    if (imageSize >= ScriptArena::kLimit) return refuse(LinkFault::kNoMemory, "the code image is too large");

    auto module = std::make_unique<ScriptModule>();
    module->image = arena_->Allocate(imageSize);
    if (!module->image) return refuse(LinkFault::kNoMemory, "no script memory is left for the code image");
    module->imageSize = imageSize;
    module->instructionLength = length;
    module->nameIndex = nameIndex;
    module->isLibrary = isLibrary;
    const uint32_t image = module->image;
    std::memcpy(arena_->Ptr(image), code, imageSize);

    static const char* const kListNames[] = {"variable", "native", "host symbol", "library", "self"};
    // The five lists, read from the start of the relocation section and never past it.
    ByteReader r(block + 4, relocSize);
    for (int list = 0; list < 5 && linkFault_ == LinkFault::kNone; ++list) {
        // A negative count acts like zero, since the loop does not run.
        const int32_t count = r.I32();
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t site = r.U32();
            const uint32_t value = r.U32();
            if (!r.Ok()) {
                refuse(LinkFault::kTruncated, "the relocation lists run past the relocation section");
                break;
            }
            uint32_t word = 0;
            bool ok = true;
            LinkFault fault = LinkFault::kIndex;
            switch (list) {
            case 0:
                ok = value < live_.bindings.size();
                // References go to the live set only, never to the initial or snapshot copies. For
                // a kind-1 variable the word is the address of its pointer cell.
                if (ok) word = live_.bindings[value].cell;
                break;
            case 1:
                ok = value < natives_.size();
                word = ScriptArena::NativeAddress(value);
                break;
            case 2:
                ok = value < hostSymbols_.size();
                if (ok) word = hostSymbols_[value].address;
                break;
            // An address in an image or just past it, where an empty block placed last
            // starts: it is never read at link time, and a later read is range-checked.
            case 3:
                // The library base is set only after the library has linked, so the library cannot
                // use this list for its own addresses; those belong in the self list.
                ok = libraryBase_ != 0 && value <= libraryImageSize_;
                fault = LinkFault::kTarget;
                word = libraryBase_ + value;
                break;
            case 4:
                ok = value <= imageSize;
                fault = LinkFault::kTarget;
                word = image + value;
                break;
            }
            char text[160];
            if (!ok) {
                if (list == 3 && libraryBase_ == 0) {
                    std::snprintf(text, sizeof text, "library reference %d at %u, but there is no library", i, site);
                } else if (fault == LinkFault::kTarget) {
                    std::snprintf(text, sizeof text,
                                  "%s reference %d at %u points to %u, past the end of its %u-byte image",
                                  kListNames[list], i, site, value, list == 3 ? libraryImageSize_ : imageSize);
                } else {
                    std::snprintf(text, sizeof text, "%s reference %d at %u names number %u, which does not exist",
                                  kListNames[list], i, site, value);
                }
                refuse(fault, text);
                break;
            }
            // The whole word must fit: in a 100-byte image, site 96 is the last one allowed. The
            // first test keeps the subtraction from wrapping.
            if (imageSize < 4 || site > imageSize - 4) {
                std::snprintf(text, sizeof text, "%s reference %d is stored at %u, outside the %u-byte code image",
                              kListNames[list], i, site, imageSize);
                refuse(LinkFault::kSite, text);
                break;
            }
            // For a self reference in an image at 4096, site 8 and value 20 store 4116 at 4104.
            arena_->Write32(image + site, static_cast<int32_t>(word));
        }
    }
    if (linkFault_ == LinkFault::kNone) {
        const uint32_t terminator = r.U32();
        if (!r.Ok()) {
            refuse(LinkFault::kTruncated, "the relocation section ends inside its lists");
        } else if (terminator != 0) {
            refuse(LinkFault::kTerminator, "the relocation section does not end after the fifth list");
        }
    }
    if (linkFault_ != LinkFault::kNone) {
        // The module is not on the stack yet, so freeing its image is all there is to undo.
        arena_->Free(image);
        return 1;
    }
    modules_.push_back(std::move(module));
    if (isLibrary) {
        libraryBase_ = image;
        libraryImageSize_ = imageSize;
    }
    UpdateCurrentEntries();
    if (!isLibrary) moduleBase_ = image;
    return 0;
}

// Returns 1 when the file cannot be read, 2 for a wrong magic or a name missing from the name
// table, and 3 when the stack has no room or linking fails. Without a name table any module is
// accepted, with index -1.
int ScriptVm::LoadModule(const char* path, ScriptExecContext* context) {
    ScriptExecContext& ctx = context ? *context : context_;
    std::vector<uint8_t> bytes;
    if (!path || !files_->ReadWhole(path, bytes)) return 1;
    if (!HasMagic(bytes, "SOB0")) return 2;
    int32_t index = -1;
    if (!names_.empty()) {
        const std::string name = ModuleNameOf(path);
        for (size_t i = 0; i < names_.size(); ++i) {
            if (platform::lstrcmpA(name.c_str(), names_[i].name.c_str()) == 0) {
                index = static_cast<int32_t>(i);
                break;
            }
        }
        if (index < 0) return 2;
    }
    // Room for the sentinel is checked first, so a failure changes nothing.
    if (!ctx.StackBase() || ctx.StackEnd() - ctx.StackPointer() < 4) return 3;
    if (LinkModule(bytes.data() + 4, bytes.size() - 4, index, false) != 0) return 3;
    // The old program counter is overwritten, so a caller that wants to come back must save it
    // first, for instance with PushReturn. The sentinel makes the run end with kReturned when the
    // module's outermost level returns.
    ctx.SetProgramCounter(moduleBase_);
    ctx.PushSentinel();
    if (ctx.IsJitEnabled()) Translate(*modules_.back(), ctx);
    return 0;
}

// Must follow linking, so that the generator sees the patched words. The code is bound to this one
// context, and only the instruction part of the image is translated, not what follows it.
void ScriptVm::Translate(ScriptModule& module, ScriptExecContext& context) {
    // A module that cannot be translated is interpreted: the result only says which.
    module.code = std::make_unique<ScriptCodeGenerator>(context);
    if (module.code->Translate(*arena_, module.image, module.instructionLength) != 0) module.code.reset();
}

// Needs a non-empty stack. The machine code goes before the image it was made from, and m is dead
// after pop_back, so everything that uses it comes earlier.
void ScriptVm::DropInnermostModule() {
    ScriptModule& m = *modules_.back();
    m.code.reset();
    arena_->Free(m.image);
    if (m.isLibrary) {
        // With the base back at 0, later library references are refused instead of pointing into
        // freed memory.
        libraryBase_ = 0;
        libraryImageSize_ = 0;
    }
    modules_.pop_back();
    UpdateCurrentEntries();
}

int ScriptVm::PopModule() {
    // The library stays at the bottom of the stack.
    if (modules_.empty() || modules_.back()->isLibrary) return 0;
    // Called while the module is still on the stack, so its image and current name entry are still
    // there for the hook.
    OnModuleUnload();
    DropInnermostModule();
    return 0;
}

}  // namespace pmk
