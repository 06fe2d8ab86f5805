/*
 * Matches a voice name against the table's prefixes, takes the character from the matching entry,
 * and loads the sound file into a channel at that character's volume. With an empty table the name
 * goes straight to a file path and no character takes part. Lookups with a negative channel return
 * before anything is changed.
 */
#include "script/host/VoicePlayback.h"

#include <cstdio>
#include <cstring>

#include "media/SoundManager.h"
#include "script/host/ScriptHostBase.h"

namespace pmk {

namespace {

constexpr int kVoiceKind = 4;

}  // namespace

int PlayVoice(SoundManager& sound, const ScriptHostBase* table, int channel, const char* name, int count,
              const int32_t* list, bool repeatListed) {
    if (table == nullptr) return -5;
    if (name == nullptr) return -3;
    const auto& entries = table->VoicePrefixes();
    if (entries.empty()) {
        if (!sound.OutputEnabled() || !sound.KindEnabled(kVoiceKind)) return -2;
        char path[300];
        std::snprintf(path, sizeof path, "VOICE\\%s.OGG", name);
        // Without entries there is no index to report, so a successful load also answers -1.
        return sound.LoadChannel(channel, path, 0, false) != 0 ? -4 : -1;
    }
    int32_t position = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& prefix = entries[i].prefix;
        // The first entry in table order wins, so a longer prefix must stand before a shorter one
        // that begins it.
        if (std::strncmp(name, prefix.c_str(), prefix.size()) == 0) {
            position = static_cast<int32_t>(i);
            break;
        }
    }
    if (position < 0) return -3;
    const int32_t record = entries[static_cast<size_t>(position)].character;
    if (channel < 0) return channel == -1 ? position : record;
    // The table is the host's; the played marker lives in it.
    VoiceCharacter* character = const_cast<ScriptHostBase*>(table)->VoiceCharacterAt(record);
    if (character == nullptr) return -3;
    // Cleared before the enable checks, so a voice that is switched off still resets it.
    character->hiddenName = 0;
    if (!sound.OutputEnabled() || !sound.KindEnabled(kVoiceKind) || character->voiceEnabled == 0) return -2;
    int32_t j = -1;
    for (int k = 0; list != nullptr && k < count; ++k) {
        // The list holds entry indices, not characters: position 7 in {3, 7} gives j = 1.
        if (list[k] == position) {
            j = k;
            break;
        }
    }
    char path[300];
    std::snprintf(path, sizeof path, "VOICE\\%s.%s", name, table->VoiceExtension());
    if (sound.LoadChannel(channel, path, 0, false) != 0) return -4;
    // A listed voice repeats: the channel is marked looping for its caller to start.
    if (SoundChannel* c = sound.GetChannel(channel)) c->state = j >= 0 && repeatListed ? 2 : 0;
    sound.SetChannelVolume(channel, -1, character->volume);
    return count > 0 ? j : position;
}

}  // namespace pmk
