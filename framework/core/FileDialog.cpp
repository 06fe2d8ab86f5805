/*
 * Shows the system's open, save and folder choosers. Open and Save both go through Run, which
 * fills one record that lives as long as the FileDialog, so the filter index the system leaves
 * there can be read afterwards and carries into the next chooser. Filter and start folder are
 * temporary copies that last for one call. BrowseForFolder keeps no state: it tidies the start
 * path, and a callback selects that folder once the window exists.
 */
#include "framework/core/FileDialog.h"

#include <cstring>

#include "framework/core/PathHelpers.h"
#include "platform/files/Folders.h"
#include "platform/text/ShiftJis.h"
#include "platform/win/Message.h"

namespace pmk {

namespace {

// Goes into lStructSize, by which the system knows the record layout it was given. Being a fixed
// number, it does not follow sizeof record_.
constexpr uint32_t kRecordSize = 76;
constexpr uint32_t kFileTitleSize = 256;
// OFN_ENABLEHOOK makes the chooser call lpfnHook, which the constructor sets. Both choosers share
// these flags.
constexpr uint32_t kChooserFlags =
    platform::OFN_EXPLORER | platform::OFN_ENABLEHOOK | platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT;

// The selection can only be set once the chooser reports that it is initialised. The 1 says that
// start is a path string and not an item list.
int SelectStartFolder(platform::HWND chooser, platform::UINT msg, platform::LPARAM, platform::LPARAM start) {
    if (msg == platform::BFFM_INITIALIZED) {
        platform::SendMessageA(chooser, platform::BFFM_SETSELECTIONA, 1, start);
    }
    return 0;
}

// True when the last character is a backslash, not the trail byte of a two-byte one.
bool EndsWithSeparator(const char* path, size_t length) {
    size_t last = 0;
    // Walks from the start because a trail byte can equal a backslash. For bytes 43 3A 5C 95 5C,
    // last stops at the lead byte 95, so the answer is false.
    for (size_t i = 0; i < length; i += platform::IsDBCSLeadByte(path[i]) && i + 1 < length ? 2 : 1) last = i;
    return path[last] == '\\';
}

}  // namespace

uintptr_t FileDialogHookProc(platform::HWND, platform::UINT, platform::WPARAM, platform::LPARAM) { return 0; }

std::string FilterFromTabs(const char* filter) {
    // A null filter gives a list without entries. "Text", tab, "*.txt" becomes Text, NUL, *.txt,
    // NUL, NUL.
    std::string out = filter ? filter : "";
    for (size_t i = 0; i < out.size(); ++i) {
        if (platform::IsDBCSLeadByte(out[i]) && i + 1 < out.size()) {
            ++i;
        } else if (out[i] == '\t') {
            out[i] = '\0';
        }
    }
    // The list ends in two NULs even when the caller left out the final tabs.
    out.push_back('\0');
    out.push_back('\0');
    return out;
}

FileDialog::FileDialog() {
    std::memset(&record_, 0, sizeof record_);
    record_.lStructSize = kRecordSize;
    record_.nMaxFileTitle = kFileTitleSize;
    record_.lpfnHook = &FileDialogHookProc;
}

bool FileDialog::Open(platform::HWND owner, const char* title, char* file, char* fileTitle, const char* initialFolder,
                      const char* filter, bool clearFile) {
    if (clearFile && file) file[0] = '\0';
    return Run(false, owner, title, file, fileTitle, initialFolder, filter, nullptr);
}

bool FileDialog::Save(platform::HWND owner, const char* title, char* file, char* fileTitle, const char* initialFolder,
                      const char* filter, const char* defaultExtension) {
    return Run(true, owner, title, file, fileTitle, initialFolder, filter, defaultExtension);
}

bool FileDialog::Run(bool save, platform::HWND owner, const char* title, char* file, char* fileTitle,
                     const char* initialFolder, const char* filter, const char* defaultExtension) {
    if (!file) return false;
    // The caller's filter may be a literal: the NUL-separated list is built on a copy.
    const std::string filterList = FilterFromTabs(filter);
    char folder[kMaxPath];
    // A start folder that cannot be resolved is not an error: the chooser then gets null and the
    // system picks the folder.
    bool hasFolder = initialFolder && JoinPath(folder, sizeof folder, initialFolder, nullptr) != 0;
    // Emptied up front so that a cancelled chooser does not leave an earlier title behind.
    if (fileTitle) fileTitle[0] = '\0';
    record_.hwndOwner = owner;
    record_.lpstrTitle = title;
    record_.lpstrFile = file;
    record_.nMaxFile = kMaxPath;
    record_.lpstrFileTitle = fileTitle;
    record_.lpstrInitialDir = hasFolder ? folder : nullptr;
    record_.lpstrFilter = filterList.c_str();
    record_.lpstrDefExt = save ? defaultExtension : nullptr;
    record_.Flags = kChooserFlags;
    bool chosen = save ? platform::GetSaveFileNameA(&record_) : platform::GetOpenFileNameA(&record_);
    // Nothing of this call's stack stays in the record.
    record_.lpstrFilter = nullptr;
    record_.lpstrInitialDir = nullptr;
    return chosen;
}

void BrowseForFolder(platform::HWND owner, const char* title, const char* startFolder, char* out) {
    platform::IMalloc* shellMalloc = nullptr;
    // The chosen item list must be freed with the shell's allocator, so without one no chooser is
    // shown.
    if (platform::SHGetMalloc(&shellMalloc) != 0 || !shellMalloc) return;
    char start[kMaxPath] = "";
    if (!startFolder || JoinPath(start, sizeof start, startFolder, nullptr) == 0) start[0] = '\0';
    size_t length = std::strlen(start);
    // A trailing separator is dropped except after a drive root: "C:\Games\" becomes "C:\Games",
    // "C:\" stays, and "C:" below gains its backslash.
    if (length > 3 && EndsWithSeparator(start, length)) {
        start[length - 1] = '\0';
    } else if (length > 0 && length < 3) {
        start[length] = '\\';
        start[length + 1] = '\0';
    }
    if (out) out[0] = '\0';
    platform::BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.lpszTitle = title;
    info.ulFlags = platform::BIF_RETURNONLYFSDIRS;
    info.lpfn = &SelectStartFolder;
    // The callback receives this pointer; start stays alive because the chooser returns before
    // this function does.
    info.lParam = reinterpret_cast<platform::LPARAM>(start);
    platform::PIDLIST_ABSOLUTE chosen = platform::SHBrowseForFolderA(&info);
    if (chosen) {
        if (out) platform::SHGetPathFromIDListA(chosen, out);
        shellMalloc->Free(chosen);
    }
    shellMalloc->Release();
}

bool GetSpecialFolderPath(char* out, int csidl) { return platform::SHGetSpecialFolderPathA(out, csidl, true); }

}  // namespace pmk
