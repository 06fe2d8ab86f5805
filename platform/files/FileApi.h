#pragma once
// File handles and whole-file operations over the path model (PathModel.h).
// Every path argument is an engine path; failures set GetFileError().
#include <cstdint>

#include "platform/files/PathModel.h"

namespace platform {

// A host file descriptor; pointer-sized so it fits every slot a handle goes in.
using HFILE = intptr_t;
inline constexpr HFILE HFILE_ERROR = -1;

inline constexpr uint32_t GENERIC_READ = 0x80000000u;
inline constexpr uint32_t GENERIC_WRITE = 0x40000000u;
inline constexpr uint32_t FILE_SHARE_READ = 1;
inline constexpr uint32_t FILE_SHARE_WRITE = 2;
inline constexpr uint32_t CREATE_NEW = 1;
inline constexpr uint32_t CREATE_ALWAYS = 2;
inline constexpr uint32_t OPEN_EXISTING = 3;
inline constexpr uint32_t OPEN_ALWAYS = 4;
inline constexpr uint32_t TRUNCATE_EXISTING = 5;

inline constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr uint32_t FILE_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
// Marks a symbolic link in find data; the other bits describe its target.
inline constexpr uint32_t FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
inline constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

inline constexpr uint32_t FILE_BEGIN = 0;
inline constexpr uint32_t FILE_CURRENT = 1;
inline constexpr uint32_t FILE_END = 2;
inline constexpr uint32_t INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
inline constexpr uint32_t INVALID_FILE_SIZE = 0xFFFFFFFFu;

inline constexpr uint32_t MOVEFILE_REPLACE_EXISTING = 1;

// Opens or creates a file; share mode is accepted and not enforced. Folders
// do not open. HFILE_ERROR on failure.
HFILE CreateFileA(const char* path, uint32_t access, uint32_t shareMode, uint32_t disposition, uint32_t attributes);
// Closes a handle; false for HFILE_ERROR or one already closed.
bool CloseHandle(HFILE file);
// Reads up to count bytes at the handle's position; *read = bytes read (0 at the end).
bool ReadFile(HFILE file, void* buffer, uint32_t count, uint32_t* read);
// Writes count bytes at the handle's position; *written = bytes written.
bool WriteFile(HFILE file, const void* buffer, uint32_t count, uint32_t* written);
// Reads at an absolute offset without moving the handle's position, so several
// threads may read one handle at once. *read < count only at the end.
bool ReadFileAt(HFILE file, uint64_t offset, void* buffer, uint32_t count, uint32_t* read);
// Moves the position (FILE_BEGIN/CURRENT/END; distanceHigh may be null for
// a signed 32-bit move). Returns the new position's low 32 bits (high word to
// *distanceHigh), or INVALID_SET_FILE_POINTER when it would become negative.
uint32_t SetFilePointer(HFILE file, int32_t distance, int32_t* distanceHigh, uint32_t method);
// Size's low 32 bits (high word to *high when given); INVALID_FILE_SIZE on failure.
uint32_t GetFileSize(HFILE file, uint32_t* high);
// Writes buffered data through to the disk.
bool FlushFileBuffers(HFILE file);

// Attributes: folder, read-only (no owner write permission), hidden (a name
// starting with '.'), archive on every file.
uint32_t GetFileAttributesA(const char* path);
// Only read-only can be changed (by the owner write permission).
bool SetFileAttributesA(const char* path, uint32_t attributes);
bool DeleteFileA(const char* path);
// Copies content and last-write time; with failIfExists an existing target fails.
bool CopyFileA(const char* existing, const char* target, bool failIfExists);
// Renames (atomically on one file system); MOVEFILE_REPLACE_EXISTING replaces a target.
bool MoveFileExA(const char* existing, const char* target, uint32_t flags);
bool CreateDirectoryA(const char* path);
bool RemoveDirectoryA(const char* path);

}  // namespace platform
