/*
 * Keeps one input context per window and answers the Imm calls from it, while composition text and
 * conversion modes come in through the Set and Commit functions. Each context is owned by its
 * window's WindowIme; the association is a separate pointer that may be null or name another
 * window's context. One mutex guards the map and the contexts, and Entry creates a window's record
 * on first use. The mutex is not recursive, so the backend, the message queue and NoteHostInput
 * are called with it released.
 */
#include "platform/win/Ime.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/backend/Backend.h"
#include "platform/backend/HostEvents.h"
#include "platform/win/Message.h"

namespace platform {

struct InputContext {
    bool open = false;
    uint32_t conversion = 0x0009;  // native, full shape
    uint32_t sentence = 0x0008;
    ImeComposition composition;
};

namespace {

// associated starts null, which means disassociated, until Entry fills it in. The context sits
// behind a unique_ptr, so its address, which is the HIMC, stays the same while the entry exists.
struct WindowIme {
    std::unique_ptr<InputContext> defaultContext = std::make_unique<InputContext>();
    HIMC associated = nullptr;
};

struct ImeState {
    std::mutex lock;
    std::map<HWND, WindowIme> windows;
};

ImeState& State() {
    static ImeState state;
    return state;
}

// A window first seen has its default context associated.
WindowIme& Entry(ImeState& s, HWND hwnd) {
    auto [it, inserted] = s.windows.try_emplace(hwnd);
    // Done on insertion only: setting it on each lookup would undo an ImmAssociateContext(hwnd,
    // nullptr).
    if (inserted) it->second.associated = it->second.defaultContext.get();
    return it->second;
}

// The window whose default context this is; null for an unknown context.
HWND OwnerOf(ImeState& s, HIMC himc) {
    if (!himc) return nullptr;
    for (auto& [hwnd, w] : s.windows) {
        // The handle is compared by address and not read, so an unknown pointer just fails to
        // match. A window still owns its default context while another one, or none, is associated
        // with it.
        if (w.defaultContext.get() == himc) return hwnd;
    }
    return nullptr;
}

bool KnownContext(ImeState& s, HIMC himc) { return OwnerOf(s, himc) != nullptr; }

bool Available() { return GetBackend().HasInputMethod(); }

bool AssociateEx(HWND hwnd, HIMC himc, uint32_t flags) {
    if (!hwnd || !Available()) return false;
    ImeState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    WindowIme& w = Entry(s, hwnd);
    // IACE_DEFAULT ignores himc. Without it himc is stored as given, and null disassociates the
    // window.
    if (flags & IACE_DEFAULT) {
        w.associated = w.defaultContext.get();
    } else {
        w.associated = himc;
    }
    return true;
}

}  // namespace

HIMC ImmGetContext(HWND hwnd) {
    if (!hwnd || !Available()) return nullptr;
    ImeState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return Entry(s, hwnd).associated;
}

// No count of handed-out contexts is kept, so there is nothing to undo here.
bool ImmReleaseContext(HWND, HIMC himc) { return himc != nullptr; }

bool ImmSetOpenStatus(HIMC himc, bool open) {
    HWND owner = nullptr;
    {
        ImeState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        owner = OwnerOf(s, himc);
        if (!owner) return false;
        himc->open = open;
        // Closing drops a half-finished composition, so a later query answers IMM_ERROR_NODATA.
        if (!open) himc->composition = {};
    }
    // Outside the lock: a backend that reported a composition from within this call would
    // otherwise block on the mutex.
    GetBackend().SetImeOpen(owner, open);
    return true;
}

bool ImmGetOpenStatus(HIMC himc) {
    ImeState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return KnownContext(s, himc) && himc->open;
}

bool ImmGetConversionStatus(HIMC himc, uint32_t* conversion, uint32_t* sentence) {
    ImeState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!KnownContext(s, himc)) return false;
    if (conversion) *conversion = himc->conversion;
    if (sentence) *sentence = himc->sentence;
    return true;
}

int32_t ImmGetCompositionStringA(HIMC himc, uint32_t index, void* buf, uint32_t len) {
    ImeState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!KnownContext(s, himc)) return IMM_ERROR_GENERAL;
    const ImeComposition& c = himc->composition;
    // Tested before the index, so even an unsupported index gets IMM_ERROR_NODATA while nothing is
    // composed.
    if (c.text.empty()) return IMM_ERROR_NODATA;
    switch (index) {
    case GCS_COMPSTR: {
        auto size = static_cast<uint32_t>(c.text.size());
        if (len == 0 || !buf) return static_cast<int32_t>(size);
        // A short buffer gets a cut copy: 6 bytes of text with len 4 copies and returns 4, which
        // may split a two-byte character.
        uint32_t n = size < len ? size : len;
        std::memcpy(buf, c.text.data(), n);
        return static_cast<int32_t>(n);
    }
    case GCS_COMPCLAUSE: {
        // Two offsets bound one clause: a firstClauseEnd of 4 gives the words 0 and 4, 8 bytes in
        // total.
        const uint32_t words[2] = {0, c.firstClauseEnd};
        if (len == 0 || !buf) return sizeof words;
        uint32_t n = len < sizeof words ? len : static_cast<uint32_t>(sizeof words);
        std::memcpy(buf, words, n);
        return static_cast<int32_t>(n);
    }
    case GCS_CURSORPOS: return c.cursor;
    case GCS_DELTASTART: return c.deltaStart;
    default: return IMM_ERROR_GENERAL;
    }
}

HIMC ImmAssociateContext(HWND hwnd, HIMC himc) {
    if (!hwnd || !Available()) return nullptr;
    ImeState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    WindowIme& w = Entry(s, hwnd);
    HIMC previous = w.associated;
    w.associated = himc;
    return previous;
}

bool ImmAssociateContextEx(HWND hwnd, HIMC himc, uint32_t flags) { return AssociateEx(hwnd, himc, flags); }

ImmAssociateContextExProc GetImmAssociateContextEx() { return Available() ? &AssociateEx : nullptr; }

void SetImeComposition(HWND hwnd, const ImeComposition& composition) {
    {
        ImeState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        if (!hwnd) return;
        WindowIme& w = Entry(s, hwnd);
        // The text goes to the associated context; a disassociated window drops it, though the
        // host input is still noted.
        if (w.associated) w.associated->composition = composition;
    }
    NoteHostInput();
}

void SetImeConversionStatus(HWND hwnd, uint32_t conversion, uint32_t sentence) {
    ImeState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!hwnd) return;
    WindowIme& w = Entry(s, hwnd);
    if (!w.associated) return;
    w.associated->conversion = conversion;
    w.associated->sentence = sentence;
}

void CommitImeText(HWND hwnd, const std::string& cp932) {
    {
        ImeState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        if (hwnd) {
            WindowIme& w = Entry(s, hwnd);
            // Cleared before the characters are posted, so a window handling them no longer finds
            // the old composition.
            if (w.associated) w.associated->composition = {};
        }
    }
    // The cast keeps bytes from 0x80 up positive where char is signed: 0x83 0x41 arrives as two
    // messages with wParam 0x83 and 0x41.
    for (char c : cp932) PostMessageA(hwnd, WM_CHAR, static_cast<uint8_t>(c), 1);
    NoteHostInput();
}

void ResetImeContexts() {
    ImeState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // Frees the contexts, so handles given out earlier must not be used again.
    s.windows.clear();
}

}  // namespace platform
