#pragma once
// A voice found through the host's voice-information table and loaded into a
// sound channel: the scenario's voice commands, the message window's frame
// choice and the scripts' native share it.
#include <cstdint>

namespace pmk {

class ScriptHostBase;
class SoundManager;

// Loads the voice into channel without starting it. -5 without a table, -3 a null name or no
// prefix owning it, -2 voices switched off (output, kind 4 or the character's), -4 the file failed.
// A negative channel only looks up: -1 the prefix entry's index, else the entry's character.
// With count > 0: the position of the entry's index in list (-1 absent), else the entry's index.
// A listed voice is marked looping when repeatListed is set.
int PlayVoice(SoundManager& sound, const ScriptHostBase* table, int channel, const char* name, int count,
              const int32_t* list, bool repeatListed);

}  // namespace pmk
