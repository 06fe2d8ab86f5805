#pragma once
// The engine names files by Windows-form Shift-JIS paths; the host root is
// drive Z:. These turn one into the other at the system call: both slashes
// separate, each component is matched case-insensitively (ASCII letters only)
// against what is on disk, and names are converted CP932 <-> UTF-8. A host
// folder with a name Shift-JIS cannot spell is a drive of its own (D: to Y:).
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Error codes kept by the file layer for GetLastError.
inline constexpr uint32_t ERROR_SUCCESS = 0;
inline constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr uint32_t ERROR_NO_MORE_FILES = 18;
inline constexpr uint32_t ERROR_HANDLE_EOF = 38;
inline constexpr uint32_t ERROR_FILE_EXISTS = 80;
inline constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t ERROR_BUFFER_OVERFLOW = 111;
inline constexpr uint32_t ERROR_DISK_FULL = 112;
inline constexpr uint32_t ERROR_INVALID_NAME = 123;
inline constexpr uint32_t ERROR_NEGATIVE_SEEK = 131;
inline constexpr uint32_t ERROR_ALREADY_EXISTS = 183;

// The code of the last failing file operation on this thread.
uint32_t GetFileError();
void SetFileError(uint32_t code);

enum class PathLookup {
    Existing,   // every component must exist
    Creatable,  // the last component may be missing (its name is kept as given)
};

// Engine path -> host path (UTF-8). Accepts "Z:\..." and the drives
// HostToEnginePath gave out (either case, either slash), a rooted "\..." (on
// Z:) and relative paths (against the host's current folder). ".." past a
// drive's root, another drive, UNC, an unconvertible name or a missing
// component fail. Returns 0 or an ERROR_* code.
uint32_t ResolveHostPath(std::string_view path, PathLookup lookup, std::string* host);

// Host absolute path (UTF-8, or any bytes) -> engine path: "Z:\..." when
// every name has a CP932 form that reads back as it and holds no backslash;
// else the folder down to the deepest name without one becomes a drive of its
// own and the path is named on it ("Y:\..."). False when the last name has
// no such form (a file the game is given by name) or no drive letter is left.
bool HostToEnginePath(std::string_view host, std::string* engine);
// The same for a folder the engine works in (the game's, the player's): its
// own name may be one Shift-JIS cannot spell, the folder is then a drive's root.
bool HostFolderToEnginePath(std::string_view host, std::string* engine);

// An engine path as the player knows it, for messages (CP932): the host path it names, in the
// case found on disk, with '?' for what CP932 cannot spell; a path on a drive with missing parts
// is spelt in host form all the same; a path of another form is given back as it is.
std::string HostPathForDisplay(std::string_view path);

// Path of a loaded module (null = the executable) as an engine path into out
// (size bytes, NUL included); the length, or 0 when unknown or it does not fit.
uint32_t GetModuleFileNameA(void* module, char* out, uint32_t size);

}  // namespace platform
