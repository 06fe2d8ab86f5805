#include "tests/support/sample_game/SampleGame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/text/CodePage.h"
#include "tests/support/OggFixtures.h"
#include "tests/support/OzgWriter.h"
#include "tests/support/PartsAnchorBlock.h"
#include "tests/support/QgmWriter.h"
#include "tests/support/ReadLogWriter.h"
#include "tests/support/ScenarioAssembler.h"
#include "tests/support/SettingsFiles.h"
#include "tests/support/SobAssembler.h"
#include "tests/support/TobWriter.h"

namespace pmk::testsupport {

namespace {

using Facts = SampleGameFacts;

// The screen the game is drawn at: its window, canvases and whole-screen pictures.
struct ScreenSize {
    int width = Facts::kWidth;
    int height = Facts::kHeight;
};
ScreenSize gScreen;

// The size the files are written for, while it lives.
class ScreenFor {
public:
    ScreenFor(int width, int height) : old_(gScreen) { gScreen = {width, height}; }
    ~ScreenFor() { gScreen = old_; }
    ScreenFor(const ScreenFor&) = delete;
    ScreenFor& operator=(const ScreenFor&) = delete;

private:
    ScreenSize old_;
};
constexpr int kRate = 22050;

// Source texts are UTF-8; the game's own are Shift-JIS.
std::string Sjis(const std::string& utf8) {
    std::string out;
    return platform::Utf8ToCp932(utf8, &out) ? out : utf8;
}

uint32_t Argb(int a, int r, int g, int b) {
    auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

uint32_t Mix(uint32_t from, uint32_t to, int t, int span) {
    auto ch = [&](int shift) {
        const int a = static_cast<int>((from >> shift) & 0xFF);
        const int b = static_cast<int>((to >> shift) & 0xFF);
        return a + (b - a) * t / std::max(span, 1);
    };
    return Argb(ch(24), ch(16), ch(8), ch(0));
}

// A top-to-bottom gradient with soft horizontal bands, so rows differ.
OzgPicture Gradient(int w, int h, uint32_t top, uint32_t bottom) {
    OzgPicture p;
    p.depth = 24;
    p.width = w;
    p.height = h;
    p.argb.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const uint32_t row = Mix(top, bottom, y, h - 1);
        for (int x = 0; x < w; ++x) p.argb[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = row;
    }
    return p;
}

void FillRect(OzgPicture& p, int x0, int y0, int x1, int y1, uint32_t colour) {
    for (int y = std::max(y0, 0); y < std::min(y1, p.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, p.width); ++x)
            p.argb[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)] = colour;
}

void FillDisc(OzgPicture& p, int cx, int cy, int radius, uint32_t colour) {
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) FillRect(p, x, y, x + 1, y + 1, colour);
}

OzgPicture TitlePicture() {
    OzgPicture p = Gradient(gScreen.width, gScreen.height, Argb(255, 24, 32, 88), Argb(255, 210, 120, 150));
    // A moon, a horizon and a name plate where the title text would stand.
    FillDisc(p, 780, 150, 70, Argb(255, 250, 240, 200));
    FillRect(p, 0, 430, gScreen.width, gScreen.height, Argb(255, 30, 40, 60));
    FillRect(p, 312, 200, 712, 280, Argb(255, 240, 240, 250));
    FillRect(p, 320, 208, 704, 272, Argb(255, 60, 70, 140));
    return p;
}

OzgPicture Background(int n) {
    switch (n) {
    case 1: {
        OzgPicture p = Gradient(gScreen.width, gScreen.height, Argb(255, 120, 180, 240), Argb(255, 230, 240, 255));
        FillRect(p, 0, 400, gScreen.width, gScreen.height, Argb(255, 90, 150, 80));
        return p;
    }
    default: {
        OzgPicture p = Gradient(gScreen.width, gScreen.height, Argb(255, 250, 190, 90), Argb(255, 120, 40, 60));
        FillRect(p, 0, 450, gScreen.width, gScreen.height, Argb(255, 50, 30, 40));
        return p;
    }
    }
}

// A character: a coloured silhouette (head and body) over transparent pixels.
OzgPicture Character(uint32_t colour) {
    OzgPicture p;
    p.depth = 32;
    p.width = 240;
    p.height = 400;
    p.argb.assign(static_cast<size_t>(p.width) * static_cast<size_t>(p.height), 0);
    FillDisc(p, 120, 80, 60, colour);
    for (int y = 150; y < 400; ++y) {
        const int half = 40 + (y - 150) / 3;
        FillRect(p, 120 - half, y, 120 + half, y + 1, colour);
    }
    FillDisc(p, 100, 70, 8, Argb(255, 20, 20, 20));
    FillDisc(p, 140, 70, 8, Argb(255, 20, 20, 20));
    return p;
}

// A framed panel: border colour around a translucent fill.
OzgPicture Panel(int w, int h, uint32_t border, uint32_t fill, int depth = 32) {
    OzgPicture p;
    p.depth = depth;
    p.width = w;
    p.height = h;
    p.argb.assign(static_cast<size_t>(w) * static_cast<size_t>(h), border);
    FillRect(p, 2, 2, w - 2, h - 2, fill);
    return p;
}

// A control's frames side by side, each a framed cell, lighter under the pointer and
// darker pressed; mark (or null) draws into each cell at its left edge.
OzgPicture Frames(int w, int h, int count, uint32_t border, void (*mark)(OzgPicture&, int x0, int w, int h)) {
    const uint32_t fills[3] = {Argb(255, 60, 70, 120), Argb(255, 90, 110, 180), Argb(255, 40, 45, 80)};
    OzgPicture p = Panel(w * count, h, 0, 0);
    for (int f = 0; f < count; ++f) {
        FillRect(p, w * f, 0, w * f + w, h, border);
        FillRect(p, w * f + 1, 1, w * f + w - 1, h - 1, fills[f % 3]);
        if (mark) mark(p, w * f, w, h);
    }
    return p;
}

void ArrowUp(OzgPicture& p, int x0, int w, int h) {
    for (int r = 0; r < h / 2; ++r)
        FillRect(p, x0 + w / 2 - r, h / 4 + r, x0 + w / 2 + r + 1, h / 4 + r + 1, Argb(255, 240, 240, 250));
}

void ArrowDown(OzgPicture& p, int x0, int w, int h) {
    for (int r = 0; r < h / 2; ++r)
        FillRect(p, x0 + w / 2 - r, 3 * h / 4 - r, x0 + w / 2 + r + 1, 3 * h / 4 - r + 1, Argb(255, 240, 240, 250));
}

// Button labels in a pixel font of our own: eight rows of eight, '#' set.
struct LabelGlyph {
    const char* name;
    const char* rows[8];
};
constexpr LabelGlyph kLabelGlyphs[] = {
    {"ha", {"#..#....", "#..#....", "#.#####.", "#..#....", "#..#....", "#.###...", "##.#.#..", "#..##..."}},
    {"i", {"#.......", "#....#..", "#.....#.", "#.....#.", "#.......", ".#......", "..#.....", "........"}},
    {"e", {"..##....", "........", ".#####..", "....#...", "...#....", "..#.#...", ".#...##.", "........"}},
    {"O", {".####...", "#....#..", "#....#..", "#....#..", "#....#..", "#....#..", ".####...", "........"}},
    {"K", {"#...#...", "#..#....", "#.#.....", "##......", "#.#.....", "#..#....", "#...#...", "........"}},
    {"ki", {"...#....", ".#####..", "...#....", ".######.", "....#...", "....#...", "....#...", "........"}},
    {"ya", {"........", "........", "..#.....", ".#####..", "..#.#...", "...#....", "...#....", "........"}},
    {"n", {"#.......", ".#....#.", ".....#..", "....#...", "...#....", ".##.....", "#.......", "........"}},
    {"se", {"..#.....", "..#..##.", ".####.#.", "..#..#..", "..#.....", "..#.....", "...####.", "........"}},
    {"ru", {"..#..#..", "..#..#..", "..#..#..", "..#..#..", "..#..#.#", ".#...##.", "#....#..", "........"}},
};

// Draws the glyphs named in order, centred in the box, each pixel scale x scale.
void DrawLabel(OzgPicture& p, int x0, int y0, int w, int h, const std::vector<std::string>& glyphs, int scale,
               uint32_t colour) {
    const int advance = 8 * scale, width = advance * static_cast<int>(glyphs.size()) - scale;
    int x = x0 + (w - width) / 2;
    const int y = y0 + (h - 7 * scale) / 2;
    for (const std::string& name : glyphs) {
        for (const LabelGlyph& g : kLabelGlyphs) {
            if (name != g.name) continue;
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                    if (g.rows[r][c] == '#')
                        FillRect(p, x + c * scale, y + r * scale, x + (c + 1) * scale, y + (r + 1) * scale, colour);
        }
        x += advance;
    }
}

// The choice row's two cells side by side: plain, and lit under the pointer.
OzgPicture ChoiceRow() {
    constexpr int kCell = 708, kRowHeight = 40;
    const uint32_t border = Argb(255, 240, 220, 160);
    OzgPicture p = Panel(2 * kCell, kRowHeight, border, Argb(192, 40, 30, 20));
    FillRect(p, kCell - 2, 0, kCell + 2, kRowHeight, border);
    FillRect(p, kCell + 2, 2, 2 * kCell - 2, kRowHeight - 2, Argb(224, 150, 110, 40));
    return p;
}

// The rule: a diagonal sweep of grey levels with a 256-entry grey palette.
OzgPicture RulePicture() {
    OzgPicture p;
    p.depth = 8;
    p.width = gScreen.width;
    p.height = gScreen.height;
    p.indices.resize(static_cast<size_t>(gScreen.width) * static_cast<size_t>(gScreen.height));
    for (int y = 0; y < gScreen.height; ++y)
        for (int x = 0; x < gScreen.width; ++x)
            p.indices[static_cast<size_t>(y) * static_cast<size_t>(gScreen.width) + static_cast<size_t>(x)] =
                static_cast<uint8_t>((x + y) * 255 / (gScreen.width + gScreen.height - 2));
    p.palette.resize(256);
    for (uint32_t i = 0; i < 256; ++i) p.palette[i] = i << 16 | i << 8 | i;
    return p;
}

std::vector<uint8_t> Ozg(const OzgPicture& p, const OzgLayout& layout = {}) {
    OzgLayout l = layout;
    l.packing = OzgPacking::Packed;
    return BuildOzg(p, l);
}

std::vector<uint8_t> Tone(uint32_t ms, double hz, int amplitude) {
    const uint32_t frames = static_cast<uint32_t>(kRate) * ms / 1000;
    return EncodeOggVorbis(ToneSamples(2, kRate, frames, hz, amplitude), 2, kRate);
}

// A short sweep: the effect sound.
std::vector<uint8_t> Chirp() {
    const uint32_t frames = kRate / 3;
    std::vector<int16_t> s(frames * 2);
    double phase = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        phase += 2 * 3.14159265358979 * (600.0 + 1800.0 * i / frames) / kRate;
        const auto v = static_cast<int16_t>(10000 * std::sin(phase) * (1.0 - double(i) / frames));
        s[2 * i] = s[2 * i + 1] = v;
    }
    return EncodeOggVorbis(s, 2, kRate);
}

// The voice: a rising and falling hum, mono.
std::vector<uint8_t> VoiceLine() {
    const uint32_t frames = kRate * 6 / 10;
    std::vector<int16_t> s(frames);
    double phase = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = double(i) / frames;
        phase += 2 * 3.14159265358979 * (220.0 + 80.0 * std::sin(3.14159265358979 * t)) / kRate;
        s[i] = static_cast<int16_t>(9000 * std::sin(phase) * std::sin(3.14159265358979 * t));
    }
    return EncodeOggVorbis(s, 1, kRate);
}

// ---- Scripts ----

// The main script: makes the frame, runs the title, then what its choice
// asks for, until the player quits or the game is ending.
std::vector<uint8_t> MainModule() {
    SobAssembler a;
    // The sound device in its default format (stereo, 44 kHz, 16 bits).
    a.Op(5, {NativeRef(596), Ref("soundSlots"), Ref("r")})
        // Twelve sound channels, as the frame uses them: 6 the voice (of the voice kind), 8 to 11 effects.
        .Op(5, {NativeRef(668), Ref("channelCount"), Ref("r")})
        .Op(5, {NativeRef(671), Ref("voiceKind"), Ref("r")});
    // The screen canvas gets a memory canvas as its next scene: the scenes build there and cross over.
    a.Op(5, {NativeRef(241), Ref("noArgs"), Ref("r")})
        .Op(32, {Ref("r"), Ref("screen")})
        .Op(5, {NativeRef(239), Ref("canvasArgs"), Ref("r")})
        .Op(32, {Ref("r"), Ref("next")})
        .Op(5, {NativeRef(253), Ref("sceneCanvases"), Ref("r")})
        // Every choice leaves its answer in the main script's choice int.
        .Op(5, {NativeRef(794), Ref("choiceParam"), Ref("r")})
        .Op(5, {NativeRef(794), Ref("saveLoadModeParam"), Ref("r")})
        .Op(5, {NativeRef(794), Ref("saveLoadResultParam"), Ref("r")})
        .Op(5, {NativeRef(791), Ref("initArgs"), Ref("r")})
        .Label("title")
        // At the title there is no story to save, load or leave: the menu greys them again.
        .Op(5, {NativeRef(4), Ref("saveOff"), Ref("r")})
        .Op(5, {NativeRef(4), Ref("loadOff"), Ref("r")})
        .Op(5, {NativeRef(4), Ref("titleOff"), Ref("r")})
        // "つづきから" continues from the quick save of slot 0: without one the title says there is none.
        .Op(5, {NativeRef(42), Ref("quickSlot"), VarRef(Facts::kNoSaveVariable)})
        .Op(5, {NativeRef(793), Ref("titleArgs"), Ref("r")})
        .Op(32, {Ref("r"), Ref("ending")})
        .Op(46, {Named(Val(0), "ending"), Val(0), Ref("c")})
        .Op(30, {Named(Val(0), "c"), Ref("chosen")})
        .Op(6, {Ref("end")})
        .Label("chosen")
        .Op(32, {VarRef(Facts::kChoiceVariable), Ref("choice")})
        .Op(32, {VarRef(Facts::kChoiceVariable), Ref("choice1")})
        .Op(45, {Named(Val(0), "choice"), Val(2), Ref("quit")})
        .Op(30, {Named(Val(0), "quit"), Ref("stay")})
        .Op(6, {Ref("end")})
        .Label("stay")
        // The story may be saved and loaded, and left for the title, from here on (the menu's
        // save, load and return to the title).
        .Op(5, {NativeRef(4), Ref("saveOn"), Ref("r")})
        .Op(5, {NativeRef(4), Ref("loadOn"), Ref("r")})
        .Op(5, {NativeRef(4), Ref("titleOn"), Ref("r")})
        .Op(45, {Named(Val(0), "choice1"), Val(1), Ref("continues")})
        .Op(30, {Named(Val(0), "continues"), Ref("play")})
        // Continuing: the quick save of slot 0 (Shift+F1's), and the scene resumes from it;
        // without one, back to the title.
        .Op(5, {NativeRef(44), Ref("loadQuick"), Ref("r")})
        .Op(32, {Ref("r"), Ref("quickLoaded")})
        .Op(30, {Named(Val(0), "quickLoaded"), Ref("resume")})
        .Op(6, {Ref("title")})
        .Label("play")
        .Op(5, {NativeRef(793), Ref("sceneArgs"), Ref("r")})
        .Label("ran")
        // 1: the game is ending. 0: the run's result word says what the player asked for.
        .Op(32, {Ref("r"), Ref("ending2")})
        .Op(46, {Named(Val(0), "ending2"), Val(0), Ref("c2")})
        .Op(30, {Named(Val(0), "c2"), Ref("asked")})
        .Op(6, {Ref("end")})
        .Label("asked")
        .Op(32, {HostRef(0), Ref("action")})
        .Op(32, {HostRef(0), Ref("action2")})
        // A load (2): the file the frame named, then the scene resumes from it.
        .Op(45, {Named(Val(0), "action"), Val(2), Ref("isLoad")})
        .Op(30, {Named(Val(0), "isLoad"), Ref("notLoad")})
        .Op(5, {NativeRef(44), Ref("loadNamed"), Ref("r")})
        .Op(32, {Ref("r"), Ref("loaded")})
        .Op(30, {Named(Val(0), "loaded"), Ref("resume")})
        .Op(6, {Ref("title")})
        .Label("notLoad")
        // Back to the previous choice (3): the remembered state, then the scene resumes.
        .Op(45, {Named(Val(0), "action2"), Val(3), Ref("isBack")})
        .Op(30, {Named(Val(0), "isBack"), Ref("title")})
        .Op(5, {NativeRef(51), Ref("noArgs"), Ref("r")})
        .Label("resume")
        .Op(5, {NativeRef(793), Ref("resumeArgs"), Ref("r")})
        .Op(6, {Ref("ran")})
        .Label("end")
        .Op(5, {NativeRef(792), Ref("noArgs"), Ref("r")})
        .Op(1)
        .Data("choiceParam", {Val(0), VarRef(Facts::kChoiceVariable)})
        .Data("saveLoadModeParam", {Val(1), VarRef(Facts::kSaveLoadModeVariable)})
        .Data("saveLoadResultParam", {Val(2), VarRef(Facts::kSaveLoadResultVariable)})
        .Data("initArgs", {Val(0), Val(0), Val(0)})
        .Data("titleArgs", {Val(0), Ref("titleName")})
        .Data("sceneArgs", {Val(0), Ref("sceneName")})
        .Data("resumeArgs", {Val(-1), Ref("sceneName")})
        .Data("loadNamed", {Val(-1), Val(0)})
        .Data("loadQuick", {Val(11), Val(0)})
        .Data("quickSlot", {Val(11), Val(0)})
        .Data("noArgs", {Val(0)})
        .Data("saveOn", {Val(8), Val(1)})
        .Data("loadOn", {Val(9), Val(1)})
        .Data("titleOn", {Val(10), Val(1)})
        .Data("saveOff", {Val(8), Val(0)})
        .Data("loadOff", {Val(9), Val(0)})
        .Data("titleOff", {Val(10), Val(0)})
        .Data("soundSlots", {Val(0), Val(0), Val(0)})
        .Data("channelCount", {Val(12)})
        .Data("voiceKind", {Val(Facts::kVoiceChannel), Val(4)})
        .Data("canvasArgs", {Val(gScreen.width), Val(gScreen.height), Val(32), Val(1)})
        .Data("sceneCanvases", {Named(Val(0), "screen"), Named(Val(0), "next")})
        .Data("r", {Val(0)})
        .String("titleName", "TITLE")
        .String("sceneName", "SCENE01");
    return a.Module();
}

// A system script's own screen: its parts in a group of their own on the screen's overlay,
// over a panel that takes no input, the input theirs alone while the screen is up. The return
// button, Escape, the cancel action (X) and a right click go to "leave".
class ScreenScript {
public:
    SobAssembler a;

    // Jumps to `to` when the word at `address` is zero.
    void IfZero(SobOperand address, const std::string& to) {
        const std::string word = Fresh("w");
        a.Op(32, {address, Ref(word)}).Op(30, {Named(Val(0), word), Ref(to)});
    }
    // Jumps to `to` when the word at `address` equals `value`.
    void IfEqual(SobOperand address, int32_t value, const std::string& to) {
        const std::string word = Fresh("w"), test = Fresh("t");
        a.Op(32, {address, Ref(word)})
            .Op(46, {Named(Val(0), word), Val(value), Ref(test)})
            .Op(30, {Named(Val(0), test), Ref(to)});
    }
    void Call(uint32_t native, const std::string& args, const std::string& result = "r") {
        a.Op(5, {NativeRef(native), Ref(args), Ref(result)});
    }
    // The screen comes up: its group and target, the children put aside, the panel.
    void Open(int32_t group, int x, int y, const char* panel, int priority) {
        Call(241, "noArgs", "screenHandle");
        a.Op(32, {Ref("screenHandle"), Ref("targetScreen")});
        Call(702, "targetArgs");
        Call(713, "groupArgs");
        Call(712, "overlayOn", "overlayBefore");
        a.Op(32, {Ref("overlayBefore"), Ref("overlayBack")});
        Call(721, "noArgs");
        Call(686, "baseArgs", "basePart");
        a.Op(32, {Ref("basePart"), Ref("baseDisabled")});
        Call(727, "disableBase");
        a.Data("groupArgs", {Val(group), Val(0)})
            .Data("baseArgs",
                  {Val(x), Val(y), Ref("baseName"), Val(0), Val(0), Val(2), Val(-1), Val(-1), Val(priority)})
            .String("baseName", panel);
    }
    // The return button, reporting returnWord.
    void AddReturnButton(int x, int y, int32_t returnWord, int priority) {
        returnWord_ = returnWord;
        Call(686, "returnArgs", "returnPart");
        a.Op(32, {Ref("returnPart"), Ref("wordReturn")}).Op(32, {Ref("returnPart"), Ref("addReturn")});
        Call(723, "returnWord");
        Call(716, "addReturnArgs");
        a.Data("returnArgs",
               {Val(x), Val(y), Ref("returnName"), Val(0), Val(1), Val(2), Val(-1), Val(-1), Val(priority)})
            .Data("returnWord", {Named(Val(0), "wordReturn"), Val(returnWord)})
            .String("returnName", "SYS/TH_RET.OZG");
    }
    // Label "loop": one frame, then the input; what the UI reported clicked is in "clicked".
    void Frame() {
        a.Label("loop").Op(0);
        Call(706, "noArgs");
        Call(707, "noArgs", "clicked");
        IfEqual(Ref("clicked"), returnWord_, "leave");
        Call(572, "escapeKey");
        IfZero(Ref("r"), "noEscape");
        a.Op(6, {Ref("leave")}).Label("noEscape");
        Call(559, "noArgs");
        const std::string noCancel = Fresh("noCancel");
        IfZero(Ref("r"), noCancel);
        a.Op(6, {Ref("leave")}).Label(noCancel);
        Call(586, "noArgs");
        const std::string stay = Fresh("stay");
        IfZero(Ref("r"), stay);
        a.Op(6, {Ref("leave")}).Label(stay);
    }
    // Label "leave": the screen's parts go and the children come back; Close ends the module.
    void Leave() {
        a.Label("leave");
        Call(714, "groupArgs");
        Call(722, "noArgs");
    }
    void Close() {
        Call(713, "groupZero");
        Call(712, "overlayBackArgs");
        a.Op(1);
    }
    std::vector<uint8_t> Module() {
        a.Data("r", {Val(0)})
            .Data("clicked", {Val(-1)})
            .Data("noArgs", {Val(0)})
            .Data("screenHandle", {Val(0)})
            .Data("targetArgs", {Named(Val(0), "targetScreen")})
            .Data("groupZero", {Val(0)})
            .Data("overlayOn", {Val(1)})
            .Data("overlayBefore", {Val(0)})
            .Data("overlayBackArgs", {Named(Val(0), "overlayBack")})
            .Data("basePart", {Val(0)})
            .Data("disableBase", {Named(Val(0), "baseDisabled"), Val(0)})
            .Data("returnPart", {Val(0)})
            .Data("addReturnArgs", {Named(Val(0), "addReturn"), Val(-1)})
            .Data("escapeKey", {Val(0x01)});
        return a.Module();
    }
    std::string Fresh(const char* what) { return std::string(what) + std::to_string(n_++); }

private:
    int n_ = 0;
    int32_t returnWord_ = -1;
};

// The settings screen: a slider each for the music, sound and voice volumes and the text
// speed (the milliseconds per character of unread text), each starting at the game's setting;
// a move stores the setting (the game keeps it in its settings file) and, for the volumes,
// sets the mixer at once.
std::vector<uint8_t> ConfigModule() {
    using L = SampleGameFacts::ConfigScreen;
    ScreenScript screen;
    SobAssembler& a = screen.a;
    // Each slider: the setting it shows (group, item), its range, and how the mixer takes it
    // (native 655 the music's level, 652 a sound option; 0 none).
    struct Slider {
        int32_t group, item, top;
        int32_t applyNative, applyGroup, applyItem;
    };
    const Slider sliders[L::kSliders] = {
        {3, 5, L::kVolumeTop, 655, 0, 0},  // music
        {3, 6, L::kVolumeTop, 652, 3, 0},  // sound effects (the first kind's volume)
        {3, 8, L::kVolumeTop, 652, 4, 2},  // voice (the voice kind's scale)
        {1, 1, L::kSpeedTop, 0, 0, 0},     // text speed
    };

    screen.Open(L::kPartGroup, L::kBaseX, L::kBaseY, "SYS/CF_BASE.OZG", L::kBasePriority);
    // A click on a slider's track puts its thumb there.
    screen.Call(747, "jumpToClick");
    for (int i = 0; i < L::kSliders; ++i) {
        const std::string k = std::to_string(i);
        screen.Call(9, "get" + k, "range" + k + "Pos");
        screen.Call(693, "bar" + k, "part" + k);
        for (const char* use : {"rangePart", "wordPart", "addPart", "valuePart"})
            a.Op(32, {Ref("part" + k), Ref(use + k)});
        screen.Call(723, "word" + k);
        screen.Call(695, "range" + k);
        screen.Call(716, "add" + k);
    }
    screen.AddReturnButton(L::kReturnX, L::kReturnY, L::kReturnWord, L::kPartPriority);

    screen.Frame();
    // Every slider's place becomes its setting, and the mixer follows.
    for (int i = 0; i < L::kSliders; ++i) {
        const std::string k = std::to_string(i);
        screen.Call(739, "value" + k, "pos" + k);
        a.Op(32, {Ref("pos" + k), Ref("setValue" + k)});
        screen.Call(8, "set" + k);
        if (sliders[i].applyNative != 0) {
            a.Op(32, {Ref("pos" + k), Ref("applyValue" + k)});
            screen.Call(static_cast<uint32_t>(sliders[i].applyNative), "apply" + k);
        }
    }
    a.Op(6, {Ref("loop")});
    screen.Leave();
    screen.Close();

    a.Data("jumpToClick", {Val(1), Val(8)});
    for (int i = 0; i < L::kSliders; ++i) {
        const std::string k = std::to_string(i);
        const Slider& sl = sliders[i];
        a.Data("part" + k, {Val(0)})
            .Data("pos" + k, {Val(0)})
            .Data("get" + k, {Val(sl.group), Val(sl.item)})
            .Data("bar" + k,
                  {Val(L::kSliderX), Val(L::kSliderY + i * L::kSliderStep), Val(0), Val(L::kSliderThickness),
                   Val(0x00D4D0C8), Val(0x00E2DFDA), Val(0x400080FF), Val(0x4000FF80), Val(0), Val(L::kPartPriority)})
            .Data("word" + k, {Named(Val(0), "wordPart" + k), Val(L::kFirstSliderWord + i)})
            .Data("range" + k, {Named(Val(0), "rangePart" + k), Val(L::kSliderLength), Val(sl.top + L::kThumbSpan),
                                Val(L::kThumbSpan), Named(Val(0), "range" + k + "Pos"), Val(0), Val(16)})
            .Data("add" + k, {Named(Val(0), "addPart" + k), Val(-1)})
            .Data("value" + k, {Named(Val(0), "valuePart" + k)})
            .Data("set" + k, {Val(sl.group), Val(sl.item), Named(Val(0), "setValue" + k)});
        if (sl.applyNative == 655) {
            a.Data("apply" + k, {Val(-1), Named(Val(0), "applyValue" + k)});
        } else if (sl.applyNative == 652) {
            a.Data("apply" + k,
                   {Val(sl.applyGroup), Val(sl.applyItem), Named(Val(0), "applyValue" + k), Val(0), Val(0)});
        }
    }
    return screen.Module();
}

// The save and load screen: a button per slot, each showing its save's thumbnail (a saved
// game's picture). A click or the decide key on a slot saves there (the thumbnail is drawn
// anew) or, loading, names the slot's file and tells the frame through the result word; an
// empty slot has nothing to load.
std::vector<uint8_t> SaveLoadModule() {
    static const std::string kSlotNames[] = {Sjis("１"), Sjis("２"), Sjis("３")};
    using L = SampleGameFacts::SaveScreen;
    ScreenScript screen;
    SobAssembler& a = screen.a;
    const int slots = Facts::kSaveSlots;

    a.Op(31, {Val(0), VarRef(Facts::kSaveLoadResultVariable)});
    screen.Open(L::kPartGroup, L::kBaseX, L::kBaseY, "SYS/SL_BASE.OZG", L::kBasePriority);
    for (int slot = 0; slot < slots; ++slot) {
        const std::string i = std::to_string(slot);
        screen.Call(232, "slotPicture", "slotImage" + i);
        screen.Call(231, "thumbSize", "thumb" + i);
        a.Op(32, {Ref("thumb" + i), Ref("infoThumb" + i)});
        for (int f = 0; f < 3; ++f) {
            const std::string k = i + "_" + std::to_string(f);
            a.Op(32, {Ref("slotImage" + i), Ref("bltDst" + k)}).Op(32, {Ref("thumb" + i), Ref("bltSrc" + k)});
        }
        a.Op(4, {Ref("draw" + i)});
        a.Op(32, {Ref("slotImage" + i), Ref("buttonImage" + i)});
        screen.Call(687, "button" + i, "part" + i);
        a.Op(32, {Ref("part" + i), Ref("wordPart" + i)}).Op(32, {Ref("part" + i), Ref("addPart" + i)});
        screen.Call(723, "word" + i);
        screen.Call(716, "add" + i);
    }
    // The keys start on the first slot.
    a.Op(32, {Ref("part0"), Ref("focusPart")});
    screen.Call(708, "focusArgs");
    screen.AddReturnButton(L::kReturnX, L::kReturnY, L::kReturnWord, L::kPartPriority);

    screen.Frame();
    for (int slot = 0; slot < slots; ++slot) screen.IfEqual(Ref("clicked"), slot, "pick" + std::to_string(slot));
    a.Op(6, {Ref("loop")});
    for (int slot = 0; slot < slots; ++slot) {
        const std::string i = std::to_string(slot);
        a.Label("pick" + i);
        screen.IfZero(VarRef(Facts::kSaveLoadModeVariable), "load" + i);
        screen.Call(43, "at" + i);
        a.Op(4, {Ref("draw" + i)}).Op(6, {Ref("loop")});
        a.Label("load" + i);
        // Nothing to load from an empty slot; a damaged one says so and stays.
        screen.IfZero(Ref("filled" + i), "loop");
        screen.IfEqual(Ref("filled" + i), 2, "damaged" + i);
        screen.Call(42, "at" + i);
        a.Op(31, {Val(2), VarRef(Facts::kSaveLoadResultVariable)}).Op(6, {Ref("leave")});
        a.Label("damaged" + i);
        screen.Call(58, "damagedNotice" + i);
        a.Op(6, {Ref("loop")});
    }

    screen.Leave();
    for (int slot = 0; slot < slots; ++slot) {
        const std::string i = std::to_string(slot);
        screen.Call(243, "destroySlot" + i);
        screen.Call(243, "destroyThumb" + i);
    }
    screen.Close();

    // draw<i>: the slot's thumbnail read from its file into each of its button's three looks;
    // filled<i> says whether there is a file: 0 none, 1 whole, 2 there but damaged.
    for (int slot = 0; slot < slots; ++slot) {
        const std::string i = std::to_string(slot);
        a.Label("draw" + i);
        a.Op(31, {Val(0), Ref("filled" + i)});
        screen.Call(46, "info" + i);
        screen.IfZero(Ref("r"), "found" + i);
        screen.IfEqual(Ref("r"), -1, "empty" + i);
        a.Op(31, {Val(2), Ref("filled" + i)});
        a.Label("empty" + i).Op(1).Label("found" + i).Op(31, {Val(1), Ref("filled" + i)});
        for (int f = 0; f < 3; ++f) screen.Call(333, "blt" + i + "_" + std::to_string(f));
        a.Op(1);
    }

    a.Data("slotPicture", {Ref("slotName"), Val(0)})
        .Data("thumbSize", {Val(L::kThumbWidth), Val(L::kThumbHeight), Val(32), Val(0)})
        .Data("focusArgs", {Named(Val(0), "focusPart")})
        .String("slotName", "SYS/SL_SLOT.OZG");
    for (int slot = 0; slot < slots; ++slot) {
        const std::string i = std::to_string(slot);
        a.Data("slotImage" + i, {Val(0)})
            .Data("thumb" + i, {Val(0)})
            .Data("part" + i, {Val(0)})
            .Data("filled" + i, {Val(0)})
            .Data("info" + i,
                  {Val(Facts::kSaveKind), Val(slot), Named(Val(0), "infoThumb" + i), Val(0), Val(0), Val(0), Val(0)})
            .Data("button" + i, {Val(L::kSlotX), Val(L::kSlotY + slot * L::kSlotStep), Named(Val(0), "buttonImage" + i),
                                 Val(0), Val(1), Val(2), Val(L::kPartPriority)})
            .Data("word" + i, {Named(Val(0), "wordPart" + i), Val(slot)})
            .Data("add" + i, {Named(Val(0), "addPart" + i), Val(-1)})
            .Data("at" + i, {Val(Facts::kSaveKind), Val(slot)})
            // The in-game notice (game command 5) for 100 ms: "スロット<n>のデータは壊れています".
            .Data("damagedNotice" + i, {Val(5), Ref("damagedText" + i), Val(100)})
            .String("damagedText" + i, Sjis("スロット") + kSlotNames[slot] + Sjis("のデータは壊れています"))
            .Data("destroySlot" + i, {Ref("slotImage" + i)})
            .Data("destroyThumb" + i, {Ref("thumb" + i)});
        for (int f = 0; f < 3; ++f) {
            const std::string k = i + "_" + std::to_string(f);
            a.Data("blt" + k, {Named(Val(0), "bltDst" + k), Named(Val(0), "bltSrc" + k),
                               Val(f * L::kSlotWidth + L::kThumbX), Val(L::kThumbY), Val(0xFFFF)});
        }
    }
    return screen.Module();
}

std::vector<uint8_t> Scenario(const ScenarioAssembler& code) {
    TobSpec spec;
    spec.labels = {{"START", 0}};
    spec.code = code.Code();
    // The message table: each message's page-end or choice wait, where a loaded game resumes
    // (the window's text and the list come back from the save).
    for (int m = 0; code.HasLabel("message" + std::to_string(m)); ++m)
        spec.entries.push_back(code.Offset("message" + std::to_string(m)));
    return WriteTob(spec).bytes;
}

std::vector<uint8_t> TitleScenario() {
    // Whether the row picked is "つづきから".
    SobAssembler picked;
    picked.Op(32, {VarRef(Facts::kChoiceVariable), Ref("choice")})
        .Op(45, {Named(Val(0), "choice"), Val(1), HostRef(0)})
        .Op(1);
    ScenarioAssembler s;
    s.Record(36, {Int(0), Int(0)})
        .Record(104, {Str(Facts::kTitlePicture), Int(500)})
        .Record(94, {Int(0)})
        // The title stays a while, or until a click.
        .Record(20, {Int(Facts::kTitleWaitMs)})
        .Record(119, {Int(Facts::kBgmTrack), Int(0), Int(1)})
        .Label("list")
        .Record(12, {Int(0)})
        // Nothing saved yet: "つづきから" shows as taken, there being nothing to continue.
        .Record(19, {Int(1)}, VarCondition(Facts::kNoSaveVariable, 0))
        .Record(13, {Int(0), Str(Sjis("はじめから")), Str(Sjis("つづきから")), Str(Sjis("おわる"))})
        .Label("message0")
        .Record(17)
        // Opcode 0 jumps when its condition is false: with a save, or another row picked, the
        // main script takes the pick.
        .Record(0, {Target("picked")}, VarCondition(Facts::kNoSaveVariable, 0))
        .Record(0, {Target("picked")}, ExprCondition(picked))
        // "つづきから" picked anyway: the player is told, and the list is up again.
        .Record(12, {Int(1)})
        .Text(Sjis("セーブデータがありません。"))
        .Label("message1")
        .Record(16)
        // Read and clicked away: its window goes, or the page would stay under the list (a
        // window keeps its last page until the next).
        .Record(29, {Int(0), Int(-1)})
        .Record(1, {Target("list")})
        .Label("picked")
        .End();
    return Scenario(s);
}

std::vector<uint8_t> SceneScenario() {
    const std::string mina = Sjis("ミナ");
    ScenarioAssembler s;
    s.Record(104, {Str("BG/BG01.OZG"), Int(SampleGameFacts::kSceneFadeMs)})
        .Record(94, {Int(0)})
        .Record(12, {Int(0)})
        .Record(25, {Str(mina), Str("")})
        .Text(Sjis("「ようこそ、"))
        .Record(26)
        .Text(Sjis("見本"))
        .Record(27, {Str(Sjis("みほん"))})
        .Text(Sjis("のゲームへ。」"))
        .Record(14)
        .Text(Sjis("風が、丘の上をやさしく渡っていく。"))
        .Label("message0")
        .Record(16)
        .Record(83, {Int(0), Str("CHR/MINA.OZG"), Int(2), Int(400)})
        .Record(88, {Int(0), Int(0), Int(0), Int(1)})
        .Record(12, {Int(1)})
        .Record(25, {Str(mina), Str("A0001")})
        .Record(129, {Str("A0001"), Int(0)})
        .Text(Sjis("「わたしはミナ。この世界の案内役です。」"))
        .Label("message1")
        .Record(16)
        .Record(122, {Str("SE/SE01.OGG"), Int(0)})
        .Record(109, {Int(8), Int(8), Int(600), Int(0)})
        .Record(12, {Int(2)})
        .Text(Sjis("――突然、地面が揺れた。"))
        .Label("message2")
        .Record(16)
        .Record(105, {Str("BG/BG02.OZG"), Int(1), Int(1200), Int(0)})
        .Record(94, {Int(0)})
        .Record(12, {Int(3)})
        .Text(Sjis("気がつくと、空は夕焼けに染まっていた。"))
        .Label("message3")
        .Record(16)
        .Record(104, {Str("BG/BG01.OZG"), Int(600)})
        .Record(94, {Int(0)})
        .Record(75, {Int(1), Str("CHR/SORA.OZG"), Int(2)})
        .Record(12, {Int(4)})
        .Text(Sjis("どちらへ行こう？"))
        .Record(13, {Int(0), Str(Sjis("右の道")), Str(Sjis("左の道"))})
        .Label("message4")
        .Record(17)
        // Opcode 0 jumps when its condition is false, 1 when it is true (or absent).
        .Record(1, {Target("left")}, VarCondition(Facts::kChoiceVariable, 0))
        .Record(12, {Int(5)})
        .Text(Sjis("右の道は、海へと続いていた。"))
        .Label("message5")
        .Record(16)
        .Record(1, {Target("join")})
        .Label("left")
        .Record(12, {Int(6)})
        .Text(Sjis("左の道は、森の奥へと続いていた。"))
        .Label("message6")
        .Record(16)
        .Label("join")
        .Record(12, {Int(7)})
        .Text(Sjis("――おしまい。"))
        .Label("message7")
        .Record(16)
        .End();
    return Scenario(s);
}

std::vector<uint8_t> VoiceInfo() {
    VoiceInfoSpec spec;
    spec.characters = {{Sjis("ミナ"), 0, "", {"A"}}, {Sjis("ソラ"), 0, "", {"B"}}};
    return WriteVoiceInfo(spec).bytes;
}

std::vector<uint8_t> Variables() {
    SobVariablesFile vars;
    vars.data.assign(24, 0);
    vars.variables = {{0, 1, 0, 4}, {0, 1, 4, 4}, {0, 1, 8, 8}, {0, 1, 16, 4}, {0, 1, 20, 4}};
    return BuildVariablesFile(vars);
}

std::vector<uint8_t> Int32s(const std::vector<int32_t>& values) {
    std::vector<uint8_t> out;
    for (int32_t v : values) PutU32(out, static_cast<uint32_t>(v));
    return out;
}

// Ten image buttons of a layout, in the table's order.
std::vector<uint8_t> ButtonMap(const std::string& prefix, int x0, int y0, int dx, int dy) {
    QgmMap map;
    map.allSized = true;
    for (int i = 0; i < 10; ++i) {
        QgmEntry e;
        char name[64];
        // Named from the map's own folder.
        std::snprintf(name, sizeof name, "%s%02d.OZG", prefix.c_str(), i);
        e.name = name;
        e.kind = 1;
        e.x = static_cast<int16_t>(x0 + dx * i);
        e.y = static_cast<int16_t>(y0 + dy * i);
        e.width = 64;
        e.height = 24;
        map.entries.push_back(e);
    }
    return BuildQgm(map).bytes;
}

}  // namespace

std::vector<uint32_t> SampleTitlePixels(int width, int height) {
    const ScreenFor screen(width, height);
    return TitlePicture().argb;
}
std::vector<uint32_t> SampleSceneBackgroundPixels(int width, int height) {
    const ScreenFor screen(width, height);
    return Background(1).argb;
}

std::vector<SampleGameFile> SampleGameFiles(uint8_t saveFolderKind, bool animatedCursor, int width, int height) {
    const ScreenFor screen(width, height);
    std::vector<SampleGameFile> files;
    auto add = [&](const std::string& path, std::vector<uint8_t> bytes) { files.push_back({path, std::move(bytes)}); };

    // Settings.
    WindowSettingsFields w;
    w.width = gScreen.width;
    w.height = gScreen.height;
    // Drawn at another size (a screen's), the window has neither frame nor menu bar, which would
    // not fit around it.
    const bool ownSize = gScreen.width == Facts::kWidth && gScreen.height == Facts::kHeight;
    if (!ownSize) w.style = 0x80000000;  // a popup
    w.menuId = ownSize ? 1 : 0;
    w.acceleratorId = 1;
    w.saveFolderKind = saveFolderKind;
    add("SCRIPT/QL_APP.SYS", WindowSettingsFile(w));
    add("SCRIPT/QL_APP.INF", AppInfoFile(1, 0, 0, {"PMKSAMPLE", Sjis("ペルマーク見本"), "", "", ""}));
    // Single-thread, every CPU feature allowed, drawn through a screen canvas with layers; windowed.
    add("USER.CFG", UserConfigFile({0, 1, 1, 1, 1, 2}, 2));
    add("DATA/BG.TXT", Int32s({0}));

    // Scripts.
    add("SCRIPT/SOB_INIT.DAT", BuildNameTable({{"MAIN", 0, 0}, {"SAVELOAD", 0, 0}, {"CONFIG1", 0, 0}}));
    add("SCRIPT/USER_VAR.SOB", Variables());
    add("SCRIPT/MAIN.SOB", MainModule());
    add("SCRIPT/SaveLoad.SOB", SaveLoadModule());
    add("SCRIPT/Config1.SOB", ConfigModule());
    add("SCRIPT/VOICEINF.DAT", VoiceInfo());
    // The title's list is a menu: no row of it is remembered as taken (the scene's choice is).
    add("SCRIPT/TGS_INIT.DAT", WriteTgsInit({{"TITLE", 2, 0}, {"SCENE01", 8, 2}}).bytes);
    add("SCRIPT/TITLE.TOB", TitleScenario());
    add("SCRIPT/SCENE01.TOB", SceneScenario());

    // Pictures.
    add(Facts::kTitlePicture, Ozg(TitlePicture()));
    add("BG/BG01.OZG", Ozg(Background(1)));
    add("BG/BG02.OZG", Ozg(Background(2)));
    {
        OzgLayout placed;
        placed.form = 1;
        placed.offsetX = 120;
        placed.offsetY = 400;
        add("CHR/MINA.OZG", Ozg(Character(Argb(255, 230, 120, 150)), placed));
        OzgLayout anchored;
        anchored.form = 2;
        anchored.offsetX = 120;
        anchored.offsetY = 400;
        anchored.records = {PartsAnchorOzgRecord({{0, 120, 80}})};
        add("CHR/SORA.OZG", Ozg(Character(Argb(255, 90, 140, 230)), anchored));
    }
    // The windows cut their frame on an 11-pixel grid with a 1-pixel middle: corners
    // and edges of 11, so the picture is 23 square. A larger one would give edges
    // taller than a one-line window, and the bottom edge would cover the top.
    for (int i = 0; i < 8; ++i)
        add("SYS/MS_FRM" + std::to_string(i) + ".OZG",
            Ozg(Panel(23, 23, Argb(255, 200, 200, 230), Argb(160, 16, 24, 64 + 16 * i))));
    // Six cursor frames side by side, each a framed square: the cursor looks
    // the same at every step of its animation, so pictures do not hang on its phase;
    // an animated cursor's squares change their fill from step to step.
    for (int i = 0; i < 2; ++i) {
        OzgPicture strip = Panel(24 * 6, 24, 0, 0);
        for (int step = 0; step < 6; ++step) {
            const int blue = animatedCursor ? 80 + 30 * step : 80;
            const OzgPicture cell = Panel(24, 24, Argb(255, 255, 255, 255), Argb(255, 255, 200 - 80 * i, blue));
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x)
                    strip.argb[static_cast<size_t>(y) * 144 + static_cast<size_t>(24 * step + x)] =
                        cell.argb[static_cast<size_t>(y) * 24 + static_cast<size_t>(x)];
        }
        add("SYS/MS_CUR" + std::to_string(i) + ".OZG", Ozg(strip));
    }
    add("SYS/MS_SEL.OZG", Ozg(ChoiceRow()));
    add("SYS/MS_BAR.OZG", Ozg(Panel(gScreen.width, 26, Argb(255, 40, 40, 60), Argb(200, 20, 20, 30))));
    add("SYS/SYS_FRAM.GMP", ButtonMap("BT_", 380, 551, 64, 0));
    add("SYS/SM_BG.GMP", ButtonMap("SM_", 8, 8, 0, 26));
    add("SYS/SM_BASE.OZG", Ozg(Panel(144, 273, Argb(255, 220, 220, 240), Argb(220, 30, 30, 70))));
    for (int i = 0; i < 10; ++i) {
        char bt[32], sm[32];
        std::snprintf(bt, sizeof bt, "SYS/BT_%02d.OZG", i);
        std::snprintf(sm, sizeof sm, "SYS/SM_%02d.OZG", i);
        add(bt, Ozg(Panel(64, 24, Argb(255, 180, 180, 200), Argb(255, 40 + 12 * i, 50, 90))));
        add(sm, Ozg(Panel(128, 24, Argb(255, 180, 180, 200), Argb(255, 50, 40 + 12 * i, 90))));
    }
    // The dialog's buttons: 70 wide as the dialog spaces them, in three frames
    // side by side (normal, under the pointer, pressed).
    // Each carries its label ("はい", "いいえ", "OK", "キャンセル"): the dialog draws none.
    const struct {
        const char* name;
        std::vector<std::string> label;
        int scale;
    } buttons[] = {{"OK", {"O", "K"}, 2},
                   {"CANCL", {"ki", "ya", "n", "se", "ru"}, 1},
                   {"YES", {"ha", "i"}, 2},
                   {"NO", {"i", "i", "e"}, 2},
                   {"OK2", {"O", "K"}, 2}};
    for (const auto& button : buttons) {
        OzgPicture strip = Panel(70 * 3, 24, 0, 0);
        const uint32_t fills[3] = {Argb(255, 60, 90, 160), Argb(255, 90, 130, 210), Argb(255, 30, 50, 110)};
        for (int f = 0; f < 3; ++f) {
            FillRect(strip, 70 * f, 0, 70 * f + 70, 24, Argb(255, 240, 240, 240));
            FillRect(strip, 70 * f + 2, 2, 70 * f + 68, 22, fills[f]);
            DrawLabel(strip, 70 * f, 0, 70, 24, button.label, button.scale, Facts::kButtonLabel);
        }
        add(std::string("SYS/IF_") + button.name + ".OZG", Ozg(strip));
    }
    for (const char* name : {"LT", "RT", "LB", "RB"})
        add(std::string("SYS/IF_") + name + ".OZG", Ozg(Panel(5, 5, Argb(255, 240, 240, 240), Argb(255, 240, 240, 240))));
    add("SYS/IF_LBAR.OZG", Ozg(Panel(5, 64, Argb(255, 240, 240, 240), Argb(255, 200, 200, 220))));
    add("SYS/IF_RBAR.OZG", Ozg(Panel(5, 64, Argb(255, 240, 240, 240), Argb(255, 200, 200, 220))));
    add("SYS/IF_TBAR.OZG", Ozg(Panel(64, 5, Argb(255, 240, 240, 240), Argb(255, 200, 200, 220))));
    add("SYS/IF_BBAR.OZG", Ozg(Panel(64, 5, Argb(255, 240, 240, 240), Argb(255, 200, 200, 220))));
    // The save and load screen: its panel (plain, and its pressed look that it never shows) and
    // a slot's three looks side by side, each with room for a thumbnail at its left.
    {
        using L = SampleGameFacts::SaveScreen;
        OzgPicture base = Panel(2 * L::kBaseWidth, L::kBaseHeight, Argb(255, 200, 200, 230), Argb(230, 20, 24, 60));
        FillRect(base, L::kBaseWidth - 2, 0, L::kBaseWidth + 2, L::kBaseHeight, Argb(255, 200, 200, 230));
        add("SYS/SL_BASE.OZG", Ozg(base));
        add("SYS/SL_SLOT.OZG", Ozg(Frames(L::kSlotWidth, L::kSlotHeight, 3, Argb(255, 220, 220, 240), nullptr)));
    }
    // The settings screen's panel: an icon before each slider (a note, a speaker, a face, lines of text).
    {
        using C = SampleGameFacts::ConfigScreen;
        OzgPicture base = Panel(2 * C::kBaseWidth, C::kBaseHeight, Argb(255, 200, 200, 230), Argb(230, 20, 24, 60));
        FillRect(base, C::kBaseWidth - 2, 0, C::kBaseWidth + 2, C::kBaseHeight, Argb(255, 200, 200, 230));
        const uint32_t ink = Argb(255, 240, 230, 160);
        for (int i = 0; i < C::kSliders; ++i) {
            const int x = C::kSliderX - C::kBaseX - 60, y = C::kSliderY - C::kBaseY + i * C::kSliderStep;
            switch (i) {
            case 0:
                FillDisc(base, x + 10, y + 14, 6, ink);
                FillRect(base, x + 15, y - 8, x + 18, y + 14, ink);
                FillRect(base, x + 15, y - 8, x + 26, y - 5, ink);
                break;
            case 1:
                FillRect(base, x + 4, y, x + 12, y + 10, ink);
                for (int r = 0; r < 10; ++r) FillRect(base, x + 12, y - r, x + 13 + r, y + 10 + r, ink);
                break;
            case 2:
                FillDisc(base, x + 14, y + 5, 12, ink);
                FillRect(base, x + 8, y + 9, x + 20, y + 12, Argb(255, 20, 24, 60));
                break;
            default:
                for (int r = 0; r < 3; ++r) FillRect(base, x, y - 6 + 8 * r, x + 28 - 6 * r, y - 3 + 8 * r, ink);
                break;
            }
        }
        add("SYS/CF_BASE.OZG", Ozg(base));
    }
    add("SYS/TH_BASE.OZG", Ozg(Panel(800, 560, Argb(255, 200, 200, 230), Argb(200, 10, 20, 50))));
    // The history's scroll bar and return button take their looks (normal, under the
    // pointer, pressed) from frames side by side; the return button stays inside the frame.
    add("SYS/TH_BAR.OZG", Ozg(Frames(16, 64, 3, Argb(255, 160, 160, 190), nullptr)));
    add("SYS/TH_UP.OZG", Ozg(Frames(16, 16, 3, Argb(255, 220, 220, 240), ArrowUp)));
    add("SYS/TH_DOWN.OZG", Ozg(Frames(16, 16, 3, Argb(255, 220, 220, 240), ArrowDown)));
    add("SYS/TH_RET.OZG", Ozg(Frames(96, 24, 3, Argb(255, 220, 220, 240), nullptr)));
    add("SYS/TH_LINE.OZG", Ozg(Panel(708, 2, Argb(255, 160, 160, 200), Argb(255, 160, 160, 200))));
    add("SYS/TH_VOICE.OZG", Ozg(Panel(16, 16, Argb(255, 250, 220, 120), Argb(255, 250, 180, 60))));
    add("SYS/RULE001.OZG", Ozg(RulePicture()));

    // Sound: music in an intro and a loop part, an effect, and a voice line.
    add("BGM/BGM01A.OGG", Tone(1500, 330.0, 9000));
    add("BGM/BGM01B.OGG", Tone(3000, 440.0, 9000));
    add("SE/SE01.OGG", Chirp());
    add("VOICE/A0001.OGG", VoiceLine());
    return files;
}

bool WriteGameFiles(const std::string& hostFolder, const std::vector<SampleGameFile>& files) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const SampleGameFile& f : files) {
        const fs::path path = fs::path(hostFolder) / f.path;
        fs::create_directories(path.parent_path(), ec);
        if (ec) return false;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
        if (!out) return false;
    }
    return true;
}

bool WriteSampleGame(const std::string& hostFolder, uint8_t saveFolderKind, bool animatedCursor, int width,
                     int height) {
    return WriteGameFiles(hostFolder, SampleGameFiles(saveFolderKind, animatedCursor, width, height));
}

}  // namespace pmk::testsupport
