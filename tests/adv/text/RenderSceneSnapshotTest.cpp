/*
 * Checks that a scene painted from its history record looks the same as the live one. A case
 * builds a scene, renders the screen layer to one surface, stores the slot records in a
 * MessageHistoryLog, paints them from there to another surface and compares the two pixel by
 * pixel. Other tests hand RenderSceneSnapshot views built by hand, to cover pictures that cannot
 * be loaded, unusable targets and backgrounds without a picture.
 */
#include "adv/text/RenderSceneSnapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "adv/text/MessageHistoryLog.h"
#include "adv/text/MessageHistorySource.h"
#include "display/scene/Layer.h"
#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "tests/adv/scene/SceneFixture.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

// A snapshot view made by hand.
struct Snapshot {
    std::string background;
    BgSlotSaved state;
    std::vector<std::string> names;
    std::vector<SnapshotSpriteView> sprites;

    SceneSnapshotView View() {
        // Name pointers are set only now, because they point into the strings of names and would
        // go stale if that vector changed. There must be at least as many names as sprites, and
        // the Snapshot has to outlive the view.
        for (size_t i = 0; i < sprites.size(); ++i) sprites[i].name = names[i].c_str();
        return {background.c_str(), state, sprites};
    }
};

// The scene's screen kept by the history log as after a voiced page, then
// painted again from the log.
int PaintFromLog(TgsScene& scene, ImageSurface* target) {
    MessageHistoryLog log;
    if (log.SetCapacity(2) != 0) return -1;
    // One list for each of the three sprite groups, passed on in group order. They hold pointers
    // to the scene's own records, so the scene must stay as it is until AddSnapshot has run.
    std::vector<const SpriteSlotSaved*> groups[3];
    for (int g = 0; g < 3; ++g) {
        int count = 0;
        SpriteSlotRecord** slots = scene.GetSpriteGroup(g, 0, &count, nullptr);
        for (int i = 0; i < count; ++i) groups[g].push_back(slots[i]);
    }
    if (log.AddSnapshot(&scene.Bg(0), groups[0], groups[1], groups[2]) != 0) return -1;
    MessageHistorySource source(log);
    // The log is new and holds only this snapshot, so its index is 0.
    return source.PaintSnapshot(0, target);
}

class SceneSnapshotPicture : public testsupport::SceneTest {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override { gTrigTables = &trig; }
    // The global points at a member of the fixture, so it must be cleared before that member is
    // destroyed.
    void TearDown() override { gTrigTables = nullptr; }

    // A sprite slot's picture turned about its pivot, as a motion path leaves it.
    void Turn(int index, int group, int32_t angle, float zoom, int32_t px, int32_t py) {
        SpriteSlotRecord* slot = scene->GetSpriteSlotRecord(index, 0, group);
        ASSERT_TRUE(slot && slot->sprite);
        slot->sprite->SetPivot(5, px, py);
        ASSERT_TRUE(slot->sprite->SetRotation(angle, zoom));
        // The live render draws the sprite, while the log sees only the record. Both need the same
        // values, or the two pictures would differ for a reason that lies in the test.
        slot->zoom = zoom;
        slot->angle = angle;
        slot->pivotX = px;
        slot->pivotY = py;
    }
    void Fade(int index, int group, uint8_t alpha) {
        SpriteSlotRecord* slot = scene->GetSpriteSlotRecord(index, 0, group);
        ASSERT_TRUE(slot && slot->sprite);
        slot->sprite->SetAlpha(alpha);
        // The record is kept in step with the sprite here as well, for the log reads its alpha
        // from there.
        slot->alpha = alpha;
    }
    // Fills all three groups, with two sprites each in groups 2 and 0, so that the painting order
    // within and between groups counts too. It comes after the background in each case, and the
    // moves need the images set first.
    void Sprites() {
        const std::string a = Picture("CHA", 120, 200, 60, 200);
        const std::string b = Picture("CHB", 90, 150, 45, 150);
        const std::string c = Picture("CHC", 64, 64, 32, 64);
        ASSERT_EQ(scene->SetSpriteImage(0, a.c_str(), 0, 2, false), 0);
        ASSERT_EQ(scene->SetSpriteImage(1, b.c_str(), 0, 2, false), 0);
        ASSERT_EQ(scene->SetSpriteImage(0, c.c_str(), 0, 0, false), 0);
        ASSERT_EQ(scene->SetSpriteImage(2, a.c_str(), 0, 0, true), 0);  // in front of its group
        ASSERT_EQ(scene->SetSpriteImage(0, b.c_str(), 0, 1, false), 0);
        ASSERT_EQ(scene->MoveSprite(0, 60, 300, 0, 2), 0);
        ASSERT_EQ(scene->MoveSprite(1, 700, 300, 0, 2), 0);
        ASSERT_EQ(scene->MoveSprite(0, 480, 380, 0, 0), 0);
        ASSERT_EQ(scene->MoveSprite(2, 470, 330, 0, 0), 0);
        ASSERT_EQ(scene->MoveSprite(0, 100, 250, 0, 1), 0);
    }

    testsupport::RecordingTvpgl tvpgl;
    TrigTables trig;
};

TEST_F(SceneSnapshotPicture, EqualsTheLiveScene) {
    // The build steps capture the fixture, so they need std::function rather than a plain function
    // pointer.
    struct Case {
        const char* name;
        std::function<void()> build;
    };
    const Case cases[] = {
        {"tones, mirrors, a turned zoom and sprites",
         [&] {
             const std::string bg = Picture("BG01", 1024, 576);
             ASSERT_EQ(scene->SetBgImage(bg.c_str(), 0), 0);
             ASSERT_EQ(scene->SetBgTone(2, true, false, false, 0), 0);
             ASSERT_EQ(scene->ApplyBgRot(40, "1.5", 480, 300, 0), 0);
             Sprites();
             ASSERT_EQ(scene->SetSpriteTone(0, 3, false, true, 0, 2), 0);
             ASSERT_EQ(scene->SetSpriteTone(1, 6, true, false, 0, 2), 0);
             ASSERT_EQ(scene->SetSpriteFilter(2, 2, 0, 0), 0);
             Fade(0, 1, 128);
             Turn(0, 0, 70, 1.25F, 10, 20);
         }},
        {"a view rectangle, grey and letterbox",
         [&] {
             const std::string bg = Picture("BG02", 1024, 576);
             ASSERT_EQ(scene->SetBgImage(bg.c_str(), 0), 0);
             ASSERT_EQ(scene->SetBgTone(1, false, true, true, 0), 0);
             ASSERT_EQ(scene->SetBgViewRect(100, 40, 512, 288, 0), 0);
             Sprites();
             ASSERT_EQ(scene->SetSpriteTone(0, 2, false, false, 0, 1), 0);
         }},
        {"an offset and a filter",
         [&] {
             const std::string bg = Picture("BG03", 1100, 600);
             ASSERT_EQ(scene->SetBgImage(bg.c_str(), 0), 0);
             ASSERT_EQ(scene->SetBgFilter(3, 0), 0);
             scene->SetBgOffset(40, 12, 0);
             Sprites();
             ASSERT_EQ(scene->SetSpriteTone(2, 4, false, false, 0, 0), 0);
         }},
        {"a colour and no sprites", [&] { scene->SetBgColour(0xFF336699, 0); }},
    };
    ASSERT_TRUE(tvpgl.Installed());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case keeps tones, filters and sprites of the previous one out of
        // the comparison.
        MakeScene();
        c.build();
        // A failed ASSERT inside a build step or a helper returns only from that function, so the
        // test has to stop here itself.
        if (HasFatalFailure()) return;
        ImageSurface live, painted;
        ASSERT_EQ(live.Create(1024, 576, 32, 0), 0);
        ASSERT_EQ(painted.Create(1024, 576, 32, 0), 0);
        ASSERT_EQ(ScreenLayer()->RenderTo(&live, 0, -1, false), 0);
        ASSERT_EQ(PaintFromLog(*scene, &painted), 0);
        // Differences are counted so that a mismatch gives one failure with a number, not up to
        // 589824 of them (1024 x 576).
        int differing = 0;
        for (int32_t y = 0; y < 576; ++y) {
            const auto* a = reinterpret_cast<const uint32_t*>(live.GetRowPointer(y));
            const auto* b = reinterpret_cast<const uint32_t*>(painted.GetRowPointer(y));
            // Only the colour is compared; the top byte is masked off because the alpha may
            // differ.
            for (int32_t x = 0; x < 1024; ++x) differing += (a[x] & 0xFFFFFF) != (b[x] & 0xFFFFFF);
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(SceneSnapshotPicture, MissingPicturesLeaveTheRestPainted) {
    const std::string c = Picture("CHC", 64, 64, 32, 64);
    ASSERT_EQ(scene->SetSpriteImage(0, c.c_str(), 0, 0, false), 0);
    ASSERT_EQ(scene->PlaceSprite(0, 0, false, 0, 0), 0);
    const SpriteSlotRecord* slot = scene->GetSpriteSlotRecord(0, 0, 0);
    Snapshot s;
    s.background = "GONE.OZG";
    s.state.colour = 0xFF102030;
    s.names = {"GONE2.OZG", slot->name};
    // The missing sprite comes first, so the second is drawn only if painting goes on after a
    // failed load. A view's position is the picture's top left corner, which is the slot's
    // position less its origin.
    s.sprites = {{nullptr, 0, 0, {}}, {nullptr, slot->x - slot->originX, slot->y - slot->originY, *slot}};
    ImageSurface painted;
    ASSERT_EQ(painted.Create(1024, 576, 32, 0), 0);
    ASSERT_EQ(RenderSceneSnapshot(s.View(), &painted), 0);
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(painted.GetRowPointer(0)) & 0xFFFFFF, 0x102030u)
        << "an unloadable background shows the colour";
    // Five pixels in from the corner lies within the 64 x 64 picture.
    const int32_t x = slot->x - slot->originX + 5, y = slot->y - slot->originY + 5;
    EXPECT_NE(reinterpret_cast<const uint32_t*>(painted.GetRowPointer(y))[x] & 0xFFFFFF, 0x102030u)
        << "the sprite after the missing one is drawn";

    ImageSurface empty;
    // A surface never created and a null target are both refused with 1.
    EXPECT_EQ(RenderSceneSnapshot(s.View(), &empty), 1);
    EXPECT_EQ(RenderSceneSnapshot(s.View(), nullptr), 1);
}

TEST_F(SceneSnapshotPicture, ABackgroundWithoutPicture) {
    // Only frozen together with an offset gives pixel 0; either one alone, or neither, leaves the
    // colour 0x445566.
    struct Case {
        const char* name;
        uint8_t frozen;
        int32_t offsetX;
        uint32_t pixel;
    } cases[] = {
        {"the colour", 0, 0, 0x445566},
        {"the colour, moved", 0, 10, 0x445566},
        {"frozen, not moved: the colour", 1, 0, 0x445566},
        {"frozen and moved: a blank picture", 1, 10, 0},
    };
    for (const Case& c : cases) {
        Snapshot s;
        s.state.colour = 0xFF445566;
        s.state.frozen = c.frozen;
        s.state.offsetX = c.offsetX;
        ImageSurface painted;
        ASSERT_EQ(painted.Create(1024, 576, 32, 0), 0);
        // Fills the target with a colour no case expects, so a painter that leaves it untouched
        // fails.
        painted.FillArgbRect(0xFF778899, nullptr);
        ASSERT_EQ(RenderSceneSnapshot(s.View(), &painted), 0) << c.name;
        EXPECT_EQ(painted.GetPixel(100, 100) & 0xFFFFFF, c.pixel) << c.name;
    }
}

}  // namespace
}  // namespace pmk
