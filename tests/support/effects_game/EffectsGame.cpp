// Writes the effects game's folder: SCRIPT.QVK with the scripts and the
// settings files, the system pictures (message window, history screen, system
// menu, grain, weather, rule), backgrounds, characters, sounds and voices as
// loose files, USER.CFG in the base folder.
#include "tests/support/effects_game/EffectsGame.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/OggFixtures.h"
#include "tests/support/OzgWriter.h"
#include "tests/support/SettingsFiles.h"
#include "tests/support/effects_game/EffectsGameLayout.h"
#include "tests/support/effects_game/EffectsGameScenario.h"
#include "tests/support/other_game/GameCanvas.h"
#include "tests/support/other_game/GameFolder.h"
#include "tests/support/other_game/OtherGameScenarios.h"
#include "tests/support/other_game/OtherGameScripts.h"

namespace pmk::testsupport {

namespace {

using namespace effectsgame;
using othergame::ButtonStrip;
using othergame::Entry;
using othergame::MessageFramesAndCursors;
using othergame::Canvas;
using othergame::kOpaque;
using othergame::PutU16;
using othergame::Slashed;
using othergame::WriteFile;
using othergame::WriteScriptArchive;

struct MapItem {
    std::string file;
    bool check;
    int x, y, w, h;
};

std::vector<uint8_t> ImageMap(const std::vector<MapItem>& items) {
    std::vector<uint8_t> out = {'Q', 'G', 'M', 0, 0};
    PutU16(out, static_cast<uint16_t>(items.size()));
    for (const MapItem& item : items) {
        out.push_back(static_cast<uint8_t>(item.file.size()));
        out.insert(out.end(), item.file.begin(), item.file.end());
        out.push_back(item.check ? 4 : 1);
        PutU16(out, static_cast<uint16_t>(item.x));
        PutU16(out, static_cast<uint16_t>(item.y));
        out.push_back(255);
        out.push_back(1);
        PutU16(out, static_cast<uint16_t>(item.w));
        PutU16(out, static_cast<uint16_t>(item.h));
        out.push_back(item.check ? 8 : 4);
    }
    return out;
}

// Message window, system bar, in-game dialog.
void WindowPictures(std::vector<Entry>& out) {
    MessageFramesAndCursors(out);
    {
        Canvas c(2 * 708, 22, 0xD0283050);
        c.Frame(0, 0, 708, 22, 2, kOpaque | 0xA0A0A0);
        c.Fill(708, 0, 708, 22, 0xE0504010);
        c.Frame(708, 0, 708, 22, 2, kOpaque | 0xFFF000);
        out.push_back({"SYS\\MS_SEL.OZG", c.Ozg()});
    }
    {
        Canvas c(kScreenWidth, 26, kOpaque | 0x303040);
        c.Fill(0, 0, kScreenWidth, 1, kOpaque | 0x9090A0);
        out.push_back({"SYS\\MS_BAR.OZG", c.Ozg()});
    }
    const uint32_t buttonColours[10] = {0xC04040, 0x40A040, 0xA040A0, 0xC08040, 0x4080C0,
                                        0x808080, 0x40A0A0, 0x8060C0, 0x707070, 0xA0A040};
    std::vector<MapItem> bar;
    for (int i = 0; i < 10; ++i) {
        const bool toggle = i == 5 || i == 6;
        const std::string name = "SB_0" + std::to_string(i) + ".OZG";
        out.push_back({"SYS\\" + name, ButtonStrip(buttonColours[i], toggle ? 8 : 4, 56, 20)});
        bar.push_back({name, toggle, 384 + 64 * i, 553, 56, 20});
    }
    out.push_back({"SYS\\SYS_FRAM.GMP", ImageMap(bar)});
    out.push_back({"SYS\\IF_YES.OZG", ButtonStrip(0x3070C0, 3, 70, 28)});
    out.push_back({"SYS\\IF_NO.OZG", ButtonStrip(0xC05030, 3, 70, 28)});
    out.push_back({"SYS\\IF_OK.OZG", ButtonStrip(0x3070C0, 3, 70, 28)});
    out.push_back({"SYS\\IF_CANCL.OZG", ButtonStrip(0xC05030, 3, 70, 28)});
    out.push_back({"SYS\\IF_OK2.OZG", ButtonStrip(0x3070C0, 3, 70, 28)});
    for (const char* piece : {"LT", "RT", "LB", "RB", "LBAR", "RBAR", "TBAR", "BBAR"}) {
        Canvas c(5, 5, kOpaque | 0xFFFFFF);
        out.push_back({std::string("SYS\\IF_") + piece + ".OZG", c.Ozg()});
    }
}

// Text history screen: a dark frame with a yellow border, a grey scroll track, a return button.
void HistoryPictures(std::vector<Entry>& out) {
    Canvas base(800, 566, 0xE0101020);
    base.Frame(0, 0, 800, 566, 4, kOpaque | 0xE0C040);
    out.push_back({"SYS\\TH_BASE.OZG", base.Ozg()});
    Canvas track(20, 468, kOpaque | 0x505060);
    out.push_back({"SYS\\TH_BAR.OZG", track.Ozg()});
    out.push_back({"SYS\\TH_UP.OZG", ButtonStrip(0x8080A0, 4, 20, 20)});
    out.push_back({"SYS\\TH_DOWN.OZG", ButtonStrip(0x8080A0, 4, 20, 20)});
    out.push_back({"SYS\\TH_RET.OZG", ButtonStrip(0xC06030, 4, 100, 28)});
    Canvas line(708, 2, kOpaque | 0x808080);
    out.push_back({"SYS\\TH_LINE.OZG", line.Ozg()});
    Canvas mark(16, 16, 0);
    mark.Disc(8, 8, 7, kOpaque | 0x40C0FF);
    out.push_back({"SYS\\TH_VOICE.OZG", mark.Ozg()});
}

// System menu: a 144 x 273 panel with ten rows; the first row (auto play) is a check button.
void MenuPictures(std::vector<Entry>& out) {
    Canvas panel(144, 273, 0xE0202830);
    panel.Frame(0, 0, 144, 273, 3, kOpaque | 0x40C0C0);
    out.push_back({"SYS\\SM_BASE.OZG", panel.Ozg()});
    std::vector<MapItem> rows;
    const uint32_t colours[10] = {0x3080C0, 0x30A060, 0xA060A0, 0x8060C0, 0x707070,
                                  0xC08040, 0x40A0A0, 0x808040, 0xC04040, 0x902020};
    for (int i = 0; i < 10; ++i) {
        const std::string name = "SM_0" + std::to_string(i) + ".OZG";
        out.push_back({"SYS\\" + name, ButtonStrip(colours[i], i == 0 ? 8 : 4, 122, 22)});
        rows.push_back({name, i == 0, 11, 10 + 26 * i, 122, 22});
    }
    out.push_back({"SYS\\SM_BG.GMP", ImageMap(rows)});
}

uint32_t Noise(uint32_t& seed) {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
}

// Grain, weather pieces and the rule picture.
void EffectPictures(std::vector<Entry>& out) {
    {
        uint32_t seed = 7;
        Canvas c(256, 256, 0);
        for (uint32_t& p : c.argb) {
            const uint32_t v = Noise(seed) & 0xFF;
            p = kOpaque | (v << 16) | (v << 8) | v;
        }
        out.push_back({"SYS\\NOISE.OZG", c.Ozg()});
    }
    // Paper: 24 frames of a scrap that turns (its width shrinks and grows).
    const uint32_t paperColours[8] = {0xFF8080, 0x80FF80, 0x8080FF, 0xFFFF80, 0xFF80FF, 0x80FFFF, 0xFFC080, 0xFFFFFF};
    for (int k = 0; k < 8; ++k) {
        const int size = 12 + k;
        Canvas c(24 * size, size, 0);
        for (int f = 0; f < 24; ++f) {
            const int wide = std::max(2, static_cast<int>(size * std::abs(12 - f) / 12.0));
            c.Fill(f * size + (size - wide) / 2, 0, wide, size, kOpaque | paperColours[k]);
        }
        out.push_back({"SYS\\PAPER_" + std::to_string(k) + ".OZG", c.Ozg()});
    }
    // Light: 5 frames of a yellow glow that swells.
    for (int k = 0; k < 3; ++k) {
        const int size = 16 + 8 * k;
        Canvas c(5 * size, size, 0);
        for (int f = 0; f < 5; ++f) c.Disc(f * size + size / 2, size / 2, 2 + f * (size / 2 - 3) / 4, 0xC0FFF080);
        out.push_back({"SYS\\GR_LT" + std::to_string(k) + ".OZG", c.Ozg()});
    }
    // Snow: white flakes of five sizes.
    for (int k = 0; k < 5; ++k) {
        const int r = 2 + k;
        Canvas c(2 * r + 1, 2 * r + 1, 0);
        c.Disc(r, r, r, 0xF0FFFFFF);
        out.push_back({"SYS\\SNOW_" + std::to_string(k) + ".OZG", c.Ozg()});
    }
    // Rule 1: a left-to-right grey ramp, 8 bits with a grey palette.
    {
        OzgPicture p;
        p.depth = 8;
        p.width = kScreenWidth;
        p.height = kScreenHeight;
        for (int i = 0; i < 256; ++i) p.palette.push_back(static_cast<uint32_t>(i * 0x010101));
        p.indices.resize(static_cast<size_t>(p.width) * p.height);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) p.indices[static_cast<size_t>(y) * p.width + x] = static_cast<uint8_t>(x * 255 / (p.width - 1));
        OzgLayout layout;
        layout.packing = OzgPacking::Packed;
        out.push_back({"SYS\\RULE001.OZG", BuildOzg(p, layout)});
    }
}

std::vector<uint8_t> BackgroundPicture(const Background& b) {
    Canvas c(b.width, kScreenHeight, kOpaque | b.colour);
    if (b.width == kScreenWidth) {
        c.Fill(b.markX, b.markY, 100, 100, kOpaque | 0xFFFFFF);
        return c.Ozg(24);
    }
    // The wide one: eight bands, red to violet, a numbered white bar at the top of each band.
    const uint32_t bands[8] = {0xC03030, 0xC08030, 0xC0C030, 0x30C030, 0x30C0C0, 0x3030C0, 0x8030C0, 0xC030C0};
    const int bandWidth = b.width / 8;
    for (int i = 0; i < 8; ++i) {
        c.Fill(i * bandWidth, 0, bandWidth, kScreenHeight, kOpaque | bands[i]);
        for (int k = 0; k <= i; ++k) c.Fill(i * bandWidth + 20 + 24 * k, 20, 16, 60, kOpaque | 0xFFFFFF);
    }
    return c.Ozg(24);
}

std::vector<uint8_t> CharacterPicture(bool round, uint32_t colour) {
    Canvas c(kSpriteWidth, kSpriteHeight, 0);
    if (round) {
        const double rx = kSpriteWidth / 2.0, ry = kSpriteHeight / 2.0;
        for (int y = 0; y < kSpriteHeight; ++y)
            for (int x = 0; x < kSpriteWidth; ++x) {
                const double dx = (x + 0.5 - rx) / rx, dy = (y + 0.5 - ry) / ry;
                if (dx * dx + dy * dy <= 1.0) c.argb[static_cast<size_t>(y) * kSpriteWidth + x] = kOpaque | colour;
            }
    } else {
        c.Fill(20, 20, kSpriteWidth - 40, kSpriteHeight - 40, kOpaque | colour);
    }
    return c.Ozg(32, 1, static_cast<int16_t>(kPlaceCentre), static_cast<int16_t>(kScreenHeight - kSpriteHeight));
}

// One character (Aki) whose voices start with "AK_".
std::vector<uint8_t> VoiceInfo() {
    std::vector<uint8_t> out;
    auto text = [&](const std::string& s) {
        out.push_back(static_cast<uint8_t>(s.size() + 1));
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    text("OGG");
    u32(1);
    u32(1);
    text("AKI");
    out.push_back(0);
    u32(1);
    text("AK_");
    return out;
}

// The background animation: four frames in two sections. Section 0 plays red
// then green once; section 1 is a loop of blue and a yellow square drawn over
// it at (100, 100), so the frame is not cleared between records.
struct AnimeFrame {
    const char* name;
    int size;
    uint32_t colour;
};
constexpr AnimeFrame kAnimeFrames[4] = {{"A0.OZG", kAnimeSize, 0xD03030},
                                        {"A1.OZG", kAnimeSize, 0x30B040},
                                        {"A2.OZG", kAnimeSize, 0x3050D0},
                                        {"A3.OZG", kAnimeSize / 2, 0xE0D020}};

std::vector<uint8_t> AnimeData() {
    std::vector<uint8_t> out = {'Q', 'A', 'D', 0};
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // Header words: the frame is square, so its size stands in every place a width or a
    // height may be read; then the section count, the images per section, the count again.
    for (uint16_t v :
         {uint16_t(kAnimeSize), uint16_t(kAnimeSize), uint16_t(kAnimeSize), uint16_t(2), uint16_t(2), uint16_t(2)})
        PutU16(out, v);
    u32(4);  // a small pool the records' labels point at (an empty text)
    u32(0);
    struct Rec {
        int32_t image, time;
        int16_t x, y;
    };
    const Rec recs[] = {
        {0, 400, 0, 0}, {1, 400, 0, 0}, {-1, 0, 0, 0},                                     // section 0
        {-1, 1, 0, 0},  {2, 300, 0, 0}, {3, 300, 100, 100}, {-1, 2, 0, 0}, {-1, 0, 0, 0},  // section 1, looping
    };
    u32(static_cast<uint32_t>(std::size(recs)));
    for (const Rec& r : recs) {
        u32(static_cast<uint32_t>(r.image));
        u32(static_cast<uint32_t>(r.time));
        PutU16(out, static_cast<uint16_t>(r.x));
        PutU16(out, static_cast<uint16_t>(r.y));
        u32(0);
    }
    u32(4);
    for (const AnimeFrame& f : kAnimeFrames) {
        const std::string name = std::string(f.name) + '\0';
        PutU16(out, static_cast<uint16_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        PutU16(out, 0);
        PutU16(out, 0);
    }
    return out;
}

std::vector<uint8_t> EngineSettings() {
    std::vector<uint8_t> block(72, 0);
    const uint8_t lead[27] = {0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 2, 1, 1, 0, 1, 2, 1, 0, 0, 0, 0};
    std::copy(std::begin(lead), std::end(lead), block.begin());
    return block;
}

std::vector<uint8_t> ScreenState() {
    std::vector<uint8_t> block = DefaultScreenStateBlock();
    block[0] = 2;  // a window
    return block;
}

}  // namespace

void WriteEffectsGame(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path base(folder);
    fs::create_directories(base);

    // The variables, library, save/load screen and settings modules are the other game's: this
    // game keeps their variable numbers and only brings its own MAIN and scenario.
    std::vector<Entry> archive;
    archive.push_back({"SOB_INIT.DAT", othergame::NameTable()});
    archive.push_back({"USER_VAR.SOB", othergame::VariablesFile()});
    archive.push_back({"FUNC_LIB.SOB", othergame::LibraryFile()});
    archive.push_back({"VOICEINF.DAT", VoiceInfo()});
    archive.push_back({"MAIN.SOB", effectsgame::MainModule()});
    archive.push_back({"SAVELOAD.SOB", othergame::SaveLoadModule()});
    archive.push_back({"CONFIG1.SOB", othergame::ConfigModule()});
    archive.push_back({"CONFIG2.SOB", othergame::ConfigModule()});
    const std::vector<othergame::ScenarioFile> scenarios = effectsgame::Scenarios();
    archive.push_back({"TGS_INIT.DAT", othergame::TgsInitFile(scenarios)});
    for (const othergame::ScenarioFile& s : scenarios) archive.push_back({s.name + ".TOB", s.tob});

    WindowSettingsFields window;
    window.width = kScreenWidth;
    window.height = kScreenHeight;
    window.saveFolderKind = 1;
    window.acceleratorId = 102;  // Alt+Enter switches to full screen and back
    archive.push_back({"QL_APP.SYS", WindowSettingsFile(window)});
    archive.push_back({"QL_APP.INF", AppInfoFile(1, 0, 0, {"EffectsGame", "Effects Game", "Scene effects, one by one", "", ""})});

    WriteScriptArchive(base / "SCRIPT.QVK", archive);
    WriteFile(base / "USER.CFG", UserConfigFileOf(EngineSettings(), ScreenState(), DefaultGameUserBlock()));

    std::vector<Entry> pictures;
    WindowPictures(pictures);
    HistoryPictures(pictures);
    MenuPictures(pictures);
    EffectPictures(pictures);
    for (const Entry& e : pictures) WriteFile(base / Slashed(e.name), e.data);
    for (const Background& b : {kBlue, kGreen, kBrown, kWide}) WriteFile(base / Slashed(b.file), BackgroundPicture(b));
    WriteFile(base / "CH" / "AKI.OZG", CharacterPicture(true, kAkiColour));
    WriteFile(base / "CH" / "REN.OZG", CharacterPicture(false, kRenColour));

    WriteFile(base / "ANIME" / "SPIN.QAD", AnimeData());
    for (const AnimeFrame& f : kAnimeFrames) {
        Canvas c(f.size, f.size, kOpaque | f.colour);
        c.Frame(0, 0, f.size, f.size, 4, kOpaque | 0xFFFFFF);
        WriteFile(base / "ANIME" / f.name, c.Ozg(32));
    }

    WriteFile(base / "SE" / "BELL.OGG", MakeToneOgg(2, 44100, 400, kBellHz));
    WriteFile(base / "SE" / "HUM.OGG", MakeToneOgg(2, 44100, 1000, kHumHz));
    WriteFile(base / "VOICE" / "AK_0001.OGG", MakeToneOgg(1, 44100, 700, kVoiceHz[0]));
    WriteFile(base / "VOICE" / "AK_0002.OGG", MakeToneOgg(1, 44100, 700, kVoiceHz[1]));
    for (int track = 1; track <= 4; ++track)
        WriteFile(base / "BGM" / ("BGM0" + std::to_string(track) + ".OGG"), MakeToneOgg(2, 44100, kMusicMs, kMusicHz[track]));
}

}  // namespace pmk::testsupport
