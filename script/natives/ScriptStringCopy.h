#pragma once
// An engine string handed to a script lives in script memory as a copy that
// belongs to the object the string comes from: Set replaces it when the
// string changes, and the copy goes away with its owner.
#include <cstdint>

namespace pmk {

class ScriptArena;

class ScriptStringCopy {
public:
    ScriptStringCopy() = default;
    ~ScriptStringCopy() { Clear(); }
    ScriptStringCopy(const ScriptStringCopy&) = delete;
    ScriptStringCopy& operator=(const ScriptStringCopy&) = delete;

    // Copies text (with its NUL) into the arena, replacing an earlier copy;
    // the script address, or 0 for null text or a full arena. Text that has
    // not changed keeps its address.
    uint32_t Set(ScriptArena& arena, const char* text);
    // The current copy's address, 0 when there is none.
    uint32_t Address() const { return address_; }
    void Clear();

private:
    ScriptArena* arena_ = nullptr;
    uint32_t address_ = 0;
};

}  // namespace pmk
