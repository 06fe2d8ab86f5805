// The credits: the layout reader, the roll's scroll, groups and ending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/scene/DrawList.h"
#include "effects/screen/StaffRollEffect.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/EffectFixtures.h"
#include "tests/support/FakeFontService.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::EffectScene;

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// There are two ways in. Load() reads a script into the fixture's own `roll` and returns the
// reader's code, so no timer is involved. Start() creates a separate effect and sets it up on
// `list`, where RunDue() with chosen times moves it along.
class StaffRoll : public testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without the
        // recording library.
        ASSERT_TRUE(library.Installed());
        // Pictures whose width says what they are: 200 x 30 and 50 x 10.
        folder.Write("WIDE.BMP", testsupport::BuildBmp({32, 200, -30}, std::vector<uint32_t>(200 * 30, 0xFF808080)));
        // In a BMP header a negative height means that the rows are stored from the top down.
        folder.Write("SMALL.BMP", testsupport::BuildBmp({32, 50, -10}, std::vector<uint32_t>(50 * 10, 0xFF404040)));
    }
    // The script's lines joined with CR LF.
    void Script(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& l : lines) text += l + "\r\n";
        // The file name is the same each time, so a later script takes the place of the earlier
        // one; the loops over cases depend on this.
        folder.Write("STAFF.TXT", Bytes(text));
    }
    // Returns the reader's code, 0 for success. `roll` is reused between calls, so a test that
    // loads several scripts also shows that items of an earlier load do not pile up.
    int Load(const std::vector<std::string>& lines) {
        Script(lines);
        return roll.LoadLayout("STAFF.TXT", scene.Current());
    }
    StaffRollEffect* Start(const std::vector<std::string>& lines) {
        Script(lines);
        auto* e = static_cast<StaffRollEffect*>(StaffRollEffect::Create(0));
        // EXPECT is used because gtest's ASSERT macros return without a value and so need a void
        // function. After an accepted Setup the tests do not call Release; the effect lives on the
        // list.
        EXPECT_EQ(e->Setup(&list, scene.Target(), {ToArgWord("STAFF.TXT")}), 0);
        return e;
    }

    testsupport::EffectClock clock;
    testsupport::RecordingTvpgl library;
    testsupport::ScopedFakeFonts fonts;
    testsupport::ImageFolder folder;
    TimerTaskList list;
    EffectScene scene{800, 600};
    // Members are destroyed in reverse order: `roll` goes first, then the scene and the list,
    // while the folder, fonts and library still exist.
    StaffRollEffect roll;
};

TEST_F(StaffRoll, TheReaderNamesTheLineThatFailed) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int code;
    } cases[] = {
        {"a stray comment close", {"*/"}, 11},
        {"an unknown keyword", {"init 1000", "scroll 5"}, 11},
        {"a bad face", {"font abc"}, 4},
        {"a face over 31 bytes", {"font \"" + std::string(32, 'f') + "\""}, 4},
        {"text without its string", {"text 0,10"}, 5},
        {"a picture without its name", {"gtext 0,10,"}, 7},
        {"a picture that is not there", {"gtext 0,10,\"NONE.BMP\""}, 8},
        {"a group without a picture", {"grp 0,0"}, 9},
        {"a group picture that is not there", {"grp 0,0,\"NONE.BMP\""}, 10},
        {"a line after a fault is not reached", {"gtext 0,10,\"WIDE.BMP\"", "bogus"}, 11},
        {"a longer word is read as the keyword it begins with", {"textx"}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.lines), c.code);
        // In the WIDE.BMP case a good picture line comes before the bogus one, so an empty list
        // here shows that a failure also discards what earlier lines had built.
        EXPECT_TRUE(roll.Items().empty());
        EXPECT_TRUE(scene.Current()->GetDrawList()->IsEmpty());  // nothing of the roll remains
    }
    EXPECT_EQ(roll.LoadLayout("MISSING.TXT", scene.Current()), 2);
    // STAFF.TXT still holds the last case, "textx", which gives 5 when a screen is passed. The 1
    // shows that the null screen is refused first.
    EXPECT_EQ(roll.LoadLayout("STAFF.TXT", nullptr), 1);
}

// Font values persist from line to line; an empty place (a comma at once) keeps its value.
TEST_F(StaffRoll, EmptyPlacesOnAFontLineKeepTheFontsValues) {
    struct Case {
        const char* name;
        std::string line;
        std::string face;
        int32_t height;  // the box font's line is as high as its size
    } cases[] = {
        {"an empty face place", "font ,22,0xFFFFFF", "FakeSans", 22},
        {"empty face and size places", "font ,,0xFF0000", "FakeSans", 30},
        {"a face alone", "font \"IPAGothic\"", "IPAGothic", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first line sets all three font values and the second changes some of them: "font
        // ,22,0xFFFFFF" leaves FakeSans alone and turns 30 into 22.
        ASSERT_EQ(Load({"font \"FakeSans\",30,0xFFFFFF", c.line, "text 0,0,\"A\""}), 0);
        ASSERT_EQ(roll.Items().size(), 1u);
        EXPECT_EQ(roll.Items()[0]->image.GetHeight(), c.height);
        ASSERT_FALSE(fonts.service.requests.empty());
        // The fake service is shared by the three cases, so the last request is the one that
        // belongs to this load.
        EXPECT_EQ(fonts.service.requests.back().face, c.face);
    }
}

TEST_F(StaffRoll, CommentsNestByLineAndKeywordsMatchAsPrefixes) {
    ASSERT_EQ(Load({"// a note", "/* opens */", "bogus inside", "/*", "*/", "still inside", "*/", "  ,text 0,40,\"A\"",
                    "gtext 0,10,\"SMALL.BMP\"", "end"}),
              0);
    ASSERT_EQ(roll.Items().size(), 2u);
    EXPECT_EQ(roll.Items()[0]->baseY, 40);
    // The second number of a line is an advance from the line before, not a place on the page: 40
    // + 10 = 50.
    EXPECT_EQ(roll.Items()[1]->baseY, 50);
    EXPECT_EQ(roll.Total(), 50 + 10);  // cursor + the last line's height
}

// With the 200-pixel picture, "layout 0" centres it in 0..800, (800 - 200) / 2 = 300, and "layout
// 100" in 100..800, giving 350. Mode 0 starts at the given x, and mode 2 ends there: 700 - 200 =
// 500. Mode 5 is no known alignment.
TEST_F(StaffRoll, LinesAreCentredAgainstTheEightHundredPixelPage) {
    struct Case {
        const char* layout;
        int32_t x;
    } cases[] = {{"layout 0", 300}, {"layout 100", 350}, {"layout 100,0", 100}, {"layout 700,2", 500},
                 {"layout 100,5", 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        ASSERT_EQ(Load({c.layout, "gtext 20,0,\"WIDE.BMP\""}), 0);
        // The line's own x of 20 is added to the aligned place, 300 + 20 = 320. For mode 5 the
        // table's 20 is already that x alone, so nothing more is added.
        EXPECT_EQ(roll.Items()[0]->sprite.GetX(), c.x + (c.x == 20 ? 0 : 20));
    }
}

TEST_F(StaffRoll, TheScrollEndsWithTheLastLineJustAboveTheScreen) {
    // The second picture sits at 100 + 50 = 150 and is 10 high, so the roll is 160 pixels long.
    // Scrolled by all of it, that picture's top is at -10 and its bottom edge at 0.
    StaffRollEffect* e = Start({"init 1000", "gtext 0,100,\"WIDE.BMP\"", "gtext 0,50,\"SMALL.BMP\"", "end"});
    EXPECT_EQ(e->Query({}), 1);
    // The first run only starts the clock; the times after it count from 10, so 510 is 500 ms into
    // the 1000.
    list.RunDue(10);
    list.RunDue(510);
    EXPECT_EQ(e->Items()[0]->sprite.GetY(), 100 - 80);  // half of the 160-pixel roll
    list.RunDue(1010);
    EXPECT_TRUE(list.LiveTasks().empty());  // hold and fade 0: ended with the scroll
}

TEST_F(StaffRoll, WithoutTheEndFlagTheRollHoldsFadedUntilKilled) {
    // The scroll ends at 1010, the 500-ms hold at 1510 and the 200-ms fade at 1710. The closing 0
    // keeps the effect alive after that.
    StaffRollEffect* e = Start({"init 1000", "gtext 0,100,\"WIDE.BMP\"", "end 0,500,200,0"});
    list.RunDue(10);
    list.RunDue(1010);
    list.RunDue(1400);  // holding: still at full opacity
    EXPECT_EQ(e->Items()[0]->sprite.GetAlpha(), 255);
    list.RunDue(1610);  // 100 ms into the 200-ms fade
    // Half of the fade takes off 100 * 255 / 200 = 127, rounded down.
    EXPECT_EQ(e->Items()[0]->sprite.GetAlpha(), 255 - 127);
    list.RunDue(1720);
    // Query answers 1 while the roll is under way and 2 once it has faded and waits.
    EXPECT_EQ(e->Query({}), 2);
    EXPECT_EQ(e->Items()[0]->sprite.GetAlpha(), 0);
    list.RunDue(5000);
    ASSERT_EQ(list.LiveTasks().size(), 1u);
    list.Kill(e);
    // The draw list is checked after one more run of the list following Kill.
    list.RunDue(5001);
    EXPECT_TRUE(scene.Current()->GetDrawList()->IsEmpty());
}

TEST_F(StaffRoll, AHoldWithoutAFadeEndsOnceTheHoldIsOver) {
    // The fourth value is left out, unlike the 0 in the test above, and the effect ends by itself:
    // the scroll is over at 1010 and the hold at 1310.
    Start({"init 1000", "gtext 0,100,\"WIDE.BMP\"", "end 0,300,0"});
    list.RunDue(10);
    list.RunDue(1200);
    EXPECT_EQ(list.LiveTasks().size(), 1u);
    list.RunDue(1310);
    EXPECT_TRUE(list.LiveTasks().empty());
}

TEST_F(StaffRoll, GroupsFadeOutWhereTheNextOneStarts) {
    StaffRollEffect* e = Start({"init 1000", "laygrp 0,-1,100,100", "grp 10,20,\"SMALL.BMP\",10,120",
                                "gtext 0,500,\"WIDE.BMP\"", "grp 30,40,\"SMALL.BMP\"", "gtext 0,300,\"WIDE.BMP\"",
                                "end"});
    ASSERT_EQ(e->Groups().size(), 2u);
    const StaffRollGroup& first = *e->Groups()[0];
    const StaffRollGroup& second = *e->Groups()[1];
    EXPECT_EQ(first.start, 0);
    EXPECT_EQ(first.end, 500);   // the next group's start
    // 500 + 300 is the last line's place, and WIDE.BMP adds its 30.
    EXPECT_EQ(second.end, 830);  // the roll's total
    EXPECT_FALSE(first.sprite.IsVisible());
    list.RunDue(10);
    EXPECT_TRUE(first.sprite.IsVisible());
    list.RunDue(60);  // half the fade-in
    EXPECT_EQ(first.sprite.GetAlpha(), 127);
    // The scroll covers 830 pixels in 1000 ms, so pixel 500 is passed about 602 ms after the start
    // at 10.
    list.RunDue(620);  // position 514: past the first group's end
    EXPECT_EQ(first.state, 3);
    EXPECT_EQ(second.state, 1);  // appearing where the first one goes
    // 110 ms after the states changed, both 100-ms fades are over: the first group is gone (4) and
    // the second fully shown (2).
    list.RunDue(730);
    EXPECT_EQ(first.state, 4);
    EXPECT_EQ(second.state, 2);
    EXPECT_FALSE(first.sprite.IsVisible());
}

// A script's numbers are any 32-bit values; places and lengths built from them
// stop at the ends of the range instead of wrapping to the other side.
TEST_F(StaffRoll, PlacesFromNumbersAtTheEndsOfTheRangeHoldThere) {
    StaffRollEffect* e = Start({"init 1000", "laygrp 5,-1,10,2147483647", "gtext 0,2147483647,\"WIDE.BMP\"",
                                "gtext 0,2147483647,\"SMALL.BMP\"", "grp -2147483647,0,\"SMALL.BMP\",2147483647,0",
                                "egrp 2147483647", "grp 0,0,\"SMALL.BMP\"", "end 2147483647,0,100"});
    ASSERT_EQ(e->Items().size(), 2u);
    // The second line would lie at twice the largest value; the sum stays at INT32_MAX, and so
    // does the total with the picture's height added.
    EXPECT_EQ(e->Items()[1]->baseY, INT32_MAX);
    EXPECT_EQ(e->Total(), INT32_MAX);
    ASSERT_EQ(e->Groups().size(), 2u);
    EXPECT_EQ(e->Groups()[0]->start, INT32_MAX);
    EXPECT_EQ(e->Groups()[0]->end, INT32_MAX);
    for (uint32_t t = 10; t <= 1010; t += 50) list.RunDue(t);
    // Scrolled by the whole held total: both lines end where the roll does.
    EXPECT_EQ(e->Items()[0]->sprite.GetY(), 0);
    EXPECT_EQ(e->Items()[1]->sprite.GetY(), 0);
    // The 100-ms fade needs a few more steps. The bound of 1300 stops the loop if the effect never
    // ends, and the check below then fails.
    for (uint32_t t = 1010; t <= 1300 && !list.LiveTasks().empty(); t += 50) list.RunDue(t);
    EXPECT_TRUE(list.LiveTasks().empty());
}

TEST_F(StaffRoll, RefusalsAndTheSpeedCommand) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int code;
    } cases[] = {
        {"only comments, init and end", {"/* credits */", "*/", "init 1000", "end"}, 3},
        {"no time and no music", {"gtext 0,0,\"WIDE.BMP\"", "end"}, 2},
        {"music without a sound manager", {"init 0,\"STAFF\"", "gtext 0,0,\"WIDE.BMP\""}, 4},
        {"a broken script", {"*/"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script(c.lines);
        auto* e = static_cast<StaffRollEffect*>(StaffRollEffect::Create(0));
        EXPECT_EQ(e->Setup(&list, scene.Target(), {ToArgWord("STAFF.TXT")}), c.code);
        // A refused effect stays with its creator, so the test releases it.
        e->Release();
    }
    EXPECT_EQ(roll.Command({0, 0}), 0);
    // Command 0 sets the speed; 1 is not known and gives -1.
    EXPECT_EQ(roll.Command({1, 3}), -1);
}

TEST_F(StaffRoll, TheSpeedFactorShortensTheRoll) {
    StaffRollEffect* e = Start({"init 1000", "gtext 0,100,\"WIDE.BMP\"", "end"});
    list.RunDue(10);
    EXPECT_EQ(e->Command({0, 4}), 0);
    list.RunDue(110);   // 100 ms at speed 4: the next reading starts 300 ms on
    list.RunDue(120);
    // At 120 the real 110 ms and the 300 gained make 410. Of the 130-pixel roll that is 53 after
    // rounding down, so y is 47.
    EXPECT_EQ(e->Items()[0]->sprite.GetY(), 100 - static_cast<int32_t>(410.0 / 1000 * 130));
}

}  // namespace
}  // namespace pmk

#include "media/SoundManager.h"
#include "tests/media/SoundTestBase.h"

namespace pmk {
namespace {

// The roll's music on the headless mixer: its length sets the scroll time,
// and it fades with the pictures.
class StaffRollMusic : public testsupport::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        InitBlendTables();
        ASSERT_TRUE(library.Installed());
        // 44100 samples a second, for two seconds, in two channels.
        source.AddPcm("THEME", testsupport::PcmBytes(std::vector<int16_t>(44100 * 2 * 2, 500)),
                      testsupport::PcmFormat(2, 44100, 16));  // two seconds
        // Music fades run on the same list as the roll, so RunDue() drives both and MusicFading()
        // can find them there.
        manager.SetFadeList(&list);
        gStaffRollSoundManager = &manager;
        folder.Write("WIDE.BMP", testsupport::BuildBmp({32, 200, -30}, std::vector<uint32_t>(200 * 30, 0xFF808080)));
    }
    // The global points at a member of this fixture, so it is cleared before that member is
    // destroyed.
    void TearDown() override { gStaffRollSoundManager = nullptr; }

    StaffRollEffect* Start(const std::string& init, const std::string& end) {
        folder.Write("STAFF.TXT", Bytes(init + "\r\ngtext 0,100,\"WIDE.BMP\"\r\n" + end + "\r\n"));
        auto* e = static_cast<StaffRollEffect*>(StaffRollEffect::Create(0));
        EXPECT_EQ(e->Setup(&list, scene.Target(), {ToArgWord("STAFF.TXT")}), 0);
        return e;
    }
    bool MusicFading() const {
        // The roll is a live task as well, so the type code is checked rather than the number of
        // tasks.
        for (TaskBase* t : list.LiveTasks())
            if (t->GetTypeCode() == kTypeMusicFade) return true;
        return false;
    }
    // Moves the clock in steps of 10 ms and runs the list after each one. The loop ends because
    // Advance() moves the time that timeGetTime() reads; a time already reached does nothing.
    void Step(uint32_t to) {
        while (platform::timeGetTime() < to) {
            Advance(10);
            list.RunDue(platform::timeGetTime());
        }
    }

    testsupport::RecordingTvpgl library;
    testsupport::ScopedFakeFonts fonts;
    testsupport::ImageFolder folder;
    TimerTaskList list;
    EffectScene scene{800, 600};
    SoundManager manager;
};

TEST_F(StaffRollMusic, TheMusicsLengthSetsTheTime) {
    StaffRollEffect* e = Start("init 0,\"THEME\"", "end");
    list.RunDue(platform::timeGetTime());
    // An init time of 0 leaves the scroll time to the music, two seconds here.
    EXPECT_EQ(e->Duration(), 2000u);
    EXPECT_TRUE(manager.CurrentBgm().IsPlaying(nullptr, nullptr));
}

TEST_F(StaffRollMusic, TheMusicFadesWithThePicturesAfterTheHold) {
    // The given 1500 wins over the music's 2000. Counted from clock time 1000, the scroll ends at
    // 2500, the hold at 2800 and the fade at 3200; the checks at 2790, 2820 and 3300 lie around
    // these points.
    Start("init 1500,\"THEME\"", "end 0,300,400");
    Step(1000 + 1500 + 290);
    EXPECT_FALSE(MusicFading());
    Step(1000 + 1500 + 320);
    EXPECT_TRUE(MusicFading());
    Step(1000 + 1500 + 800);
    EXPECT_EQ(list.LiveTasks().size(), 0u);
    EXPECT_FALSE(manager.CurrentBgm().IsPlaying(nullptr, nullptr));
}

TEST_F(StaffRollMusic, WithoutHoldAndFadeTheMusicStopsWithTheScrollAndNothingFades) {
    Start("init 0,\"THEME\"", "end");
    // The scroll lasts the music's 2000 ms and ends at 3000, so this check comes 10 ms before the
    // end and the next one 20 ms after it.
    Step(1000 + 1990);
    EXPECT_TRUE(manager.CurrentBgm().IsPlaying(nullptr, nullptr));
    Step(1000 + 2020);
    EXPECT_FALSE(MusicFading());
    EXPECT_TRUE(list.LiveTasks().empty());
    EXPECT_FALSE(manager.CurrentBgm().IsPlaying(nullptr, nullptr));
}

}  // namespace
}  // namespace pmk
