#pragma once
// The other game's main-script files and the variable numbers that its
// scenarios share with them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/other_game/OtherGameLayout.h"

namespace pmk::testsupport::othergame {

// Variable bindings of USER_VAR.SOB, in file order.
enum : uint32_t {
    kChapter = 0,        // 0 prologue, 1 chapter, 2 epilogue (saved with the game)
    kChoice = 1,         // the chosen value of the last choice (saved with the game)
    kSaveMode = 2,       // save/load screen mode word pair
    kSaveResult = 3,     // save/load screen result
    kConfigPage = 4,     // settings screen page
    kConfigChange1 = 5,  // settings screen change words
    kConfigChange2 = 6,
    kWantLoad = 7,   // set by the epilogue: load the newest quick save when the run ends
    kResult = 8,     // native results
    kRunResult = 9,  // the frame run's result
    kCanvas = 10,    // the title canvas
    kItemNew = 11,
    kItemLoad = 12,
    kItemQuit = 13,
    kMouseX = 14,
    kMouseY = 15,
    kTemp = 16,
    kPanel = 17,   // the save/load panel
    kScreen = 18,  // the screen canvas while the save/load screen runs
    kSlot = 19,    // the slot the save/load screen picked
    kRow0 = 20,    // its three slot rows
    kRow1 = 21,
    kRow2 = 22,
    kVariableCount = 23,
};

std::vector<uint8_t> NameTable();       // SOB_INIT.DAT
std::vector<uint8_t> VariablesFile();   // USER_VAR.SOB
std::vector<uint8_t> LibraryFile();     // FUNC_LIB.SOB
std::vector<uint8_t> MainModule();      // MAIN.SOB
std::vector<uint8_t> SaveLoadModule();  // SAVELOAD.SOB
std::vector<uint8_t> ConfigModule();    // CONFIG1.SOB and CONFIG2.SOB

class MainScriptBuilder;
// Lets about N frames pass in the library's frame call, counting in kSlot; with a sprite, it is
// marked for repainting every frame (for a picture the script draws into, as a wipe does).
void WaitFrames(MainScriptBuilder& s, const std::string& name, int32_t n, uint32_t repaintSprite = 0);
// MAIN of a game without a title screen: the sound device (with CHANNELS sound channels when
// not 0), the frame's variables, save and load kept open; then SCENARIO runs and each run's
// request is carried out (a chosen load, back to the last choice). When the story has ended
// CLOSING adds what follows it; then the program ends.
std::vector<uint8_t> StoryMainModule(const std::string& scenario, int32_t channels,
                                     const std::function<void(MainScriptBuilder&)>& closing);

}  // namespace pmk::testsupport::othergame
