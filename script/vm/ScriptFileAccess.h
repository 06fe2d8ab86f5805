#pragma once
// How the script engine reads and writes whole files: program files come
// through the file manager (loose files or archive members), variable files
// go to the save folder. Tests install an in-memory implementation.
#include <cstdint>
#include <string>
#include <vector>

namespace pmk {

class ScriptFileAccess {
public:
    virtual ~ScriptFileAccess() = default;
    // The whole named file; false when it cannot be opened.
    virtual bool ReadWhole(const std::string& path, std::vector<uint8_t>& out) = 0;
    // Creates or replaces folder + name with these bytes; false when it cannot
    // be created or, links followed, would lie outside folder.
    virtual bool WriteWhole(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) = 0;
};

// The engine's own file access (the file object over the file manager).
ScriptFileAccess& DefaultScriptFiles();

}  // namespace pmk
