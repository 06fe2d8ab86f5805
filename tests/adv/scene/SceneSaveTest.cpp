// A game frame's scene saved, changed and loaded again comes back as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "adv/tgs/GameTgsFrame.h"
#include "graphics/ImageSurface.h"
#include "script/host/GameScriptHost.h"
#include "tests/adv/scene/SceneFixture.h"
#include "tests/support/QuietFrameServices.h"
#include "tests/support/ScenarioAssembler.h"
#include "tests/support/TobWriter.h"

namespace pmk {
namespace {

using namespace testsupport;

// Runs a whole game frame on a one-page script held in memory, so that a test can change the
// scene, save the frame's state, change the scene again and load it back.
class SceneSave : public SceneTest {
protected:
    void SetUp() override {
        scene.reset();  // the game frame makes its own over the same canvases
        host = std::make_unique<GameScriptHost>();
        host->SetFileAccess(&files);
        files.files["SCRIPT\\TGS_INIT.DAT"] = WriteTgsInit({{"A", 4, 0}}).bytes;
        TobSpec tob;
        tob.code = ScenarioAssembler().Text("page").End().Code();
        tob.entries = {0};
        files.files["SCRIPT\\A.TOB"] = WriteTob(tob).bytes;
        // Quiet frame passes present nothing, so no loaded picture fades in.
        settings.option0_0 = 1;
        game = std::make_unique<GameTgsFrame>(*host, quiet, settings, Deps());
        // Comes before the loads: they pass bare names, while the files are stored under SCRIPT\.
        game->SetScriptDirectory("SCRIPT\\");
        ASSERT_EQ(game->LoadInitData("TGS_INIT.DAT"), 0);
        ASSERT_EQ(game->LoadScript("A"), 0);
        // A run starts on a built screen: the scene's own canvas.
        ASSERT_EQ(game->BuildScreen(&screen), 0);
    }
    void TearDown() override {
        // The frame was built on a reference to the host, so it goes first.
        game.reset();
        host.reset();
    }
    // Reads the first pixel of row y as one 32-bit word. Without an image it gives 0, so a test
    // that compares pixels also has to check that the image is there.
    uint32_t BgPixel(int y) const {
        const BgSlotRecord& bg = game->Scene().Bg(0);
        return bg.image ? *reinterpret_cast<const uint32_t*>(bg.image->GetRowPointer(y)) : 0;
    }

    MemoryScriptFiles files;
    std::unique_ptr<GameScriptHost> host;
    QuietFrameServices quiet;
    MessageWindowSettings settings;
    std::unique_ptr<GameTgsFrame> game;
};

TEST_F(SceneSave, LoadedSceneShowsTheSavedBackgroundWithItsTone) {
    TgsScene& s = game->Scene();
    const std::string saved = Picture("BG05", 32, 16);
    const std::string other = Picture("BG06", 32, 16);
    ASSERT_EQ(s.SetBgImage(saved.c_str(), 0), 0);
    ASSERT_EQ(s.SetBgTone(3, true, false, false, 0), 0);
    // Taken with tone and mirroring already applied, so it is what the loaded scene has to show
    // again.
    const uint32_t before = BgPixel(3);
    std::vector<uint8_t> state;
    ASSERT_EQ(game->SaveFrameState(&state, true), 0);

    // Another picture with a neutral tone replaces the saved one, so nothing left over from before
    // the save can satisfy the checks.
    ASSERT_EQ(s.SetBgImage(other.c_str(), 0), 0);
    ASSERT_EQ(s.SetBgTone(0, false, false, false, 0), 0);
    ByteReader in(state.data(), state.size());
    ASSERT_EQ(game->LoadFrameState(in, true), 0);
    // The checks come after the run has begun, not straight after the load; EndRun closes the run
    // again.
    game->BeginRun(true);
    EXPECT_STREQ(s.Bg(0).name, saved.c_str());
    EXPECT_EQ(s.Bg(0).tone, 3);
    EXPECT_EQ(s.Bg(0).mirror1, 1);
    ASSERT_NE(s.Bg(0).image.Get(), nullptr);
    EXPECT_EQ(BgPixel(3), before) << "the tone applied once, as saved";
    game->EndRun();
}

TEST_F(SceneSave, LoadedSpritesComeBackWithTheirAlpha) {
    TgsScene& s = game->Scene();
    const std::string ch = Picture("CH01", 8, 8);
    ASSERT_EQ(s.SetSpriteImage(1, ch.c_str(), 0, 0, false), 0);
    SpriteSlotRecord* slot = s.GetSpriteSlotRecord(1, 0, 0);
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(slot->sprite, nullptr);
    // The record and the live sprite each hold an alpha, so both are set to 90 and agree when the
    // state is saved.
    slot->alpha = 90;
    slot->sprite->SetAlpha(90);
    std::vector<uint8_t> state;
    ASSERT_EQ(game->SaveFrameState(&state, true), 0);
    // Clearing drops the sprite but not the slot, so the same pointer is used to look at the slot
    // after the load.
    s.ClearSpriteSlot(slot, s.Partner(slot, 0, 0, 1));
    ASSERT_EQ(slot->sprite, nullptr);
    ByteReader in(state.data(), state.size());
    ASSERT_EQ(game->LoadFrameState(in, true), 0);
    game->BeginRun(true);
    ASSERT_NE(slot->sprite, nullptr);
    EXPECT_STREQ(slot->name, ch.c_str());
    EXPECT_EQ(slot->sprite->GetAlpha(), 90);
    EXPECT_EQ(game->MessageWindows().ButtonState(2), 0) << "nothing remembered";
    game->EndRun();
    // With a remembered choice point, its button is enabled again.
    ASSERT_EQ(host->RememberState(), 0);
    // The same bytes are loaded through a fresh reader, so the remembered state is the only thing
    // that differs from the first load.
    ByteReader again(state.data(), state.size());
    ASSERT_EQ(game->LoadFrameState(again, true), 0);
    game->BeginRun(true);
    EXPECT_EQ(game->MessageWindows().ButtonState(2), 1);
    game->EndRun();
}

TEST_F(SceneSave, ThumbnailIsThePreparedPictureWhenTheBackgroundHasOne) {
    TgsScene& s = game->Scene();
    const std::string bg = Picture("BG07", 32, 16);
    ASSERT_EQ(s.SetBgImage(bg.c_str(), 0), 0);
    SaveSlotHeader header;
    // The filler makes sure that the bytes compared below were written by the call and not left
    // from before.
    header.thumbnail.fill(0xEE);
    EXPECT_EQ(game->RenderSaveThumbnail(&header, true), 0);
    const auto rendered = header.thumbnail;
    // Only this file is added between the two calls. Its name is the background's with an
    // underscore in front, in SYS, and the second call picks it up without the scene being
    // changed.
    Picture("SYS/_BG07", 98, 55);
    header.thumbnail.fill(0xEE);
    EXPECT_EQ(game->RenderSaveThumbnail(&header, true), 0);
    ImageSurface prepared;
    ASSERT_EQ(prepared.LoadImage("SYS\\_BG07.OZG", nullptr, 0, 0), 0);
    // Row 54, column 97 is the last pixel of the 98 by 55 picture. The surface has four bytes per
    // pixel and the thumbnail three, so the fourth is left out of the comparison.
    const uint8_t* p = prepared.GetRowPointer(54) + 97 * 4;
    EXPECT_EQ(std::vector<uint8_t>(header.thumbnail.end() - 3, header.thumbnail.end()),
              (std::vector<uint8_t>{p[0], p[1], p[2]}));
    // With the first pixel matching as well as the last, a flipped or shifted copy would not pass.
    EXPECT_EQ(std::vector<uint8_t>(header.thumbnail.begin(), header.thumbnail.begin() + 3),
              (std::vector<uint8_t>{prepared.GetBits()[0], prepared.GetBits()[1], prepared.GetBits()[2]}));
    EXPECT_NE(header.thumbnail, rendered);
}

}  // namespace
}  // namespace pmk
