/*
 * Checks how AnimationPlayer is set up, without playing a frame. OpenWithSource borrows a strip
 * surface from the caller, Open loads one from a file, and both divide the strip into equal frames
 * and report failures as small codes. They differ in what they keep: Open starts from a clean
 * state, while OpenWithSource leaves earlier listeners and the background copy in place until
 * Reset is called. The tests drive one fixture player each and read the outcome back through its
 * getters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/AnimationPlayer.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/FakeAnimationListener.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/OzgWriter.h"

namespace {

using namespace pmk;
using namespace pmk::testsupport;

// A blank surface made in place (surfaces do not copy).
struct Blank : ImageSurface {
    Blank(int width, int height, int bpp) { EXPECT_EQ(Create(width, height, bpp, 0), 0); }
};

class Player : public ::testing::Test {
protected:
    Player() {
        target.Create(800, 600, 32, 0);
        strip.Create(640, 40, 32, 0);
    }
    // A listener and a target exclude each other here: with a listener the target goes in as null,
    // so the player has to get one from the listener.
    int OpenSource(ImageSurface* source, int32_t frames, int32_t endMode = 1, bool flag = false,
                   AnimationListener* listener = nullptr, ImageSurface* to = nullptr) {
        return player.OpenWithSource(source, frames, 100, listener, listener ? nullptr : (to ? to : &target), 10, 20, 0,
                                     endMode, flag);
    }

    ImageFolder folder;
    ImageSurface target;
    ImageSurface strip;
    // Declared last and so destroyed first, before the surfaces it holds pointers to.
    AnimationPlayer player;
};

TEST_F(Player, FrameWidthIsTheStripWidthDividedByTheCount) {
    ASSERT_EQ(OpenSource(&strip, 6), 0);
    // 640 / 6 is 106; the 4 columns left over belong to no frame.
    EXPECT_EQ(player.GetFrameWidth(), 106);
    EXPECT_EQ(player.GetFrameCount(), 6);
    EXPECT_EQ(player.GetTimePerFrame(), 100);
    EXPECT_EQ(player.GetTarget(), &target);
    EXPECT_EQ(player.GetX(), 10);
    EXPECT_EQ(player.GetY(), 20);
    EXPECT_EQ(player.GetStrip(), &strip);
}

// The picture and the target are usable, so the frame count alone causes the 1.
TEST_F(Player, FrameCountOfZeroOrLessIsRefused) {
    const std::string path = folder.Write("S.BMP", BuildBmp({24, 12, 2}, std::vector<uint32_t>(24, 0x808080)));
    for (int32_t frames : {0, -1, -6}) {
        SCOPED_TRACE(frames);
        EXPECT_EQ(OpenSource(&strip, frames), 1);
        EXPECT_EQ(player.Open(path.c_str(), frames, 100, nullptr, &target, 0, 0, 0, 1, false, false, -1), 1);
    }
}

// 1 stands for a bad argument, including a time per frame of 0 and a null target without a
// listener; 2 for a file that does not exist; 3 for a listener made without a picture to lend.
TEST_F(Player, ArgumentFailures) {
    EXPECT_EQ(player.OpenWithSource(nullptr, 6, 100, nullptr, &target, 0, 0, 0, 1, false), 1);
    EXPECT_EQ(player.OpenWithSource(&strip, 6, 0, nullptr, &target, 0, 0, 0, 1, false), 1);
    EXPECT_EQ(player.OpenWithSource(&strip, 6, 100, nullptr, nullptr, 0, 0, 0, 1, false), 1);
    EXPECT_EQ(player.Open(nullptr, 6, 100, nullptr, &target, 0, 0, 0, 1, false, false, -1), 1);
    EXPECT_EQ(
        player.Open(folder.dir.EnginePath("NONE.BMP").c_str(), 6, 100, nullptr, &target, 0, 0, 0, 1, false, false, -1),
        2);
    FakeAnimationListener blank;
    EXPECT_EQ(OpenSource(&strip, 6, 1, false, &blank), 3);
}

TEST_F(Player, ListenerLendsItsPictureAsTarget) {
    Blank picture(64, 64, 8);
    FakeAnimationListener listener(&picture);
    // End mode 2 asks for the background copy, whose size is one frame: 640 / 4 = 160 by 40.
    ASSERT_EQ(OpenSource(&strip, 4, 2, false, &listener), 0);
    EXPECT_EQ(player.GetTarget(), &picture);
    ASSERT_EQ(player.GetListeners().size(), 1u);
    EXPECT_EQ(player.GetListeners()[0], &listener);
    // The copy takes the target's depth.
    ASSERT_NE(player.GetBackgroundCopy(), nullptr);
    EXPECT_EQ(player.GetBackgroundCopy()->GetBitsPerPixel(), 8);
    EXPECT_EQ(player.GetBackgroundCopy()->GetWidth(), 160);
    EXPECT_EQ(player.GetBackgroundCopy()->GetHeight(), 40);
}

TEST_F(Player, StripOffsetsServeAsPositionOnRequest) {
    OzgLayout placed;
    placed.form = 1;
    placed.offsetX = 40;
    placed.offsetY = -8;
    const std::string ozg = folder.Write("S.OZG", BuildOzg(MakeOzgPicture(24, 60, 10, 3), placed));
    const std::string bmp = folder.Write("S.BMP", BuildBmp({24, 60, 10}, std::vector<uint32_t>(600, 0x808080)));
    // An x of 0xFFFF makes the strip's stored offsets the position, and y is then ignored too: 5
    // gives way to -8. The BMP supplies no offsets and ends at 0, 0. An x of 7 is used as given,
    // together with its y.
    struct Case {
        const std::string* path;
        int32_t x, y;
        int32_t expectX, expectY;
    } cases[] = {{&ozg, 0xFFFF, 5, 40, -8}, {&bmp, 0xFFFF, 5, 0, 0}, {&ozg, 7, 5, 7, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.path + " " + std::to_string(c.x));
        ASSERT_EQ(player.Open(c.path->c_str(), 6, 100, nullptr, &target, c.x, c.y, 1, 1, false, false, -1), 0);
        EXPECT_EQ(player.GetX(), c.expectX);
        EXPECT_EQ(player.GetY(), c.expectY);
        EXPECT_EQ(player.GetFrameWidth(), 10);
        EXPECT_EQ(player.GetPlayMode(), 1);
    }
}

TEST_F(Player, KeyedStripDrawsInModeTwo) {
    const std::string path = folder.Write("S.BMP", BuildBmp({24, 12, 2}, std::vector<uint32_t>(24, 0x808080)));
    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        // A colour key outranks the flag: the mode is 2 either way. Reopening with -1 must drop
        // the key again, so that the flag alone decides between 1 and 0.
        ASSERT_EQ(player.Open(path.c_str(), 2, 100, nullptr, &target, 0, 0, 0, 1, flag, false, 0x00808080), 0);
        EXPECT_EQ(player.GetStrip()->GetColorKey(), 0x00808080u);
        EXPECT_EQ(player.GetDrawMode(), 2);
        ASSERT_EQ(player.Open(path.c_str(), 2, 100, nullptr, &target, 0, 0, 0, 1, flag, false, -1), 0);
        EXPECT_EQ(player.GetDrawMode(), flag ? 1 : 0);
    }
    Blank keyed(12, 2, 32);
    keyed.SetColorKey(1, 2, 3);
    ASSERT_EQ(OpenSource(&keyed, 2), 0);
    EXPECT_EQ(player.GetDrawMode(), 2);
}

TEST_F(Player, BackgroundCopyOnlyWhenTheEndModeOrFlagAsks) {
    struct Case {
        int32_t endMode;
        bool flag;
        bool copy;
    } cases[] = {{1, false, false}, {0, false, false}, {-2, false, false}, {1, true, true}, {2, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.endMode) + (c.flag ? " flag" : ""));
        // OpenWithSource does not drop an earlier copy, so without the Reset one case's copy would
        // still be there in the next.
        player.Reset();
        ASSERT_EQ(OpenSource(&strip, 6, c.endMode, c.flag), 0);
        EXPECT_EQ(player.GetEndMode(), c.endMode);
        ASSERT_EQ(player.GetBackgroundCopy() != nullptr, c.copy);
        if (c.copy) {
            EXPECT_EQ(player.GetBackgroundCopy()->GetWidth(), 106);
            EXPECT_EQ(player.GetBackgroundCopy()->GetHeight(), 40);
            EXPECT_EQ(player.GetBackgroundCopy()->GetBitsPerPixel(), 32);
        }
    }
}

TEST_F(Player, CopyThatCannotBeMadeIsFour) {
    Blank narrow(5, 4, 32);  // 6 frames of width 0
    // 5 / 6 is 0, and the copy cannot be created with a width of 0. The surface object stays
    // behind after the failure until Reset removes it.
    EXPECT_EQ(OpenSource(&narrow, 6, 2), 4);
    EXPECT_NE(player.GetBackgroundCopy(), nullptr);
    player.Reset();
    EXPECT_EQ(player.GetBackgroundCopy(), nullptr);
}

TEST_F(Player, ReplaceSourceNeedsTheSameSizeAndDepth) {
    Blank same(640, 40, 32);
    Blank otherDepth(640, 40, 8);
    Blank otherWidth(641, 40, 32);
    // Nothing is open yet, so there is no size to compare with: the answer is 1, as for null.
    EXPECT_EQ(player.ReplaceSource(&same), 1);
    ASSERT_EQ(OpenSource(&strip, 6), 0);
    EXPECT_EQ(player.ReplaceSource(nullptr), 1);
    EXPECT_EQ(player.ReplaceSource(&otherDepth), 2);
    EXPECT_EQ(player.ReplaceSource(&otherWidth), 2);
    EXPECT_EQ(player.GetSource(), &strip);
    EXPECT_EQ(player.ReplaceSource(&same), 0);
    EXPECT_EQ(player.GetSource(), &same);
}

TEST_F(Player, ListenerListHoldsEachObjectOnce) {
    FakeAnimationListener a(&target), b(&target);
    EXPECT_EQ(player.QueueSource(nullptr), 0);
    EXPECT_NE(player.QueueSource(&a), 0);
    // Adding a listener twice still returns non-zero, but the list does not grow.
    EXPECT_NE(player.QueueSource(&a), 0);
    EXPECT_EQ(player.GetListeners().size(), 1u);
    player.RemoveQueued(&b);
    EXPECT_EQ(player.GetListeners().size(), 1u);
    player.RemoveQueued(&a);
    EXPECT_TRUE(player.GetListeners().empty());
}

TEST_F(Player, OpenWithSourceKeepsWhatResetWouldDrop) {
    FakeAnimationListener a(&target);
    ASSERT_EQ(OpenSource(&strip, 6, 2, false, &a), 0);
    ImageSurface* copy = player.GetBackgroundCopy();
    // End mode 1 and no listener: this call asks for neither a copy nor a listener, so what
    // remains comes from the first open.
    ASSERT_EQ(OpenSource(&strip, 3, 1, false), 0);
    EXPECT_EQ(player.GetBackgroundCopy(), copy);
    EXPECT_EQ(player.GetListeners().size(), 1u);

    player.Reset();
    EXPECT_EQ(player.GetSource(), nullptr);
    EXPECT_EQ(player.GetTarget(), nullptr);
    EXPECT_EQ(player.GetBackgroundCopy(), nullptr);
    EXPECT_TRUE(player.GetListeners().empty());
}

TEST_F(Player, OpenStartsOverWithItsOwnPicture) {
    const std::string path = folder.Write("S.BMP", BuildBmp({24, 12, 2}, std::vector<uint32_t>(24, 0x808080)));
    FakeAnimationListener a(&target);
    ASSERT_EQ(OpenSource(&strip, 6, 2, false, &a), 0);
    // The true before the key yields an 8-bit strip from the 24-bit file, and 12 columns over 3
    // frames make a width of 4. The source is null because the strip is now the player's own.
    ASSERT_EQ(player.Open(path.c_str(), 3, 100, nullptr, &target, 0, 0, 0, 1, false, true, -1), 0);
    EXPECT_EQ(player.GetSource(), nullptr);
    EXPECT_TRUE(player.GetListeners().empty());
    EXPECT_EQ(player.GetBackgroundCopy(), nullptr);
    EXPECT_EQ(player.GetStrip()->GetBitsPerPixel(), 8);
    EXPECT_EQ(player.GetFrameWidth(), 4);
    player.Reset();
    EXPECT_EQ(player.GetStrip()->GetBits(), nullptr);
}

}  // namespace
