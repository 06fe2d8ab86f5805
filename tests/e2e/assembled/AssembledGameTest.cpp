// The game as the executable assembles it, on the headless backend and the
// play clock: the sample game's folder with a main script and a scenario of
// its own, one section per seam. A hook at every frame watches what the
// player would see and hear (the presented picture, the mixer's channels,
// the dialogs drawn in the window) and what the message fonts became, and
// plays the few inputs a section needs. A call that lands on an empty
// default leaves its section's mark unset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "adv/app/GameApplication.h"
#include "adv/app/InGameDialog.h"
#include "adv/text/MessageTextWindow.h"
#include "adv/tgs/GameTgsFrame.h"
#include "display/scene/Sprite.h"
#include "effects/wipes/WipeEffect.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/ImageSurface.h"
#include "media/SoundManager.h"
#include "platform/backend/headless/HeadlessAudio.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/text/CodePage.h"
#include "platform/win/Message.h"
#include "platform/win/Window.h"
#include "platform/win/WindowGeometry.h"
#include "resources/FileManager.h"
#include "resources/ImageLoaderManager.h"
#include "resources/SllDecoderManager.h"
#include "script/host/GameScriptHost.h"
#include "script/natives/GameCommandNatives.h"
#include "tests/support/HeadlessPlay.h"
#include "tests/support/OzgWriter.h"
#include "tests/support/PlayClock.h"
#include "tests/support/QadWriter.h"
#include "tests/support/ReadLogWriter.h"
#include "tests/support/ScenarioAssembler.h"
#include "tests/support/SettingsFiles.h"
#include "tests/support/SobAssembler.h"
#include "tests/support/TobWriter.h"
#include "tests/support/WindowDialogScript.h"
#include "tests/support/sample_game/SampleGame.h"
#include "text_ui/controls/TextViewWidget.h"
#include "text_ui/fonts/FontBase.h"

namespace pmk::e2e {
namespace {

using namespace testsupport;

constexpr uint8_t kDikLeftCtrl = 0x1D;
constexpr const char* kDialogText = "seams";
constexpr const char* kDialogCaption = "caption";
// The font change's size and colours, none of them the window's own.
constexpr int32_t kChangedHeight = 40;
constexpr int32_t kChangedColour = 0x30C040;
constexpr int32_t kChangedEdge = 0x102030;
constexpr uint32_t kGiveUpMs = 300000;

// The sections, by the message number each one sets.
enum Section : int32_t {
    kStill = 1,       // the first background, settled
    kQuake,           // a screen quake (109) running
    kAfterQuake,      // the quake over
    kLeadQuake,       // the quake with its lead argument (110)
    kAfterLeadQuake,  // that one over too
    kSkippedSound,    // a sound's end wait skipped with the fast-forward key: the chain starts
    kChainedStop,     // looping sounds stopped at once by the chained end wait (128) and fade wait (127)
    kFontChange,      // a page with an in-text font change (28) half-way
    kFontRestored,    // the page after it
    kPreload,         // an image preloaded into the decoded-image cache (90)
    kTransitions = 100,
    kEffects = 1000,
    kCommands = 1100,
    kEffectTargets = 1400,
    kWipes = 1600,
};
constexpr int32_t kTransitionMs = 400;
constexpr int32_t kEffectMs = 400;
// The scene changes go between two pictures that differ everywhere and in every direction,
// so a pattern that mirrors, stretches or smears shows half-way.
constexpr const char* kFirstPicture = "BG/SEAMS1.OZG";
constexpr const char* kSecondPicture = "BG/SEAMS2.OZG";
constexpr uint32_t kFirstPictureSeed = 1;  // of MakeOzgPicture

// The scene changes a scenario starts: the next scene's background set, the
// command, its wait. Row k runs as sections kTransitions + 3k (before),
// + 3k + 1 (running) and + 3k + 2 (after), from the first background to the
// second and back in turn; the cross comes first and gives the second's picture.
struct TransitionRow {
    std::string name;
    int32_t opcode;
    std::vector<int32_t> args;
};
constexpr int32_t kPatterns = 87;
std::vector<TransitionRow> MakeTransitionRows() {
    std::vector<TransitionRow> rows = {
        {"cross", 96, {kTransitionMs}},
        {"rule", 97, {1, kTransitionMs, 32}},
        {"zoomflip", 99, {0, kTransitionMs, 0, 0, 0}},
        {"wave", 99, {1, kTransitionMs, 0, 0, 0}},
        {"mosaic", 99, {2, kTransitionMs, 0, 32, 0}},  // blocks up to 32 pixels
        {"rotaxis", 99, {3, kTransitionMs, 0, 0, 0}},
        {"rotcenter", 99, {4, kTransitionMs, 0, 0, 0}},
        {"addsub", 99, {5, kTransitionMs, 0, 0, 0}},
        {"hblur", 99, {6, kTransitionMs, 1, 32, 0}},  // a cross-fade through a blur of up to 32
        {"scroll", 100, {kTransitionMs, 0, 0, 0}},
        {"ripple", 101, {kTransitionMs, 0, 0, 0, 0, 0, 0}},
    };
    // Every drawing pattern through the pattern transition.
    for (int32_t p = 0; p < kPatterns; ++p)
        rows.push_back({"trans pattern " + std::to_string(p), 98, {p, kTransitionMs, 0}});
    return rows;
}
const std::vector<TransitionRow>& TransitionRows() {
    static const std::vector<TransitionRow> rows = MakeTransitionRows();
    return rows;
}

// The effects a scenario starts, one row per keyword, each stopped again by its
// command: row k runs as sections kEffects + 3k (before), + 3k + 1 (running) and
// + 3k + 2 (after). An effect that ends by itself must show a half-way picture
// unlike both the one before and the one after; a continuous one must move the
// picture while it runs and leave it still once stopped. Sprite effects show
// sprite 0 first and clear the sprites after. A row may set its scene up first
// and tidy it after; one that names its end picture shows that picture by plain
// means in section kEffectTargets + k, and the effect must have ended on it (an
// effect that takes its pictures away again ends on the picture before it).
using Records = std::vector<std::pair<int32_t, std::vector<ScenarioValue>>>;
struct EffectRow {
    std::string name;
    int32_t opcode;
    std::vector<ScenarioValue> args;
    int32_t stopOpcode;
    std::vector<ScenarioValue> stopArgs;
    bool continuous = false;
    bool sprite = false;
    int32_t settleMs = 200;  // how long the picture may take to come to rest after the stop
    Records setUp = {}, tidyUp = {};
    Records target = {};
    bool endsAsBefore = false;
    // Started by a script block instead of the record; the target shown, and tidied, by script blocks.
    std::function<SobAssembler()> script = nullptr;
    std::function<SobAssembler()> targetScript = nullptr, tidyScript = nullptr;
};

// Script-made drawables carry this owner tag, so one call takes them all away again.
constexpr int32_t kScriptedTag = 77;
// The picture of a script's sprite, shown at (300, 200).
constexpr const char* kScriptedPicture = "SYS/SCRIPTED.OZG";

// Starts the named effect on the screen canvas through the effect natives, with
// these words after the canvas and the name.
SobAssembler ScreenEffectBlock(const char* effect, const std::string& file, std::vector<SobOperand> words) {
    SobAssembler code;
    code.Op(5, {NativeRef(241), Ref("none"), Ref("r")})
        .Op(32, {Ref("r"), Ref("screen")})
        .Op(5, {NativeRef(218), Ref("effectArgs"), Ref("r")})
        .Op(1)
        .Data("none", {Val(0)})
        .Data("effectArgs", {Named(Val(0), "screen"), Ref("effect"), Ref("file")});
    for (const SobOperand& w : words) code.Data("", {w});
    code.Data("r", {Val(0)}).String("effect", effect).String("file", file);
    return code;
}

// A sprite of the scripted picture at (300, 200) on the screen canvas, tagged; then,
// by effect name: "sp_gfade" reveals it, "sp_fade" fades it in (hidden first), any
// other leaves it shown as it is.
SobAssembler ScriptedSpriteBlock(const std::string& effect) {
    SobAssembler code;
    code.Op(5, {NativeRef(406), Ref("tag"), Ref("r")})
        .Op(5, {NativeRef(232), Ref("load"), Ref("r")})
        .Op(32, {Ref("r"), Ref("image")})
        .Op(5, {NativeRef(402), Ref("create"), Ref("r")})
        .Op(32, {Ref("r"), Ref("s1")})
        .Op(32, {Ref("r"), Ref("s2")})
        .Op(32, {Ref("r"), Ref("s3")})
        .Op(32, {Ref("r"), Ref("s4")})
        .Op(32, {Ref("r"), Ref("s5")})
        .Op(5, {NativeRef(406), Ref("untag"), Ref("r")})
        .Op(5, {NativeRef(241), Ref("none"), Ref("r")})
        .Op(32, {Ref("r"), Ref("screen1")})
        .Op(32, {Ref("r"), Ref("screen2")})
        .Op(32, {Ref("r"), Ref("screen2b")})
        .Op(5, {NativeRef(439), Ref("place"), Ref("r")})
        .Op(5, {NativeRef(409), Ref("insert"), Ref("r")});
    if (effect == "sp_gfade") {
        // From the left over 300 ms, with a soft edge of 16.
        code.Op(5, {NativeRef(218), Ref("gfade"), Ref("r")});
    } else if (effect == "sp_fade") {
        code.Op(5, {NativeRef(433), Ref("hide"), Ref("r")})
            .Op(5, {NativeRef(218), Ref("fader"), Ref("r")})
            .Op(32, {Ref("r"), Ref("fx")})
            // Entry 0 fades the sprite in over 300 ms.
            .Op(5, {NativeRef(219), Ref("fadeIn"), Ref("r")});
    }
    code.Op(1)
        .Data("tag", {Val(kScriptedTag)})
        .Data("untag", {Val(0)})
        .Data("none", {Val(0)})
        .Data("load", {Ref("picture"), Val(0)})
        .Data("create", {Named(Val(0), "image"), Val(0xFFFF)})
        .Data("place", {Named(Val(0), "s1"), Val(300), Val(200)})
        .Data("insert", {Named(Val(0), "screen1"), Named(Val(0), "s2"), Val(5), Val(0), Val(0)})
        .Data("gfade",
              {Named(Val(0), "screen2"), Ref("gfadeName"), Named(Val(0), "s3"), Val(300), Val(0), Val(16), Val(0)})
        .Data("hide", {Named(Val(0), "s4"), Val(0)})
        .Data("fader", {Named(Val(0), "screen2b"), Ref("fadeName"), Val(1), Val(1), Val(0)})
        .Data("fadeIn", {Named(Val(0), "fx"), Val(1), Val(0), Named(Val(0), "s5"), Val(300), Val(0), Val(0), Val(0),
                         Val(0), Val(0)})
        .Data("r", {Val(0)})
        .String("picture", kScriptedPicture)
        .String("gfadeName", "sp_gfade")
        .String("fadeName", "sp_fade");
    return code;
}

// Every scripted drawable taken away.
SobAssembler TidyScriptedBlock() {
    SobAssembler code;
    code.Op(5, {NativeRef(407), Ref("tag"), Ref("r")})
        .Op(1)
        .Data("tag", {Val(kScriptedTag), Val(0)})
        .Data("r", {Val(0)});
    return code;
}
std::vector<EffectRow> EffectRows() {
    // A script's effect that ends by itself: on the scripted sprite shown plainly, or as before it.
    const auto scripted = [](const char* name, std::function<SobAssembler()> start, bool onSprite) {
        EffectRow row{name, 15, {}, 15, {}};
        row.script = std::move(start);
        if (onSprite) {
            row.targetScript = [] { return ScriptedSpriteBlock(""); };
            row.tidyScript = TidyScriptedBlock;
        } else {
            row.endsAsBefore = true;
        }
        return row;
    };
    const std::vector<ScenarioValue> stopBg{Int(0)}, stopScreen{Int(0), Int(1)},
        stopSprite{Int(0), Int(0), Int(0), Int(1)};
    const auto haze = [&](const char* name, int32_t variant) {
        // Amplitude 16, wavelength 64, a period of half a second, in screen slot 0.
        return EffectRow{name,
                         60,
                         {Int(variant), Int(16), Int(64), Int(500), Int(0), Int(0), Int(0), Int(0), Int(0)},
                         66,
                         stopScreen,
                         true};
    };
    const auto particles = [&](const char* name, int32_t kind) {
        // Sixty scattered, drawn over both scenes, in screen slot 0; stopped, they leave
        // the screen before they go, fast enough to be gone soon.
        return EffectRow{
            name, 64, {Int(0), Int(kind), Int(60), Int(1), Str("40.0"), Int(1), Int(1)}, 66, stopScreen, true, false,
            600};
    };
    return {
        // To one point, once, bound to the front background; first, while no zoom or
        // rotation has left the background shown through a work image (which a path
        // cannot move).
        {"bg_panime", 48, {Str("P200,100"), Int(kEffectMs), Int(0), Int(0), Int(0), Int(0), Int(-1)}, 58, stopBg},
        {"bg_zoom", 46, {Str("2.0"), Int(512), Int(288), Int(kEffectMs), Str(""), Int(0)}, 58, stopBg},
        {"bg_rot", 47, {Int(90), Str("1.0"), Int(512), Int(288), Int(kEffectMs), Str(""), Int(0)}, 58, stopBg},
        {"bg_blur",
         50,
         // Zooming to 2.0, each step laid over the last at half opacity.
         {Int(512), Int(288), Int(0), Int(0), Str("2.0"), Int(0), Int(kEffectMs), Int(128), Int(0), Int(0), Int(0)},
         58,
         stopBg},
        // Moving right, a loop in two seconds, once.
        {"bg_loop", 61, {Int(0), Int(2000), Int(1), Int(0)}, 58, stopBg, true},
        // Grain of opacity 200 on the current scene, in screen slot 0.
        {"noise", 59, {Int(0), Int(200), Int(1), Int(0)}, 66, stopScreen, true},
        {"quake", 109, {Int(16), Int(16), Int(kEffectMs), Int(0)}, 113, {Int(0), Int(0)}, true},
        haze("bg_rast", 0),
        haze("bg_haze", 1),
        haze("bg_haze second variant", 2),
        // The front and back scenes in turn every 200 ms, in screen slot 0.
        {"bg_cross", 63, {Int(200), Int(0), Int(0), Int(0)}, 66, stopScreen, true},
        particles("paper", 0),
        particles("light", 1),
        particles("snow", 2),
        particles("rain", 3),
        {"sp_cfade",
         83,
         {Int(0), Str("CHR/SORA.OZG"), Int(2), Int(kEffectMs), Int(0), Int(0), Int(0)},
         89,
         stopSprite,
         false,
         true},
        {"sp_panime",
         84,
         {Int(0), Str("P0 P300"), Int(kEffectMs), Int(0), Int(0), Int(0)},
         89,
         stopSprite,
         false,
         true},
        {"sp_change",
         86,
         {Int(0), Str("CHR/SORA.OZG"), Str("P0 P300"), Int(0), Int(kEffectMs), Int(0), Int(0), Int(0), Int(0)},
         89,
         stopSprite,
         false,
         true},
        // Loaded, then played through its three frames; the wait ends on the last.
        {"bg_anime",
         70,
         {Int(0)},
         73,
         {Int(0), Int(0)},
         false,
         false,
         200,
         {{68, {Str("ANIME/SEAMS.QAD"), Int(0), Int(0)}}},
         {{69, {Int(0)}}},
         {{35, {Str("ANIME/F2.OZG"), Int(0)}}}},
        // A character's mouth moving once, out and back; the part goes when it has.
        {"sp_parts",
         87,
         {Int(2), Int(1), Int(0), Int(0), Int(0)},
         88,
         {Int(2), Int(0), Int(0), Int(0)},
         false,
         false,
         200,
         {{75, {Int(2), Str("CHR/PTSM.OZG"), Int(0)}}},
         {{82, {Int(0), Int(0)}}},
         {},
         true},
        // Started by scripts: a sprite faded in by the persistent fader, and revealed from one side,
        // each ending on the sprite shown plainly; a strip scrolled once through its window and the
        // staff roll, each gone again when done.
        scripted(
            "sp_fade", [] { return ScriptedSpriteBlock("sp_fade"); }, true),
        scripted(
            "sp_gfade", [] { return ScriptedSpriteBlock("sp_gfade"); }, true),
        scripted(
            "sp_loop",
            [] {
                return ScreenEffectBlock(
                    "sp_loop", "SYS/LOOP.OZG",
                    {Val(100), Val(100), Val(64), Val(255), Val(5), Val(0), Val(300), Val(1), Val(0)});
            },
            false),
        scripted(
            "staff", [] { return ScreenEffectBlock("staff", "SYS/STAFF.TXT", {}); }, false),
    };
}

// Commands that leave their mark at once: row k runs as sections kCommands + 2k
// (before) and + 2k + 1 (after). The mark is a changed picture (or, for a command
// that must not show, an unchanged one), a picture at rest once the command is
// over (a wait, or a stop of something that would go on moving), music or a sound
// effect channel that plays or falls silent, the voice that plays, the frame state
// it sets, a scenario held for the command's time, or a choice taken from the list
// it shows. A page row writes its command between two runs of text on a page that
// the player clicks away; its state is read while the page stands. Rows run in
// order, so a row may rely on what the rows before it left.
enum class Mark {
    kPicture,
    kSamePicture,
    kAtRest,
    kMusic,
    kNoMusic,
    kSoundEffect,
    kSilence,
    kVoice,
    kState,
    kHeld,
    kChoice
};
struct CommandRow {
    std::string name;
    int32_t opcode;
    std::vector<ScenarioValue> args;
    Mark mark;
    int32_t channel = 3;  // the sound effect number of kSoundEffect and kSilence
    std::function<bool(GameTgsFrame&)> state = nullptr;
    // A page row: the page around the row's own record (written by the function).
    std::function<void(ScenarioAssembler&, const CommandRow&)> page = nullptr;
    int32_t heldMs = 0;  // kHeld: how long the scenario must stand still
    // Read with the state while the page stands, for comparing rows.
    std::function<double(GameTgsFrame&)> measure = nullptr;
};
std::string Sjis(const char* utf8) {
    std::string out;
    return platform::Utf8ToCp932(utf8, &out) ? out : std::string("text");
}
// The page "head [command] tail", clicked away.
std::function<void(ScenarioAssembler&, const CommandRow&)> Page(
    const char* head, const char* tail, std::function<void(ScenarioAssembler&)> more = nullptr) {
    return [=](ScenarioAssembler& s, const CommandRow& row) {
        s.Text(Sjis(head)).Record(row.opcode, row.args).Text(Sjis(tail));
        if (more) more(s);
        s.Record(16);
    };
}
// The x at the middle of everything the current window drew on its page.
double InkCentre(GameTgsFrame& f) {
    const ImageSurface& page = f.MessageWindows().Window(0).RevealImage();
    double sum = 0, n = 0;
    for (int32_t y = 0; y < page.GetHeight(); ++y)
        for (int32_t x = 0; x < page.GetWidth(); ++x) {
            uint32_t argb = 0;
            page.GetColourAt(x, y, &argb);
            if ((argb & 0xFFFFFF) != 0) {
                sum += x;
                ++n;
            }
        }
    return n > 0 ? sum / n : -1;
}
// The choice the player takes from the list of opcode 13's row.
constexpr int32_t kTakenChoice = 1;
// A track of a third of a second, so a wait for the music's end ends soon.
constexpr int32_t kShortTrack = 2;
constexpr int32_t kAnimeFrameMs = 400;
std::vector<CommandRow> CommandRows() {
    const auto picture = [](std::string name, int32_t op, std::vector<ScenarioValue> args) {
        return CommandRow{std::move(name), op, std::move(args), Mark::kPicture};
    };
    const auto se = [](std::string name, int32_t op, std::vector<ScenarioValue> args, Mark mark, int32_t channel) {
        return CommandRow{std::move(name), op, std::move(args), mark, channel};
    };
    const auto state = [](std::string name, int32_t op, std::vector<ScenarioValue> args,
                          std::function<bool(GameTgsFrame&)> check) {
        return CommandRow{std::move(name), op, std::move(args), Mark::kState, 0, std::move(check)};
    };
    const auto atRest = [](std::string name, int32_t op, std::vector<ScenarioValue> args) {
        return CommandRow{std::move(name), op, std::move(args), Mark::kAtRest};
    };
    const auto same = [](std::string name, int32_t op, std::vector<ScenarioValue> args) {
        return CommandRow{std::move(name), op, std::move(args), Mark::kSamePicture};
    };
    const auto page = [](std::string name, int32_t op, std::vector<ScenarioValue> args,
                         std::function<void(ScenarioAssembler&, const CommandRow&)> text,
                         std::function<bool(GameTgsFrame&)> check) {
        return CommandRow{std::move(name), op, std::move(args), Mark::kState, 0, std::move(check),
                          std::move(text), 0,  InkCentre};
    };
    const auto window = [](GameTgsFrame& f) -> MessageTextWindow& { return f.MessageWindows().Window(0); };
    return {
        picture("36 background colour", 36, {Int(0xC03020), Int(0)}),
        picture("35 background image", 35, {Str(kSecondPicture), Int(0)}),
        picture("40 background offset", 40, {Int(120), Int(40), Int(0)}),
        picture("44 background zoom at once", 44, {Str("2.0"), Int(512), Int(288), Int(0)}),
        picture("45 background rotation at once", 45, {Int(45), Str("1.0"), Int(512), Int(288), Int(0)}),
        picture("35 background image again", 35, {Str(kFirstPicture), Int(0)}),
        picture("49 background motion path end", 49, {Str("P200,100"), Int(0)}),
        picture("23 window layout", 23, {Int(0), Int(100), Int(100), Int(0), Int(255), Int(0)}),
        picture("118 hide windows", 118, {Int(0)}),
        picture("118 show windows", 118, {Int(1)}),
        picture("117 fade windows out", 117, {Int(0), Int(150), Int(0)}),
        picture("117 fade windows in", 117, {Int(1), Int(150), Int(0)}),
        picture("29 window hidden", 29, {Int(0), Int(0)}),
        picture("29 window shown", 29, {Int(1), Int(0)}),
        picture("39 background filter", 39, {Int(128), Int(0)}),
        picture("38 background tone", 38, {Int(1), Int(0), Int(0), Int(0), Int(0)}),
        picture("43 background view rectangle", 43, {Int(0), Int(0), Int(512), Int(288), Int(0)}),
        // The colour a coloured background takes next time; the picture stays as it is.
        {"37 background colour value", 37, {Int(0x2040C0), Int(0)}, Mark::kSamePicture},
        picture("75 sprite show", 75, {Int(0), Str("CHR/MINA.OZG"), Int(2)}),
        picture("75 second sprite show", 75, {Int(1), Str("CHR/SORA.OZG"), Int(0)}),
        picture("78 sprite place", 78, {Int(1), Int(4), Int(0), Int(0), Int(0)}),
        picture("79 sprite move", 79, {Int(0), Int(100), Int(50), Int(0), Int(0)}),
        picture("85 sprite motion path end", 85, {Int(0), Str("P300"), Int(0), Int(0)}),
        picture("76 sprite tone", 76, {Int(0), Int(1), Int(0), Int(0), Int(0), Int(0)}),
        picture("77 sprite filter", 77, {Int(0), Int(128), Int(0), Int(0)}),
        picture("83 sprite cross-fade", 83, {Int(0), Str("CHR/SORA.OZG"), Int(2), Int(150), Int(0), Int(0), Int(0)}),
        picture("82 clear sprites", 82, {Int(0), Int(0)}),
        picture("111 quake", 111, {Int(16), Int(16), Int(400), Int(0), Int(0), Int(1), Int(1), Int(0)}),
        picture("112 quake with lead argument", 112,
                {Int(16), Int(16), Int(0), Int(400), Int(0), Int(0), Int(1), Int(1), Int(0)}),
        picture("116 background through colour", 116, {Str(kSecondPicture), Int(150), Int(0x000000)}),
        picture("115 flash", 115, {Int(600), Int(0xFFFFFF)}),
        {"15 no command", 15, {}, Mark::kSamePicture},
        state("18 save title", 18, {Str("cover")}, [](const GameTgsFrame& f) { return f.saveTitle == "cover"; }),
        state("19 mark choice", 19, {Int(2)}, [](const GameTgsFrame& f) { return f.choiceMarks[2] == 1; }),
        state("25 speaker and voice", 25, {Str("Mina"), Str("A0001")},
              [](const GameTgsFrame& f) { return f.speaker == "Mina" && f.voice == "A0001"; }),
        state("74 tint switch", 74, {Int(1)}, [](const GameTgsFrame& f) { return f.tintSwitch; }),
        state("91 rule horizontal mirror", 91, {Int(1)}, [](const GameTgsFrame& f) { return f.ruleMirrorH; }),
        state("92 rule vertical mirror", 92, {Int(1)}, [](const GameTgsFrame& f) { return f.ruleMirrorV; }),
        state("22 select window", 22, {Int(1)}, [](const GameTgsFrame& f) { return f.windowIndex == 1; }),
        state("22 select window back", 22, {Int(0)}, [](const GameTgsFrame& f) { return f.windowIndex == 0; }),
        {"119 music", 119, {Int(SampleGameFacts::kBgmTrack), Int(0), Int(1)}, Mark::kMusic},
        // Music off over 150 ms; the fade wait returns once it is silent.
        {"119 music off",
         119,
         {Int(0), Int(150), Int(0)},
         Mark::kState,
         0,
         [](const GameTgsFrame& f) { return f.bgmNumber == 0; }},
        {"120 wait for music fade", 120, {Int(0)}, Mark::kNoMusic},
        se("122 sound effect", 122, {Str("SE/SE01.OGG"), Int(3), Int(0), Int(1)}, Mark::kSoundEffect, 3),
        se("122 looping sound effect", 122, {Str("SE/SE01.OGG"), Int(1), Int(0), Int(1)}, Mark::kSoundEffect, 1),
        se("123 sound effect fade-in", 123, {Str("SE/SE01.OGG"), Int(100), Int(2), Int(1)}, Mark::kSoundEffect, 2),
        se("124 sound effect fade-out", 124, {Int(100), Int(1)}, Mark::kSilence, 1),
        se("125 stop sound effect", 125, {Int(2)}, Mark::kSilence, 2),
        se("122 another looping sound effect", 122, {Str("SE/SE01.OGG"), Int(0), Int(0), Int(1)}, Mark::kSoundEffect,
           0),
        se("126 stop all sound effects", 126, {}, Mark::kSilence, 0),
        {"129 voice", 129, {Str("A0001"), Int(0)}, Mark::kVoice},
        // Text, the window holding it, and choices.
        page("14 line break", 14, {}, Page("あい", "うえ"),
             [=](GameTgsFrame& f) { return window(f).LineCount() == 2; }),
        // The ruby over the character before it, or from the start mark on: the same page
        // otherwise, so the ruby of the longer span lies further left.
        page("27 ruby text", 27, {Str("R")}, Page("あいう", "え"),
             [=](GameTgsFrame& f) { return window(f).LineCount() == 1 && window(f).Box(0).hasRuby; }),
        page("26 ruby start", 26, {},
             Page("あ", "いう", [](ScenarioAssembler& s) { s.Record(27, {Str("R")}).Text(Sjis("え")); }),
             [=](GameTgsFrame& f) { return window(f).LineCount() == 1 && window(f).Box(0).hasRuby; }),
        picture("75 sprite for the window", 75, {Int(0), Str("CHR/MINA.OZG"), Int(2)}),
        // The next page stands where the sprite puts it.
        page("24 anchor window to sprite", 24, {Int(0), Int(-200), Int(-300), Int(0)}, Page("あ", "い"),
             [=](GameTgsFrame& f) {
                 const SpriteSlotRecord* s = f.Scene().GetSpriteSlotRecord(0, 0, 0);
                 return s && window(f).AnchorX() == -200 + s->x - s->originX &&
                        window(f).AnchorY() == -300 + s->y - s->originY;
             }),
        picture("32 window motion end state", 32, {Str("P100,100"), Int(0)}),
        picture("31 long window motion", 31, {Str("P200,100"), Int(5000), Int(0), Int(0)}),
        atRest("34 stop window motion", 34, {Int(0)}),
        picture("31 window motion", 31, {Str("P0,0"), Int(600), Int(0), Int(0)}),
        atRest("33 wait for window motion", 33, {Int(0), Int(0)}),
        // The text goes; what was drawn stays until the next page.
        state("30 clear window", 30, {Int(0)}, [=](GameTgsFrame& f) { return !window(f).HasText(); }),
        // Two choices: the texts after an absent one are not shown.
        state("13 choices", 13, {Int(0), Str("LEFT"), Str("RIGHT"), Absent(), Str("AWAY"), Int(0)},
              [](GameTgsFrame& f) { return f.choiceCount == 2; }),
        {"17 choice wait", 17, {}, Mark::kChoice},
        {"21 timed wait", 21, {Int(400)}, Mark::kHeld, 0, nullptr, nullptr, 400},
        // Sprites over and under each other: shown later, the second lies behind the first.
        same("75 second sprite behind the first", 75, {Int(1), Str("CHR/SORA.OZG"), Int(2)}),
        picture("81 sprite to back", 81, {Int(0), Int(0), Int(0)}),
        picture("80 sprite to front", 80, {Int(0), Int(0), Int(0)}),
        // A frozen background keeps its picture while the sprites behind the freeze change.
        same("41 freeze background", 41, {Int(0), Int(0)}),
        same("79 sprite move while frozen", 79, {Int(0), Int(300), Int(0), Int(0), Int(0)}),
        picture("42 unfreeze background", 42, {Int(0)}),
        // Blurs: through points and in full forms, a lead argument shifting the rest.
        picture("51 background blur along points", 51,
                {Str("(512,288,1.0)(512,288,2.0)"), Int(0), Int(200), Int(128), Int(0), Int(0), Int(0)}),
        picture("52 background blur full form", 52,
                {Int(512), Int(288), Int(0), Int(0), Str("1.5"), Int(0), Int(200), Int(128), Int(0), Int(0), Int(0),
                 Int(0), Int(0), Int(0), Int(0), Int(1)}),
        picture("53 background blur with lead argument", 53,
                {Int(0), Int(512), Int(288), Int(0), Int(0), Str("2.0"), Int(0), Int(200), Int(128), Int(0), Int(0),
                 Int(0), Int(0), Int(0), Int(0), Int(0), Int(1)}),
        picture("54 background blur along points full form", 54,
                {Str("(512,288,1.0)(512,288,1.5)"), Int(0), Int(200), Int(128), Int(0), Int(0), Int(0), Int(0), Int(0),
                 Int(0), Int(0), Int(1)}),
        picture("55 background blur along points with lead argument", 55,
                {Int(0), Str("(512,288,1.0)(512,288,2.0)"), Int(0), Int(200), Int(128), Int(0), Int(0), Int(0), Int(0),
                 Int(0), Int(0), Int(0), Int(1)}),
        picture("56 background blur at once", 56, {Int(512), Int(288), Str("1.5"), Str("30"), Int(0)}),
        picture("46 background zoom to wait for", 46, {Str("1.0"), Int(512), Int(288), Int(600), Str(""), Int(0)}),
        atRest("57 wait for background effect", 57, {Int(0), Int(0)}),
        // The background animation, loaded, played, synchronised and waited for.
        state("68 background animation", 68, {Str("ANIME/SEAMS.QAD"), Int(0), Int(0)},
              [](GameTgsFrame& f) { return static_cast<bool>(f.Scene().Bg(0).animeEffect); }),
        picture("70 background animation play", 70, {Int(0)}),
        state("72 background animation control 5", 72, {Int(0)},
              [](GameTgsFrame& f) { return static_cast<bool>(f.Scene().Bg(0).animeEffect); }),
        state("71 background animation sync", 71, {Int(0)},
              [](GameTgsFrame& f) { return static_cast<bool>(f.Scene().Bg(0).animeEffect); }),
        atRest("73 wait for background animation", 73, {Int(0), Int(0)}),
        state("69 background animation end", 69, {Int(0)},
              [](GameTgsFrame& f) { return !f.Scene().Bg(0).animeEffect && f.Scene().Bg(0).animeName[0] == 0; }),
        // Parts: over the whole layer, and over a character's picture.
        picture("35 background for the parts", 35, {Str(kFirstPicture), Int(0)}),
        picture("62 layer parts", 62, {Str("SYS/LAYERPTS.TXT"), Int(10), Int(0), Int(-1), Int(1), Int(0), Int(0)}),
        picture("75 character for the parts", 75, {Int(2), Str("CHR/PTSM.OZG"), Int(0)}),
        picture("87 sprite parts", 87, {Int(2), Int(1), Int(1), Int(0), Int(0)}),
        atRest("88 wait for sprite effect", 88, {Int(2), Int(0), Int(0), Int(0)}),
        // Screen effects commanded and waited for.
        picture("64 snow to command", 64, {Int(1), Int(2), Int(60), Int(1), Str("40.0"), Int(1), Int(1)}),
        // Hidden in both scenes: the flakes go on falling unseen.
        atRest("65 screen effect command", 65, {Int(1), Int(0), Int(0)}),
        state("67 wait for screen effect", 67, {Int(1), Int(0)},
              [](GameTgsFrame& f) { return f.Scene().ScreenRecord(1).kind == 0; }),
        picture("111 quake in a screen slot", 111, {Int(16), Int(16), Int(-2), Int(0), Int(0), Int(1), Int(1), Int(0)}),
        // A lasting screen effect is stopped at once instead of waited for.
        atRest("67 wait for a lasting screen effect", 67, {Int(2), Int(0)}),
        // The back scene.
        same("36 back scene colour", 36, {Int(0x123456), Int(1)}),
        state("93 copy scene to back", 93, {},
              [](GameTgsFrame& f) {
                  return f.Scene().Bg(0).name[0] != 0 && std::string(f.Scene().Bg(1).name) == f.Scene().Bg(0).name;
              }),
        // Scene changes that prepare the back scene and bring it forward.
        picture("102 to black", 102, {Int(200)}),
        picture("103 to white", 103, {Int(200)}),
        picture("105 background by rule", 105, {Str(kFirstPicture), Int(1), Int(200), Int(32)}),
        picture("106 background by pattern", 106, {Str(kSecondPicture), Int(5), Int(200), Int(0)}),
        picture("107 sprite changed by cross-fade", 107,
                {Int(0), Str("CHR/SORA.OZG"), Int(2), Int(200), Int(0), Int(0)}),
        picture("108 sprites cleared by rule", 108, {Int(200), Int(1), Int(32), Int(0)}),
        // Background quakes stopped and waited for.
        picture("111 long quake", 111, {Int(16), Int(16), Int(5000), Int(0), Int(0), Int(1), Int(1), Int(0)}),
        atRest("114 stop background quake", 114, {Int(0)}),
        picture("111 quake to wait for", 111, {Int(16), Int(16), Int(600), Int(0), Int(0), Int(1), Int(1), Int(0)}),
        atRest("113 wait for background quake", 113, {Int(0), Int(0)}),
        // Music played once and waited for to its end.
        {"119 short music once", 119, {Int(kShortTrack), Int(0), Int(0)}, Mark::kMusic},
        {"121 wait for music end", 121, {Int(0)}, Mark::kNoMusic},
    };
}

// The wipes a script starts through its natives, kind k from the first picture
// to the second (the colour kinds paint black at half opacity), as sections
// kWipes + 3k (started), + 3k + 1 (running) and + 3k + 2 (after). Kinds 14-21
// name the region that has changed at half time and the one that has not.
constexpr int32_t kWipeKinds = 22;
constexpr int32_t kWipeMs = 400;
enum class Region { kNone, kSlatStartX, kSlatEndX, kSlatStartY, kSlatEndY, kLeft, kRight, kTop, kBottom };
struct WipeDirection {
    Region changed, unchanged;
};
WipeDirection WipeDirectionOf(int32_t kind) {
    switch (kind) {
    case 14: return {Region::kSlatStartX, Region::kSlatEndX};
    case 15: return {Region::kSlatEndX, Region::kSlatStartX};
    case 16: return {Region::kSlatStartY, Region::kSlatEndY};
    case 17: return {Region::kSlatEndY, Region::kSlatStartY};
    case 18: return {Region::kLeft, Region::kRight};
    case 19: return {Region::kRight, Region::kLeft};
    case 20: return {Region::kTop, Region::kBottom};
    case 21: return {Region::kBottom, Region::kTop};
    default: return {Region::kNone, Region::kNone};
    }
}
bool InRegion(Region r, int x, int y) {
    const int w = SampleGameFacts::kWidth, h = SampleGameFacts::kHeight;
    switch (r) {
    case Region::kSlatStartX: return x % 16 < 4;
    case Region::kSlatEndX: return x % 16 >= 12;
    case Region::kSlatStartY: return y % 16 < 4;
    case Region::kSlatEndY: return y % 16 >= 12;
    case Region::kLeft: return x < w / 8;
    case Region::kRight: return x >= w - w / 8;
    case Region::kTop: return y < h / 8;
    case Region::kBottom: return y >= h - h / 8;
    default: return false;
    }
}

SobAssembler WipeBlock(int32_t kind) {
    SobAssembler code;
    code.Op(5, {NativeRef(232), Ref("loadFirst"), Ref("r")})
        .Op(32, {Ref("r"), Ref("first")})
        // A copy, so no wipe draws into an image the cache shares.
        .Op(5, {NativeRef(237), Ref("copyArgs"), Ref("r")})
        .Op(32, {Ref("r"), Ref("target")})
        .Op(5, {NativeRef(232), Ref("loadSecond"), Ref("r")})
        .Op(32, {Ref("r"), Ref("source")})
        // x omitted: the whole target, and the source's whole picture.
        .Op(5, {NativeRef(386), Ref("wipeArgs"), Ref("r")})
        .Op(1)
        .Data("loadFirst", {Ref("firstName"), Val(0)})
        .Data("loadSecond", {Ref("secondName"), Val(0)})
        .Data("copyArgs", {Named(Val(0), "first"), Val(0)})
        .Data("wipeArgs", {Val(kind), Val(kWipeMs), Named(Val(0), "target"), Named(Val(0), "source"), Val(0xFFFF)})
        .Data("r", {Val(0)})
        .String("firstName", kFirstPicture)
        .String("secondName", kSecondPicture);
    return code;
}

std::vector<uint8_t> MainModule() {
    SobAssembler a;
    a.Op(5, {NativeRef(596), Ref("soundSlots"), Ref("r")})
        .Op(5, {NativeRef(668), Ref("channelCount"), Ref("r")})
        .Op(5, {NativeRef(241), Ref("noArgs"), Ref("r")})
        .Op(32, {Ref("r"), Ref("screen")})
        .Op(5, {NativeRef(239), Ref("canvasArgs"), Ref("r")})
        .Op(32, {Ref("r"), Ref("next")})
        .Op(5, {NativeRef(253), Ref("sceneCanvases"), Ref("r")})
        // A choice leaves its answer in the main script's choice int.
        .Op(5, {NativeRef(794), Ref("choiceParam"), Ref("r")})
        // Above 1: the application's setting.
        .Op(5, {NativeRef(597), Ref("preloadArgs"), Ref("r")})
        .Op(5, {NativeRef(799), Ref("dialogArgs"), Ref("r")})
        .Op(5, {NativeRef(199), Ref("clearArgs"), Ref("r")})
        .Op(5, {NativeRef(791), Ref("initArgs"), Ref("r")})
        // The in-game dialog's notice, over the scenario's first moments.
        .Op(5, {NativeRef(58), Ref("noticeArgs"), Ref("r")})
        .Op(5, {NativeRef(793), Ref("runArgs"), Ref("r")})
        .Op(5, {NativeRef(792), Ref("noArgs"), Ref("r")})
        .Op(1)
        .Data("initArgs", {Val(0), Val(0), Val(0)})
        .Data("choiceParam", {Val(0), VarRef(SampleGameFacts::kChoiceVariable)})
        .Data("runArgs", {Val(0), Ref("scenarioName")})
        .Data("noArgs", {Val(0)})
        .Data("soundSlots", {Val(0), Val(0), Val(0)})
        .Data("channelCount", {Val(12)})
        .Data("preloadArgs", {Val(5)})
        .Data("clearArgs", {Val(1)})
        .Data("noticeArgs", {Val(5), Ref("noticeText"), Val(0)})
        // Yes/No, under a caption of its own.
        .Data("dialogArgs", {Val(1), Ref("dialogCaption"), Ref("dialogText")})
        .Data("canvasArgs", {Val(SampleGameFacts::kWidth), Val(SampleGameFacts::kHeight), Val(32), Val(1)})
        .Data("sceneCanvases", {Named(Val(0), "screen"), Named(Val(0), "next")})
        .Data("r", {Val(0)})
        .String("scenarioName", "SEAMS")
        .String("dialogText", kDialogText)
        .String("dialogCaption", kDialogCaption)
        .String("noticeText", "notice");
    return a.Module();
}

// The play is cut into parts, a process each, so that no one play runs long. Every part starts
// the game through the same main script and shows the first background (where the natives'
// marks are read), then plays its groups of sections in the whole play's order. A part that
// starts part-way through a group first sets up what the sections before it left.
struct PlayPart {
    // The quakes, the chained sounds, the font change's page and the preload; the page after it,
    // which leaves the message window standing, every part plays.
    bool opening = false;
    // The quakes alone: they draw from the screen effects' random numbers, which the particles
    // after them draw from too (where each one falls, and so when the last has left).
    bool quakes = false;
    // The transition rows played, in order. Row 0, the cross, gives the second picture the rows
    // after it end on, so a part with transition rows starts with it.
    std::vector<size_t> transitions;
    // The effect rows watched; the rows before the first of them are replayed first, each started
    // and stopped at once and unwatched, for the scene they leave.
    std::vector<size_t> effects;
    // The command rows watched; the rows before them are replayed first, quickly and unwatched,
    // for the scene they leave (their pages and the choice aside, which leave the scene as it is).
    size_t commandsFrom = 0, commandsTo = 0;
    bool wipes = false;
};

std::vector<size_t> RowRange(size_t from, size_t to) {
    std::vector<size_t> rows;
    for (size_t k = from; k < to; ++k) rows.push_back(k);
    return rows;
}

std::vector<uint8_t> SeamsScenario(const PlayPart& part) {
    std::string text, before, after;
    if (!platform::Utf8ToCp932("あいうえお", &text)) text = "text";
    if (!platform::Utf8ToCp932("あい", &before)) before = "ab";
    if (!platform::Utf8ToCp932("うえ", &after)) after = "cd";
    ScenarioAssembler s;
    s.Record(104, {Str("BG/BG01.OZG"), Int(0)}).Record(94, {Int(0)}).Record(12, {Int(kStill)}).Record(20, {Int(300)});
    if (part.opening || part.quakes) {
        s.Record(12, {Int(kQuake)})
            .Record(109, {Int(16), Int(16), Int(600), Int(0)})
            .Record(20, {Int(500)})
            .Record(12, {Int(kAfterQuake)})
            .Record(20, {Int(400)})
            .Record(12, {Int(kLeadQuake)})
            .Record(110, {Int(16), Int(16), Int(0), Int(600), Int(0)})
            .Record(20, {Int(500)})
            .Record(12, {Int(kAfterLeadQuake)})
            .Record(20, {Int(400)});
    }
    if (part.opening) {
        s.Record(12, {Int(kSkippedSound)})
            // Two looping sounds, then a short one whose end wait the held key skips: the two
            // chained waits after it stop their channels at once instead of waiting.
            .Record(122, {Str("SE/SE01.OGG"), Int(1), Int(0), Int(1)})
            .Record(122, {Str("SE/SE01.OGG"), Int(2), Int(0), Int(1)})
            .Record(122, {Str("SE/SE01.OGG"), Int(0), Int(0), Int(0)})
            .Record(128, {Int(0), Int(1), Int(1)})
            .Record(128, {Int(1), Int(0), Int(1)})
            .Record(127, {Int(2), Int(1), Int(0), Int(1)})
            .Record(12, {Int(kChainedStop)})
            .Record(20, {Int(200)})
            .Record(12, {Int(kFontChange)})
            .Text(before)
            .Record(28, {Int(kChangedHeight), Int(kChangedColour), Int(kChangedEdge)})
            .Text(after)
            .Record(16);
    }
    // The message window as the opening leaves it, its last page clicked away: the window's
    // commands and the effects drawn around it need it standing.
    s.Record(12, {Int(kFontRestored)}).Text(text).Record(16);
    if (part.opening) s.Record(12, {Int(kPreload)}).Record(90, {Str("BG/BG02.OZG")}).Record(20, {Int(200)});
    s.Record(104, {Str(kFirstPicture), Int(0)}).Record(94, {Int(0)});
    for (size_t k : part.transitions) {
        const TransitionRow& row = TransitionRows()[k];
        const int32_t section = kTransitions + 3 * static_cast<int32_t>(k);
        std::vector<ScenarioValue> args;
        for (int32_t v : row.args) args.push_back(Int(v));
        s.Record(12, {Int(section)})
            .Record(20, {Int(100)})
            .Record(35, {Str(k % 2 == 0 ? kSecondPicture : kFirstPicture), Int(1)})
            .Record(row.opcode, args)
            .Record(12, {Int(section + 1)})
            .Record(94, {Int(0)})
            .Record(12, {Int(section + 2)})
            .Record(20, {Int(100)});
    }
    const std::vector<EffectRow> effects = EffectRows();
    for (size_t k = 0; k < (part.effects.empty() ? 0 : part.effects.front()); ++k) {
        if (effects[k].script) continue;  // the scripts' rows come last, and take their pictures away again
        if (effects[k].sprite) s.Record(75, {Int(0), Str("CHR/MINA.OZG"), Int(2)});
        for (const auto& [op, args] : effects[k].setUp) s.Record(op, args);
        s.Record(effects[k].opcode, effects[k].args).Record(effects[k].stopOpcode, effects[k].stopArgs);
        if (effects[k].sprite) s.Record(82, {Int(0), Int(0)});
        for (const auto& [op, args] : effects[k].tidyUp) s.Record(op, args);
    }
    for (size_t k : part.effects) {
        const int32_t section = kEffects + 3 * static_cast<int32_t>(k);
        if (effects[k].sprite) s.Record(75, {Int(0), Str("CHR/MINA.OZG"), Int(2)});
        for (const auto& [op, args] : effects[k].setUp) s.Record(op, args);
        s.Record(12, {Int(section)}).Record(20, {Int(100)});
        if (effects[k].script) {
            s.Script(effects[k].script());
        } else {
            s.Record(effects[k].opcode, effects[k].args);
        }
        s.Record(12, {Int(section + 1)})
            .Record(20, {Int(kEffectMs)})
            .Record(effects[k].stopOpcode, effects[k].stopArgs)
            .Record(12, {Int(section + 2)})
            .Record(20, {Int(effects[k].settleMs)});
        if (effects[k].sprite) s.Record(82, {Int(0), Int(0)});
        for (const auto& [op, args] : effects[k].tidyUp) s.Record(op, args);
        if (effects[k].tidyScript) s.Script(effects[k].tidyScript());
        if (effects[k].target.empty() && !effects[k].targetScript) continue;
        s.Record(12, {Int(kEffectTargets + static_cast<int32_t>(k))});
        for (const auto& [op, args] : effects[k].target) s.Record(op, args);
        if (effects[k].targetScript) s.Script(effects[k].targetScript());
        s.Record(20, {Int(200)});
        if (effects[k].tidyScript) s.Script(effects[k].tidyScript());
    }
    const std::vector<CommandRow> commands = CommandRows();
    for (size_t k = 0; k < part.commandsFrom; ++k)
        if (!commands[k].page && commands[k].mark != Mark::kChoice && commands[k].opcode != 13)
            s.Record(commands[k].opcode, commands[k].args);
    for (size_t k = part.commandsFrom; k < part.commandsTo; ++k) {
        const int32_t section = kCommands + 2 * static_cast<int32_t>(k);
        s.Record(12, {Int(section)}).Record(20, {Int(100)});
        if (commands[k].page) {
            commands[k].page(s, commands[k]);
        } else {
            s.Record(commands[k].opcode, commands[k].args);
        }
        s.Record(12, {Int(section + 1)}).Record(20, {Int(200)});
    }
    for (int32_t kind = 0; kind < (part.wipes ? kWipeKinds : 0); ++kind) {
        const int32_t section = kWipes + 3 * kind;
        s.Record(12, {Int(section)})
            .Script(WipeBlock(kind))
            .Record(12, {Int(section + 1)})
            .Record(20, {Int(kWipeMs)})
            .Record(12, {Int(section + 2)})
            .Record(20, {Int(100)});
    }
    s.End();
    TobSpec spec;
    spec.labels = {{"START", 0}};
    spec.code = s.Code();
    return WriteTob(spec).bytes;
}

bool WriteGame(const std::string& folder, const PlayPart& part) {
    std::vector<SampleGameFile> files = SampleGameFiles();
    std::vector<uint8_t> engine(23, 1);
    engine[0] = 0;  // single-thread
    engine[5] = 2;  // a screen canvas with layers
    // A third character, whose pictures' names start "PTS": the parts follow characters only.
    VoiceInfoSpec voices;
    voices.characters = {{Sjis("ミナ"), 0, "", {"A"}}, {Sjis("ソラ"), 0, "", {"B"}}, {"PARTS", 0, "", {"PTS"}}};
    std::vector<uint8_t> shortTrack;
    for (SampleGameFile& f : files) {
        if (f.path == "SCRIPT/MAIN.SOB") f.bytes = MainModule();
        if (f.path == "SCRIPT/TGS_INIT.DAT") f.bytes = WriteTgsInit({{"SEAMS", 1200, 1}}).bytes;
        // The stream-preload setting (byte 22) on, unlike the native's fallback.
        if (f.path == "USER.CFG") f.bytes = UserConfigFile(engine, 2);
        if (f.path == "SCRIPT/VOICEINF.DAT") f.bytes = WriteVoiceInfo(voices).bytes;
        if (f.path == "SE/SE01.OGG") shortTrack = f.bytes;
    }
    files.push_back({"BGM/BGM0" + std::to_string(kShortTrack) + ".OGG", shortTrack});
    files.push_back({"SCRIPT/SEAMS.TOB", SeamsScenario(part)});
    OzgLayout packed;
    packed.packing = OzgPacking::Packed;
    const int w = SampleGameFacts::kWidth, h = SampleGameFacts::kHeight;
    files.push_back({kFirstPicture, BuildOzg(MakeOzgPicture(24, w, h, kFirstPictureSeed), packed)});
    files.push_back({kSecondPicture, BuildOzg(MakeOzgPicture(24, w, h, 2), packed)});
    // The grain the noise effect takes its frames from.
    files.push_back({"SYS/NOISE.OZG", BuildOzg(MakeOzgPicture(32, 256, 256, 3), packed)});
    // The particles' pictures: strips of 24 and 5 frames of 8 pixels, and single flakes.
    for (int i = 0; i < 8; ++i)
        files.push_back({"SYS/PAPER_" + std::to_string(i) + ".OZG", BuildOzg(MakeOzgPicture(32, 192, 8, 4), packed)});
    for (int i = 0; i < 3; ++i)
        files.push_back({"SYS/GR_LT" + std::to_string(i) + ".OZG", BuildOzg(MakeOzgPicture(32, 40, 8, 5), packed)});
    for (int i = 0; i < 5; ++i)
        files.push_back({"SYS/SNOW_" + std::to_string(i) + ".OZG", BuildOzg(MakeOzgPicture(32, 8, 8, 6), packed)});
    // The background animation: three frames of 400 ms, once.
    QadSpec anime;
    anime.frameWidth = static_cast<uint16_t>(w);
    anime.frameHeight = static_cast<uint16_t>(h);
    for (int i = 0; i < 3; ++i) {
        const std::string name = "F" + std::to_string(i) + ".OZG";
        files.push_back({"ANIME/" + name, BuildOzg(MakeOzgPicture(24, w, h, 7 + i), packed)});
        anime.entries.push_back({name});
        anime.records.push_back({i, kAnimeFrameMs, 0, 0, 0});
    }
    anime.records.push_back(QadEnd());
    files.push_back({"ANIME/SEAMS.QAD", BuildQad(anime).bytes});
    // Parts: one over the whole layer, gone once it has moved; one over a character's
    // picture, moving to and fro until stopped.
    const auto text = [](const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); };
    files.push_back({"SYS/LAYERPTS.TXT", text("*LPART.OZG\r\n0,0,255\r\nt 400\r\n400,200,255\r\n")});
    files.push_back({"SYS/LPART.OZG", BuildOzg(MakeOzgPicture(32, 96, 96, 10), packed)});
    files.push_back({"SYS/CA041.TXT", text("*CPART.OZG\r\n0,0,255\r\nt 200\r\n60,0,255\r\n0,0,255\r\n")});
    files.push_back({"SYS/CPART.OZG", BuildOzg(MakeOzgPicture(32, 48, 48, 11), packed)});
    files.push_back({"CHR/PTSM.OZG", BuildOzg(MakeOzgPicture(32, 200, 300, 12), packed)});
    // The scripts' pictures: a sprite's, a strip longer than its window, and a staff roll of one line.
    files.push_back({kScriptedPicture, BuildOzg(MakeOzgPicture(32, 160, 120, 13), packed)});
    files.push_back({"SYS/LOOP.OZG", BuildOzg(MakeOzgPicture(32, 256, 64, 14), packed)});
    files.push_back({"SYS/STAFFPIC.OZG", BuildOzg(MakeOzgPicture(32, 200, 30, 15), packed)});
    files.push_back({"SYS/STAFF.TXT", text("init 300\r\ngtext 0,100,\"SYS/STAFFPIC.OZG\"\r\nend\r\n")});
    return WriteGameFiles(folder, files);
}

// Pixels of b that differ from a (every pixel when the sizes differ).
size_t Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return b.size();
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
    return n;
}

// The cache keeps an image under its resolved path.
bool InImageCache(const char* name) {
    char resolved[FileManager::kPathSize];
    if (!gImageLoaderManager || !gFileManager || gFileManager->ResolveFile(resolved, name, nullptr) > 0) return false;
    // The cache hands out a claim of its own.
    CachedImage* image = gImageLoaderManager->FindCachedImage(resolved);
    if (image) image->Release();
    return image != nullptr;
}

bool SeChannelPlaying(int number) { return gSoundManager && gSoundManager->IsChannelPlaying(number + 8); }

// What the play saw, section by section.
struct Seen {
    std::vector<uint32_t> still;
    size_t quakeMoved = 0, leadQuakeMoved = 0;
    size_t afterQuake = SIZE_MAX, afterLeadQuake = SIZE_MAX;
    bool chainedStopPlaying = true, chainedFadeStopPlaying = true;
    bool preloadOn = false;
    std::string unpublished;
    uint8_t clearEachFrame = 0;
    bool noticeShown = false;
    // A page as shown once it stands, with the current window's place and the message fonts then.
    struct Page {
        bool taken = false;
        std::vector<uint32_t> pixels;
        int width = 0;
        int left = 0, top = 0, right = 0, bottom = 0;
        int32_t fontHeight = 0;
        Rgb textColour, edgeColour, nameColour;
    };
    Page fontPage, restoredPage;
    bool preloaded = false;
    std::vector<int32_t> sections;
    // Per transition row: pixels changed from the start to half-way, from half-way to the end,
    // and from the end to the target's picture.
    struct Change {
        size_t fromStart = 0, toEnd = 0, offTarget = SIZE_MAX;
        bool halfSeen = false;
    };
    std::map<std::string, Change> transitions;
    std::vector<uint32_t> secondPicture;
    // Per effect row: the pictures before it, half-way and twice after it, and the most
    // pixels changed from the one before while it runs.
    struct Effect {
        std::vector<uint32_t> before, half, after, later, target;
        size_t moved = 0;
    };
    std::map<std::string, Effect> effects;
    // Per command row: whether its mark was seen after it, and what a page row measured.
    std::map<std::string, bool> commandMarked;
    std::map<std::string, double> measured;
    // Per wipe kind: samples of its target before its first step, half-way and after it.
    struct Wipe {
        std::vector<uint32_t> start, half, end;
        bool halfSeen = false;
    };
    std::map<int32_t, Wipe> wipes;
    // Slices of frame operations that had no owner while the play ran.
    std::set<std::string> unowned;
};

class Watcher {
public:
    Watcher(GameApplication& app, PlayClock& clock, platform::HeadlessAudio& audio, Seen& seen)
        : app_(app), clock_(clock), audio_(audio), seen_(seen) {}

    void OnFrame() {
        audio_.Pump();
        const platform::HWND window = app_.MainWindow();
        if (!window) return;
        if (!activated_) {
            activated_ = true;
            platform::PostMessageA(window, platform::WM_ACTIVATE, 1, 0);
        }
        auto* frame = app_.ScriptHost() ? dynamic_cast<GameTgsFrame*>(app_.ScriptHost()->Frame()) : nullptr;
        if (!frame) return;
        for (const char* owner : frame->Router().MissingOwners()) seen_.unowned.insert(owner);
        const int32_t section = frame->messageNumber;
        if (section != section_) {
            section_ = section;
            since_ = clock_.NowMs();
            started_[section] = since_;
            seen_.sections.push_back(section);
            if (ctrlDown_) {
                platform::HeadlessInput::KeyUp(window, kDikLeftCtrl);
                ctrlDown_ = false;
            }
            // A press that ended its page at once is let go in the next section.
            if (buttonDown_) {
                platform::HeadlessInput::MouseButton(window, 0, false);
                buttonDown_ = false;
            }
        }
        const uint32_t in = clock_.NowMs() - since_;
        platform::HeadlessFrame& shown = shown_;
        const bool hasFrame = platform::GetPresentedFrame(window, &shown) && !shown.pixels.empty();
        switch (section) {
        case kStill:
            if (hasFrame && in >= 150) seen_.still = shown.pixels;
            seen_.preloadOn = gSoundDecoderManager && gSoundDecoderManager->NoStreaming();
            if (const char* missing = app_.UnpublishedGlobal()) seen_.unpublished = missing;
            seen_.clearEachFrame = app_.clearEachFrame;
            if (InGameDialog* dialog = gGameCommandServices ? gGameCommandServices->GetInGameDialog(0) : nullptr)
                seen_.noticeShown = seen_.noticeShown || dialog->IsNoticeShowing() != nullptr;
            break;
        case kQuake:
        case kLeadQuake:
            if (hasFrame && in >= 50 && in <= 450) {
                size_t& moved = section == kQuake ? seen_.quakeMoved : seen_.leadQuakeMoved;
                moved = std::max(moved, Changed(seen_.still, shown.pixels));
            }
            break;
        case kAfterQuake:
        case kAfterLeadQuake:
            if (hasFrame && in >= 300)
                (section == kAfterQuake ? seen_.afterQuake : seen_.afterLeadQuake) = Changed(seen_.still, shown.pixels);
            break;
        case kSkippedSound:
            // The fast-forward key skips the first end wait, which starts the chain.
            if (!ctrlDown_) {
                platform::HeadlessInput::KeyDown(window, kDikLeftCtrl);
                ctrlDown_ = true;
            }
            break;
        case kChainedStop:
            if (in >= 100) {
                seen_.chainedStopPlaying = SeChannelPlaying(1);
                seen_.chainedFadeStopPlaying = SeChannelPlaying(2);
            }
            break;
        case kFontChange:
        case kFontRestored:
            WatchPage(section == kFontChange ? seen_.fontPage : seen_.restoredPage, *frame, window, in, hasFrame,
                      shown);
            break;
        case kPreload:
            if (in >= 100) seen_.preloaded = InImageCache("BG/BG02.OZG");
            break;
        default:
            if (section >= kWipes) {
                WatchWipe(section - kWipes, in);
            } else if (section >= kEffectTargets) {
                if (hasFrame && in >= 100 && section - kEffectTargets < static_cast<int32_t>(EffectRows().size()))
                    seen_.effects[EffectRows()[static_cast<size_t>(section - kEffectTargets)].name].target =
                        shown.pixels;
            } else if (section >= kCommands) {
                WatchCommand(section - kCommands, in, hasFrame, shown);
            } else if (section >= kEffects) {
                WatchEffect(section - kEffects, in, hasFrame, shown);
            } else if (section >= kTransitions) {
                WatchTransition(section - kTransitions, in, hasFrame, shown);
            }
            break;
        }
        if (clock_.NowMs() - start_ > kGiveUpMs) platform::PostMessageA(window, platform::WM_CLOSE, 0, 0);
    }

private:
    // Taken once the page stands, then clicked away (again, should the first click only end the reveal).
    void WatchPage(Seen::Page& page, GameTgsFrame& frame, platform::HWND window, uint32_t in, bool hasFrame,
                   const platform::HeadlessFrame& shown) {
        if (!page.taken) {
            if (!hasFrame || in < 1500) return;
            page.taken = true;
            page.pixels = shown.pixels;
            page.width = shown.width;
            const Sprite& sprite = frame.MessageWindows().Window(frame.windowIndex).GetSprite();
            page.left = sprite.GetX();
            page.top = sprite.GetY();
            page.right = sprite.GetX() + sprite.GetWidth();
            page.bottom = sprite.GetY() + sprite.GetHeight();
            page.fontHeight = frame.TextFont().logFont.lfHeight;
            page.textColour = frame.TextFont().textColor;
            page.edgeColour = frame.TextFont().effectColor;
            page.nameColour = frame.NameFont().textColor;
            pageClickAt_ = in - 500;
        }
        if (buttonDown_) {
            platform::HeadlessInput::MouseButton(window, 0, false);
            buttonDown_ = false;
        } else if (in >= pageClickAt_ + 500) {
            // Where the pointer rests: the picture rows after it expect it there.
            platform::HeadlessInput::MouseButton(window, 0, true);
            pageClickAt_ = in;
            buttonDown_ = true;
        }
    }

    void WatchTransition(int32_t at, uint32_t in, bool hasFrame, const platform::HeadlessFrame& shown) {
        const size_t k = static_cast<size_t>(at / 3);
        if (!hasFrame || k >= TransitionRows().size()) return;
        Seen::Change& change = seen_.transitions[TransitionRows()[k].name];
        switch (at % 3) {
        case 0:
            before_ = shown.pixels;
            if (k == 0) firstPicture_ = shown.pixels;
            break;
        case 1:
            if (in >= kTransitionMs / 2 - 40 && in <= kTransitionMs / 2 + 40 && !change.halfSeen) {
                change.halfSeen = true;
                half_ = shown.pixels;
                change.fromStart = Changed(before_, half_);
            }
            break;
        default:
            if (in < 50) break;
            if (k == 0) seen_.secondPicture = shown.pixels;
            change.toEnd = Changed(half_, shown.pixels);
            change.offTarget = Changed(k % 2 == 0 ? seen_.secondPicture : firstPicture_, shown.pixels);
            break;
        }
    }

    void WatchCommand(int32_t at, uint32_t in, bool hasFrame, const platform::HeadlessFrame& shown) {
        static const std::vector<CommandRow> rows = CommandRows();
        const size_t k = static_cast<size_t>(at / 2);
        if (k >= rows.size()) return;
        const bool first = !seen_.commandMarked.count(rows[k].name);
        bool& marked = seen_.commandMarked[rows[k].name];
        if (first) marked = rows[k].mark == Mark::kSamePicture;
        auto* frame = dynamic_cast<GameTgsFrame*>(app_.ScriptHost()->Frame());
        const platform::HWND window = app_.MainWindow();
        if (rows[k].page) {
            // Read while the page stands, then clicked away (again, should the first click only end the reveal).
            if (at % 2 == 0 && in >= 1500 && pageOf_ != at && frame) {
                marked = rows[k].state(*frame);
                if (rows[k].measure) seen_.measured[rows[k].name] = rows[k].measure(*frame);
                pageOf_ = at;
                pageClickAt_ = 0;
            }
            if (pageOf_ == at && in >= pageClickAt_ + 500) {
                ClickAt(window, 512, 200);
                pageClickAt_ = in;
                buttonDown_ = true;
            } else if (pageOf_ == at && buttonDown_) {
                platform::HeadlessInput::MouseButton(window, 0, false);
                buttonDown_ = false;
            }
            return;
        }
        if (rows[k].mark == Mark::kChoice && at % 2 == 0 && frame) {
            TakeChoice(*frame, window, in);
            return;
        }
        // The picture before the command, taken once; a command that waits (the flash) shows
        // its mark while its own section is still current.
        if (at % 2 == 0 && in < 100) {
            if (hasFrame && in >= 50 && beforeOf_ != at) {
                before_ = shown.pixels;
                beforeOf_ = at;
            }
            return;
        }
        switch (rows[k].mark) {
        case Mark::kPicture: marked = marked || (hasFrame && Changed(before_, shown.pixels) > 0); break;
        case Mark::kSamePicture: marked = marked && (!hasFrame || Changed(before_, shown.pixels) == 0); break;
        case Mark::kAtRest:
            // Every picture from a while after the command on is the same one. A loop at rest draws and
            // passes nothing more, so a single later picture is all there may be; one that still moves
            // is never at rest and shows a change.
            if (at % 2 == 1 && hasFrame && in >= 20) {
                if (restOf_ != at) {
                    restFrom_ = shown.pixels;
                    restOf_ = at;
                    marked = true;
                } else if (Changed(restFrom_, shown.pixels) != 0) {
                    marked = false;
                }
            }
            break;
        case Mark::kHeld:
            if (at % 2 == 1 && started_.count(section_ - 1))
                marked = since_ - started_[section_ - 1] >= static_cast<uint32_t>(100 + rows[k].heldMs);
            break;
        case Mark::kChoice:
            if (frame) {
                int32_t chosen = -1;
                marked = marked || (frame->Host().Arena().Read32(static_cast<uint32_t>(frame->parameters[0]), chosen) &&
                                    chosen == kTakenChoice);
            }
            break;
        case Mark::kMusic: marked = marked || (gSoundManager && gSoundManager->CountPlayingBgm() > 0); break;
        case Mark::kNoMusic:
            if (in < 30) marked = marked || (gSoundManager && gSoundManager->CountPlayingBgm() == 0);
            break;
        case Mark::kSoundEffect: marked = marked || SeChannelPlaying(rows[k].channel); break;
        case Mark::kSilence: marked = marked || (in >= 150 && !SeChannelPlaying(rows[k].channel)); break;
        case Mark::kVoice:
            marked = marked || (gSoundManager && gSoundManager->IsChannelPlaying(SampleGameFacts::kVoiceChannel));
            break;
        case Mark::kState: marked = marked || (frame && rows[k].state(*frame)); break;
        }
    }

    static void ClickAt(platform::HWND window, int x, int y) {
        platform::POINT p{x, y};
        platform::ClientToScreen(window, &p);
        platform::HeadlessInput::MoveMouse(p.x, p.y);
        platform::HeadlessInput::MouseButton(window, 0, true);
    }

    // Once the list is up and the pointer's glide to it is over: onto the item, then a click there.
    void TakeChoice(GameTgsFrame& frame, platform::HWND window, uint32_t in) {
        TextViewWidget* list = frame.ChoiceList();
        if (!list || !list->IsVisible() || list->RowCount() == 0) {
            choiceUpAt_ = 0;
            return;
        }
        if (choiceUpAt_ == 0) choiceUpAt_ = std::max<uint32_t>(in, 1);
        const Sprite* row = list->GetItem(kTakenChoice);
        if (!row || in < choiceUpAt_ + 300 || choiceStep_ >= 3 || in < choicePressedAt_ + 60) return;
        // Onto the item, a press there, and the release a while later.
        platform::POINT p{row->GetX() + row->GetWidth() / 2, row->GetY() + row->GetHeight() / 2};
        platform::ClientToScreen(window, &p);
        platform::HeadlessInput::MoveMouse(p.x, p.y);
        if (choiceStep_ > 0) platform::HeadlessInput::MouseButton(window, 0, choiceStep_ == 1);
        choicePressedAt_ = in;
        ++choiceStep_;
    }

    void WatchWipe(int32_t at, uint32_t in) {
        const int32_t kind = at / 3;
        if (kind >= kWipeKinds) return;
        Seen::Wipe& wipe = seen_.wipes[kind];
        if (at % 3 == 2) {
            if (in >= 50 && wipeTarget_) wipe.end = Samples(wipeTarget_);
            return;
        }
        WipeEffect* running = nullptr;
        if (gWipeFactory && gWipeFactory->TaskList())
            for (TaskBase* task : gWipeFactory->TaskList()->LiveTasks())
                if (auto* w = dynamic_cast<WipeEffect*>(task); w && w->Kind() == kind) running = w;
        if (!running) return;
        const uint32_t elapsed = clock_.NowMs() - running->StartTick();
        if (wipe.start.empty()) {
            wipeTarget_ = running->Target();
            // The target is a fresh copy of the first picture. The watcher may first see the wipe
            // after its first step has drawn, so the start is that picture, not the target then.
            wipe.start = FirstPictureSamples();
        }
        if (!wipe.halfSeen && elapsed >= kWipeMs / 2 - 40 && elapsed <= kWipeMs / 2 + 40) {
            wipe.halfSeen = true;
            wipe.half = Samples(running->Target());
        }
    }

    // The first picture as the game's files hold it, at the points Samples takes.
    static std::vector<uint32_t> FirstPictureSamples() {
        const int w = SampleGameFacts::kWidth, h = SampleGameFacts::kHeight;
        const OzgPicture picture = MakeOzgPicture(24, w, h, kFirstPictureSeed);
        std::vector<uint32_t> out;
        for (int y = 0; y < h; y += 2)
            for (int x = 0; x < w; x += 2) out.push_back(picture.argb[static_cast<size_t>(y) * w + x] & 0xFFFFFF);
        return out;
    }

    // Every second pixel of every second row, as 0x00RRGGBB.
    static std::vector<uint32_t> Samples(const ImageSurface* image) {
        std::vector<uint32_t> out;
        for (int y = 0; y < SampleGameFacts::kHeight; y += 2)
            for (int x = 0; x < SampleGameFacts::kWidth; x += 2) {
                uint32_t rgb = 0xFF000000;
                image->GetColourAt(x, y, &rgb);
                out.push_back(rgb);
            }
        return out;
    }

    void WatchEffect(int32_t at, uint32_t in, bool hasFrame, const platform::HeadlessFrame& shown) {
        static const std::vector<EffectRow> rows = EffectRows();
        const size_t k = static_cast<size_t>(at / 3);
        if (!hasFrame || k >= rows.size()) return;
        Seen::Effect& effect = seen_.effects[rows[k].name];
        switch (at % 3) {
        case 0:
            if (in >= 50) effect.before = shown.pixels;
            break;
        case 1:
            if (in >= 30) effect.moved = std::max(effect.moved, Changed(effect.before, shown.pixels));

            if (effect.half.empty() && in >= kEffectMs / 2 - 40 && in <= kEffectMs / 2 + 40) effect.half = shown.pixels;
            break;
        default:
            // The picture on show 80 ms before the end: the last one drawn by then (a loop at rest
            // draws nothing new while nothing changes).
            if (in + 80 < static_cast<uint32_t>(rows[k].settleMs)) effect.after = shown.pixels;
            if (in + 50 >= static_cast<uint32_t>(rows[k].settleMs)) effect.later = shown.pixels;

            break;
        }
    }

    // The start of the first row is the first background with the windows as they stand now.
    std::vector<uint32_t> before_, half_, firstPicture_;
    platform::HeadlessFrame shown_;  // the last present, read at every tick
    int32_t beforeOf_ = -1;
    std::vector<uint32_t> restFrom_;
    int32_t restOf_ = -1, pageOf_ = -1;
    uint32_t pageClickAt_ = 0;
    uint32_t choiceUpAt_ = 0, choicePressedAt_ = 0;
    int choiceStep_ = 0;
    std::map<int32_t, uint32_t> started_;
    ImageSurface* wipeTarget_ = nullptr;
    GameApplication& app_;
    PlayClock& clock_;
    platform::HeadlessAudio& audio_;
    Seen& seen_;
    uint32_t start_ = clock_.NowMs();
    int32_t section_ = -1;
    uint32_t since_ = 0;
    bool activated_ = false, ctrlDown_ = false, buttonDown_ = false;
};

// What one part's play left: the watcher's marks, the exit code and the dialogs it drew.
struct Played {
    Seen seen;
    int exitCode = -1;
    std::vector<std::string> dialogTexts;
    std::vector<WindowDialogScript::Shown> windowDialogs;
};

std::unique_ptr<Played> Play(const PlayPart& part) {
    auto played = std::make_unique<Played>();
    HeadlessPlay play;
    if (!WriteGame(play.game, part)) return played;
    play.windowDialogs.Answer(1);
    {
        GameApplication app;
        Watcher watcher(app, play.clock, play.audio, played->seen);
        played->exitCode = play.Run(app, [&] { watcher.OnFrame(); });
        HeadlessPlay::Forget(app);
    }
    for (const auto& d : play.windowDialogs.Dialogs()) played->dialogTexts.push_back(d.text);
    played->windowDialogs = play.windowDialogs.Dialogs();
    for (const auto& box : play.dialogs.Shown()) played->dialogTexts.push_back("box: " + box.text);
    return played;
}

// Where a group of rows is cut in two: at the named row.
template <typename Row>
size_t RowNamed(const std::vector<Row>& rows, const std::string& name) {
    for (size_t k = 0; k < rows.size(); ++k)
        if (rows[k].name == name) return k;
    return rows.size();
}

enum class PartId {
    kOpening,
    kFirstTransitions,
    kMiddleTransitions,
    kLastTransitions,
    kFirstEffects,
    kLastEffects,
    kFirstCommands,
    kMiddleCommands,
    kLastCommands
};
// The parts' names in the tests' names, which the ctest entries select them by.
constexpr const char* kPartNames[] = {"Opening",         "FirstTransitions", "MiddleTransitions",
                                      "LastTransitions", "FirstEffects",     "LastEffects",
                                      "FirstCommands",   "MiddleCommands",   "LastCommands"};

const PlayPart& PartOf(PartId id) {
    static const std::map<PartId, PlayPart> parts = [] {
        std::map<PartId, PlayPart> m;
        m[PartId::kOpening].opening = true;
        m[PartId::kOpening].wipes = true;
        // The transitions in thirds, each after the cross.
        const size_t transitions = TransitionRows().size(), third = (transitions + 2) / 3;
        const PartId thirds[] = {PartId::kFirstTransitions, PartId::kMiddleTransitions, PartId::kLastTransitions};
        for (size_t i = 0; i < 3; ++i) {
            std::vector<size_t>& rows = m[thirds[i]].transitions;
            if (i > 0) rows.push_back(0);
            for (size_t k : RowRange(i * third, std::min(transitions, (i + 1) * third))) rows.push_back(k);
        }
        // The effects start on the scene the last transition leaves, front and back; the rows that
        // draw from the random numbers play in the first part, after the quakes that drew before them.
        const size_t effects = EffectRows().size(), sprites = RowNamed(EffectRows(), "sp_cfade");
        for (PartId id : {PartId::kFirstEffects, PartId::kLastEffects}) m[id].transitions = {0, transitions - 1};
        m[PartId::kFirstEffects].effects = RowRange(0, sprites);
        m[PartId::kFirstEffects].quakes = true;
        m[PartId::kLastEffects].effects = RowRange(sprites, effects);
        // The command rows up to the pages' and the choice's end, on to the parts, and the rest.
        const size_t middle = RowNamed(CommandRows(), "75 second sprite behind the first"),
                     last = RowNamed(CommandRows(), "35 background for the parts");
        m[PartId::kFirstCommands].commandsTo = middle;
        m[PartId::kMiddleCommands].commandsFrom = middle;
        m[PartId::kMiddleCommands].commandsTo = last;
        m[PartId::kLastCommands].commandsFrom = last;
        m[PartId::kLastCommands].commandsTo = CommandRows().size();
        return m;
    }();
    return parts.at(id);
}

// One game start per part, in a process of its own (a ctest entry each): every test of the
// part's suites reads that one play.
template <PartId id>
class AssembledPart : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        if (!played_) played_ = Play(PartOf(id));
    }
    static const PlayPart& Part() { return PartOf(id); }
    static const char* Name() { return kPartNames[static_cast<size_t>(id)]; }
    static const Played& Run() { return *played_; }
    static const Seen& Saw() { return played_->seen; }

private:
    static inline std::unique_ptr<Played> played_;
};

using AssembledOpening = AssembledPart<PartId::kOpening>;
using AssembledFirstTransitions = AssembledPart<PartId::kFirstTransitions>;
using AssembledMiddleTransitions = AssembledPart<PartId::kMiddleTransitions>;
using AssembledLastTransitions = AssembledPart<PartId::kLastTransitions>;
using AssembledFirstEffects = AssembledPart<PartId::kFirstEffects>;
using AssembledLastEffects = AssembledPart<PartId::kLastEffects>;
using AssembledFirstCommands = AssembledPart<PartId::kFirstCommands>;
using AssembledMiddleCommands = AssembledPart<PartId::kMiddleCommands>;
using AssembledLastCommands = AssembledPart<PartId::kLastCommands>;

// What every part's play must show, whatever its groups.
template <typename Part>
class AssembledEveryPart : public Part {};
using EveryPart = ::testing::Types<AssembledOpening, AssembledFirstTransitions, AssembledMiddleTransitions,
                                   AssembledLastTransitions, AssembledFirstEffects, AssembledLastEffects,
                                   AssembledFirstCommands, AssembledMiddleCommands, AssembledLastCommands>;
struct PartName {
    template <typename Part>
    static std::string GetName(int) {
        return Part::Name();
    }
};
TYPED_TEST_SUITE(AssembledEveryPart, EveryPart, PartName);

// The sections that end each of the part's rows, and the opening's own.
std::vector<int32_t> SectionsOf(const PlayPart& part) {
    std::vector<int32_t> all{kStill, kFontRestored};
    if (part.opening || part.quakes) all.insert(all.end(), {kQuake, kAfterQuake, kLeadQuake, kAfterLeadQuake});
    if (part.opening) all.insert(all.end(), {kSkippedSound, kChainedStop, kFontChange, kPreload});
    for (size_t k : part.transitions) all.push_back(kTransitions + 3 * static_cast<int32_t>(k) + 2);
    for (size_t k : part.effects) all.push_back(kEffects + 3 * static_cast<int32_t>(k) + 2);
    for (size_t k = part.commandsFrom; k < part.commandsTo; ++k)
        all.push_back(kCommands + 2 * static_cast<int32_t>(k) + 1);
    if (part.wipes)
        for (int32_t kind = 0; kind < kWipeKinds; ++kind) all.push_back(kWipes + 3 * kind + 2);
    return all;
}

// What the play saw of KEY, or nothing seen when it never came.
template <typename K, typename V>
const V& Find(const std::map<K, V>& seen, const K& key) {
    static const V nothing{};
    const auto it = seen.find(key);
    return it == seen.end() ? nothing : it->second;
}

TYPED_TEST(AssembledEveryPart, PlaysEverySectionToTheEnd) {
    const Seen& seen = TypeParam::Saw();
    EXPECT_EQ(TypeParam::Run().exitCode, 0);
    for (int32_t section : SectionsOf(TypeParam::Part()))
        EXPECT_NE(std::find(seen.sections.begin(), seen.sections.end(), section), seen.sections.end())
            << "section " << section << " never reached";
}

TEST_F(AssembledOpening, ScenarioQuakesMoveThePictureAndSettle) {
    const Seen& seen = Saw();
    ASSERT_FALSE(seen.still.empty());
    const size_t all = seen.still.size();
    // The picture shaken by 16 pixels changes over most of the screen, and comes back whole.
    EXPECT_GT(seen.quakeMoved, all / 4) << "109";
    EXPECT_EQ(seen.afterQuake, 0u) << "109";
    EXPECT_GT(seen.leadQuakeMoved, all / 4) << "110";
    EXPECT_EQ(seen.afterLeadQuake, 0u) << "110";
}

// The transition rows in three parts.
template <typename Part>
class AssembledTransitions : public Part {};
using TransitionParts =
    ::testing::Types<AssembledFirstTransitions, AssembledMiddleTransitions, AssembledLastTransitions>;
TYPED_TEST_SUITE(AssembledTransitions, TransitionParts, PartName);

TYPED_TEST(AssembledTransitions, ScenarioTransitionsPassThroughAndEndOnTheirTarget) {
    const Seen& seen = TypeParam::Saw();
    ASSERT_FALSE(seen.secondPicture.empty());
    for (size_t k : TypeParam::Part().transitions) {
        const TransitionRow& row = TransitionRows()[k];
        const auto it = seen.transitions.find(row.name);
        ASSERT_NE(it, seen.transitions.end()) << row.name;
        const Seen::Change& c = it->second;
        EXPECT_TRUE(c.halfSeen) << row.name;
        EXPECT_GT(c.fromStart, 0u) << row.name << ": half-way is still the start";
        EXPECT_GT(c.toEnd, 0u) << row.name << ": half-way is already the end";
        EXPECT_EQ(c.offTarget, 0u) << row.name << ": the end is not the target";
    }
}

// The effect rows in two parts.
template <typename Part>
class AssembledEffects : public Part {};
using EffectParts = ::testing::Types<AssembledFirstEffects, AssembledLastEffects>;
TYPED_TEST_SUITE(AssembledEffects, EffectParts, PartName);

TYPED_TEST(AssembledEffects, ScenarioEffectsChangeThePictureWhileTheyRun) {
    const std::vector<EffectRow> rows = EffectRows();
    for (size_t k : TypeParam::Part().effects) {
        const EffectRow& row = rows[k];
        SCOPED_TRACE(row.name);
        const Seen::Effect& e = Find(TypeParam::Saw().effects, row.name);
        ASSERT_FALSE(e.before.empty());
        ASSERT_FALSE(e.half.empty());
        ASSERT_FALSE(e.later.empty());
        if (row.continuous) {
            EXPECT_GT(e.moved, 0u) << "the picture did not move";
            EXPECT_EQ(Changed(e.after, e.later), 0u) << "the picture still moves once stopped";
        } else {
            EXPECT_GT(Changed(e.before, e.half), 0u) << "half-way is still the start";
            EXPECT_GT(Changed(e.half, e.after), 0u) << "half-way is already the end";
        }
        if (!row.target.empty() || row.targetScript) {
            ASSERT_FALSE(e.target.empty());
            EXPECT_EQ(Changed(e.target, e.later), 0u) << "the end is not the target";
        }
        if (row.endsAsBefore) {
            EXPECT_EQ(Changed(e.before, e.later), 0u) << "the effect's pictures stayed";
        }
    }
}

// The command rows in three parts.
template <typename Part>
class AssembledCommands : public Part {};
using CommandParts = ::testing::Types<AssembledFirstCommands, AssembledMiddleCommands, AssembledLastCommands>;
TYPED_TEST_SUITE(AssembledCommands, CommandParts, PartName);

TYPED_TEST(AssembledCommands, CommandsLeaveTheirMark) {
    const std::vector<CommandRow> rows = CommandRows();
    for (size_t k = TypeParam::Part().commandsFrom; k < TypeParam::Part().commandsTo; ++k)
        EXPECT_TRUE(Find(TypeParam::Saw().commandMarked, rows[k].name)) << rows[k].name;
}

TEST_F(AssembledFirstCommands, RubyFromTheStartMarkSpansTwoCharacters) {
    const std::map<std::string, double>& measured = Saw().measured;
    ASSERT_TRUE(measured.count("26 ruby start") && measured.count("27 ruby text"));
    // Not one: the ruby of the longer span lies further left.
    EXPECT_LT(measured.at("26 ruby start"), measured.at("27 ruby text"));
    EXPECT_GE(measured.at("26 ruby start"), 0);
}

// Of the sampled pixels in the region that the whole wipe changes, the share
// already changed half-way.
double ChangedShare(const Seen::Wipe& w, Region region) {
    size_t in = 0, changed = 0, i = 0;
    for (int y = 0; y < SampleGameFacts::kHeight; y += 2)
        for (int x = 0; x < SampleGameFacts::kWidth; x += 2, ++i)
            if (InRegion(region, x, y) && w.start[i] != w.end[i]) {
                ++in;
                changed += w.start[i] != w.half[i];
            }
    return in ? static_cast<double>(changed) / static_cast<double>(in) : 0.0;
}

TEST_F(AssembledOpening, ScriptWipesPassThroughAndEndOnTheirPicture) {
    const std::map<int32_t, Seen::Wipe>& wipes = Saw().wipes;
    const std::vector<uint32_t>& second = Find(wipes, 2).end;  // a source kind ends on the second picture
    for (int32_t kind = 0; kind < kWipeKinds; ++kind) {
        SCOPED_TRACE("wipe kind " + std::to_string(kind));
        const Seen::Wipe& w = Find(wipes, kind);
        ASSERT_FALSE(w.start.empty()) << "never ran";
        ASSERT_TRUE(w.halfSeen);
        ASSERT_EQ(w.end.size(), w.start.size());
        EXPECT_GT(Changed(w.start, w.half), 0u) << "half-way is still the start";
        EXPECT_GT(Changed(w.half, w.end), 0u) << "half-way is already the end";
        if (kind == 0 || kind == 1) {
            const uint32_t grey = kind == 0 ? 0x000000 : 0xFFFFFF;
            EXPECT_EQ(std::count(w.end.begin(), w.end.end(), grey), static_cast<std::ptrdiff_t>(w.end.size()));
        } else if (kind >= 8 && kind <= 13) {
            // Black at half opacity over the whole target: every pixel as dark or darker
            // (black ones stay), the same in every colour kind.
            EXPECT_GT(Changed(w.start, w.end), w.end.size() * 99 / 100);
            size_t lighter = 0;
            for (size_t i = 0; i < w.end.size(); ++i)
                for (int shift : {0, 8, 16})
                    lighter += (w.end[i] >> shift & 0xFF) > (w.start[i] >> shift & 0xFF);
            EXPECT_EQ(lighter, 0u);
            EXPECT_EQ(w.end, Find(wipes, 8).end);
        } else {
            EXPECT_EQ(Changed(second, w.end), 0u) << "the end is not the source's picture";
        }
        const WipeDirection d = WipeDirectionOf(kind);
        if (d.changed == Region::kNone) continue;
        EXPECT_GT(ChangedShare(w, d.changed), 0.9) << "the leading side has not changed";
        EXPECT_LT(ChangedShare(w, d.unchanged), 0.1) << "the trailing side has changed";
    }
}

TEST_F(AssembledOpening, ChainedSoundWaitsStopTheirChannelAtOnce) {
    const Seen& seen = Saw();
    EXPECT_FALSE(seen.chainedStopPlaying) << "128";
    EXPECT_FALSE(seen.chainedFadeStopPlaying) << "127";
}

// The pixels of one colour inside a page's window: how many, and the longest run of them down
// one column, which is a box glyph's height (the frame's light edges run across, not down).
struct Ink {
    size_t count = 0;
    int run = 0;
};

Ink InkOf(const Seen::Page& page, uint32_t rgb) {
    Ink ink;
    if (page.width <= 0) return ink;
    const int height = static_cast<int>(page.pixels.size()) / page.width;
    for (int x = std::max(page.left, 0); x < std::min(page.right, page.width); ++x) {
        int run = 0;
        for (int y = std::max(page.top, 0); y < std::min(page.bottom, height); ++y) {
            const bool in = (page.pixels[static_cast<size_t>(y) * page.width + x] & 0xFFFFFF) == rgb;
            ink.count += in;
            run = in ? run + 1 : 0;
            ink.run = std::max(ink.run, run);
        }
    }
    return ink;
}

std::vector<int> Channels(Rgb c) { return {c.r, c.g, c.b}; }

TEST_F(AssembledOpening, AnInTextFontChangeShowsUntilItsPageEnds) {
    const Seen& seen = Saw();
    const Seen::Page& changed = seen.fontPage;
    const Seen::Page& next = seen.restoredPage;
    // A box glyph is its em less two rows high: the settings' text is 24, the change 40. The white
    // runs may take a row or two of the frame's light edge beside a glyph.
    constexpr uint32_t kWhite = 0xFFFFFF;
    constexpr int kSettingsGlyph = 24 - 2, kChangedGlyph = kChangedHeight - 2;
    const uint32_t colour = static_cast<uint32_t>(kChangedColour);
    // The glyphs after the change: its colour at its size, edged in its edge colour.
    const Ink after = InkOf(changed, colour);
    EXPECT_GT(after.count, 0u) << "no glyph in the changed colour";
    EXPECT_EQ(after.run, kChangedGlyph);
    EXPECT_GT(InkOf(changed, static_cast<uint32_t>(kChangedEdge)).count, 0u) << "no edge in the changed colour";
    // The glyphs before it: the settings' colour and size.
    EXPECT_NEAR(InkOf(changed, kWhite).run, kSettingsGlyph, 2);
    // The next page is the settings' again.
    EXPECT_EQ(InkOf(next, colour).count, 0u);
    EXPECT_EQ(InkOf(next, static_cast<uint32_t>(kChangedEdge)).count, 0u);
    EXPECT_NEAR(InkOf(next, kWhite).run, kSettingsGlyph, 2);
    // Once a page is laid out the fonts are the settings' again, for whatever draws next.
    for (const Seen::Page* page : {&changed, &next}) {
        EXPECT_EQ(page->fontHeight, -24);
        EXPECT_EQ(Channels(page->textColour), (std::vector<int>{255, 255, 255}));
        EXPECT_EQ(Channels(page->nameColour), (std::vector<int>{255, 255, 255}));
        EXPECT_EQ(Channels(page->edgeColour), (std::vector<int>{0, 0, 0}));
    }
}

TEST_F(AssembledOpening, PreloadFillsTheImageCache) { EXPECT_TRUE(Saw().preloaded); }

TYPED_TEST(AssembledEveryPart, NativesReachTheGamesServices) {
    const Seen& seen = TypeParam::Saw();
    const std::vector<std::string>& dialogTexts = TypeParam::Run().dialogTexts;
    const std::vector<WindowDialogScript::Shown>& windowDialogs = TypeParam::Run().windowDialogs;
    // 799: the game's own dialog, drawn in the window.
    EXPECT_EQ(dialogTexts, std::vector<std::string>{kDialogText});
    ASSERT_EQ(windowDialogs.size(), 1u);
    EXPECT_EQ(windowDialogs[0].caption, kDialogCaption);
    EXPECT_EQ(windowDialogs[0].buttons.size(), 2u) << "a Yes/No box was asked for";
    // 597 above 1: the application's stream-preload setting, which is on.
    EXPECT_TRUE(seen.preloadOn);
    // 199 through the display services: the application's clear-each-frame byte.
    EXPECT_EQ(seen.clearEachFrame, 1);
    // 58's notice through the command services: the game's in-game dialog shows it.
    EXPECT_TRUE(seen.noticeShown);
    // Every program-wide pointer is the running game's own.
    EXPECT_EQ(seen.unpublished, "");
    // Every slice of frame operations has an owner in the game.
    EXPECT_EQ(seen.unowned, std::set<std::string>{});
}

}  // namespace
}  // namespace pmk::e2e
