/*
 * Finds the table entry for a voice name by literal prefix and gives the text to show for a
 * character; FindPrefix returns an index into the prefixes, and that entry's own character field
 * names the character.
 */
#include "media/VoiceInfoTable.h"

#include <algorithm>
#include <cstring>

namespace pmk {

namespace {

// "？？？"
constexpr char kUnknownName[] = "\x81\x48\x81\x48\x81\x48";

}  // namespace

void VoiceInfoTable::Clear() {
    characters_.clear();
    prefixes_.clear();
    std::memset(extension_, 0, sizeof extension_);
}

void VoiceInfoTable::Assign(const std::string& extension, std::vector<VoiceCharacter> characters,
                            std::vector<VoiceNamePrefix> prefixes) {
    std::memset(extension_, 0, sizeof extension_);
    // At most 7 bytes are copied over the zeroed array, so the last byte stays a terminator.
    std::memcpy(extension_, extension.c_str(), std::min(extension.size(), sizeof extension_ - 1));
    characters_ = std::move(characters);
    prefixes_ = std::move(prefixes);
}

VoiceCharacter* VoiceInfoTable::CharacterAt(int32_t i) {
    if (i < 0 || static_cast<size_t>(i) >= characters_.size()) return nullptr;
    return &characters_[static_cast<size_t>(i)];
}

const VoiceCharacter* VoiceInfoTable::CharacterAt(int32_t i) const {
    return const_cast<VoiceInfoTable*>(this)->CharacterAt(i);
}

int32_t VoiceInfoTable::FindPrefix(const char* voiceName) const {
    if (!voiceName) return -1;
    for (size_t i = 0; i < prefixes_.size(); ++i) {
        const std::string& p = prefixes_[i].prefix;
        // An empty prefix matches every name. With "a" listed before "ab", the name "abc" gives
        // the entry for "a".
        if (std::strncmp(voiceName, p.c_str(), p.size()) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

// The pointer to a stored name goes stale once Assign or Clear runs.
const char* VoiceInfoTable::ShownName(int32_t i) const {
    const VoiceCharacter* c = CharacterAt(i);
    if (!c) return nullptr;
    if (!c->hiddenName) return c->name.c_str();
    return c->hasAltName ? c->altName.c_str() : kUnknownName;
}

}  // namespace pmk
