#pragma once
// Building, splitting and cutting Windows-form Shift-JIS paths. Both slashes
// separate on input, the backslash on output; the trail byte of a two-byte
// character is never a separator, dot or colon. Every helper that writes a
// path takes the output's capacity and fails rather than write past it.
#include <cstddef>

namespace pmk {

inline constexpr size_t kMaxPath = 260;

// The base folder every relative name resolves against; ends with a separator once set.
extern char gBaseDirectory[kMaxPath];

// The folder of a module (null = the executable) into gBaseDirectory; false
// when its name is unknown or too long.
bool InitModuleDirectory(void* module);
// Resolves path against the current base folder and stores it with a final
// backslash; 0, or 1 when it cannot be resolved or does not fit.
int SetBaseDirectory(const char* path);

// 0 failure (null argument, nothing left to cut, empty base, or the result
// does not fit in outSize bytes); 1 an absolute path (a colon anywhere, or
// UNC) copied; 2 path joined to base (gBaseDirectory when null). Leading ".\"
// pieces are skipped, each leading "..\" cuts the base, and one leading
// separator of the rest is dropped (so "\x" is relative to the base folder).
int JoinPath(char* out, size_t outSize, const char* path, const char* base);

// In place: "D:\dir\file" -> "D:\dir\", "D:\dir\sub\" -> "D:\dir\". 0 done
// (or nothing to cut behind the last separator's predecessor); 1 null, at
// most 2 bytes, or no separator at all. A UNC prefix is never a place to cut.
int RemoveLastPathElement(char* path);
// The name after the last separator; for a path ending in one, the last
// folder name with keepDirectory, else empty. False when it does not fit (out
// then empty).
bool GetLastPathElement(const char* path, char* out, size_t outSize, bool keepDirectory);
// Cuts the name off a path that has one ("D:\dir\file" -> "D:\dir\" and
// "file"); otherwise the path stays and name (when given) becomes empty.
// False when the name does not fit (nothing changed).
bool SplitOffFileName(char* path, char* name, size_t nameSize);
// The text after the last '.' of the whole path, or empty.
bool GetExtensionPart(const char* path, char* out, size_t outSize);
// Cuts the path at its last '.', copying the extension out when given.
bool RemoveExtension(char* path, char* extension, size_t extensionSize);

// 0 found (its root, a mounted CD-ROM folder on Z:, to root when given), 1 no
// CD-ROM drive, 2 none holds the file.
int FindCdRomDrive(const char* fileName, char* root, size_t rootSize);

}  // namespace pmk
