// A loaded game's scene rebuilt in a fresh frame: the lasting effects start
// again as they were started, backgrounds come back with their animation
// and view, sprites with what they had pending, the windows with their
// layout, and the picture fades in only when nothing moves on its own.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "adv/tgs/GameTgsFrame.h"
#include "display/scene/DrawList.h"
#include "display/scene/Sprite.h"
#include "graphics/ImageSurface.h"
#include "graphics/TrigTables.h"
#include "media/SoundDevice.h"
#include "media/SoundManager.h"
#include "media/SoundSource.h"
#include "media/StreamingSoundBuffer.h"
#include "platform/backend/headless/HeadlessAudio.h"
#include "platform/dsound/SoftwareMixer.h"
#include "script/natives/GameCommandNatives.h"
#include "script/host/GameScriptHost.h"
#include "tests/adv/scene/SceneFixture.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/FakeAppNativeServices.h"
#include "tests/support/FrameStateWriter.h"
#include "tests/support/QadWriter.h"
#include "tests/support/RecordingHostServices.h"
#include "tests/support/RecordingTvpgl.h"
#include "tests/support/ScenarioAssembler.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/QuietFrameServices.h"
#include "tests/support/SobAssembler.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TobWriter.h"

namespace pmk {
namespace {

using namespace testsupport;

// Frame passes that present the screen and run the effects, as the game's do.
class PresentingServices final : public FrameServicesWithoutTasks {
public:
    // The count goes up before the test, so endAfter set to the current passes makes the very next
    // pass return 0, and passes + 1 lets one more through. With passes at 12 and endAfter at 12,
    // the next call counts 13 and returns 0.
    int RunFramePass() override {
        ++passes;
        if (pass) pass();
        return passes > endAfter ? 0 : 1;
    }
    // A resting pass does the same work as a full one. The clock stands still unless the pass hook
    // moves it, so a wait that skipped the hook would never come to its end.
    int RunFramePassResting(std::optional<uint32_t>) override { return RunFramePass(); }
    bool IsMouseButton0Pressed() override { return false; }
    bool IsAction4Triggered() override { return false; }
    bool IsFastForwardKeyDown() override { return false; }
    // A null voice is looked up as end() so that no string is built from it. Null and unlisted
    // voices both give -1.
    int32_t VoiceSpeaker(const char* voice) override {
        const auto it = voice ? speakers.find(voice) : speakers.end();
        return it == speakers.end() ? -1 : it->second;
    }
    // Set by SetUp and wrapped by the notice test. An empty hook is allowed and the pass is then
    // only counted.
    std::function<void()> pass;
    std::map<std::string, int32_t> speakers;
    int passes = 0;
    int endAfter = 1000;
};

// The canvases, clock, task list and recorders come from SceneTest and live through a whole test,
// while the game frame is thrown away and made again. That is why the effect and transition logs
// go on growing across frames and tests compare counts or take the last entry.
class SceneRebuild : public SceneTest {
protected:
    // The script files, particle and path words and pictures are all registered before MakeGame at
    // the end, which loads the script and builds the screen from them.
    void SetUp() override {
        // Rotated backgrounds and windows need the angle tables.
        previousTables = gTrigTables;
        gTrigTables = &trigTables;
        scene.reset();  // the game frame makes its own over the same canvases
        host = std::make_unique<GameScriptHost>();
        host->SetFileAccess(&files);
        files.files["SCRIPT\\TGS_INIT.DAT"] = WriteTgsInit({{"A", 4, 0}}).bytes;
        TobSpec tob;
        // The scenario has entries at offsets 0 and 6. States written by hand set machine.offset
        // to 6, the second entry, so that they resume at a place this script has.
        tob.code = ScenarioAssembler().Text("first page").Text("second page").End().Code();
        tob.entries = {0, 6};
        files.files["SCRIPT\\A.TOB"] = WriteTob(tob).bytes;
        // Each pass moves the fake clock 16 ms, presents, and only then runs the tasks that are
        // due, so a presented picture shows the effects as the pass before left them.
        services.pass = [this] {
            clock.AdvanceMs(16);
            screen.PresentWithTransition(nullptr, output.GetDC(), nullptr, 0, true);
            tasks.RunDue(platform::timeGetTime());
        };
        // No fade unless a test asks for it.
        settings.option0_0 = 1;
        // These are the positions of the arguments that are text pointers. The recorder keeps
        // their contents, which lets a text be compared after a reload although its address may
        // differ.
        effects.textWords["bg_panime"] = {0};
        for (const char* particle : {"paper", "light", "snow", "rain"}) effects.textWords[particle] = {4};
        effects.textWords["sp_panime"] = {1};
        // The windows' frame images and wait cursor.
        for (int i = 0; i < 8; ++i) Picture("SYS/MS_FRM" + std::to_string(i), 32, 32);
        Picture("SYS/MS_CUR0", 96, 16);
        game = MakeGame();
    }
    // The frame was made with a reference to the host, so it goes first. The angle tables are put
    // back last, when nothing of the frame is left that could use them.
    void TearDown() override {
        game.reset();
        host.reset();
        gTrigTables = previousTables;
    }
    std::unique_ptr<GameTgsFrame> MakeGame() { return MakeGame(*host); }
    // The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    // Without a script the frame is returned bare, for a test whose own host creates the frame and
    // loads the script afterwards.
    std::unique_ptr<GameTgsFrame> MakeGame(GameScriptHost& owner, bool withScript = true) {
        auto frame = std::make_unique<GameTgsFrame>(owner, services, settings, Deps());
        if (!withScript) return frame;
        frame->SetScriptDirectory("SCRIPT\\");
        EXPECT_EQ(frame->LoadInitData("TGS_INIT.DAT"), 0);
        EXPECT_EQ(frame->LoadScript("A"), 0);
        EXPECT_EQ(frame->BuildScreen(&screen), 0);
        return frame;
    }
    std::vector<uint8_t> Save() {
        std::vector<uint8_t> state;
        EXPECT_EQ(game->SaveFrameState(&state, true), 0);
        return state;
    }
    // The state loaded into a new frame, which then resumes.
    void LoadFresh(const std::vector<uint8_t>& state) {
        // The old frame goes before the new one is made, as both work on the same canvases and
        // task list. What the scene shows afterwards can then only come from the state.
        game.reset();
        game = MakeGame();
        ByteReader in(state.data(), state.size());
        // An ASSERT here leaves only this helper and not the test that called it, so the checks
        // after a failed load still run.
        ASSERT_EQ(game->LoadFrameState(in, true), 0);
        // Bytes left over would mean that reading and writing disagree on the layout, even where
        // the values read so far look right.
        ASSERT_EQ(in.Remaining(), 0u);
        // The effects, windows and fade are checked after this call. The run is left open, so the
        // caller has to end it with EndRun.
        game->BeginRun(true);
    }
    // The screen's scene without its windows.
    std::vector<uint8_t> Pixels() {
        ImageSurface shot;
        EXPECT_EQ(shot.Create(1024, 576, 32, 0), 0);
        // The layer is drawn into a picture of its own and not taken from the presented output, so
        // transitions and the windows have no part in the comparison.
        EXPECT_EQ(game->Scene().SceneLayer(0)->RenderTo(&shot, 2, -1, false), 0);
        const uint8_t* bits = shot.GetBits();
        // The bytes are copied out because the surface goes when the function returns. At 32 bits
        // a 1024 by 576 picture takes at least 4096 bytes a row, and the pitch covers any padding
        // as well.
        return std::vector<uint8_t>(bits, bits + static_cast<size_t>(shot.GetPitch()) * 576);
    }
    // The words an effect was set up with, texts by their contents.
    static std::vector<std::string> Words(const EffectLogEntry& e) {
        std::vector<std::string> out;
        for (size_t k = 0; k < e.args.size(); ++k) {
            // The texts may be fewer than the arguments, hence the bound check. The prefix keeps a
            // text such as "5" apart from the number 5, and an argument with an empty text falls
            // back to its number.
            out.push_back(k < e.texts.size() && !e.texts[k].empty() ? "text " + e.texts[k] : std::to_string(e.args[k]));
        }
        return out;
    }
    // Counts over the whole test and not just the current frame, so take it before and after and
    // use the difference.
    size_t Crosses() const { return transitions.Of("cross").size(); }
    // One frame pass, then what the screen presented.
    std::vector<uint8_t> Presented() {
        // Calls the hook directly and not RunFramePass, so passes does not go up and endAfter has
        // no say here.
        services.pass();
        const ImageSurface& image = *output.GetImage();
        std::vector<uint8_t> pixels;
        for (int y = 0; y < 576; ++y) {
            const uint8_t* row = image.GetRowPointer(y);
            // Copying 4096 bytes from each row pointer leaves out any padding, so that pixel (x,
            // y) lies at 4 * (y * 1024 + x), as PresentedPixel expects.
            pixels.insert(pixels.end(), row, row + 4 * 1024);
        }
        return pixels;
    }
    // The bytes lie blue, green, red, and the fourth is dropped, so the result reads 0xRRGGBB.
    // Point (300, 300) starts at byte 1230000, and the bytes 48 30 20 there give 0x203048.
    static uint32_t PresentedPixel(const std::vector<uint8_t>& pixels, int x, int y) {
        const size_t at = 4 * (static_cast<size_t>(y) * 1024 + static_cast<size_t>(x));
        return static_cast<uint32_t>(pixels[at]) | static_cast<uint32_t>(pixels[at + 1]) << 8 |
               static_cast<uint32_t>(pixels[at + 2]) << 16;
    }

    RecordingTvpgl tvpgl;  // sprites bind their pictures through it
    // One set of tables serves every test of the fixture. SetUp only points the global at it, and
    // previousTables holds what TearDown puts back.
    static inline TrigTables trigTables;
    TrigTables* previousTables = nullptr;
    MemoryScriptFiles files;
    std::unique_ptr<GameScriptHost> host;
    PresentingServices services;
    MessageWindowSettings settings;
    // Declared after the host, services and settings it was made with, so it is also destroyed
    // before them if TearDown did not get to it.
    std::unique_ptr<GameTgsFrame> game;
};

// Each case starts one effect, notes the words it was set up with and its saved record, then loads
// the state into a new frame and expects the same words, the same record and exactly one more
// start.
TEST_F(SceneRebuild, LastingScreenEffectsStartAgainAsTheyWereStarted) {
    struct Case {
        const char* keyword;
        int slot;
        std::function<int(TgsScene&)> start;
    };
    // The keyword finds the effect in the log, and the slot is the screen record in which its
    // arguments are kept for saving. The arguments differ within most calls so that two swapped
    // ones would show.
    const Case cases[] = {
        {"noise", 1, [](TgsScene& s) { return s.Noise(1, 10, 20, 30); }},
        {"bg_panime", 2, [](TgsScene& s) { return s.BgPanime(1, "PATH.TXT", 100, 1, 0, 0, 2); }},
        {"quake", 0, [](TgsScene& s) { return s.Quake(3, 4, 5, 0, 0, 6, 7, 8, 0, 0); }},
        {"bg_rast", 1, [](TgsScene& s) { return s.BgRaster(1, 0, 11, 12, 13, -1, 0, 17, 18); }},
        {"bg_haze", 2, [](TgsScene& s) { return s.BgRaster(0, 2, 11, 12, 13, -2, 0, 17, 18); }},
        {"bg_loop", 0, [](TgsScene& s) { return s.BgLoop(0, 5, 6, 0); }},
        {"sp_parts", 1, [](TgsScene& s) { return s.LayerParts("SYS/CA001.TXT", 500, 2, 1, 1, 0, 1); }},
        {"bg_cross", 2, [](TgsScene& s) { return s.BgCross(7, -2, 1, 1); }},
        {"snow", 0, [](TgsScene& s) { return s.ParticleEffect(0, 2, 40, 1, "SNOW.OZG", 2, 3); }},
        {"rain", 1, [](TgsScene& s) { return s.ParticleEffect(1, 3, 40, 1, nullptr, 2, 3); }},
    };
    const std::string bg = Picture("BG01", 32, 16);
    for (const Case& c : cases) {
        // A frame of its own for each case, so that no effect of the case before is saved along
        // with this one.
        game.reset();
        game = MakeGame();
        ASSERT_EQ(game->Scene().SetBgImage(bg.c_str(), 0), 0) << c.keyword;
        ASSERT_EQ(c.start(game->Scene()), 0) << c.keyword;
        const std::vector<std::string> started = Words(*effects.Of(c.keyword).back());
        // Copied and not held by reference, because LoadFresh destroys the frame that owns the
        // record.
        const ScreenEffectRecord record = game->Scene().ScreenRecord(c.slot);
        const size_t made = effects.Of(c.keyword).size();
        LoadFresh(Save());
        const auto again = effects.Of(c.keyword);
        // The log still holds the start made by the test itself. A count of made would mean the
        // effect was lost, and made + 2 that it was started twice.
        ASSERT_EQ(again.size(), made + 1) << c.keyword << ": started once more";
        EXPECT_EQ(Words(*again.back()), started) << c.keyword;
        // Loading puts the background picture back as well. An effect started before that step, or
        // ended by it, would be in the log with the right words but already finished.
        EXPECT_FALSE(again.back()->finished) << c.keyword << ": the background's set-up did not stop it";
        const ScreenEffectRecord& now = game->Scene().ScreenRecord(c.slot);
        EXPECT_EQ(now.kind, record.kind) << c.keyword;
        EXPECT_EQ(std::vector<int32_t>(now.args, now.args + 6), std::vector<int32_t>(record.args, record.args + 6))
            << c.keyword;
        game->EndRun();
    }
}

TEST_F(SceneRebuild, ScreenQuakeStartsAgainWithItsArguments) {
    ASSERT_EQ(game->Scene().ScreenQuake(5, 6, 7, 0, 9, 3, true, false), 0);
    const std::vector<uint8_t> state = Save();
    LoadFresh(state);
    const auto quakes = transitions.Of("quake");
    ASSERT_EQ(quakes.size(), 2u);
    // Entry 0 is the test's own call and entry 1 the one made by the load. The 9 passed at index
    // 4, counting from 0, comes back as 0, while the 3 after it is kept.
    EXPECT_EQ(std::vector<ArgWord>(quakes[1]->args.begin(), quakes[1]->args.begin() + 6),
              (std::vector<ArgWord>{5, 6, 7, 0, 0, 3}))
        << "the fourth argument is not kept";
    EXPECT_TRUE(screen.IsTransitioning());
    EXPECT_EQ(game->Scene().QuakeRecord().active, 1);
    game->EndRun();
}

// Each case changes one side of the background's look and is checked twice: by the slot's saved
// bytes and by the rendered picture. The bytes alone would not show a value that was loaded but
// not applied to the layer.
TEST_F(SceneRebuild, BackgroundsComeBackWithTheirViewAndLook) {
    struct Case {
        const char* name;
        std::function<void(TgsScene&)> change;
    };
    const Case cases[] = {
        {"offset", [](TgsScene& s) { s.SetBgOffset(-20, 10, 0); }},
        {"view rectangle", [](TgsScene& s) { s.SetBgViewRect(100, 40, 512, 288, 0); }},
        {"rotation", [](TgsScene& s) { s.ApplyBgRot(64, "1.5", 512, 288, 0); }},
        {"negative and mirrored", [](TgsScene& s) { s.SetBgTone(3, true, false, false, 0); }},
        {"letterbox", [](TgsScene& s) { s.SetBgTone(0, false, false, true, 0); }},
        {"colour", [](TgsScene& s) { s.SetBgColour(0x204060, 0); }},
    };
    const std::string bg = Picture("BG02", 1024, 576);
    for (const Case& c : cases) {
        game.reset();
        game = MakeGame();
        TgsScene& s = game->Scene();
        ASSERT_EQ(s.SetBgImage(bg.c_str(), 0), 0) << c.name;
        c.change(s);
        // Only the part of the slot that goes into a save is copied, and it is copied by value, as
        // the frame is gone by the time it is compared.
        const BgSlotSaved before = s.Bg(0);
        const std::vector<uint8_t> picture = Pixels();
        LoadFresh(Save());
        // Both sides go through WriteBgSlot, so the comparison covers what is written to a save
        // and leaves out what lives only in the running slot. The arrays start as zeros, so no
        // chance bytes can differ.
        std::array<uint8_t, BgSlotSaved::kBytes> saved{}, loaded{};
        WriteBgSlot(before, saved);
        WriteBgSlot(game->Scene().Bg(0), loaded);
        EXPECT_EQ(loaded, saved) << c.name;
        // Compared inside EXPECT_TRUE, so a failure names the case without printing pixel values.
        EXPECT_TRUE(Pixels() == picture) << c.name;
        game->EndRun();
    }
}

TEST_F(SceneRebuild, FrozenSceneMovedAfterwardsComesBackAsItWasShown) {
    // Frozen first, then moved: the sprites went into the frozen picture and move with it.
    struct Case {
        const char* name;
        std::function<void(TgsScene&)> move;
    };
    const Case cases[] = {
        {"offset", [](TgsScene& s) { s.SetBgOffset(-40, 30, 0); }},
        {"view rectangle", [](TgsScene& s) { s.SetBgViewRect(100, 40, 512, 288, 0); }},
        {"rotation", [](TgsScene& s) { s.ApplyBgRot(64, "1.5", 512, 288, 0); }},
    };
    const std::string bg = Picture("BG08", 1024, 576);
    // A quarter of the screen in stripes, so that any move shows.
    std::vector<uint32_t> stripes(512 * 288);
    // The stripes are upright and 8 pixels wide: columns 0 to 7 give 0 and take the second colour,
    // 8 to 15 give 1 and take the first. A shift of 40 pixels is five stripes, an odd number, so
    // it swaps the colours. A shift of 16 would hide itself inside the pattern.
    for (size_t i = 0; i < stripes.size(); ++i) stripes[i] = (i % 512) / 8 % 2 ? 0xC02040 : 0x20C040;
    folder.Write("ch05.bmp", BuildBmp(BmpSpec{24, 512, 288}, stripes));
    const std::string ch = "CH05.BMP";
    for (const Case& c : cases) {
        game.reset();
        game = MakeGame();
        // The freeze needs a run that is going, since ending a run thaws the background.
        ASSERT_EQ(game->BeginRun(false), 0) << c.name;
        TgsScene& s = game->Scene();
        ASSERT_EQ(s.SetBgImage(bg.c_str(), 0), 0) << c.name;
        ASSERT_EQ(s.SetSpriteImage(0, ch.c_str(), 0, 0, false), 0) << c.name;
        ASSERT_EQ(s.PlaceSprite(0, 0, false, 0, 0), 0) << c.name;
        // The sprite has to be in place by now, as freezing takes it into the picture. The move
        // that follows then acts on background and sprite together.
        s.FreezeBg(true, 0, false);
        const std::vector<uint8_t> still = Pixels();
        c.move(s);
        const std::vector<uint8_t> picture = Pixels();
        // If the move changed nothing, the comparison after the load would pass without proving
        // anything.
        ASSERT_FALSE(picture == still) << c.name;
        // Saved while the run is still going. After EndRun the background is thawed, and the state
        // would no longer say that it was frozen.
        const std::vector<uint8_t> state = Save();
        game->EndRun();  // a load ends the run, which thaws the picture
        LoadFresh(state);
        EXPECT_EQ(game->Scene().Bg(0).frozen, 1) << c.name;
        EXPECT_TRUE(Pixels() == picture) << c.name;
        game->EndRun();
    }
}

TEST_F(SceneRebuild, PlayingAnimationIsLoadedAtItsSectionAndPlaysAgain) {
    QadSpec spec;
    spec.frameWidth = 16;
    spec.frameHeight = 16;
    spec.records = {{0, 100, 0, 0, 0}, QadEnd()};
    folder.Write("anim.qad", BuildQad(spec).bytes);
    TgsScene& s = game->Scene();
    ASSERT_EQ(s.BgAnime("ANIM.QAD", 0, 2, 0), 0);
    ASSERT_EQ(s.ControlBgAnime(0, 1, 0, 0), 0);
    // Set straight in the slot after the animation has started, so that the load has an offset to
    // keep while it sets the animation up again.
    s.Bg(0).offsetX = 30;
    const std::vector<uint8_t> state = Save();
    LoadFresh(state);
    // The last entry is the one the new frame started. The first belongs to the frame that
    // LoadFresh destroyed.
    const EffectLogEntry* anime = effects.Of("bg_anime").back();
    EXPECT_FALSE(anime->finished);
    EXPECT_EQ(anime->args[2], 0) << "section";
    EXPECT_EQ(anime->args[3], 2) << "starting record";
    // Exactly one command is expected, the play command. None would leave the animation loaded but
    // standing still.
    ASSERT_EQ(anime->commands.size(), 1u);
    EXPECT_EQ(anime->commands[0][0], 1) << "played";
    const BgSlotRecord& bg = game->Scene().Bg(0);
    EXPECT_STREQ(bg.animeName, "ANIM.QAD");
    EXPECT_EQ(bg.animeMode, 1);
    EXPECT_EQ(bg.offsetX, 30) << "the saved offsets stay";
    game->EndRun();
}

// The state is written by hand here and not saved from a scene, so the two pending kinds can be
// set directly: kind 1 is a path with its text, kind 2 a parts table known by its number.
TEST_F(SceneRebuild, SpritesStartWhatTheyHadPendingAgain) {
    const std::string ch = Picture("CH01", 8, 8);
    FrameStateRecords r;
    // SpriteIndex takes the slot number last and GetSpriteSlotRecord takes it first: (0, 0, 1)
    // here is read back below as (1, 0, 0).
    FrameStateSprite& path = r.sprites[FrameStateRecords::SpriteIndex(0, 0, 1)];
    path.name = ch;
    path.character = 8;
    path.pendingKind = 1;
    path.pendingArgument = 250;
    path.pendingText = "PATH.TXT";
    FrameStateSprite& parts = r.sprites[FrameStateRecords::SpriteIndex(1, 0, 0)];
    parts.name = ch;
    parts.character = 2;
    parts.pendingKind = 2;
    // Only the number is stored and no text, so the load has to work out the table's file name
    // again from the number and the picture.
    parts.pendingArgument = 3;
    LoadFresh(WriteFrameState(r).bytes);

    const auto paths = effects.Of("sp_panime");
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0]->texts[1], "PATH.TXT");
    EXPECT_EQ(paths[0]->args[2], 250);
    EXPECT_EQ(paths[0]->args[3], 1) << "looping";
    const SpriteSlotRecord* pathSlot = game->Scene().GetSpriteSlotRecord(1, 0, 0);
    // The record must still say what is pending after it was started again. Otherwise a second
    // save made after the load would lose it.
    EXPECT_EQ(pathSlot->pendingKind, 1);
    EXPECT_STREQ(pathSlot->pendingText, "PATH.TXT");

    const auto tables = effects.Of("sp_parts");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0]->texts[0], "SYS/CA043.TXT") << "a middle-sized picture's table 3";
    const SpriteSlotRecord* partsSlot = game->Scene().GetSpriteSlotRecord(0, 0, 1);
    EXPECT_EQ(partsSlot->pendingKind, 2);
    EXPECT_EQ(partsSlot->pendingArgument, 3);
    game->EndRun();
}

TEST_F(SceneRebuild, WindowsComeBackWithTheirLayoutFramesAndPageWait) {
    // The voices are named by the texts of windows 2 and 3, and the speakers found here decide
    // which frame image those windows get.
    services.speakers = {{"V6", 6}, {"V7", 7}};
    FrameStateRecords r;
    r.messageNumber = 1;
    r.windowIndex = 1;
    r.pageWaiting = 1;
    // Names the window whose voice is played again. TakeVoicedPage below has to give V6, the voice
    // in the texts of window 2.
    r.voicedWindow = 2;
    // Four one-byte letters, which is where the count of 4 drawn characters below comes from.
    const std::vector<uint8_t> page{'p', 'a', 'g', 'e'};
    // Window 1: the current one, anchored at its left edge, a fixed frame and its own opacity.
    FrameStateWindow& w1 = r.windows[1];
    w1.anchorX = 300;
    w1.anchorY = 400;
    w1.anchorMode = 1;
    w1.frameChoice = 3;
    w1.opacity = 90;
    w1.visible = 1;
    w1.endZoom = 1.5F;
    w1.endAngle = 32;
    w1.pivotX = 10;
    w1.pivotY = 20;
    r.texts[1] = {page, "Kei", ""};
    // Windows 2 and 3: frames chosen by the voice (speaker 6 shows image 7, speaker 7 wraps to 0).
    r.windows[2].visible = 1;
    // A frame number that no longer fits the voice, like the 4 of window 3 below. The load has to
    // choose again and not take over what was drawn when the state was saved.
    r.windows[2].drawnFrame = 5;
    r.texts[2] = {page, "", "V6"};
    r.windows[3].drawnFrame = 4;
    r.texts[3] = {page, "", "V7"};
    // Window 4: shown when saved but without text.
    r.windows[4].visible = 1;
    r.machine.offset = 6;
    LoadFresh(WriteFrameState(r).bytes);

    MessageWindowFrame& windows = game->MessageWindows();
    const MessageTextWindow& current = windows.Window(1);
    EXPECT_EQ(current.AnchorMode(), 1);
    EXPECT_EQ(current.AnchorX(), 300);
    EXPECT_EQ(current.AnchorY(), 400);
    EXPECT_EQ(windows.Slot(1).drawnFrame, 3);
    EXPECT_EQ(windows.Slot(1).opacity, 90);
    EXPECT_EQ(current.Speaker(), "Kei");
    EXPECT_TRUE(current.IsVisible());
    EXPECT_TRUE(current.IsWaitCursorShown()) << "the page waits for its click";
    // Laid out and drawn at once, in the waiting window and the others alike.
    EXPECT_EQ(current.CharactersDrawn(), 4);
    EXPECT_EQ(windows.Window(2).CharactersDrawn(), 4);
    EXPECT_EQ(windows.Window(1).GetSprite().GetZoom(), 1.5);
    EXPECT_EQ(windows.Window(1).GetSprite().GetAngle(), 32);
    // The image is the speaker number plus one among the eight frame images 0 to 7. Speaker 6
    // gives 7, and speaker 7 would give 8, which wraps to 0.
    EXPECT_EQ(windows.Slot(2).drawnFrame, 7);
    EXPECT_EQ(windows.Slot(3).drawnFrame, 0);
    // Only the current window waits for a click. This one has the same text, fully drawn, but must
    // not show a cursor.
    EXPECT_FALSE(windows.Window(2).IsWaitCursorShown());
    EXPECT_TRUE(windows.Window(2).IsVisible());
    EXPECT_FALSE(windows.Window(3).IsVisible()) << "as its record says";
    EXPECT_EQ(windows.Slot(4).visible, 0) << "no text: hidden";
    EXPECT_EQ(windows.TakeVoicedPage(), "V6") << "the voiced page replays again";
    game->EndRun();
}

// The fade is counted in the transition log as a "cross". Each case changes one thing on a scene
// with a background picture and says how many crosses the load may add.
TEST_F(SceneRebuild, LoadFadesInOnlyWhenAskedAndNothingMoves) {
    const std::string bg = Picture("BG03", 32, 16);
    const std::string ch = Picture("CH02", 8, 8);
    struct Case {
        const char* name;
        uint8_t option0_0;
        std::function<void(TgsScene&)> change;
        size_t crosses;
    };
    // Noise, a looping path and a screen quake go on moving by themselves, so they rule the fade
    // out. A black background with no sprites has nothing to fade to, while one sprite on the same
    // black brings the fade back.
    const Case cases[] = {
        {"a still picture", 0, [](TgsScene&) {}, 1},
        {"option set", 1, [](TgsScene&) {}, 0},
        {"noise", 0, [](TgsScene& s) { s.Noise(0, 1, 2, 3); }, 0},
        {"a looping path", 0,
         [&ch](TgsScene& s) {
             s.SetSpriteImage(0, ch.c_str(), 0, 0, false);
             s.SpPanime(0, "PATH.TXT", 100, 0, 0, true);
         },
         0},
        {"a screen quake", 0, [](TgsScene& s) { s.ScreenQuake(1, 2, 3, 0, 0, 0, true, false); }, 0},
        {"black and empty", 0, [](TgsScene& s) { s.SetBgColour(0, 0); }, 0},
        {"black with a sprite", 0,
         [&ch](TgsScene& s) {
             s.SetBgColour(0, 0);
             s.SetSpriteImage(0, ch.c_str(), 0, 0, false);
         },
         1},
    };
    for (const Case& c : cases) {
        // The option is set while the scene is built and saved, so that no fade of this part gets
        // into the count. The case's own value is put in just before the load.
        settings.option0_0 = 1;
        game.reset();
        game = MakeGame();
        ASSERT_EQ(game->Scene().SetBgImage(bg.c_str(), 0), 0);
        c.change(game->Scene());
        const std::vector<uint8_t> state = Save();
        const size_t before = Crosses();
        settings.option0_0 = c.option0_0;
        LoadFresh(state);
        ASSERT_EQ(Crosses() - before, c.crosses) << c.name;
        if (c.crosses) {
            EXPECT_EQ(transitions.Of("cross").back()->args[0], 500) << c.name;
            // BeginRun comes back only after the fade has run out, so by now the transition must
            // be gone and not just started.
            EXPECT_TRUE(transitions.Of("cross").back()->destroyed) << c.name << ": waited for";
            EXPECT_FALSE(screen.IsTransitioning()) << c.name;
        }
        game->EndRun();
    }
}

TEST_F(SceneRebuild, GameEndingDuringTheFadeIsReported) {
    const std::string bg = Picture("BG05", 32, 16);
    ASSERT_EQ(game->Scene().SetBgImage(bg.c_str(), 0), 0);
    settings.option0_0 = 0;
    const std::vector<uint8_t> state = Save();
    game.reset();
    game = MakeGame();
    // The steps of LoadFresh are done by hand, because the end has to be set between the load and
    // the start of the run.
    ByteReader in(state.data(), state.size());
    ASSERT_EQ(game->LoadFrameState(in, true), 0);
    // The next pass is the first to return 0, which falls into the fade that BeginRun waits for.
    services.endAfter = services.passes;
    EXPECT_EQ(game->BeginRun(true), -1);
    // The loaded state is let go even though the run could not start, so a later start cannot pick
    // it up again.
    EXPECT_EQ(game->LoadedState(), nullptr);
    game->EndRun();
}

// The player's notice as a task on the effect list that counts its runs.
class CountingNotice final : public PlayerDialog {
public:
    class Task final : public TaskBase {
    public:
        explicit Task(int* runs) : runs_(runs) {}
        // Returning 0 keeps the task on the list, so it counts once for each interval that it is
        // not paused.
        int Update(uint32_t) override {
            ++*runs_;
            return 0;
        }
        void Finish() override {}

    private:
        int* runs_;
    };
    explicit CountingNotice(TimerTaskList& tasks) : tasks_(tasks) {}
    // The task writes to runs through a pointer into this object, so it must be off the list
    // before the object goes.
    ~CountingNotice() override { HideNotice(); }
    void ShowNotice(const char*, int32_t) override {
        task_ = new Task(&runs);
        tasks_.Add(task_, 0, 16, 0);
    }
    void HideNotice() override {
        // Clearing the pointer makes a second call harmless, such as the one from the destructor
        // after the notice was already hidden.
        if (task_) tasks_.Destroy(task_);
        task_ = nullptr;
    }
    void PauseNotice() override {
        calls.emplace_back("pause");
        tasks_.PauseTask(task_);
    }
    void ResumeNotice() override {
        calls.emplace_back("resume");
        tasks_.ResumeTask(task_);
    }
    int Ask(const char*) override { return 0; }
    std::vector<std::string> calls;
    int runs = 0;

private:
    TimerTaskList& tasks_;
    Task* task_ = nullptr;
};

// The notice is a task on the same list as the effects, so it would go on running while BeginRun
// waits for the fade. The test compares its count during the fade with the count just before, then
// checks that it carries on.
TEST_F(SceneRebuild, NoticeHoldsStillWhileTheLoadFadesIn) {
    const std::string bg = Picture("BG07", 32, 16);
    ASSERT_EQ(game->Scene().SetBgImage(bg.c_str(), 0), 0);
    const std::vector<uint8_t> state = Save();
    const std::vector<uint8_t> config(256, 0);
    struct Case {
        const char* name;
        uint8_t option0_0;
        bool ending;
        std::vector<std::string> calls;
    };
    // The pause and the resume have to come as a pair even if the game ends in the fade. A notice
    // left paused would stand still for good.
    const Case cases[] = {
        {"fading in", 0, false, {"pause", "resume"}},
        {"no fade", 1, false, {}},
        {"the game ends in the fade", 0, true, {"pause", "resume"}},
    };
    // The notice's count at every pass while the cross runs.
    std::vector<int> duringFade;
    // Null outside the measured part of a case, so that passes made while no notice exists read
    // nothing.
    const int* runs = nullptr;
    const std::function<void()> plain = services.pass;
    // Runs the plain pass first and reads the count afterwards, so a notice task that ran in this
    // very pass would show. The lambda refers to locals of the test, which is why the plain hook
    // is put back at the end.
    services.pass = [&] {
        plain();
        if (runs && screen.IsTransitioning()) duringFade.push_back(*runs);
    };
    for (const Case& c : cases) {
        settings.option0_0 = c.option0_0;
        game.reset();
        game = MakeGame();
        CountingNotice notice(tasks);
        game->AttachPlayer({nullptr, nullptr, &notice, nullptr, nullptr, nullptr}, config.data());
        notice.ShowNotice("loaded", 850);
        runs = &notice.runs;
        duringFade.clear();
        ByteReader in(state.data(), state.size());
        ASSERT_EQ(game->LoadFrameState(in, true), 0) << c.name;
        // One step before the run starts, to show that the notice does run when nothing holds it.
        // A count that stayed at 0 throughout would otherwise look like a notice held still.
        clock.AdvanceMs(16);
        tasks.RunDue(platform::timeGetTime());
        const int before = notice.runs;
        ASSERT_EQ(before, 1) << c.name;
        // With passes + 1 the first pass of the fade goes through and the second returns 0, so the
        // game ends when the notice is already paused.
        services.endAfter = c.ending ? services.passes + 1 : 1000000;
        EXPECT_EQ(game->BeginRun(true), c.ending ? -1 : 0) << c.name;
        EXPECT_EQ(notice.calls, c.calls) << c.name;
        if (!c.ending) {
            EXPECT_EQ(duringFade.empty(), c.option0_0 != 0) << c.name;
        }
        // A vector of the same length filled with the count from before the fade, so each recorded
        // pass is checked at once. It holds trivially when nothing was recorded, hence the check
        // for emptiness above.
        EXPECT_EQ(duringFade, std::vector<int>(duringFade.size(), before)) << c.name << ": held still";
        // Afterwards it runs on.
        const int held = notice.runs;
        clock.AdvanceMs(16);
        tasks.RunDue(platform::timeGetTime());
        // One 16 ms step gives exactly one run. The time spent paused must not be made up for by
        // extra runs.
        EXPECT_EQ(notice.runs, held + 1) << c.name;
        // Cleared before the notice goes out of scope. The frame, which was given a pointer to the
        // notice, is also destroyed before it.
        runs = nullptr;
        services.endAfter = 1000000;
        game->EndRun();
        game.reset();
    }
    services.pass = plain;
}

// A transition that works on the current picture alone.
class SingleTransition final : public RecordingTransition {
public:
    using RecordingTransition::RecordingTransition;
    int GetKind() const override { return kTransitionSingle; }
};

TEST_F(SceneRebuild, ThumbnailDuringASceneChangeShowsTheSceneItLeadsTo) {
    TgsScene& s = game->Scene();
    // Scene 0 is red and scene 1 blue, so the first pixel of the thumbnail tells which of the two
    // was drawn.
    s.SetBgColour(0xFF0000, 0);
    s.SetBgColour(0x0000FF, 1);
    auto corner = [this](bool windowsOut) {
        SaveSlotHeader header;
        EXPECT_EQ(game->RenderSaveThumbnail(&header, windowsOut), 0);
        return std::vector<uint8_t>(header.thumbnail.begin(), header.thumbnail.begin() + 3);
    };
    // Bytes in the order blue, green, red: 0xFF0000 is stored as 0, 0, FF and 0x0000FF as FF, 0,
    // 0.
    const std::vector<uint8_t> red{0, 0, 0xFF}, blue{0xFF, 0, 0};
    EXPECT_EQ(corner(true), red);
    ASSERT_EQ(s.StartNamedTransition(&screen, "cross", 1, true, {1000}), 0);
    EXPECT_EQ(corner(true), blue) << "two pictures: the next scene";
    screen.EndTransition(false);
    TransitionLogEntry entry;
    ASSERT_EQ(screen.BeginTransition(new SingleTransition("tone", &entry), 0, false, false), 0);
    // Nothing is being led up to when a transition works on one picture, so the thumbnail stays
    // with scene 0 although scene 1 still holds its blue.
    EXPECT_EQ(corner(true), red) << "one picture: the screen itself";
    // The transition was given a pointer to the local entry, so it is ended before the entry goes.
    screen.EndTransition(false);
}

// The state is filled with values other than the defaults in many places, loaded, and saved again.
// A field that is read but not kept, or kept but not written, changes the bytes.
TEST_F(SceneRebuild, WrittenStateLoadsAndIsWrittenBackTheSame) {
    const std::string bg = Picture("BG04", 32, 16);
    const std::string ch = Picture("CH03", 8, 8);
    FrameStateRecords r;
    r.messageNumber = 1;
    r.machine.offset = 6;
    r.windowIndex = 2;
    r.seCounter = 3;
    r.tint = 1;
    r.ruleFlipH = 1;
    r.choiceMarks = {1, 0, 1, 0, 0};
    r.bg[0].name = bg;
    r.bg[0].tone = 1;
    r.bg[1].colour = 0x102030;
    FrameStateSprite& sprite = r.sprites[FrameStateRecords::SpriteIndex(0, 0, 2)];
    sprite.name = ch;
    sprite.character = 8;
    sprite.x = 600;
    sprite.y = 576;
    sprite.originX = 512;
    sprite.originY = 576;
    sprite.priority = 20200;
    sprite.alpha = 128;
    sprite.tone = 2;
    r.windows[2] = {100, 200, 1, 2, 100, 200, 4, 70, 4, 0.0F, 0, 0, 0};
    r.texts[2] = {{'h', 'e', 'l', 'l', 'o'}, "Kei", "V01"};
    r.loops[1] = {"SE_RAIN", 1};
    r.title = "chapter";
    const FieldFile written = WriteFrameState(r);
    LoadFresh(written.bytes);

    TgsScene& s = game->Scene();
    ASSERT_NE(s.Bg(0).image.Get(), nullptr);
    const SpriteSlotRecord* slot = s.GetSpriteSlotRecord(2, 0, 0);
    ASSERT_NE(slot->sprite, nullptr);
    EXPECT_EQ(slot->sprite->GetAlpha(), 128);
    // The saved x is that of the sprite's origin, so the left edge lies at 600 - 512 = 88.
    EXPECT_EQ(slot->sprite->GetX(), 600 - 512);
    EXPECT_EQ(game->MessageWindows().Window(2).Speaker(), "Kei");
    EXPECT_EQ(game->saveTitle, "chapter");
    // The whole state has to match, so it may only hold values that a load leaves alone. A frame
    // number that the load chooses anew, like the 5 that becomes 7 in the windows' test, would
    // come back different.
    EXPECT_EQ(Save(), written.bytes);
    game->EndRun();
}

TEST_F(SceneRebuild, SlotFileLoadsBackTheSamePictureVariablesAndLoopingSounds) {
    // The host made below creates its own frame over the same screen, so the fixture's frame has
    // to go first.
    game.reset();
    FakeAppNativeServices app;
    app.settings.assign(192, 0);
    app.settings[30] = 1;  // the history is saved
    TempFolder saves;
    RecordingHostServices hostServices;
    // The frame comes back without a script, as the test loads one itself once the host has
    // created the frame.
    hostServices.makeFrame = [this](GameScriptHost& owner) { return MakeGame(owner, false); };
    GameScriptHost gameHost(&hostServices);
    gameHost.SetFileAccess(&files);
    SobVariablesFile variables;
    variables.data.assign(4, 0);
    variables.variables = {{0, 1, 0, 4}};
    files.files["V"] = BuildVariablesFile(variables);
    ASSERT_EQ(gameHost.LoadProgram(nullptr, "V", nullptr, true, true), 0);
    gameHost.SetSaveFolder(saves.Engine());
    ASSERT_EQ(gameHost.CreateFrame(&screen), 0);
    auto* frame = dynamic_cast<GameTgsFrame*>(gameHost.Frame());
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->LoadScript("A"), 0);
    ASSERT_EQ(frame->BeginRun(false), 0);
    // Looks the storage up on each call, so the value is read from the live variables of that
    // moment and not through an address from before the load.
    auto variable = [&]() -> int32_t& {
        return *reinterpret_cast<int32_t*>(gameHost.Arena().Ptr(gameHost.VariableStorage(gameHost.LiveVariables(), 0)));
    };

    TgsScene& s = frame->Scene();
    const std::string bg = Picture("BG06", 64, 32), ch = Picture("CH04", 8, 8);
    ASSERT_EQ(s.SetBgImage(bg.c_str(), 0), 0);
    ASSERT_EQ(s.SetSpriteImage(1, ch.c_str(), 0, 0, false), 0);
    ASSERT_EQ(s.PlaceSprite(1, 0, false, 0, 0), 0);
    ASSERT_EQ(s.SetSpriteTone(1, 2, false, false, 0, 0), 0);
    s.SetSoundLoop(9, "SE_RAIN", 1);
    variable() = 41;
    auto pixels = [&] {
        ImageSurface shot;
        EXPECT_EQ(shot.Create(1024, 576, 32, 0), 0);
        EXPECT_EQ(s.SceneLayer(0)->RenderTo(&shot, 2, -1, false), 0);
        return std::vector<uint8_t>(shot.GetBits(), shot.GetBits() + static_cast<size_t>(shot.GetPitch()) * 576);
    };
    const std::vector<uint8_t> saved = pixels();
    ASSERT_EQ(gameHost.WriteSaveFile(1, 0), 0);

    // Everything the save holds is changed: the picture, the sprite, the sound loop and the
    // variable. Whatever has its old value after the load was therefore put back by the load.
    s.SetBgColour(0x00FF00, 0);
    s.ClearSprites(0, -1);
    s.SetSoundLoop(9, "", 0);
    variable() = 7;
    // Makes sure the scene really looks different now, or the picture check after the load would
    // prove nothing.
    ASSERT_NE(pixels(), saved);
    // A pending load ends the run; the main script loads and resumes it.
    frame->EndRun();
    ASSERT_EQ(gameHost.LoadSaveFile(1, 0), 0);
    // The same frame resumes here and no new one is made, so the references to the frame and its
    // scene taken above stay good.
    ASSERT_EQ(frame->BeginRun(true), 0);
    EXPECT_TRUE(pixels() == saved) << "the same picture";
    EXPECT_EQ(variable(), 41);
    EXPECT_EQ(s.SoundRecordName(9), "SE_RAIN");
    EXPECT_EQ(Crosses(), 0u) << "option0_0 set: no fade";
    frame->EndRun();
}

// When a run ends for a load or a return to the title, its last picture stays on screen until
// the next one is up; a run that just ends takes its scene down with it.
TEST_F(SceneRebuild, SnapshotKeepsTheLastPictureOnScreenOnceTheRunEnds) {
    const std::string bg = Picture("BG07", 64, 32), ch = Picture("CH05", 8, 8);
    const auto shown = [this] { return Presented(); };
    for (const bool snapshot : {true, false}) {
        SCOPED_TRACE(snapshot ? "snapshot" : "no snapshot");
        game.reset();
        game = MakeGame();
        ASSERT_EQ(game->BeginRun(false), 0);
        TgsScene& s = game->Scene();
        ASSERT_EQ(s.SetBgImage(bg.c_str(), 0), 0);
        ASSERT_EQ(s.SetSpriteImage(1, ch.c_str(), 0, 0, false), 0);
        ASSERT_EQ(s.PlaceSprite(1, 0, false, 0, 0), 0);
        // Taken while the run is going, as the picture that the snapshot has to hold.
        const std::vector<uint8_t> before = shown();
        if (snapshot) {
            // The snapshot comes before EndRun, because ending the run takes the scene down and
            // there would be nothing left to keep.
            ASSERT_EQ(game->SnapshotScreen(), 0);
        }
        game->EndRun();
        // One check for both rounds: with a snapshot the screen must look the same, without one it
        // must look different.
        EXPECT_EQ(shown() == before, snapshot);
    }
}

// The kept picture is what the screen shows behind whatever is not the run's: a notice that
// goes after the run ended uncovers the last picture, not a hole. The next run, a colour the
// main script sets, or the frame's end let it go; a canvas that outlives the frame keeps none
// of the frame's pictures.
TEST_F(SceneRebuild, KeptPictureStaysBehindWhatChangesUntilSomethingElseIsShown) {
    const std::string bg = Picture("BG07", 64, 32), ch = Picture("CH05", 8, 8);
    ImageSurface noticeImage;
    ASSERT_EQ(noticeImage.Create(40, 20, 32, 0), 0);
    noticeImage.FillArgbRect(0xFFFF0000u, nullptr);
    Sprite notice;  // as the in-game notice: in the screen's list, tagged -1, not the run's
    ASSERT_EQ(notice.SetImage(&noticeImage, nullptr, 900, 100), 0);
    ASSERT_EQ(screen.GetLayer()->GetDrawList()->Insert(&notice, 5, 0), DrawList::kOk);
    notice.SetOwnerTag(-1);
    // A failed ASSERT leaves only the lambda. The scene has to be put up again for each part
    // below, since each part ends its run.
    const auto sceneUp = [&] {
        ASSERT_EQ(game->BeginRun(false), 0);
        ASSERT_EQ(game->Scene().SetBgImage(bg.c_str(), 0), 0);
        ASSERT_EQ(game->Scene().SetSpriteImage(1, ch.c_str(), 0, 0, false), 0);
        ASSERT_EQ(game->Scene().PlaceSprite(1, 0, false, 0, 0), 0);
    };
    sceneUp();
    notice.SetVisible(0);
    // Both references are taken during the run, once without and once with the notice, so that
    // each state after the run has a picture to be measured against.
    const std::vector<uint8_t> scene = Presented();
    notice.SetVisible(1);
    const std::vector<uint8_t> withNotice = Presented();
    ASSERT_NE(withNotice, scene);
    ASSERT_EQ(game->SnapshotScreen(), 0);
    game->EndRun();
    EXPECT_EQ(Presented(), withNotice) << "the notice still drawn over the last picture";
    notice.SetVisible(0);
    EXPECT_EQ(Presented(), scene) << "the notice gone: the last picture behind it";
    // Marks the whole screen for repainting. Without it the check could pass on pixels that were
    // simply left over from before.
    screen.GetLayer()->InvalidateAll();
    EXPECT_EQ(Presented(), scene) << "a whole repaint shows it too";

    // A new run paints over it as it goes (its windows start at the corner): until then the
    // picture stays.
    ASSERT_EQ(game->BeginRun(false), 0);
    // The point (20, 20) lies within the 64 by 32 background picture. The next line makes sure it
    // is not black there, or an empty screen would pass as the kept picture.
    EXPECT_EQ(PresentedPixel(Presented(), 20, 20), PresentedPixel(scene, 20, 20));
    ASSERT_NE(PresentedPixel(scene, 20, 20), 0u) << "a point of the background picture";
    screen.GetLayer()->InvalidateAll();
    EXPECT_NE(Presented(), scene) << "the run's own background, not the last picture";
    game->EndRun();

    // A colour set while no run is up replaces it.
    sceneUp();
    ASSERT_EQ(game->SnapshotScreen(), 0);
    game->EndRun();
    screen.GetLayer()->SetBackgroundPixel(0xFF203048u, true);
    const std::vector<uint8_t> title = Presented();
    // The point (300, 300) lies outside the 64 by 32 picture, and the notice is hidden, so the
    // plain background colour shows there.
    EXPECT_EQ(PresentedPixel(title, 300, 300), 0x203048u);

    // The frame goes while its picture is shown: the canvas repaints without it.
    sceneUp();
    ASSERT_EQ(game->SnapshotScreen(), 0);
    game->EndRun();
    game.reset();
    // The canvas lives on after the frame. The full repaint makes it draw from what it still
    // holds, and that must no longer include the picture of the destroyed frame.
    screen.GetLayer()->InvalidateAll();
    EXPECT_NE(Presented(), scene);
    // The sprite is a local and the screen outlives it, so it has to leave the screen's list
    // before the test returns.
    notice.RemoveFromList();
}

// Music started by the scenario comes back after a load as it was started: a looping
// track still plays long after its end, a track played once has stopped.
TEST_F(SceneRebuild, LoadedMusicLoopsOnlyWhenItWasStartedLooping) {
    platform::SoftwareMixer::Instance().SetOutputRate(44100);
    SoundDevice device;
    ASSERT_EQ(device.Create(nullptr, false, false, nullptr), 0);
    MemorySoundSource source;
    source.AddPcm("BGM\\BGM03.OGG", PcmBytes(Flat(44100, 1000)), PcmFormat(2, 44100, 16));  // one second
    // Given back however the test ends.
    struct Globals {
        SoundDevice* device = gSoundDevice;
        SoundSource* source = gSoundSource;
        ~Globals() {
            gSoundDevice = device;
            gSoundSource = source;
        }
    } previous;
    gSoundDevice = &device;
    gSoundSource = &source;
    platform::HeadlessAudio audio;
    // Belongs to the host and not to the frame, so the reference stays good while frames are
    // destroyed and made again.
    StreamingSoundBuffer& music = host->Sound().CurrentBgm();
    // Past the track's end, the feeder keeping up with the mixer.
    const auto playFor = [&](uint32_t ms) {
        // Goes in steps of 50 ms, so 3000 ms takes 60 steps. The feeder works in real time while
        // the clock is a fake one, so each step first waits for it to settle. The wait ends after
        // 20000 tries of 200 microseconds, at least 4 seconds, so that a stuck feeder cannot hang
        // the test.
        for (uint32_t t = 0; t < ms; t += 50) {
            for (int i = 0; i < 20000 && !music.IsFeederSettled(); ++i) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            clock.AdvanceMs(50);
            audio.Pump();
        }
    };
    struct Case {
        const char* name;
        int32_t loop;
    };
    for (const Case c : {Case{"looping", 1}, Case{"once", 0}}) {
        game.reset();
        game = MakeGame();
        ASSERT_EQ(game->Ops().PlayBgmNumber(3, 0, c.loop), 0) << c.name;
        const std::vector<uint8_t> state = Save();
        // The title's silence between the save and the load.
        PlayBgmNumber(0, 0, true);
        // The track must be silent before the load, or the check that it plays afterwards could be
        // met by the playback the test started itself.
        ASSERT_FALSE(music.IsPlaying(nullptr, nullptr)) << c.name;
        LoadFresh(state);
        EXPECT_EQ(CurrentBgmNumber(), 3) << c.name;
        ASSERT_TRUE(music.IsPlaying(nullptr, nullptr)) << c.name << ": started again";
        playFor(3000);
        // The track lasts one second and three have gone by, so only a track that loops can still
        // be playing.
        EXPECT_EQ(music.IsPlaying(nullptr, nullptr), c.loop != 0) << c.name << ": well past the track's end";
        game->EndRun();
        // Stops the looping track so that the next case starts from silence.
        PlayBgmNumber(0, 0, true);
    }
    // The frame goes while the device and the source are still there. Both are locals and are
    // destroyed when the test returns, which is before TearDown.
    game.reset();
}

}  // namespace
}  // namespace pmk
