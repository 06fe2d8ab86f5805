#include "script/vm/ScriptFileAccess.h"

namespace pmk {

namespace {

// Stands in until the engine's file object is wired: nothing opens.
class UnwiredScriptFiles : public ScriptFileAccess {
public:
    bool ReadWhole(const std::string&, std::vector<uint8_t>&) override { return false; }
    bool WriteWhole(const std::string&, const std::vector<uint8_t>&) override { return false; }
};

}  // namespace

ScriptFileAccess& DefaultScriptFiles() {
    static UnwiredScriptFiles files;
    return files;
}

}  // namespace pmk
