// The transition registry contract and the fades of progress 0..255 (cross,
// rule, addsub), run the way the presenting canvas runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "display/device/Canvas.h"
#include "effects/patterns/TransitionPatterns.h"
#include "effects/transitions/CrossTransitions.h"
#include "effects/transitions/TransitionCatalog.h"
#include "graphics/PatternRandom.h"
#include "graphics/TrigTables.h"
#include "resources/TcpObjectManager.h"
#include "tests/support/RecordingTvpgl.h"
#include "tests/support/TransitionDriver.h"

namespace pmk {
namespace {

using testsupport::TransitionDriver;

// Holds a 64 x 48 canvas of 32 bits and a registry filled with both sets of transitions. Tests get
// objects through Make(), or from the factory when they need Setup's own code, and play them with
// a TransitionDriver.
class Transitions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library.Installed());
        ASSERT_EQ(canvas.Create(kWidth, kHeight, 32, true), 0);
        // The tables are a global that may already be set. They are built here only when missing,
        // and ownTables records that this fixture has to clear the pointer again.
        if (gTrigTables == nullptr) {
            ownTables = std::make_unique<TrigTables>();
            gTrigTables = ownTables.get();
        }
        // The order of these two calls decides the order of the entries, which the test of the
        // registered keywords compares.
        RegisterStartupTransitions(registry);
        RegisterHostTransitions(registry);
    }

    // Pads the arguments with zeros to eight words, so a transition that reads a later word finds
    // 0 and not the end of the vector. Returns null when the keyword is unknown or Setup refuses;
    // otherwise the caller releases the object.
    TransitionObject* Make(const char* name, std::initializer_list<ArgWord> words) {
        std::vector<ArgWord> block(words);
        block.resize(8, 0);
        return registry.CreateObjectWith(&canvas, name, block);
    }

    // Compares row by row through the row pointers, so nothing is assumed about the distance
    // between rows. All four bytes count, alpha included. The size is taken from `a`, so `b` must
    // be at least as large.
    static bool SameImage(const ImageSurface* a, const ImageSurface* b) {
        for (int32_t y = 0; y < a->GetHeight(); ++y)
            if (std::memcmp(a->GetRowPointer(y), b->GetRowPointer(y), size_t(a->GetWidth()) * 4) != 0) return false;
        return true;
    }

    // Every colour byte within tolerance.
    static bool Near(const ImageSurface* a, const ImageSurface* b, int tolerance) {
        for (int32_t y = 0; y < a->GetHeight(); ++y)
            for (int32_t x = 0; x < a->GetWidth(); ++x)
                for (int shift : {0, 8, 16}) {
                    // Only the shifts 0, 8 and 16 are looked at, so a difference in the top byte
                    // is not noticed.
                    const int pa = int((testsupport::PixelAt(a, x, y) >> shift) & 0xFF);
                    const int pb = int((testsupport::PixelAt(b, x, y) >> shift) & 0xFF);
                    if (std::abs(pa - pb) > tolerance) return false;
                }
        return true;
    }

    static constexpr int32_t kWidth = 64;
    static constexpr int32_t kHeight = 48;
    void TearDown() override {
        // Clears the global only if SetUp made the tables; tables that were there before stay in
        // place. Without this the pointer would outlive ownTables.
        if (ownTables) gTrigTables = nullptr;
    }

    testsupport::RecordingTvpgl library;
    std::unique_ptr<TrigTables> ownTables;
    MemoryCanvas canvas;
    TcpObjectManager registry;
};

TEST_F(Transitions, EveryKeywordIsRegisteredInOrderWithItsKind) {
    const std::vector<std::pair<std::string, int>> expected = {
        {"cross", 0},  {"rule", 0},     {"scroll", 0},    {"wave", 0},   {"mosaic", 1}, {"rotaxis", 1}, {"trans", 1},
        {"tone", 2},   {"quake", 2},    {"zoomflip", 1},  {"rotcenter", 1}, {"addsub", 0}, {"hblur", 1},  {"ripple", 0},
    };
    std::vector<std::pair<std::string, int>> got;
    // Name and type go into one vector in registry order, so a single comparison catches a
    // missing, extra, moved or wrongly typed entry.
    for (const auto& e : registry.Entries()) got.emplace_back(e->name, e->type);
    EXPECT_EQ(got, expected);
}

TEST_F(Transitions, KeywordsAreMatchedByteForByte) {
    // Case and a trailing blank both count: "cross " does not find "cross".
    for (const char* name : {"Cross", "CROSS", "cross ", "Rule", "AddSub"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Make(name, {1000}), nullptr);
    }
    TransitionObject* t = Make("cross", {1000});
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->GetName(), "cross");
    EXPECT_EQ(t->GetKind(), kTransitionBanded);
    // A new object starts with a count of 0, and its holder still gives it up with one Release.
    EXPECT_EQ(t->RefCount(), 0);
    t->Release();
}

// Code 1 stands for a missing canvas, rule image or time, and 2 for a wrong pixel depth, of the
// canvas for cross and of the rule image for rule.
TEST_F(Transitions, SetupRefusalsByCode) {
    auto rule8 = testsupport::MakeRuleImage(kWidth, kHeight, 8);
    auto rule32 = testsupport::MakeRuleImage(kWidth, kHeight, 32);
    MemoryCanvas eightBit;
    ASSERT_EQ(eightBit.Create(kWidth, kHeight, 8, true), 0);
    struct Case {
        const char* name;
        std::vector<ArgWord> args;
        Canvas* canvas;
        int code;
    };
    const Case cases[] = {
        {"cross", {0}, &canvas, 1},
        {"cross", {1000}, nullptr, 1},
        {"cross", {1000}, &eightBit, 2},
        {"rule", {1000, 0, 32}, &canvas, 1},  // no rule image: refused, not read
        {"rule", {1000, ToArgWord(rule32.get()), 32}, &canvas, 2},
        {"rule", {0, ToArgWord(rule8.get()), 32}, &canvas, 1},
        {"rule", {1000, ToArgWord(rule8.get()), 32}, &canvas, 0},
        {"addsub", {0, 2}, &canvas, 1},
        {"addsub", {500, 2}, &canvas, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.args[0]));
        int32_t index = 0;
        // Takes the object straight from its factory, because CreateObjectWith returns only null
        // on a refusal and hides the code. The lookup fills `index` before the second call reads
        // it, as C++17 evaluates the called expression before its arguments.
        TransitionObject* t = registry.FindObjectFactory(c.name, &index)(index);
        std::vector<ArgWord> block = c.args;
        block.resize(8, 0);
        EXPECT_EQ(t->SetupV(c.canvas, block.data()), c.code);
        // A missing argument block gives 1 even with the 8-bit canvas, which otherwise gives 2, so
        // it is noticed before the depth is.
        EXPECT_EQ(t->SetupV(c.canvas, nullptr), 1);
        t->Release();
    }
}

// Without the sine tables the classes that read them refuse before looking at their arguments.
TEST_F(Transitions, MissingTrigTablesAreRefusedWithFive) {
    // The pointer is put back at the end. The loop uses only EXPECT checks, which do not return
    // early, so the restore is reached even when one fails.
    TrigTables* saved = gTrigTables;
    gTrigTables = nullptr;
    for (const char* name : {"wave", "rotaxis", "rotcenter", "quake"}) {
        SCOPED_TRACE(name);
        int32_t index = 0;
        TransitionObject* t = registry.FindObjectFactory(name, &index)(index);
        std::vector<ArgWord> block{1000, 1, 1, 1000, 0, 0, 0, 0};
        EXPECT_EQ(t->SetupV(&canvas, block.data()), 5);
        EXPECT_EQ(t->SetupV(nullptr, nullptr), 5);
        t->Release();
    }
    gTrigTables = saved;
}

TEST_F(Transitions, RefusedSetupThroughTheRegistryLeavesNothing) {
    // A refused object is destroyed by the registry; the sanitizer builds see a leak otherwise.
    EXPECT_EQ(Make("rule", {1000, 0, 32}), nullptr);
    EXPECT_EQ(Make("cross", {0}), nullptr);
}

TEST_F(Transitions, TheFirstFrameDrawsTheStartStateAndTheEndComesAfterTheLastFrame) {
    for (const char* name : {"cross", "addsub"}) {
        SCOPED_TRACE(name);
        TransitionDriver d(kWidth, kHeight);
        // The time is 1000 ms and the second word 0, which for addsub is the mode.
        TransitionObject* t = Make(name, {1000, 0});
        ASSERT_NE(t, nullptr);
        auto first = d.Frame(*t, 5000);  // the first Update only takes the start tick
        EXPECT_EQ(first.done, 0);
        EXPECT_TRUE(SameImage(d.target.get(), d.from.get()));
        // 999 * 255 / 1000 is 254, so the run is not over; one millisecond later progress is 255.
        EXPECT_EQ(d.Frame(*t, 5999).done, 0);
        auto last = d.Frame(*t, 6000);
        EXPECT_EQ(last.done, -1);
        EXPECT_GT(last.draws, 0);  // the frame at 255 is drawn before the end
        // One step per channel is allowed here, while the start frame above must match exactly.
        EXPECT_TRUE(Near(d.target.get(), d.to.get(), 1));
        t->Release();
    }
}

// 19,000,000 * 255 is 4,845,000,000, more than 32 bits hold. The right progress is 242; a product
// wrapped to 32 bits would give 27.
TEST_F(Transitions, ProgressOfLongRunsDoesNotWrap) {
    // Made directly and cast to its own type, because the test reads Progress().
    auto* t = static_cast<CrossTransition*>(MakeCrossTransition(0));
    std::vector<ArgWord> block{20'000'000, 0};
    ASSERT_EQ(t->SetupV(&canvas, block.data()), 0);
    t->Update(100);
    t->Update(100 + 19'000'000);  // x 255 passes 32 bits
    EXPECT_EQ(t->Progress(), 19'000'000ull * 255 / 20'000'000);
    t->Update(100 + 30'000'000);
    // 30,000,000 * 255 / 20,000,000 would be 382; progress is held at 255 once the time is over.
    EXPECT_EQ(t->Progress(), 255);
    t->Release();
}

TEST_F(Transitions, RuleRevealsTheNextPictureWhereTheRuleIsBelowTheProgress) {
    auto rule = testsupport::MakeRuleImage(kWidth, kHeight);
    TransitionDriver d(kWidth, kHeight);
    TransitionObject* t = Make("rule", {1000, ToArgWord(rule.get()), 1});
    ASSERT_NE(t, nullptr);
    d.Frame(*t, 0);
    d.Frame(*t, 500);  // threshold 127
    // The test needs a rule image whose value is below 127 in the left column and above it in the
    // right one. The left pixel has then changed to the next picture and the right one has not.
    EXPECT_EQ(d.At(0, 10), testsupport::PixelAt(d.to.get(), 0, 10));
    EXPECT_EQ(d.At(kWidth - 1, 10), testsupport::PixelAt(d.from.get(), kWidth - 1, 10));
    t->Release();
}

TEST_F(Transitions, AddSubWashesEachPictureByMode) {
    struct Case {
        int mode;
        uint32_t at;  // ms of 1000
        bool next;    // the picture washed
        int delta;    // added to every channel
    };
    // At 502 ms progress is 502 * 255 / 1000 = 128. Modes 0 and 2 add or subtract it on the old
    // picture; modes 1 and 3 do the same on the new one with what is left, 255 - 128 = 127. Mode 7
    // behaves as 3. At 1000 ms mode 2 shows the new picture unchanged.
    const Case cases[] = {
        {0, 502, false, 128},  {1, 502, true, 127},   {2, 502, false, -128},
        {3, 502, true, -127},  {7, 502, true, -127},  {2, 1000, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TransitionDriver d(kWidth, kHeight);
        TransitionObject* t = Make("addsub", {1000, c.mode});
        d.Frame(*t, 0);
        d.Frame(*t, c.at);
        // Two opposite corners and one inner pixel; 63 and 47 are the last column and row.
        for (auto [x, y] : {std::pair{0, 0}, {37, 21}, {63, 47}}) {
            const uint32_t src = testsupport::PixelAt((c.next ? d.to : d.from).get(), x, y);
            const uint32_t got = d.At(x, y);
            for (int shift : {0, 8, 16}) {
                // Channels stop at the ends instead of wrapping: 200 + 128 becomes 255, and 100 -
                // 128 becomes 0.
                const int want = std::clamp(int((src >> shift) & 0xFF) + c.delta, 0, 255);
                EXPECT_EQ(int((got >> shift) & 0xFF), want) << x << "," << y << " shift " << shift;
            }
        }
        t->Release();
    }
}

// Banded and whole draws of the same frame agree, at any time of the run.
TEST_F(Transitions, BandedDrawEqualsOneWholeDraw) {
    auto rule = testsupport::MakeRuleImage(640, 480);
    struct Case {
        const char* name;
        std::vector<ArgWord> args;
    };
    // The keywords listed are registered with type 0 or 2; none of type 1 is among them. The quake
    // is the swinging one (3), not a random one, as the two objects compared have to move alike.
    const Case cases[] = {
        {"cross", {1000}},
        {"rule", {1000, ToArgWord(rule.get()), 32}},
        {"addsub", {1000, 2}},
        {"addsub", {1000, 1}},
        {"scroll", {1000, 1, 2, 0}},
        {"scroll", {1000, 2, 4, 0}},
        {"wave", {1000, 0, 12, 40, 0x00FF0000, 0x000000FF}},
        {"wave", {1000, 3, 6, 900, 0, 0x00FFFFFF}},
        {"tone", {1000, 0xFF204060, 0}},
        {"quake", {3, 12, -7, 1000, ToArgWord("0.5"), 1}},
    };
    MemoryCanvas big;
    ASSERT_EQ(big.Create(640, 480, 32, true), 0);
    // A fixed seed, so each run of the test picks the same times.
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ArgWord> block = c.args;
        block.resize(8, 0);
        // Two objects with the same arguments, so that neither draw can lean on state the other
        // has changed.
        TransitionObject* banded = registry.CreateObjectWith(&big, c.name, block);
        TransitionObject* whole = registry.CreateObjectWith(&big, c.name, block);
        ASSERT_NE(banded, nullptr);
        TransitionDriver a(640, 480), b(640, 480);
        // Both take tick 0 as their start, so the times below are measured from the same point.
        a.Frame(*banded, 0);
        b.Frame(*whole, 0, false);
        for (int i = 0; i < 4; ++i) {
            // Up to 1099, so some times may lie past the 1000 ms most cases run for. They need not
            // rise from one pass to the next.
            const uint32_t now = random() % 1100;
            a.target->FillArgb(0, 0, 640, 480, 0xFF123456);  // what no frame draws stays alike
            b.target->FillArgb(0, 0, 640, 480, 0xFF123456);
            // 480 rows in 60 draws come to eight rows a band.
            EXPECT_EQ(a.Frame(*banded, now).draws, 60);
            EXPECT_EQ(b.Frame(*whole, now, false).draws, 1);
            EXPECT_TRUE(SameImage(a.target.get(), b.target.get())) << now;
        }
        banded->Release();
        whole->Release();
    }
}

// The canvas draws the frames into two work images in turn, so a frame must
// not depend on what its destination held: drawn over two fills that differ
// in every byte, the same frame comes out the same. Left out, as they keep
// the old pixels on purpose: quake without its border fill, zoomflip's trails
// (5) and modes without a drawing rule, rotcenter's trails (2); these three
// keywords are not marked as drawing every pixel, and the canvas keeps one
// work image for them.
TEST_F(Transitions, EachFrameIsDrawnWhateverTheWorkImageHeld) {
    auto rule = testsupport::MakeRuleImage(kWidth, kHeight);
    struct Case {
        std::string label;
        const char* name;
        std::vector<ArgWord> args;
    };
    std::vector<Case> cases = {
        {"cross", "cross", {1000}},
        {"rule soft", "rule", {1000, ToArgWord(rule.get()), 32}},
        {"rule hard", "rule", {1000, ToArgWord(rule.get()), 0}},
        {"scroll eased in", "scroll", {1000, 1, 0, ToArgWord("2.0")}},
        {"scroll eased out", "scroll", {1000, 2, 1, ToArgWord("-1.5")}},
        {"wave ramped", "wave", {1000, 0, 12, 40, 0x00FF0000, 0x000000FF}},
        {"wave calming", "wave", {1000, 1, 20, 900, 0, 0x00FFFFFF}},
        {"wave growing", "wave", {1000, 2, 20, 900, 0x0000FF00, 0}},
        {"wave rolling", "wave", {1000, 3, 6, 900, 0, 0x00FFFFFF}},
        {"mosaic centred", "mosaic", {1000, 0, 10, 0}},
        {"mosaic top left", "mosaic", {1000, 1, 7, 1}},
        {"mosaic right", "mosaic", {1000, 2, 9, 0}},
        {"mosaic bottom", "mosaic", {1000, 3, 9, 1}},
        {"mosaic bottom right", "mosaic", {1000, 4, 13, 0}},
        {"rotaxis 0", "rotaxis", {1000, 0}},
        {"rotaxis 1", "rotaxis", {1000, 1}},
        {"rotaxis 2", "rotaxis", {1000, 2}},
        {"rotaxis 3", "rotaxis", {1000, 3}},
        {"tone", "tone", {1000, 0xFF204060, 0}},
        {"tone reversed", "tone", {1000, 0x00C08010, 1}},
        {"quake random", "quake", {0, 8, 6, 1000, ToArgWord("0.5"), 1}},
        {"quake random wide", "quake", {0, 30, 4, 1000, ToArgWord("1.0"), 1}},
        {"quake random tall", "quake", {0, 4, 30, 1000, ToArgWord("2.0"), 1}},
        {"quake swing", "quake", {3, 12, -7, 1000, ToArgWord("0.5"), 1}},
        {"quake endless swing", "quake", {250, 20, 9, 0, 0, 1}},
        {"quake off the screen", "quake", {2, 200, -90, 1000, ToArgWord("1.0"), 1}},
        {"zoomflip left", "zoomflip", {1000, 0, 0}},
        {"zoomflip top", "zoomflip", {1000, 1, 1}},
        {"zoomflip right", "zoomflip", {1000, 2, 1}},
        {"zoomflip bottom", "zoomflip", {1000, 3, 0}},
        {"zoomflip zoom", "zoomflip", {1000, 4, 0}},
        {"zoomflip zoom filtered", "zoomflip", {1000, 4, 1}},
        {"zoomflip grow", "zoomflip", {1000, 6, 1}},
        {"rotcenter in", "rotcenter", {1000, 0, 0}},
        {"rotcenter out filtered", "rotcenter", {1000, 1, 1}},
        {"hblur", "hblur", {1000, 0, 6}},
        {"hblur fading", "hblur", {1000, 1, 9}},
        {"ripple centred", "ripple", {1000, -1, -1, 16}},
        {"ripple off centre", "ripple", {1000, 5, 40, 32, ToArgWord("2.0"), ToArgWord("3.0"), 10}},
    };
    // The rest of the table is built in loops: four addsub modes, twenty pairs of scroll direction
    // and mode, and the trans patterns both ways.
    for (int mode = 0; mode < 4; ++mode) cases.push_back({"addsub " + std::to_string(mode), "addsub", {1000, mode}});
    for (int direction = 0; direction < 4; ++direction)
        for (int mode = 0; mode < 5; ++mode)
            cases.push_back({"scroll " + std::to_string(direction) + " mode " + std::to_string(mode),
                             "scroll",
                             {1000, direction, mode, 0}});
    // The bound is the pattern count itself, so a pattern added to it is tested without a change
    // here.
    for (int pattern = 0; pattern < int(kPatternCount); ++pattern)
        for (int reverse = 0; reverse < 2; ++reverse)
            cases.push_back(
                {"trans " + std::to_string(pattern) + (reverse ? " reversed" : ""), "trans", {1000, pattern, reverse}});

    // The canvas trusts the catalog's marks: each marked keyword is checked here.
    for (const auto& entry : registry.Entries()) {
        // Turning one name into a std::string makes this a comparison of text and not of pointers.
        // A keyword without a case passes only if it is not marked as drawing every pixel.
        const bool checked = std::any_of(cases.begin(), cases.end(), [&](const Case& c) { return c.name == std::string(entry->name); });
        EXPECT_TRUE(checked || !registry.DrawsEveryPixel(entry->name)) << entry->name;
    }

    // Two fills that differ in every byte of every pixel.
    ImageSurface first, second, other;
    ASSERT_EQ(first.Create(kWidth, kHeight, 32, 0), 0);
    ASSERT_EQ(second.Create(kWidth, kHeight, 32, 0), 0);
    ASSERT_EQ(other.Create(kWidth, kHeight, 32, 0), 0);
    std::mt19937 random(11);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t v = random();
            reinterpret_cast<uint32_t*>(first.GetRowPointer(y))[x] = v;
            // `~v` flips each bit, so a pixel that a transition leaves alone holds `v` in one
            // image and `~v` in the other and cannot match by chance.
            reinterpret_cast<uint32_t*>(second.GetRowPointer(y))[x] = ~v;
        }
    auto fill = [](ImageSurface& to, const ImageSurface& from) {
        for (int32_t y = 0; y < kHeight; ++y)
            std::memcpy(to.GetRowPointer(y), from.GetRowPointer(y), size_t(kWidth) * 4);
    };

    for (const Case& c : cases) {
        // Both ways of drawing are tested, as a gap at the edge of a band would not show in a
        // whole draw.
        for (bool banded : {true, false}) {
            SCOPED_TRACE(c.label + (banded ? ", banded" : ", whole"));
            std::vector<ArgWord> block = c.args;
            block.resize(8, 0);
            // A new object for each way of drawing, so the run starts again at tick 0.
            TransitionObject* t = registry.CreateObjectWith(&canvas, c.name, block);
            ASSERT_NE(t, nullptr);
            TransitionDriver d(kWidth, kHeight);
            // For progress counted to 255, 4 ms is just enough for the first step (4 * 255 / 1000
            // = 1), 500 and 501 lie at the middle, 996 gives 253 and 1000 gives 255.
            for (uint32_t now : {0u, 4u, 250u, 500u, 501u, 750u, 996u, 1000u}) {
                fill(*d.target, first);
                PatternRandom::Seed(int32_t(now));  // the random patterns draw the same cells again
                const auto frame = d.Frame(*t, now, banded);
                // A nonzero update stops this case before its frame is compared. Only the loop
                // over times is left, so the Release below still runs.
                if (frame.update != 0) break;
                // The same frame again, drawn over the other fill.
                fill(other, second);
                // The first draw has used up random numbers. Without the same seed again the
                // replay would go on from there and choose other cells.
                PatternRandom::Seed(int32_t(now));
                // Replays the recorded draws in their order. `a` is a copy, so changing its
                // destination leaves the record alone, and there is no Update in between, so the
                // object draws from the same state.
                for (TransitionDrawArgs a : frame.records) {
                    a.destination = &other;
                    t->Draw(a);
                }
                int differing = 0;
                int32_t atX = -1, atY = -1;
                for (int32_t y = 0; y < kHeight; ++y)
                    for (int32_t x = 0; x < kWidth; ++x)
                        if (d.At(x, y) != testsupport::PixelAt(&other, x, y) && differing++ == 0) {
                            atX = x;
                            atY = y;
                        }
                EXPECT_EQ(differing, 0) << "at " << now << " ms, first at " << atX << "," << atY;
            }
            t->Release();
        }
    }
}

}  // namespace
}  // namespace pmk
