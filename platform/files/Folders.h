#pragma once
// The temp folder, temp file names and the per-user folders (XDG) as engine paths.
#include <cstdint>

namespace platform {

inline constexpr int CSIDL_DESKTOP = 0x00;
inline constexpr int CSIDL_PERSONAL = 0x05;  // documents
inline constexpr int CSIDL_APPDATA = 0x1A;   // per-user application data
inline constexpr int CSIDL_LOCAL_APPDATA = 0x1C;
inline constexpr int CSIDL_COMMON_APPDATA = 0x23;  // shared data: per-user here
inline constexpr int CSIDL_MYPICTURES = 0x27;

// The temp folder ($TMPDIR, else /tmp) with a trailing backslash into out
// (size bytes); the length, or 0 when it does not fit or has no CP932 form.
uint32_t GetTempPathA(uint32_t size, char* out);
// Builds folder\<first three bytes of prefix><4 hex digits>.TMP into out (260
// bytes). unique 0: picks a number whose file does not exist and creates it
// empty; otherwise uses that number and creates nothing. Returns the number, 0 on failure.
uint32_t GetTempFileNameA(const char* folder, const char* prefix, uint32_t unique, char* out);
// A per-user folder into out (260 bytes), without a trailing separator:
// documents and pictures from the XDG user folders, the data folders from
// $XDG_DATA_HOME (else ~/.local/share), the desktop from ~/Desktop. With
// create, a missing folder is made. False for an unknown id or on failure.
bool SHGetSpecialFolderPathA(char* out, int csidl, bool create);

}  // namespace platform
