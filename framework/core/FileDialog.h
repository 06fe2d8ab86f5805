#pragma once
// The open and save choosers with a record kept between calls, the folder
// chooser and the special folders, for the game layer and the script natives.
// Filters are written as description, tab, patterns, tab ... ending in two tabs.
#include <cstdint>
#include <string>

#include "platform/win/CommonDialog.h"

namespace pmk {

// Never handles anything: it is there so the explorer-style chooser with a hook is asked for.
uintptr_t FileDialogHookProc(platform::HWND, platform::UINT, platform::WPARAM, platform::LPARAM);

// The tab-separated filter as the NUL-separated list the choosers read (a second NUL at the end).
// Works on a copy, so a literal may be passed; only single-byte tabs are separators.
std::string FilterFromTabs(const char* filter);

class FileDialog {
public:
    FileDialog();
    virtual ~FileDialog() = default;

    // file: 260 bytes, the suggested name (emptied first with clearFile); fileTitle: 256 bytes or null.
    // True when the user chose a file, whose path is then in file.
    bool Open(platform::HWND owner, const char* title, char* file, char* fileTitle, const char* initialFolder,
              const char* filter, bool clearFile);
    // As Open; the file buffer's name is always the suggestion, defaultExtension is added to a bare name.
    bool Save(platform::HWND owner, const char* title, char* file, char* fileTitle, const char* initialFolder,
              const char* filter, const char* defaultExtension);
    // The filter the user chose in the last chooser, from 1.
    uint32_t GetFilterIndex() const { return record_.nFilterIndex; }

private:
    bool Run(bool save, platform::HWND owner, const char* title, char* file, char* fileTitle, const char* initialFolder,
             const char* filter, const char* defaultExtension);

    platform::OPENFILENAMEA record_;
};

// Lets the user choose a folder, starting at startFolder; its path goes to out (260 bytes), which
// stays empty on cancel.
void BrowseForFolder(platform::HWND owner, const char* title, const char* startFolder, char* out);

// The special folder (CSIDL) into out (260 bytes), made when missing; false when unknown.
bool GetSpecialFolderPath(char* out, int csidl);

}  // namespace pmk
