#pragma once
// Message boxes are shown by the backend: the headless one answers from a
// script or prints to the terminal, a desktop one shows a real box. A box is a
// modal wait: messages sent to the calling thread are run while it is up.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/Window.h"

namespace platform {

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_TYPEMASK = 0xF;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0xF0;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_APPLMODAL = 0x0;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_SETFOREGROUND = 0x10000;
inline constexpr UINT MB_TOPMOST = 0x40000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageBoxRequest {
    HWND owner;
    std::string text;     // Shift-JIS
    std::string caption;  // Shift-JIS
    UINT type;
};

// An open, save or folder chooser as the host should show it.
enum class FileDialogKind { Open, Save, Folder };
struct FileFilter {
    std::string description;  // Shift-JIS
    std::string patterns;     // "*.txt;*.log"
};
struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    HWND owner = nullptr;
    std::string title;  // Shift-JIS
    std::vector<FileFilter> filters;
    uint32_t filterIndex = 1;   // the filter shown first, from 1
    std::string initialFolder;  // engine path; empty: the host's choice
    std::string fileName;       // suggested name, Shift-JIS
    std::string defaultExtension;
    bool overwritePrompt = false;
};
// What the user chose: nothing (cancelled, or no chooser at all), or an engine path.
struct FileDialogAnswer {
    bool chosen = false;
    std::string path;          // engine path ("Z:\...")
    uint32_t filterIndex = 0;  // the filter the choice matched, from 1; 0 when none did
};

// Shows a box through the backend after running pending sends; returns the chosen button.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

}  // namespace platform
