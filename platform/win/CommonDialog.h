#pragma once
// The open, save and folder choosers. Each fills a request for the backend's
// dialog service (Dialog.h), waits for the user and writes the choice back in
// the caller's record; names are engine paths in Shift-JIS.
#include <cstdint>

#include "platform/win/Window.h"

namespace platform {

using LPOFNHOOKPROC = uintptr_t (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA {
    uint32_t lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    const char* lpstrFilter;  // pairs of description and patterns, each NUL-ended, a second NUL at the end
    char* lpstrCustomFilter;
    uint32_t nMaxCustFilter;
    uint32_t nFilterIndex;  // from 1
    char* lpstrFile;        // in: the suggested name; out: the chosen path
    uint32_t nMaxFile;
    char* lpstrFileTitle;  // out: the chosen name without its folder
    uint32_t nMaxFileTitle;
    const char* lpstrInitialDir;
    const char* lpstrTitle;
    uint32_t Flags;
    uint16_t nFileOffset;
    uint16_t nFileExtension;
    const char* lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;  // kept; the host's chooser has no hook to call
    const char* lpTemplateName;
};

inline constexpr uint32_t OFN_OVERWRITEPROMPT = 0x2;
inline constexpr uint32_t OFN_HIDEREADONLY = 0x4;
inline constexpr uint32_t OFN_ENABLEHOOK = 0x20;
inline constexpr uint32_t OFN_EXPLORER = 0x80000;

inline constexpr uint32_t CDERR_INITIALIZATION = 0x0002;
inline constexpr uint32_t FNERR_BUFFERTOOSMALL = 0x3003;

// Non-zero when the user chose a file; 0 on cancel or failure (CommDlgExtendedError tells which:
// 0 cancelled, FNERR_BUFFERTOOSMALL the path did not fit lpstrFile, CDERR_INITIALIZATION a bad record).
bool GetOpenFileNameA(OPENFILENAMEA* ofn);
// As GetOpenFileNameA; a name without an extension gets lpstrDefExt.
bool GetSaveFileNameA(OPENFILENAMEA* ofn);
uint32_t CommDlgExtendedError();

// ---- Folder browsing ----
struct ItemIdList;
using PIDLIST_ABSOLUTE = ItemIdList*;
using BFFCALLBACK = int (*)(HWND, UINT, LPARAM, LPARAM);

struct BROWSEINFOA {
    HWND hwndOwner;
    PIDLIST_ABSOLUTE pidlRoot;
    char* pszDisplayName;  // out when given: the chosen folder's name (260 bytes)
    const char* lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};

inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x1;
inline constexpr UINT BFFM_INITIALIZED = 1;
inline constexpr UINT BFFM_SETSELECTIONA = WM_USER + 102;

// The shell's allocator: frees item lists it handed out.
class IMalloc {
public:
    virtual void Free(void* block);
    virtual uint32_t Release();

protected:
    virtual ~IMalloc() = default;
};
// 0 (S_OK) with the allocator in *malloc.
int32_t SHGetMalloc(IMalloc** malloc);

// Shows the folder chooser. The callback, when given, is called with BFFM_INITIALIZED and the
// chooser's window, to which it may send BFFM_SETSELECTIONA (TRUE, engine path) to choose where it
// starts. The chosen folder's item list, or null on cancel; free it with the shell allocator.
PIDLIST_ABSOLUTE SHBrowseForFolderA(BROWSEINFOA* info);
// The item list's engine path into path (260 bytes); false for a list that is not live.
bool SHGetPathFromIDListA(PIDLIST_ABSOLUTE list, char* path);

}  // namespace platform
