/*
 * Turns a host drop into a heap record of engine paths and posts its address to the window as
 * WM_DROPFILES. From then on the receiver owns the record and must end it with DragFinish. A
 * locked set lists the live records, and each call taking a handle looks it up there before
 * reading through it, so a stale handle is refused.
 */
#include "platform/win/DropFiles.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/backend/HostEvents.h"
#include "platform/files/PathModel.h"
#include "platform/text/CodePage.h"
#include "platform/win/Message.h"

namespace platform {

struct DropRecord {
    std::vector<std::string> names;
    POINT point{};
};

namespace {

struct DropState {
    std::mutex lock;
    // Compared by address only, so looking up a dead handle does not touch its memory.
    std::set<DropRecord*> live;
};

DropState& State() {
    static DropState state;
    return state;
}

bool HasControlCharacter(const std::string& s) {
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

}  // namespace

void DragAcceptFiles(HWND hwnd, bool accept) {
    if (!IsWindow(hwnd)) return;
    auto ex = static_cast<uint32_t>(GetWindowLongPtrA(hwnd, GWL_EXSTYLE));
    uint32_t want = accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~WS_EX_ACCEPTFILES);
    // The style is written only when the bit really changes.
    if (want != ex) SetWindowLongPtrA(hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>(want));
}

UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size) {
    DropState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // The lock stays held to the end of the call, so another thread cannot finish the record
    // during the copy.
    if (!s.live.count(drop)) return 0;
    if (index == kDragQueryCount) return static_cast<UINT>(drop->names.size());
    if (index >= drop->names.size()) return 0;
    const std::string& name = drop->names[index];
    if (!buffer) return static_cast<UINT>(name.size());
    if (size == 0) return 0;
    // With size 5 and an 8-byte name, 4 bytes and a NUL are written and 4 is returned.
    size_t n = std::min<size_t>(name.size(), size - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

bool DragQueryPoint(HDROP drop, POINT* point) {
    DropState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.live.count(drop) || !point) return false;
    *point = drop->point;
    return true;
}

void DragFinish(HDROP drop) {
    DropState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // Only the call that removes the entry deletes, so finishing twice is harmless.
    if (s.live.erase(drop)) delete drop;
}

int CountLiveDrops() {
    DropState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return static_cast<int>(s.live.size());
}

void DropFilesEvent(HWND hwnd, const std::vector<std::string>& hostPaths, int clientX, int clientY) {
    if (!IsWindow(hwnd) || !(GetWindowLongPtrA(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) return;
    auto record = std::make_unique<DropRecord>();
    record->point = {clientX, clientY};
    for (const std::string& host : hostPaths) {
        // A name that cannot be converted is skipped on its own; the rest of the drop goes
        // through.
        std::string engine;
        // Control characters would cut or split the name wherever the engine shows or stores it.
        if (HasControlCharacter(host) || !HostToEnginePath(host, &engine)) {
            std::fprintf(stderr, "pellmark: dropped file ignored, its name has no Shift-JIS form: %s\n",
                         HostTextToTerminal(host).c_str());
            continue;
        }
        record->names.push_back(std::move(engine));
    }
    // With no usable name the window gets no message, and the unique_ptr frees the record.
    if (record->names.empty()) return;
    DropRecord* drop = record.release();
    {
        DropState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        // Entered before posting, since the receiver may query the handle as soon as the message
        // is queued.
        s.live.insert(drop);
    }
    // If posting fails nobody will receive the handle, so the record is freed here.
    if (!PostMessageA(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) DragFinish(drop);
    NoteHostInput();
}

}  // namespace platform
