#pragma once
// How message text reaches a script's string: a substitution in a message
// record carries a flag and a 32-bit script address. The script host answers
// through its arena; the text printer never dereferences a script address itself.
#include <cstdint>
#include <optional>
#include <string_view>

namespace pmk {

class ScriptStringResolver {
public:
    virtual ~ScriptStringResolver() = default;
    // Flag 0: the address is the string's. Any other flag: the address holds a
    // 32-bit word with the string's address (a string variable). Nothing when
    // either address is refused or no NUL ends the string inside script memory.
    virtual std::optional<std::string_view> Resolve(uint8_t flag, uint32_t address) const = 0;
};

}  // namespace pmk
