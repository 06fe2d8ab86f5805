#pragma once
// The other game's main-script files and the variable numbers that its
// scenarios share with them.
#include <cstdint>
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
    kWantLoad = 7,       // set by the epilogue: load the newest quick save when the run ends
    kResult = 8,         // native results
    kRunResult = 9,      // the frame run's result
    kCanvas = 10,        // the title canvas
    kItemNew = 11,
    kItemLoad = 12,
    kItemQuit = 13,
    kMouseX = 14,
    kMouseY = 15,
    kTemp = 16,
    kPanel = 17,         // the save/load panel
    kScreen = 18,        // the screen canvas while the save/load screen runs
    kSlot = 19,          // the slot the save/load screen picked
    kRow0 = 20,          // its three slot rows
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

}  // namespace pmk::testsupport::othergame
