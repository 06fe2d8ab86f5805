#pragma once
// Entry names of plug-in archives compared as a Japanese user reads them:
// ASCII letter case, full-width Latin letter case and the three codings of the
// Roman numerals one to ten do not tell names apart. Names equal under
// FoldedNameEquals always hash alike.
#include <cstdint>

namespace pmk {

// 0 for null; never 0 otherwise.
uint32_t FoldedNameHash(const char* name);
// False when either is null.
bool FoldedNameEquals(const char* a, const char* b);

}  // namespace pmk
