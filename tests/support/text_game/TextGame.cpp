// Writes the text game's folder: SCRIPT.QVK with the scripts and the
// settings files, the system pictures (message window, bar, history screen,
// system menu), backgrounds, the character, voices and music as loose files,
// USER.CFG in the base folder and the game's text speeds in
// SAVEDATA/APP_CFG.DAT.
#include "tests/support/text_game/TextGame.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/OggFixtures.h"
#include "tests/support/SettingsFiles.h"
#include "tests/support/other_game/GameCanvas.h"
#include "tests/support/other_game/GameFolder.h"
#include "tests/support/other_game/OtherGame.h"
#include "tests/support/other_game/OtherGameScenarios.h"
#include "tests/support/other_game/OtherGameScripts.h"
#include "tests/support/text_game/TextGameLayout.h"
#include "tests/support/text_game/TextGameScenario.h"

namespace pmk::testsupport {

namespace text_game {

namespace {

using othergame::Canvas;
using othergame::Entry;
using othergame::kOpaque;
using othergame::MessageFramesAndCursors;
using othergame::Slashed;
using othergame::WriteFile;

// Message window frames and cursors, choice rows, the bar and its ten buttons, the in-game dialog.
void WindowPictures(std::vector<Entry>& out) {
    MessageFramesAndCursors(out);
    const uint32_t colours[10] = {0xC04040, 0x40A040, 0xA040A0, 0xC08040, 0x4080C0,
                                  0xD06090, 0x40A0A0, 0x8060C0, 0x3050A0, 0xA0A040};
    othergame::ChoiceBarAndDialogPictures(out, kScreenWidth, colours);
}

// Text history screen (cyan border) and system menu (orange border).
void HistoryAndMenu(std::vector<Entry>& out) {
    const uint32_t rows[10] = {0x3080C0, 0x30A060, 0xA060A0, 0x8060C0, 0x60A0C0,
                               0xC08040, 0x40A0A0, 0x808040, 0xC04040, 0x902020};
    othergame::HistoryAndMenuPictures(out, 0x40C0E0, 0xE0A040, rows);
}

std::vector<uint8_t> BackgroundPicture(const Background& b) {
    Canvas c(kScreenWidth, kScreenHeight, kOpaque | b.colour);
    c.Fill(b.markX, b.markY, 100, 100, kOpaque | 0xFFFFFF);
    return c.Ozg(24);
}

std::vector<uint8_t> CharacterPicture() {
    Canvas c(kSpriteWidth, kSpriteHeight, 0);
    const double rx = kSpriteWidth / 2.0, ry = kSpriteHeight / 2.0;
    for (int y = 0; y < kSpriteHeight; ++y)
        for (int x = 0; x < kSpriteWidth; ++x) {
            const double dx = (x + 0.5 - rx) / rx, dy = (y + 0.5 - ry) / ry;
            if (dx * dx + dy * dy <= 1.0) c.argb[static_cast<size_t>(y) * kSpriteWidth + x] = kOpaque | kMioColour;
        }
    return c.Ozg(32, 1, static_cast<int16_t>(kPlaceCentre), static_cast<int16_t>(kScreenHeight - kSpriteHeight));
}

// One character (Mio, speaker 0) whose voices start with "MI_".
std::vector<uint8_t> VoiceInfo() { return othergame::VoiceInfoFile({{"MIO", "MI_"}}); }

// The defaults, except: unread text at a speed one can watch, skip that goes on after a choice
// (so on a next start it runs through read pages up to an unread one behind a choice), the bar
// always shown with the windows (so every screenshot has it), the pointer never hidden, and a
// longer auto delay.
std::vector<uint8_t> GameSettings() {
    std::vector<uint8_t> block = DefaultAppConfigBlock();
    block[6] = 1;                  // option0_3: skip goes on after a choice
    block[7] = 0;                  // option0_4: keep the pointer after a click
    block[11] = 0;                 // option0_9: the bar shows whenever the windows do
    block[24] = 0;                 // unreadTextInstant
    block[25] = kUnreadMsPerChar;  // unreadTextDelay
    block[26] = 1;                 // readTextInstant
    block[28] = 0;                 // skipReadText
    for (int i = 0; i < 4; ++i) block[32 + i] = static_cast<uint8_t>(kAutoWaitMs >> (8 * i));
    return block;
}

}  // namespace

}  // namespace text_game

void WriteTextGame(const std::string& folder) {
    using namespace text_game;
    const std::filesystem::path base(folder);
    // The variables, library, save/load screen and settings modules are the other game\'s: this
    // game keeps their variable numbers and only brings its own MAIN and scenario.
    othergame::WriteGameScripts(
        base, {"TextGame", "Text Game", "Text, history, menus and waits", kScreenWidth, kScreenHeight, true,
               VoiceInfo(), text_game::MainModule(), text_game::Scenarios()});
    WriteFile(base / "SAVEDATA" / "APP_CFG.DAT", AppConfigFile(GameSettings()));

    std::vector<Entry> pictures;
    WindowPictures(pictures);
    HistoryAndMenu(pictures);
    for (const Entry& e : pictures) WriteFile(base / Slashed(e.name), e.data);
    for (const Background& b : {kNavy, kOlive, kPlum}) WriteFile(base / Slashed(b.file), BackgroundPicture(b));
    WriteFile(base / Slashed(kMioFile), CharacterPicture());

    for (int i = 0; i < 3; ++i)
        WriteFile(base / "VOICE" / ("MI_000" + std::to_string(i + 1) + ".OGG"),
                  MakeToneOgg(1, 44100, kVoiceMs, kVoiceHz[i]));
    WriteFile(base / "BGM" / "BGM01.OGG", MakeToneOgg(2, 44100, kMusicMs, kMusicHz));
}

}  // namespace pmk::testsupport
