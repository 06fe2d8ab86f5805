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
#include "tests/support/other_game/OtherGame.h"
#include "tests/support/other_game/OtherGameScenarios.h"
#include "tests/support/other_game/OtherGameScripts.h"

namespace pmk::testsupport {

namespace {

using namespace effectsgame;
using othergame::Canvas;
using othergame::Entry;
using othergame::kOpaque;
using othergame::MessageFramesAndCursors;
using othergame::PutU16;
using othergame::Slashed;
using othergame::WriteFile;

// Message window, system bar, in-game dialog.
void WindowPictures(std::vector<Entry>& out) {
    MessageFramesAndCursors(out);
    const uint32_t buttonColours[10] = {0xC04040, 0x40A040, 0xA040A0, 0xC08040, 0x4080C0,
                                        0x808080, 0x40A0A0, 0x8060C0, 0x707070, 0xA0A040};
    othergame::ChoiceBarAndDialogPictures(out, kScreenWidth, buttonColours);
}

// Text history screen (yellow border) and system menu (cyan border).
void HistoryAndMenu(std::vector<Entry>& out) {
    const uint32_t rows[10] = {0x3080C0, 0x30A060, 0xA060A0, 0x8060C0, 0x707070,
                               0xC08040, 0x40A0A0, 0x808040, 0xC04040, 0x902020};
    othergame::HistoryAndMenuPictures(out, 0xE0C040, 0x40C0C0, rows);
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
            for (int x = 0; x < p.width; ++x)
                p.indices[static_cast<size_t>(y) * p.width + x] = static_cast<uint8_t>(x * 255 / (p.width - 1));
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
std::vector<uint8_t> VoiceInfo() { return othergame::VoiceInfoFile({{"AKI", "AK_"}}); }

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

}  // namespace

void WriteEffectsGame(const std::string& folder) {
    const std::filesystem::path base(folder);
    // The variables, library, save/load screen and settings modules are the other game\'s: this
    // game keeps their variable numbers and only brings its own MAIN and scenario.
    othergame::WriteGameScripts(
        base, {"EffectsGame", "Effects Game", "Scene effects, one by one", kScreenWidth, kScreenHeight, true,
               VoiceInfo(), effectsgame::MainModule(), effectsgame::Scenarios()});

    std::vector<Entry> pictures;
    WindowPictures(pictures);
    HistoryAndMenu(pictures);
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
        WriteFile(base / "BGM" / ("BGM0" + std::to_string(track) + ".OGG"),
                  MakeToneOgg(2, 44100, kMusicMs, kMusicHz[track]));
}

}  // namespace pmk::testsupport
