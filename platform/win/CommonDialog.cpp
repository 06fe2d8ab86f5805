/*
 * Turns the caller's dialog records into backend requests, blocks while the user answers and
 * copies the result back. The file choosers share one routine, which leaves its failure reason in
 * a per-thread code. The folder chooser hands out a heap-allocated item list instead and enters it
 * in a locked set of live lists, which the path lookup and the allocator consult before touching
 * the pointer. The caller's folder callback finishes before the backend dialog opens, so the
 * selection it sends serves as the starting folder.
 */
#include "platform/win/CommonDialog.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/backend/Backend.h"
#include "platform/text/ShiftJis.h"
#include "platform/win/Dialog.h"
#include "platform/win/Message.h"

namespace platform {

struct ItemIdList {
    std::string path;
};

namespace {

// Per thread, so a dialog on one thread does not overwrite the result another is about to read.
thread_local uint32_t gDialogError = 0;

// Where the last separator ends and where the name's extension starts, trail bytes skipped.
void NameOffsets(const std::string& path, size_t* nameAt, size_t* extensionAt) {
    *nameAt = 0;
    size_t dot = std::string::npos;
    // For "Z:\dir.x\save" the name starts at 9; the dot at 6 is forgotten at the next separator,
    // so the extension offset is 13, the path's length, meaning none.
    for (size_t i = 0; i < path.size(); ++i) {
        if (IsDBCSLeadByte(path[i]) && i + 1 < path.size()) {
            ++i;
        } else if (path[i] == '\\' || path[i] == '/' || path[i] == ':') {
            *nameAt = i + 1;
            dot = std::string::npos;
        } else if (path[i] == '.') {
            dot = i;
        }
    }
    *extensionAt = dot == std::string::npos ? path.size() : dot + 1;
}

// Walks the double-NUL-ended list: "Text\0*.txt\0\0" gives one filter. A description with no
// patterns after it ends the walk and is dropped.
std::vector<FileFilter> ParseFilter(const char* filter) {
    std::vector<FileFilter> out;
    if (!filter) return out;
    while (*filter) {
        FileFilter f;
        f.description = filter;
        filter += f.description.size() + 1;
        if (!*filter) break;
        f.patterns = filter;
        filter += f.patterns.size() + 1;
        out.push_back(std::move(f));
    }
    return out;
}

bool RunFileDialog(OPENFILENAMEA* ofn, FileDialogKind kind) {
    // Cleared first, so a false return with the code still 0 means the user cancelled.
    gDialogError = 0;
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) {
        gDialogError = CDERR_INITIALIZATION;
        return false;
    }
    FileDialogRequest r;
    r.kind = kind;
    r.owner = ofn->hwndOwner;
    r.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    r.filters = ParseFilter(ofn->lpstrFilter);
    // The caller's index counts from 1; 0 selects the first filter.
    r.filterIndex = ofn->nFilterIndex ? ofn->nFilterIndex : 1;
    r.initialFolder = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
    // The scan stops at nMaxFile, so a buffer without a NUL is not read past its end.
    r.fileName.assign(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    r.defaultExtension = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    r.overwritePrompt = (ofn->Flags & OFN_OVERWRITEPROMPT) != 0;

    ProcessSentMessages();
    FileDialogAnswer a = GetBackend().ShowFileDialog(r);
    ProcessSentMessages();
    if (!a.chosen || a.path.empty()) return false;

    size_t nameAt = 0, extensionAt = 0;
    NameOffsets(a.path, &nameAt, &extensionAt);
    // Only a saved name lacking an extension is completed; a path ending in a separator has no
    // name to extend. With "txt", "Z:\save" becomes "Z:\save.txt" and the extension offset moves
    // from 7 to 8, hence the second scan.
    if (kind == FileDialogKind::Save && extensionAt == a.path.size() && !r.defaultExtension.empty() &&
        nameAt < a.path.size()) {
        a.path += "." + r.defaultExtension;
        NameOffsets(a.path, &nameAt, &extensionAt);
    }
    // The path needs room for its NUL, and both offsets must fit the record's 16-bit fields.
    // Nothing has been written to the record yet, so a failure leaves it as it was.
    if (a.path.size() + 1 > ofn->nMaxFile || a.path.size() > 0xFFFF) {
        gDialogError = FNERR_BUFFERTOOSMALL;
        return false;
    }
    std::memcpy(ofn->lpstrFile, a.path.c_str(), a.path.size() + 1);
    ofn->nFileOffset = static_cast<uint16_t>(nameAt);
    ofn->nFileExtension = static_cast<uint16_t>(extensionAt);
    // 0 means the choice matched no filter, and the caller's index stays.
    if (a.filterIndex) ofn->nFilterIndex = a.filterIndex;
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
        // Cut on a character boundary so no lead byte is left alone.
        std::string name = a.path.substr(nameAt);
        size_t n = 0;
        while (n < name.size()) {
            size_t step = IsDBCSLeadByte(name[n]) && n + 1 < name.size() ? 2 : 1;
            // One byte is kept for the NUL. With room for 4 bytes and a name of two two-byte
            // characters, the first fits and the second would reach 4 > 3, so 2 bytes are copied.
            if (n + step > ofn->nMaxFileTitle - 1) break;
            n += step;
        }
        std::memcpy(ofn->lpstrFileTitle, name.data(), n);
        ofn->lpstrFileTitle[n] = '\0';
    }
    return true;
}

// Item lists handed out and not yet freed.
struct ItemLists {
    std::mutex lock;
    std::set<ItemIdList*> live;
};

// Built on first use, which the language makes thread-safe.
ItemLists& Lists() {
    static ItemLists lists;
    return lists;
}

// The shell's one allocator; it lives as long as the process.
class ShellMalloc final : public IMalloc {};
ShellMalloc gShellMalloc;

// The folder chooser's stand-in window: it catches the selection the caller's callback sends.
std::string* gSelection = nullptr;
// Runs while SHBrowseForFolderA has gSelection pointing at its local string; with no such string
// the message is swallowed.
LRESULT ChooserProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == BFFM_SETSELECTIONA) {
        if (gSelection && wParam && lParam) *gSelection = reinterpret_cast<const char*>(lParam);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

bool GetOpenFileNameA(OPENFILENAMEA* ofn) { return RunFileDialog(ofn, FileDialogKind::Open); }
bool GetSaveFileNameA(OPENFILENAMEA* ofn) { return RunFileDialog(ofn, FileDialogKind::Save); }
uint32_t CommDlgExtendedError() { return gDialogError; }

// Erasing from the set decides ownership: null, a foreign pointer or a second free finds no entry
// and does nothing.
void IMalloc::Free(void* block) {
    auto* list = static_cast<ItemIdList*>(block);
    ItemLists& l = Lists();
    std::lock_guard<std::mutex> guard(l.lock);
    if (l.live.erase(list)) delete list;
}

// The allocator is a static object with no count to drop, so releasing it changes nothing.
uint32_t IMalloc::Release() { return 1; }

int32_t SHGetMalloc(IMalloc** malloc) {
    if (!malloc) return static_cast<int32_t>(0x80070057u);  // E_INVALIDARG
    *malloc = &gShellMalloc;
    return 0;
}

PIDLIST_ABSOLUTE SHBrowseForFolderA(BROWSEINFOA* info) {
    if (!info) return nullptr;
    FileDialogRequest r;
    r.kind = FileDialogKind::Folder;
    r.owner = info->hwndOwner;
    r.title = info->lpszTitle ? info->lpszTitle : "";
    if (info->lpfn) {
        // gSelection is shared by all threads, so the lock is held until it is null again.
        static std::mutex chooserLock;  // one chooser window at a time
        std::lock_guard<std::mutex> guard(chooserLock);
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = &ChooserProc;
        wc.lpszClassName = "Pellmark Folder Chooser";
        RegisterClassExA(&wc);
        HWND chooser = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        std::string selection;
        gSelection = &selection;
        if (chooser) info->lpfn(chooser, BFFM_INITIALIZED, 0, info->lParam);
        // Detached before the string leaves scope, so no later message can write through a dead
        // pointer.
        gSelection = nullptr;
        if (chooser) DestroyWindow(chooser);
        r.initialFolder = selection;
    }
    ProcessSentMessages();
    FileDialogAnswer a = GetBackend().ShowFileDialog(r);
    ProcessSentMessages();
    if (!a.chosen || a.path.empty()) return nullptr;
    if (info->pszDisplayName) {
        size_t nameAt = 0, extensionAt = 0;
        std::string trimmed = a.path.size() > 3 && a.path.back() == '\\' ? a.path.substr(0, a.path.size() - 1) : a.path;
        NameOffsets(trimmed, &nameAt, &extensionAt);
        std::string name = trimmed.substr(nameAt).substr(0, 259);
        std::memcpy(info->pszDisplayName, name.c_str(), name.size() + 1);
    }
    // The caller owns the list from here and gives it back through IMalloc::Free.
    auto* list = new ItemIdList{a.path};
    ItemLists& l = Lists();
    std::lock_guard<std::mutex> guard(l.lock);
    l.live.insert(list);
    return list;
}

bool SHGetPathFromIDListA(PIDLIST_ABSOLUTE list, char* path) {
    if (!path) return false;
    ItemLists& l = Lists();
    std::lock_guard<std::mutex> guard(l.lock);
    // Liveness is tested first, because a freed list must not be dereferenced. The longest path
    // that fits 260 bytes with its NUL is 259; on failure the caller still gets an empty string.
    if (!l.live.count(list) || list->path.size() >= 260) {
        path[0] = '\0';
        return false;
    }
    std::memcpy(path, list->path.c_str(), list->path.size() + 1);
    return true;
}

}  // namespace platform
