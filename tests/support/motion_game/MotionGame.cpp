// Writes the motion game's folder: SCRIPT.QVK with the scripts and settings,
// the system pictures, backgrounds, Mio's three pictures (the plain one with
// its parts anchors), the box, the face parts and their two tables, the
// closing show's pictures and the staff roll's layout, USER.CFG.
#include "tests/support/motion_game/MotionGame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/OzgWriter.h"
#include "tests/support/PartsAnchorBlock.h"
#include "tests/support/SettingsFiles.h"
#include "tests/support/motion_game/MotionGameLayout.h"
#include "tests/support/motion_game/MotionGameScenario.h"
#include "tests/support/other_game/GameCanvas.h"
#include "tests/support/other_game/GameFolder.h"
#include "tests/support/other_game/OtherGame.h"
#include "tests/support/other_game/OtherGameScenarios.h"
#include "tests/support/other_game/OtherGameScripts.h"

namespace pmk::testsupport {

namespace {

using namespace motion_game;
using othergame::Canvas;
using othergame::Entry;
using othergame::kOpaque;
using othergame::MessageFramesAndCursors;
using othergame::Slashed;
using othergame::WriteFile;

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Message window, system bar, in-game dialog, history screen and system menu: the
// engine asks for all of them, so quick save, load and the menus can be opened.
void SystemPictures(std::vector<Entry>& out) {
    MessageFramesAndCursors(out);
    const uint32_t barColours[10] = {0xC04040, 0x40A040, 0xA040A0, 0xC08040, 0x4080C0,
                                     0x808080, 0x40A0A0, 0x8060C0, 0x707070, 0xA0A040};
    othergame::ChoiceBarAndDialogPictures(out, kScreenWidth, barColours);
    uint32_t menuColours[10];
    for (int i = 0; i < 10; ++i) menuColours[i] = barColours[9 - i];
    othergame::HistoryAndMenuPictures(out, 0xE0C040, 0x40C0C0, menuColours);
}

std::vector<uint8_t> BackgroundPicture(const Background& b) {
    Canvas c(b.width, kScreenHeight, kOpaque | b.colour);
    if (b.width == kScreenWidth) {
        const uint32_t line = kOpaque | othergame::Lighter(b.colour, 60);
        for (int x = 128; x < b.width; x += 128) c.Fill(x, 0, 2, kScreenHeight, line);
        for (int y = 128; y < kScreenHeight; y += 128) c.Fill(0, y, b.width, 2, line);
        c.Fill(b.markX, b.markY, 100, 100, kOpaque | 0xFFFFFF);
        return c.Ozg(24);
    }
    // Eight bands, red to violet, band k with k white bars at its top.
    const uint32_t bands[8] = {0xC03030, 0xC08030, 0xC0C030, 0x30C030, 0x30C0C0, 0x3030C0, 0x8030C0, 0xC030C0};
    const int bandWidth = b.width / 8;
    for (int i = 0; i < 8; ++i) {
        c.Fill(i * bandWidth, 0, bandWidth, kScreenHeight, kOpaque | bands[i]);
        for (int k = 0; k <= i; ++k) c.Fill(i * bandWidth + 20 + 24 * k, 20, 16, 60, kOpaque | 0xFFFFFF);
    }
    return c.Ozg(24);
}

void Ellipse(Canvas& c, int x0, int y0, int w, int h, uint32_t argb) {
    const double rx = w / 2.0, ry = h / 2.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - rx) / rx, dy = (y + 0.5 - ry) / ry;
            if (dx * dx + dy * dy <= 1.0) c.Fill(x0 + x, y0 + y, 1, 1, argb);
        }
}

// Mio: a dress (ellipse) under a round face with open eyes and a closed mouth line.
// width and height scale the whole figure (the small picture is half size).
Canvas MioCanvas(uint32_t dress, int scale) {
    const int w = kMioWidth / scale, h = kMioHeight / scale;
    Canvas c(w, h, 0);
    Ellipse(c, 0, 120 / scale, w, h - 120 / scale, kOpaque | dress);
    c.Disc(100 / scale, 90 / scale, 70 / scale, kOpaque | kSkin);
    for (int eye : {70, 130}) {
        c.Disc(eye / scale, 80 / scale, 12 / scale, kOpaque | 0xFFFFFF);
        c.Disc(eye / scale, 80 / scale, 7 / scale, kOpaque | 0x202060);
    }
    c.Fill(88 / scale, 128 / scale, 24 / scale, std::max(1, 3 / scale), kOpaque | 0x802020);
    return c;
}

std::vector<uint8_t> PlacedOzg(const Canvas& c, int16_t ox, int16_t oy, const std::vector<PartsAnchorRecord>& anchors) {
    OzgPicture p;
    p.depth = 32;
    p.width = c.w;
    p.height = c.h;
    p.argb = c.argb;
    OzgLayout layout;
    layout.form = anchors.empty() ? 1 : 2;
    layout.offsetX = ox;
    layout.offsetY = oy;
    if (!anchors.empty()) layout.records.push_back(PartsAnchorOzgRecord(anchors));
    layout.packing = OzgPacking::Packed;
    return BuildOzg(p, layout);
}

void CharacterPictures(const std::filesystem::path& base) {
    // Both tables anchor at the eyes' corner, so the table positions are face-relative.
    const std::vector<PartsAnchorRecord> anchors = {{41, kEyesX, kEyesY}, {42, kEyesX, kEyesY}};
    const int16_t x = static_cast<int16_t>((kScreenWidth - kMioWidth) / 2),
                  y = static_cast<int16_t>(kScreenHeight - kMioHeight);
    WriteFile(base / Slashed(kMio), PlacedOzg(MioCanvas(kMioDress, 1), x, y, anchors));
    WriteFile(base / Slashed(kMioAlt), PlacedOzg(MioCanvas(kMioAltDress, 1), x, y, anchors));
    WriteFile(base / Slashed(kMioSmall),
              PlacedOzg(MioCanvas(kMioDress, 2), static_cast<int16_t>((kScreenWidth - kMioWidth / 2) / 2),
                        static_cast<int16_t>(kScreenHeight - kMioHeight / 2), {}));
    Canvas box(kBoxSize, kBoxSize, kOpaque | 0x30B0C0);
    box.Frame(0, 0, kBoxSize, kBoxSize, 6, kOpaque | 0xFFFFFF);
    box.Fill(kBoxSize / 2 - 10, 60, 20, 140, kOpaque | 0xD02020);  // the arrow's shaft
    for (int k = 0; k < 40; ++k) box.Fill(kBoxSize / 2 - k, 20 + k, 2 * k + 1, 1, kOpaque | 0xD02020);  // its head
    WriteFile(base / Slashed(kBox), PlacedOzg(box, static_cast<int16_t>((kScreenWidth - kBoxSize) / 2),
                                              static_cast<int16_t>((kScreenHeight - kBoxSize) / 2), {}));
}

// The face parts and their tables. Table 41 (looping): the shut eyes show for
// 0.12 s every 2 s, the mouth opens and shuts, a yellow spark circles the head on
// a spline. Table 42 (once): a red "!" rises over the head and fades.
void FaceParts(const std::filesystem::path& base) {
    Canvas shut(120, 24, kOpaque | kSkin);
    shut.Fill(16, 11, 28, 3, kOpaque | 0x202060);
    shut.Fill(76, 11, 28, 3, kOpaque | 0x202060);
    WriteFile(base / "SYS" / "EYESHUT.OZG", shut.Ozg());
    Canvas mouth(40, 20, 0);
    Ellipse(mouth, 0, 0, 40, 20, kOpaque | 0xC02030);
    WriteFile(base / "SYS" / "MOUTH.OZG", mouth.Ozg());
    Canvas spark(24, 24, 0);
    spark.Fill(10, 0, 4, 24, kOpaque | 0xFFE040);
    spark.Fill(0, 10, 24, 4, kOpaque | 0xFFE040);
    spark.Disc(12, 12, 5, kOpaque | 0xFFFFA0);
    WriteFile(base / "SYS" / "SPARK.OZG", spark.Ozg());
    Canvas bang(24, 60, 0);
    bang.Fill(6, 0, 12, 40, kOpaque | 0xE02020);
    bang.Fill(6, 46, 12, 12, kOpaque | 0xE02020);
    WriteFile(base / "SYS" / "BANG.OZG", bang.Ozg());
    // Positions are relative to the eyes' corner (40, 68 in the picture).
    const std::string looping =
        "// Mio's face, played looping\r\n"
        "*EYESHUT.OZG\r\n"
        "0,0,0\r\n"
        "t 2000\r\n"
        "0,0,0\r\n"
        "t 60\r\n"
        "0,0,255\r\n"
        "t 120\r\n"
        ",,255\r\n"
        "t 60\r\n"
        ",,0\r\n"
        "*MOUTH.OZG\r\n"
        "40,50,255,1.0\r\n"
        "a\r\n"
        "t 300\r\n"
        ",,,0.3\r\n"
        ",,,1.0\r\n"
        "#s\r\n"
        "t 800\r\n"
        ",,,1.0\r\n"
        "#e\r\n"
        "*SPARK.OZG\r\n"
        "48,-70\r\n"
        "s\r\n"
        "t 500\r\n"
        "l 0,40\r\n"
        "130,-10,,,0.25\r\n"
        "48,50,,,0.5\r\n"
        "-34,-10,,,0.75\r\n"
        "48,-70,,,1.0\r\n";
    WriteFile(base / "SYS" / "CA041.TXT", Bytes(looping));
    const std::string once =
        "// a surprise mark over Mio's head, played once\r\n"
        "*BANG.OZG\r\n"
        "48,-110,0\r\n"
        "t 250\r\n"
        ",,255\r\n"
        "t 750\r\n"
        "a 2\r\n"
        ",-170,0\r\n"
        "#s\r\n"
        "// only when looping\r\n"
        "*SPARK.OZG\r\n"
        "0,0\r\n"
        "#e\r\n";
    WriteFile(base / "SYS" / "CA042.TXT", Bytes(once));
}

// The closing show: a grey panel the wipes paint on, two pictures they reveal, a cel
// strip of eight frames (a white hand turning once round a dial), a star, the staff roll.
void ShowPictures(const std::filesystem::path& base) {
    Canvas panel(kPanelW, kPanelH, kOpaque | 0x707070);
    panel.Frame(0, 0, kPanelW, kPanelH, 4, kOpaque | 0xFFFFFF);
    WriteFile(base / "SHOW" / "PANEL.OZG", panel.Ozg());
    Canvas stripes(kPanelW, kPanelH, 0);
    const uint32_t colours[5] = {0xD03030, 0xD0A030, 0x30B040, 0x3060D0, 0x9040C0};
    for (int i = 0; i < 10; ++i) stripes.Fill(i * 40, 0, 40, kPanelH, kOpaque | colours[i % 5]);
    WriteFile(base / "SHOW" / "STRIPES.OZG", stripes.Ozg());
    Canvas dots(kPanelW, kPanelH, kOpaque | 0x102040);
    for (int y = 25; y < kPanelH; y += 50)
        for (int x = 25; x < kPanelW; x += 50) dots.Disc(x, y, 15, kOpaque | 0xF0F0F0);
    WriteFile(base / "SHOW" / "DOTS.OZG", dots.Ozg());
    Canvas cel(kCelSize * kCelFrames, kCelSize, 0);
    for (int f = 0; f < kCelFrames; ++f) {
        const int cx = f * kCelSize + kCelSize / 2, cy = kCelSize / 2;
        cel.Disc(cx, cy, 44, kOpaque | 0x204080);
        const double a = f * 2 * 3.14159265358979 / kCelFrames;
        for (int r = 0; r < 40; ++r)
            cel.Fill(cx + static_cast<int>(std::lround(r * std::sin(a))) - 2,
                     cy - static_cast<int>(std::lround(r * std::cos(a))) - 2, 5, 5, kOpaque | 0xFFFFFF);
    }
    WriteFile(base / "SHOW" / "CEL.OZG", cel.Ozg());
    WriteFile(base / "SHOW" / "CELBASE.OZG", Canvas(kCelSize, kCelSize, kOpaque | 0x000000).Ozg());
    Canvas star(64, 64, 0);
    for (int k = 0; k < 32; ++k) {
        star.Fill(32 - k, k, 2 * k + 1, 1, kOpaque | 0xFFD020);
        star.Fill(32 - k, 63 - k, 2 * k + 1, 1, kOpaque | 0xFFD020);
    }
    WriteFile(base / "SHOW" / "STAR.OZG", star.Ozg());
    WriteFile(base / "SYS" / "SR_LOGO.OZG", star.Ozg());
    Canvas group(200, 120, kOpaque | 0x406080);
    group.Frame(0, 0, 200, 120, 4, kOpaque | 0xFFFFFF);
    group.Disc(100, 60, 40, kOpaque | kMioDress);
    WriteFile(base / "SYS" / "SR_GRP.OZG", group.Ozg());
    // Centred lines: layout x 224 centres a line on the 1024 screen (centring runs between x and 800).
    // Only the first font line names its face; the later ones leave the face place empty and
    // keep it, as scripts of other hands do.
    const std::string roll =
        "// staff roll of the motion game\r\n"
        "/*\r\n"
        "text 0,0,\"this line is inside a comment\"\r\n"
        "*/\r\n"
        "init 9000\r\n"
        "font \"\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e\",32,0xFFFFFF\r\n"
        "layout 224,1\r\n"
        "text 0,600,\"MOTION GAME\"\r\n"
        "font ,22,0xA0C0FF\r\n"
        "text 0,90,\"Paths: straight, eased, swaying, looping\"\r\n"
        "text 0,50,\"Picture changes: switch, move, cross-fade\"\r\n"
        "text 0,50,\"Face parts: eyes, mouth, spark\"\r\n"
        "laygrp 0,-1,400,400,500\r\n"
        "grp 700,200,\"SYS\\SR_GRP.OZG\",760,120,255\r\n"
        "gtext 0,80,\"SYS\\SR_LOGO.OZG\"\r\n"
        "font ,28,0xFFFF80\r\n"
        "text 0,140,\"Thank you for playing\"\r\n"
        "egrp 0\r\n"
        "end 0,1000,1000,1\r\n";
    WriteFile(base / "SYS" / "STAFF.TXT", Bytes(roll));
}

// One character, Mio, with the one voice prefix "MIO": pictures whose names begin with
// the same three letters are hers (character 0), which the face parts need.
std::vector<uint8_t> VoiceInfo() { return othergame::VoiceInfoFile({{"MIO", "MIO"}}); }

}  // namespace

void WriteMotionGame(const std::string& folder) {
    const std::filesystem::path base(folder);
    // The variables, library, save/load screen and settings modules are the other game\'s: this
    // game keeps their variable numbers and only brings its own MAIN and scenario.
    othergame::WriteGameScripts(
        base, {"MotionGame", "Motion Game", "Paths, parts and a staff roll", kScreenWidth, kScreenHeight, true,
               VoiceInfo(), motion_game::MainModule(), motion_game::Scenarios()});

    std::vector<Entry> pictures;
    SystemPictures(pictures);
    for (const Entry& e : pictures) WriteFile(base / Slashed(e.name), e.data);
    for (const Background& b : {kNavy, kMoss, kPlum, kBands}) WriteFile(base / Slashed(b.file), BackgroundPicture(b));
    CharacterPictures(base);
    FaceParts(base);
    ShowPictures(base);
}

}  // namespace pmk::testsupport
