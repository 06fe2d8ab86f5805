#pragma once
// A game that asks for a name, on the sample's files: its main script attaches the window for
// the scripts' edit boxes and runs a scenario that waits while the player types; then the
// engine's text-input dialog asks for a name, a folder of that name is made in the game's
// folder, and a box of the scripts' own shows it: an OK box when the native answered 0 for an
// entry, a Yes/No box when it answered 1.
#include <cstdint>
#include <string>

namespace pmk::testsupport {

struct TypedNameGameFacts {
    static constexpr const char* kBoxCaption = "name";
};

// runMode: 0 single thread, 1 worker thread; typingWaitMs: the scenario's wait (0: none). False
// when the files could not be written.
bool WriteTypedNameGame(const std::string& folder, uint8_t runMode, int32_t typingWaitMs);
// For write_game: single thread, a wait of 10 s; throws when the files could not be written.
void WriteTypedNameGameForPlay(const std::string& folder);

}  // namespace pmk::testsupport
