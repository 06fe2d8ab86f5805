#pragma once
// The voice-character table: voice names grouped by character through name
// prefixes, each character with its own volume, voice switch and hidden-name
// mark. The script host fills it at start-up; the sound manager finds voices
// through it.
#include <cstdint>
#include <string>
#include <vector>

namespace pmk {

// A voice character: volume on the sound manager's scale (256 = as recorded),
// whether its voices play, and whether its name stays hidden until a voice
// of it has played.
struct VoiceCharacter {
    std::string name;
    std::string altName;
    bool hasAltName = false;
    int32_t volume = 256;
    uint8_t voiceEnabled = 1;
    uint8_t hiddenName = 0;
};

// Voice names beginning with the prefix belong to the character.
struct VoiceNamePrefix {
    std::string prefix;
    int32_t character = 0;
};

class VoiceInfoTable {
public:
    // Empty: no characters, no prefixes, no extension.
    void Clear();
    // The extension holds at most 7 characters (longer ones are cut).
    void Assign(const std::string& extension, std::vector<VoiceCharacter> characters,
                std::vector<VoiceNamePrefix> prefixes);

    const std::vector<VoiceCharacter>& Characters() const { return characters_; }
    // Null out of range.
    VoiceCharacter* CharacterAt(int32_t i);
    const VoiceCharacter* CharacterAt(int32_t i) const;
    const std::vector<VoiceNamePrefix>& Prefixes() const { return prefixes_; }
    const char* Extension() const { return extension_; }
    // The first prefix, in table order, that begins the voice name (bytes compared); -1 for none.
    int32_t FindPrefix(const char* voiceName) const;
    // While the name is hidden: the alternative name, else "？？？"; then the name. Null out of range.
    const char* ShownName(int32_t i) const;

private:
    std::vector<VoiceCharacter> characters_;
    std::vector<VoiceNamePrefix> prefixes_;
    char extension_[8] = {};
};

}  // namespace pmk
