#pragma once
// Where scripts may create, change or move files: inside the game folder
// fixed at start-up or the save folder, nowhere else. A name is resolved as
// the file layer will: relative names against the base folder, "." and ".."
// folded, then the existing part matched on the host (case, links), so
// neither a "..\..\" climb, an absolute path nor a link that leads out
// escapes. Reading is not confined.
#include <string>

#include "script/natives/NativeArgs.h"

namespace pmk {

// Fixes the game folder writes are allowed in (an engine path); empty lets
// the base folder at the first check stand for it.
void SetScriptGameFolder(const std::string& folder);
const std::string& ScriptGameFolder();

// True when the name, resolved, lies inside the game folder or the save
// folder of the calling host; engine (when given) gets the resolved engine path.
bool IsScriptWritePath(NativeArgs& args, const char* name, std::string* engine = nullptr);

}  // namespace pmk
