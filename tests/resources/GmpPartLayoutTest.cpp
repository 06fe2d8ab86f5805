/*
 * Loads map files as user-interface layouts through GmpPartLayout, with a fake factory that
 * records each button it is asked for. The kind byte of an entry picks the sort of button, and a
 * second byte turns one flag on if it equals the value that belongs to that kind. Finished parts
 * go into the container in file order, while an optional base picture goes to the display and
 * becomes the layer's background. Failure codes name the step or kind that failed, and afterwards
 * factory, container, display and layer must be empty again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/GmpPartLayout.h"
#include "tests/support/FakePartFactory.h"
#include "tests/support/FakeScene.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/QgmWriter.h"

namespace {

using namespace pmk;
using namespace pmk::testsupport;
using Bytes = std::vector<uint8_t>;

class PartLayout : public ::testing::Test {
protected:
    // Load is given no layer of its own; the background reaches this one through the factory.
    PartLayout() { factory.target = &layer; }

    std::string Write(const Bytes& bytes) { return folder.Write("SYS/SYS_FRAM.GMP", bytes); }
    std::string Write(const QgmMap& map) { return Write(BuildQgm(map).bytes); }
    std::string InFolder(const std::string& name) const { return folder.dir.EnginePath("SYS\\" + name); }
    // The fixed 40 is the priority that each part should carry.
    int Load(const std::string& path, int32_t firstWord = 0, bool want8 = false, bool withDisplay = true) {
        return layout.Load(&factory, &container, path.c_str(), firstWord, 40, want8, withDisplay ? &display : nullptr);
    }
    // The layout object is kept, so each round also loads over whatever the round before left in
    // it. A new factory has lost its target, which must be set again or the background would not
    // arrive at the layer.
    void Reset() {
        display = FakeImageDisplay();
        layer = FakeLayer();
        factory = FakePartFactory();
        factory.target = &layer;
        container = FakeUiContainer();
    }
    void ExpectNothingLeft() {
        EXPECT_TRUE(factory.parts.empty());
        EXPECT_TRUE(container.children.empty());
        EXPECT_TRUE(display.pictures.empty());
        EXPECT_EQ(layer.background, nullptr);
        EXPECT_EQ(layout.GetEntryCount(), 0);
        EXPECT_EQ(layout.GetBasePicture(), nullptr);
    }
    // at() throws if a load made too few parts, so the test fails instead of reading past the end.
    FakePart& Part(size_t i) { return *factory.parts.at(i); }

    ImageFolder folder;
    FakeImageDisplay display;
    FakeLayer layer;
    FakePartFactory factory;
    FakeUiContainer container;
    GmpPartLayout layout;
};

// The picture name follows from the kind, so kind 3 asks for P3.OZG.
QgmEntry Entry(uint8_t kind, uint8_t selector = 0) {
    QgmEntry e;
    e.name = "P" + std::to_string(kind) + ".OZG";
    e.kind = kind;
    e.selector = selector;
    return e;
}

QgmMap Layout(const std::vector<QgmEntry>& entries, const std::string& base = "") {
    QgmMap m;
    m.allSized = true;
    m.base = base;
    m.entries = entries;
    return m;
}

TEST_F(PartLayout, EachKindMakesItsButtonWithTheSelectorFlagFromItsValue) {
    struct Case {
        uint8_t kind;
        bool check;
        int32_t variant;   // image-button variant or check-button mode
        uint8_t selector;  // the byte value that sets the flag
    } cases[] = {{1, false, 1, 4}, {2, false, 1, 4}, {3, false, 0, 3}, {4, true, 0, 8}, {5, true, 1, 8},
                 {6, true, 2, 6},  {7, true, 3, 5},  {8, true, 2, 6},  {9, true, 3, 5}};
    for (const Case& c : cases) {
        for (bool match : {true, false}) {
            SCOPED_TRACE(std::to_string(c.kind) + (match ? " matching" : " other"));
            Reset();
            // The value one higher must leave the flag off. It often belongs to another kind: kind
            // 7 wants 5 and is tried with 6, the value for kind 6, so a test that accepted any
            // known value would fail here.
            const uint8_t selector = match ? c.selector : static_cast<uint8_t>(c.selector + 1);
            ASSERT_EQ(Load(Write(Layout({Entry(c.kind, selector)}))), 0);
            ASSERT_EQ(factory.parts.size(), 1u);
            EXPECT_EQ(Part(0).checkButton, c.check);
            EXPECT_EQ(Part(0).variant, c.variant);
            EXPECT_EQ(Part(0).selector, match);
            // The record keeps the byte as read, whether or not it set the flag.
            EXPECT_EQ(layout.GetRecord(0).state, selector);
        }
    }
}

TEST_F(PartLayout, PassesPlacementPathAndTransparency) {
    QgmEntry e = Entry(3);
    e.x = -12;
    e.y = 34;
    e.attribute = 0x5A;
    e.visible = 0;
    e.width = 90;
    e.height = 24;
    const std::string path = Write(Layout({e, Entry(4)}, "BG.OZG"));

    ASSERT_EQ(Load(path), 0);
    EXPECT_EQ(Part(0).x, -12);
    EXPECT_EQ(Part(0).y, 34);
    EXPECT_EQ(Part(0).path, InFolder("P3.OZG"));
    EXPECT_EQ(Part(0).attribute, 0x5A);
    // Normal loads pass key mode 2 with colour -1. The 8-bit load of the same file further down
    // passes mode 0 with 0xFF00 instead.
    EXPECT_EQ(Part(0).keyMode, 2);
    EXPECT_EQ(Part(0).keyColor, -1);
    EXPECT_EQ(Part(0).unused, -1);
    EXPECT_EQ(Part(0).priority, 40);
    // Visibility is set by one call of its own, also when the part is to be hidden.
    EXPECT_EQ(Part(0).visibleCalls, 1);
    EXPECT_EQ(Part(0).visible, 0);
    EXPECT_EQ(Part(1).visible, 1);
    EXPECT_EQ(layout.GetRecord(0).width, 90);
    EXPECT_EQ(layout.GetRecord(0).height, 24);
    EXPECT_EQ((std::vector<UiElementInterface*>{&Part(0), &Part(1)}), container.children);
    // Only the base picture goes through the display; the parts hand their paths to the factory.
    ASSERT_EQ(display.loads.size(), 1u);
    EXPECT_FALSE(display.loads[0].eightBit);
    EXPECT_EQ(layer.background, layout.GetBasePicture());
    EXPECT_NE(layer.background, nullptr);

    Reset();
    ASSERT_EQ(Load(path, 0, true), 0);
    EXPECT_EQ(Part(0).keyMode, 0);
    EXPECT_EQ(Part(0).keyColor, 0xFF00);
    EXPECT_TRUE(display.loads[0].eightBit);
}

TEST_F(PartLayout, RunsOfOneGroupedKindShareTheirFirstPartAsLeader) {
    // A run is a stretch of neighbours with the very same kind, from 6 to 9. In 6 6 8 6 the second
    // part follows part 0, but the 8 ends the run although it makes the same button as a 6, and
    // the last 6 starts afresh without a leader. Kind 4 never groups, so it only breaks runs.
    struct Case {
        const char* name;
        std::vector<uint8_t> kinds;
        std::vector<int> leaders;  // index of each part's leader, -1 none
    } cases[] = {
        {"6 6 8 6", {6, 6, 8, 6}, {-1, 0, -1, -1}},
        {"7 7 9 9", {7, 7, 9, 9}, {-1, 0, -1, 2}},
        {"6 4 6 6", {6, 4, 6, 6}, {-1, -1, -1, 2}},
        {"4 4", {4, 4}, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        std::vector<QgmEntry> entries;
        for (uint8_t kind : c.kinds) entries.push_back(Entry(kind));
        ASSERT_EQ(Load(Write(Layout(entries))), 0);
        for (size_t i = 0; i < c.leaders.size(); ++i) {
            UiElementInterface* leader = c.leaders[i] < 0 ? nullptr : &Part(static_cast<size_t>(c.leaders[i]));
            EXPECT_EQ(Part(i).leader, leader) << i;
        }
    }
}

TEST_F(PartLayout, UserWordsCountUpFromTheFirstWord) {
    const std::string path = Write(Layout({Entry(1), Entry(4), Entry(6)}));
    // A first word of 5 numbers three parts 5, 6, 7. -1 is not a start value but means no
    // numbering: all parts get -1, not -1, 0, 1.
    struct Case {
        int32_t first;
        std::vector<int32_t> words;
    } cases[] = {{0, {0, 1, 2}}, {5, {5, 6, 7}}, {-1, {-1, -1, -1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        Reset();
        ASSERT_EQ(Load(path, c.first), 0);
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Part(i).userWord, c.words[i]);
    }
}

TEST_F(PartLayout, BasePictureWithoutADisplayIsFiveAndMakesNothing) {
    EXPECT_EQ(Load(Write(Layout({Entry(1)}, "BG.OZG")), 0, false, false), 5);
    // The missing display is noticed before the first part, so the factory was not even asked.
    EXPECT_EQ(factory.creations, 0);
    ExpectNothingLeft();
    // Without a base picture no display is needed.
    EXPECT_EQ(Load(Write(Layout({Entry(1)}))), 0);
}

TEST_F(PartLayout, StartFailures) {
    const std::string path = Write(Layout({Entry(1)}, "BG.OZG"));
    EXPECT_EQ(layout.Load(nullptr, &container, path.c_str(), 0, 0, false, &display), 1);
    EXPECT_EQ(layout.Load(&factory, nullptr, path.c_str(), 0, 0, false, &display), 1);
    EXPECT_EQ(layout.Load(&factory, &container, nullptr, 0, 0, false, &display), 1);
    EXPECT_EQ(Load(InFolder("NONE.GMP")), 2);
    // The refusal stays in force for the rest of the test, but the last map names no base picture
    // and fails on its signature.
    display.failing.insert("BG.OZG");
    EXPECT_EQ(Load(path), 4);
    ExpectNothingLeft();
    QgmMap wrong = Layout({Entry(1)});
    wrong.signature = std::string("QAG", 4);
    EXPECT_EQ(Load(Write(wrong)), 3);
}

TEST_F(PartLayout, FailedPartUnwindsWithItsKindsCode) {
    struct Case {
        uint8_t kind;
        int code;
    } cases[] = {{1, 6}, {2, 6}, {3, 7}, {4, 8}, {5, 9}, {6, 10}, {8, 10}, {7, 11}, {9, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Reset();
        // Creations count from 0, so the first two parts succeed and the third, of the kind under
        // test, fails. The two deletes below are those first parts.
        factory.failFrom = 2;
        // The kind 2 entry at the end would give code 6. Getting the third entry's code shows that
        // loading stops at the first failure.
        ASSERT_EQ(Load(Write(Layout({Entry(1), Entry(6), Entry(c.kind), Entry(2)}, "BG.OZG"))), c.code);
        EXPECT_EQ(factory.deletes, 2);
        ExpectNothingLeft();
        ASSERT_FALSE(layer.backgroundCalls.empty());
        // The base picture was on the layer before the parts were made, so unwinding must end with
        // a call that sets a null background.
        EXPECT_EQ(layer.backgroundCalls.back().image, nullptr);
    }
}

TEST_F(PartLayout, KindOutsideOneToNineIsTwelve) {
    // 0 and 10 lie just outside the range and 255 is the top of the byte. The kind 5 entry before
    // them gives the unwinding a part to remove.
    for (uint8_t kind : {uint8_t{0}, uint8_t{10}, uint8_t{255}}) {
        SCOPED_TRACE(kind);
        Reset();
        EXPECT_EQ(Load(Write(Layout({Entry(5), Entry(kind)}, "BG.OZG"))), 12);
        ExpectNothingLeft();
    }
}

TEST_F(PartLayout, MapCutShortOrOvercountedIsMinusOneAndUnwinds) {
    const QgmMap whole = Layout({Entry(1), Entry(6), Entry(6)}, "BG.OZG");
    const FieldFile file = BuildQgm(whole);
    for (const FieldSpan& field : file.fields) {
        SCOPED_TRACE(field.name);
        Reset();
        // Cuts in later entries can leave parts already made, including a kind 6 run whose second
        // part refers to the first.
        EXPECT_EQ(Load(Write(file.CutInside(field.name))), -1);
        ExpectNothingLeft();
    }
    QgmMap over = whole;
    over.count = 0xFFFF;
    Reset();
    EXPECT_EQ(Load(Write(over)), -1);
    // The count is refused against the size of the file before any part is requested.
    EXPECT_EQ(factory.creations, 0);
    ExpectNothingLeft();
}

}  // namespace
