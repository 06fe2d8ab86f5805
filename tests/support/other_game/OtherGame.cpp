// Writes the other game's folder: SCRIPT.QVK with the scripts, the settings
// files and the system pictures; loose backgrounds, character pictures and
// music beside it; USER.CFG in the base folder.
#include "tests/support/other_game/OtherGame.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/OggFixtures.h"
#include "tests/support/OzgWriter.h"
#include "tests/support/SettingsFiles.h"
#include "tests/support/other_game/GameCanvas.h"
#include "tests/support/other_game/GameFolder.h"
#include "tests/support/other_game/OtherGameLayout.h"
#include "tests/support/other_game/OtherGameScenarios.h"
#include "tests/support/other_game/OtherGameScripts.h"

namespace pmk::testsupport {

namespace {

using namespace othergame;

// SYS_FRAM.GMP: the ten system buttons, no base picture. Skip (5) and auto (6) are check buttons.
std::vector<uint8_t> SystemFrameMap() {
    // The button records follow a ten-entry count. Each holds a name, a kind, a position, a size
    // and a frame count, and the sizes and frame counts have to agree with the strips
    // SystemPictures draws.
    std::vector<uint8_t> out = {'Q', 'G', 'M', 0, 0};
    PutU16(out, 10);
    for (int i = 0; i < 10; ++i) {
        // One digit is enough for 0 to 9. The name is stored without the SYS folder that the
        // picture entries carry.
        const std::string name = "SB_0" + std::to_string(i) + ".OZG";
        // This length leaves out a terminator, and none is written, unlike the texts in
        // VoiceInfoFile.
        out.push_back(static_cast<uint8_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        const bool toggle = i == 5 || i == 6;
        out.push_back(toggle ? 4 : 1);  // check button mode 0, or image button
        // Button 9 starts at 384 + 64 * 9 = 960 and ends at 1016, inside the 1024-pixel screen.
        PutU16(out, static_cast<uint16_t>(kButtonX0 + kButtonStep * i));
        PutU16(out, static_cast<uint16_t>(kButtonY));
        out.push_back(255);
        out.push_back(1);
        PutU16(out, 56);
        PutU16(out, 20);
        out.push_back(toggle ? 8 : 4);  // the strips hold disabled frames
    }
    return out;
}

// Entry names use backslashes; WriteOtherGame turns them into paths before it writes the files.
std::vector<Entry> SystemPictures() {
    std::vector<Entry> out;
    MessageFramesAndCursors(out);
    {
        // Choice rows: two looks side by side, plain and highlighted.
        Canvas c(2 * kChoiceWidth, kChoiceHeight, 0xD0283050);
        c.Frame(0, 0, kChoiceWidth, kChoiceHeight, 2, kOpaque | 0xA0A0A0);
        // The highlighted look starts at x = 708, right after the plain one, so the whole picture
        // is 1416 pixels wide.
        c.Fill(kChoiceWidth, 0, kChoiceWidth, kChoiceHeight, 0xE0504010);
        c.Frame(kChoiceWidth, 0, kChoiceWidth, kChoiceHeight, 2, kOpaque | 0xFFF000);
        out.push_back({"SYS\\MS_SEL.OZG", c.Ozg()});
    }
    {
        // The bar reaches from y 550 to the bottom of the screen, 576 - 550 = 26 pixels high.
        Canvas c(kScreenWidth, kScreenHeight - kBarY, kOpaque | 0x303040);
        c.Fill(0, 0, kScreenWidth, 1, kOpaque | 0x9090A0);
        out.push_back({"SYS\\MS_BAR.OZG", c.Ozg()});
    }
    const uint32_t buttonColours[10] = {0xC04040, 0x40A040, 0xA040A0, 0xC08040, 0x4080C0,
                                        0x808080, 0x40A0A0, 0x8060C0, 0x707070, 0xA0A040};
    for (int i = 0; i < 10; ++i) {
        // The same test as in SystemFrameMap: buttons 5 and 6 need eight frames, the others four.
        // Change both places together.
        const bool toggle = i == 5 || i == 6;
        out.push_back(
            {"SYS\\SB_0" + std::to_string(i) + ".OZG", ButtonStrip(buttonColours[i], toggle ? 8 : 4, 56, 20)});
    }
    out.push_back({"SYS\\SYS_FRAM.GMP", SystemFrameMap()});
    // In-game dialog: buttons (normal, hover, pressed) and the frame pieces.
    out.push_back({"SYS\\IF_YES.OZG", ButtonStrip(0x3070C0, 3, 70, 28)});
    out.push_back({"SYS\\IF_NO.OZG", ButtonStrip(0xC05030, 3, 70, 28)});
    out.push_back({"SYS\\IF_OK.OZG", ButtonStrip(0x3070C0, 3, 70, 28)});
    out.push_back({"SYS\\IF_CANCL.OZG", ButtonStrip(0xC05030, 3, 70, 28)});
    out.push_back({"SYS\\IF_OK2.OZG", ButtonStrip(0x3070C0, 3, 70, 28)});
    for (const char* corner : {"LT", "RT", "LB", "RB"}) {
        Canvas c(5, 5, kOpaque | 0xFFFFFF);
        out.push_back({std::string("SYS\\IF_") + corner + ".OZG", c.Ozg()});
    }
    for (const char* edge : {"LBAR", "RBAR", "TBAR", "BBAR"}) {
        Canvas c(5, 5, kOpaque | 0xFFFFFF);
        out.push_back({std::string("SYS\\IF_") + edge + ".OZG", c.Ozg()});
    }
    return out;
}

std::vector<uint8_t> BackgroundPicture(const Background& b) {
    Canvas c(kScreenWidth, kScreenHeight, kOpaque | b.colour);
    // The marker's corner differs between the backgrounds, so a picture can be told by its
    // position as well as its colour.
    c.Fill(b.markX, b.markY, 100, 100, kOpaque | kMarkColour);
    return c.Ozg(24);
}

// Placed pictures: the stored offset is where place 0 shows them.
std::vector<uint8_t> AkiPicture() {
    // Starts fully transparent, so whatever the ellipse leaves out stays clear.
    Canvas c(kSpriteWidth, kSpriteHeight, 0);
    const double rx = kSpriteWidth / 2.0, ry = kSpriteHeight / 2.0;
    for (int y = 0; y < kSpriteHeight; ++y)
        for (int x = 0; x < kSpriteWidth; ++x) {
            // Measures from the pixel's centre, scaled so that the ellipse's edge lies at distance
            // 1. Pixel (0, 200) gives about 0.99 and is filled; the corner (0, 0) gives about 1.99
            // and stays clear.
            const double dx = (x + 0.5 - rx) / rx, dy = (y + 0.5 - ry) / ry;
            if (dx * dx + dy * dy <= 1.0) c.argb[static_cast<size_t>(y) * kSpriteWidth + x] = kOpaque | kAkiColour;
        }
    // The offset is x 412 and y 576 - 400 = 176, which puts the sprite's feet on the bottom edge
    // of the screen.
    return c.Ozg(32, 1, static_cast<int16_t>(kPlaceLeft[0]), static_cast<int16_t>(kScreenHeight - kSpriteHeight));
}

std::vector<uint8_t> RenPicture() {
    Canvas c(kSpriteWidth, kSpriteHeight, 0);
    // Covers 160 x 360 pixels, from 20 to 179 across and 20 to 379 down.
    c.Fill(20, 20, kSpriteWidth - 40, kSpriteHeight - 40, kOpaque | kRenColour);
    return c.Ozg(32, 1, static_cast<int16_t>(kPlaceLeft[0]), static_cast<int16_t>(kScreenHeight - kSpriteHeight));
}

// Two characters, one voice prefix each; the game ships no voices yet.
std::vector<uint8_t> VoiceInfo() { return VoiceInfoFile({{"AKI", "AK_"}, {"REN", "RE_"}}); }

// The engine block of USER.CFG at its documented defaults, with the start-up log on.
std::vector<uint8_t> EngineSettings() {
    std::vector<uint8_t> block(72, 0);
    const uint8_t lead[27] = {0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 2, 1, 1, 0, 1, 2, 1, 0, 0, 0, 0};
    // Sets the first 27 bytes; the other 45 stay zero.
    std::copy(std::begin(lead), std::end(lead), block.begin());
    return block;
}

// A window, not the full screen.
std::vector<uint8_t> ScreenState() {
    std::vector<uint8_t> block = DefaultScreenStateBlock();
    block[0] = 2;
    return block;
}

}  // namespace

// Builds the bytes in file order through two small writers, one for texts and one for 32-bit
// numbers. An empty list still gives a valid header with two zero counts.
std::vector<uint8_t> othergame::VoiceInfoFile(const std::vector<std::pair<std::string, std::string>>& characters) {
    std::vector<uint8_t> out;
    auto text = [&](const std::string& t) {
        // The length includes the closing zero, so "OGG" is written as 4 followed by its three
        // letters and 0. One byte holds it, which limits a text to 254 characters.
        out.push_back(static_cast<uint8_t>(t.size() + 1));
        out.insert(out.end(), t.begin(), t.end());
        out.push_back(0);
    };
    auto u32 = [&](uint32_t v) {
        // Lowest byte first: 2 becomes 02 00 00 00.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    text("OGG");
    u32(static_cast<uint32_t>(characters.size()));
    // The character count is written twice in a row, and both must match the records that follow.
    u32(static_cast<uint32_t>(characters.size()));
    for (const auto& [name, prefix] : characters) {
        text(name);
        out.push_back(0);  // shown, no alternative name
        // The number of prefixes for this character; exactly one follows.
        u32(1);
        text(prefix);
    }
    return out;
}

// Collects the archive in memory, then writes it and USER.CFG into base. The shared modules are
// built here, while MAIN, the voices and the scenarios come from the caller.
void othergame::WriteGameScripts(const std::filesystem::path& base, const GameScripts& game) {
    std::vector<Entry> archive;
    archive.push_back({"SOB_INIT.DAT", NameTable()});
    archive.push_back({"USER_VAR.SOB", VariablesFile()});
    archive.push_back({"FUNC_LIB.SOB", LibraryFile()});
    archive.push_back({"VOICEINF.DAT", game.voiceInfo});
    archive.push_back({"MAIN.SOB", game.main});
    archive.push_back({"SAVELOAD.SOB", SaveLoadModule()});
    archive.push_back({"CONFIG1.SOB", ConfigModule()});
    // Both settings pages use the same module, which only clears its two change variables and
    // returns.
    archive.push_back({"CONFIG2.SOB", ConfigModule()});
    archive.push_back({"TGS_INIT.DAT", TgsInitFile(game.scenarios)});
    // The names here must match those in TGS_INIT.DAT and the ones MAIN passes when it starts a
    // run; all come without the extension.
    for (const ScenarioFile& s : game.scenarios) archive.push_back({s.name + ".TOB", s.tob});

    WindowSettingsFields window;
    window.width = game.width;
    window.height = game.height;
    window.saveFolderKind = 1;
    // Without the key, the field keeps the default from WindowSettingsFields.
    if (game.fullScreenKey) window.acceleratorId = 102;
    archive.push_back({"QL_APP.SYS", WindowSettingsFile(window)});
    archive.push_back({"QL_APP.INF", AppInfoFile(1, 0, 0, {game.id, game.title, game.about, "", ""})});

    // The folder has to exist before the archive is written into it; an existing one is left as it
    // is.
    std::filesystem::create_directories(base);
    WriteScriptArchive(base / "SCRIPT.QVK", archive);
    WriteFile(base / "USER.CFG", UserConfigFileOf(EngineSettings(), ScreenState(), DefaultGameUserBlock()));
}

void WriteOtherGame(const std::string& folder) {
    const std::filesystem::path base(folder);
    // The values fill GameScripts in the order its members are declared, so reordering that struct
    // means reordering this list.
    WriteGameScripts(base, {"OtherGame", "Other Game", "A small game of three scenarios", kScreenWidth, kScreenHeight,
                            false, VoiceInfo(), MainModule(), Scenarios()});

    for (const Entry& e : SystemPictures()) WriteFile(base / Slashed(e.name), e.data);
    // These names already use forward slashes, so they need no conversion; the scenarios turn them
    // into backslashes for the script.
    for (int i = 0; i < 3; ++i) WriteFile(base / kBackgrounds[i].file, BackgroundPicture(kBackgrounds[i]));
    WriteFile(base / "CH" / "AKI.OZG", AkiPicture());
    WriteFile(base / "CH" / "REN.OZG", RenPicture());
    // Tracks count from 1, and kMusicHz[0] is only a filler so that the track number can index the
    // table directly. Track 4 is the title's 330 Hz tone, which fits 660 whole periods into its
    // two seconds.
    for (int track = 1; track <= 4; ++track) {
        const std::string name = "BGM0" + std::to_string(track) + ".OGG";
        WriteFile(base / "BGM" / name, MakeToneOgg(2, 44100, kMusicMs, kMusicHz[track]));
    }
}

}  // namespace pmk::testsupport
