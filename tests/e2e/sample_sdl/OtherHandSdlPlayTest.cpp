// The game of another hand (tests/support/other_game) played once in the real window: the title,
// a prologue page with its speaker's plate and sprites, a quick save and the quick load that asks
// first, back to the title and out. One play, read at known points of the picture.
#include <gtest/gtest.h>

// Before Xlib, whose macros would rewrite the engine's own names.
#include "tests/e2e/sample_sdl/RealWindow.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/other_game/OtherGame.h"
#include "tests/support/SettingsFiles.h"
#include "tests/support/other_game/OtherGameLayout.h"

namespace pmk {
namespace {

using namespace realwindow;
namespace og = testsupport::othergame;

// Sample points: the background beside the sprites, the scene's marker, the sprites' middles.
constexpr int kBackX = 200, kBackY = 100;
constexpr int kAkiCentreX = 512, kRenRightX = 768, kSpriteY = 300;
// The name plate on the message window's top-left corner (prologue, one-line pages).
constexpr int kPlateX = 342, kPlateY = 421, kPlateWidth = 46, kPlateHeight = 23;
// The frame the game's window pictures draw round the window and the plate.
constexpr uint32_t kFrameColour = 0xF0F0F0;
// Notices rise at the bottom left; a picture compared with the saved one leaves that corner out.
constexpr int kNoticeRight = 600, kNoticeTop = 545;
// The wait cursor blinks at the text's end: the one place a resumed page may differ.
constexpr int kWaitCursorBox = 16;
// Well past the system bar's 200 ms fade, once the page is waiting again.
constexpr int kBarSettleMs = 1500;

struct Difference {
    size_t pixels = 0;
    int left = og::kScreenWidth, top = og::kScreenHeight, right = -1, bottom = -1;
    bool WithinCursor() const {
        return pixels == 0 || (right - left < kWaitCursorBox && bottom - top < kWaitCursorBox);
    }
};
// Where two pictures of a part WIDTH x HEIGHT of the client area differ beyond the colour tolerance;
// for the whole client area the notice corner is left out.
Difference Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width = og::kScreenWidth,
                   int height = og::kScreenHeight) {
    Difference d;
    if (a.size() != b.size() || a.size() != size_t(width) * size_t(height)) {
        d.pixels = std::max(a.size(), b.size()) + 1;
        d.left = d.top = 0;
        d.right = width;
        d.bottom = height;
        return d;
    }
    const bool whole = width == og::kScreenWidth && height == og::kScreenHeight;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (whole && x < kNoticeRight && y >= kNoticeTop) continue;
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            if (Near(a[i], b[i])) continue;
            ++d.pixels;
            d.left = std::min(d.left, x);
            d.top = std::min(d.top, y);
            d.right = std::max(d.right, x);
            d.bottom = std::max(d.bottom, y);
        }
    return d;
}

// Two pictures of the client area alike but for the blinking wait cursor and the notice corner.
bool AlikeButTheCursor(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    return Compare(a, b).WithinCursor();
}

using OtherHandSdlPlay = RealWindowPlay;

// Sets the player's option that keeps the game's thread at its priority while a transition runs.
// Lowered, beside busy processes on every core, it drew a half-second cross in one picture or none:
// what it then presents tells of the machine, not of the cross.
bool KeepPriorityThroughTransitions(const std::string& userCfg) {
    std::ifstream in(userCfg, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::vector<uint8_t>> blocks = testsupport::SplitUserConfigBlocks(file);
    // The third block is the player's options; its byte 15 the priority switch.
    constexpr size_t kOptions = 2, kNoPriorityChanges = 15;
    if (blocks.size() <= kOptions || blocks[kOptions].size() <= kNoPriorityChanges) return false;
    blocks[kOptions][kNoPriorityChanges] = 1;
    const std::vector<uint8_t> out = testsupport::UserConfigBlocks(blocks);
    std::ofstream(userCfg, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(out.data()),
                                                                    std::streamsize(out.size()));
    return true;
}

TEST_F(OtherHandSdlPlay, TitlePagesQuickSaveAndQuickLoadBackToTheTitleAndOut) {
    const std::string pngs = std::filesystem::absolute("other-hand-sdl-play").string();
    std::filesystem::remove_all(pngs);
    std::filesystem::create_directories(pngs);
    testsupport::WriteOtherGame(folder);
    const std::string audio = temp.Host() + "/audio.raw";
    ASSERT_NO_FATAL_FAILURE(StartGame("", audio));

    auto findWindow = [&] {
        c.window = OwnWindow(og::kScreenWidth);
        c.bar = c.window.height - og::kScreenHeight;
        return c.window.id != 0 && c.bar >= 0 && c.bar <= kMaxMenuBar;
    };
    auto client = [&] { return c.Grab(0, 0, og::kScreenWidth, og::kScreenHeight); };
    auto savePng = [&](const std::string& name) {
        SavePng(pngs + "/" + name + ".png", client(), og::kScreenWidth, og::kScreenHeight);
    };
    auto at = [&](int cx, int cy, uint32_t colour) { return Near(c.At(cx, cy), colour); };
    std::string id;
    auto key = [&](const std::string& k) {
        return Xdotool("windowfocus --sync " + id + " keydown " + k + " sleep 0.15 keyup " + k);
    };
    // Each check names what the player would have seen wrong; the picture of a failed one is kept.
    auto expectShown = [&](const std::string& what, const std::function<bool()>& shown, int ms) {
        const bool ok = WaitFor(shown, ms);
        if (!ok) savePng(what);
        EXPECT_TRUE(ok) << what << ": not shown (picture in " << pngs << ")";
        return ok;
    };

    // The title, drawn by the game's own main script: its background and three items.
    auto title = [&] {
        return at(kBackX, kBackY, og::kTitleBackground) && at(512, 278, og::kTitleNewGame.colour) &&
               at(512, 358, og::kTitleLoad.colour) && at(512, 438, og::kTitleQuit.colour);
    };
    ASSERT_TRUE(WaitFor(findWindow, 30000)) << "window: none of process " << game->pid() << " at 1024 wide";
    id = std::to_string(c.window.id);
    ASSERT_TRUE(expectShown("title", title, 15000));
    // The pointer rests over the scene, away from the system bar that shows when it is low.
    EXPECT_TRUE(Xdotool("windowfocus --sync " + id + " " + c.Move(kBackX, kBackY)));

    // 1: a new game. The prologue's first page: blue background, marker, Aki in the middle and
    // her name on the plate over the message window.
    const og::Background& prologue = og::kBackgrounds[0];
    auto prologueScene = [&] { return at(kBackX, kBackY, prologue.colour) && at(60, 60, og::kMarkColour); };
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        EXPECT_TRUE(key("1"));
        started = WaitFor(prologueScene, 5000);
    }
    if (!started) savePng("prologue");
    ASSERT_TRUE(started) << "title: 1 did not start the prologue";
    auto plate = [&] { return c.Shows(kFrameColour, kPlateX, kPlateY, kPlateWidth, kPlateHeight); };
    expectShown("prologue page 1", [&] { return at(kAkiCentreX, kSpriteY, og::kAkiColour) && plate(); }, 5000);
    EXPECT_TRUE(at(kRenRightX, kSpriteY, prologue.colour)) << "prologue page 1: Ren is there before her page";

    // Return, once the text is out: page 2, Ren comes in on the right, Aki stays; its picture is the
    // one the quick save keeps.
    auto pageOut = [&] { return Settled(client, 400, AlikeButTheCursor); };
    pageOut();
    EXPECT_TRUE(key("Return"));
    const bool page2 = expectShown(
        "prologue page 2",
        [&] { return at(kRenRightX, kSpriteY, og::kRenColour) && at(kAkiCentreX, kSpriteY, og::kAkiColour) && plate(); },
        5000);
    ASSERT_TRUE(page2);
    const std::vector<uint32_t> saved = pageOut();
    savePng("saved page");

    // F9: the quick save's file in the first automatic slot.
    const std::string quickSave = folder + "/SAVEDATA/DATA1105.SAV";
    auto noticeCorner = [&] { return c.Grab(0, kNoticeTop, kNoticeRight, og::kScreenHeight - kNoticeTop); };
    const std::vector<uint32_t> noNotice = noticeCorner();
    EXPECT_TRUE(key("F9"));
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(quickSave); }, 5000)) << "F9: no " << quickSave;

    // Return, once the save's notice is gone: page 3, nobody speaks, so no plate.
    NoticeCameAndWent(noticeCorner, noNotice);
    pageOut();
    EXPECT_TRUE(key("Return"));
    expectShown("prologue page 3", [&] { return !plate() && prologueScene(); }, 5000);
    pageOut();

    // F10 asks first; Return answers yes, and the saved page comes back as it was saved. The pointer
    // leaves Yes, where it glided, for the scene beside where it was: Yes is no longer lit, and is still the answer.
    const std::vector<uint32_t> middle = c.Grab(300, 200, 424, 200);
    EXPECT_TRUE(key("F10"));
    auto question = [&] { return c.Grab(300, 200, 424, 200); };
    const bool asked = expectShown("quick load question", [&] { return !AllNear(question(), middle); }, 5000);
    const std::vector<uint32_t> lit = Settled(question);
    if (asked) {
        EXPECT_TRUE(Xdotool(c.Move(kBackX + 40, kBackY)));
        expectShown("Yes unlit", [&] { return !AllNear(question(), lit); }, 5000);
        Settled(question);
        EXPECT_TRUE(key("Return"));
    }
    Difference d;
    const bool resumed = WaitFor([&] { return (d = Compare(client(), saved)).WithinCursor(); }, 10000);
    EXPECT_TRUE(resumed) << "F10: the saved page did not come back: " << d.pixels << " pixels differ in x " << d.left
                         << ".." << d.right << ", y " << d.top << ".." << d.bottom << " (pictures in " << pngs << ")";
    // And it stays so: the pointer rests on the scene, above the system bar, which must not fade in.
    Pause(kBarSettleMs);
    d = Compare(client(), saved);
    savePng("resumed page");
    EXPECT_TRUE(d.WithinCursor()) << "F10: the resumed page changed after it came back: " << d.pixels
                                  << " pixels differ in x " << d.left << ".." << d.right << ", y " << d.top << ".."
                                  << d.bottom << " (pictures in " << pngs << ")";

    // T and yes, once a notice of the load is gone: back to the title.
    WaitFor([&] { return AllNear(noticeCorner(), noNotice); }, 8000);
    pageOut();
    EXPECT_TRUE(key("t"));
    expectShown("back to the title question", [&] { return !AllNear(question(), middle); }, 5000);
    Settled(question);
    EXPECT_TRUE(key("Return"));
    expectShown("title again", title, 8000);

    // 3 quits from the title with 0.
    Settled(client);
    int code = -1;
    for (int attempt = 0; attempt < 3 && code == -1; ++attempt) {
        EXPECT_TRUE(key("3"));
        code = game->WaitForExit(5000);
    }
    EXPECT_EQ(code, 0) << "title: 3 did not end the game with 0";

    // The music was heard: the disk driver's output is not silent.
    EXPECT_GT(Loudest(audio), 1000) << "sound: " << audio << " holds no music";
}

// Page after page of the prologue clicked away; the click that ends the last one is not the chapter's:
// its cross to the chapter's background shows its way through, whichever thread runs the game. The
// pictures are those the game presented (a preloaded library samples each), not reads of the screen:
// a loaded machine's reads go by a half-second cross without one picture of it.
TEST_F(OtherHandSdlPlay, TheChapterCrossesInAfterTheClickThatEndsThePrologue) {
    ASSERT_TRUE(x.Open());
    for (const std::string mode : {"", "/W"}) {
        SCOPED_TRACE(mode.empty() ? "single thread" : mode);
        const std::string pngs =
            std::filesystem::absolute(mode.empty() ? "other-hand-sdl-cross" : "other-hand-sdl-cross-worker").string();
        std::filesystem::remove_all(pngs);
        std::filesystem::create_directories(pngs);
        testsupport::TempFolder played;
        const std::string gameFolder = played.Host() + "/game";
        testsupport::WriteOtherGame(gameFolder);
        ASSERT_TRUE(KeepPriorityThroughTransitions(gameFolder + "/USER.CFG"));
        const std::string samples = played.Host() + "/presented.txt";
        Game run(gameFolder, played.Host(), mode, "",
                 {{"LD_PRELOAD", PRESENT_SAMPLES_SHIM},
                  {"PMK_PRESENT_SAMPLES", samples},
                  {"PMK_PRESENT_SAMPLE_AT", std::to_string(kBackX) + "," + std::to_string(kBackY) + "," +
                                                std::to_string(og::kScreenHeight)}});
        ASSERT_GT(run.pid(), 0);
        auto findWindow = [&] {
            for (const auto& w : x.Windows())
                if (w.pid == run.pid() && w.width == og::kScreenWidth) c.window = w;
            c.bar = c.window.height - og::kScreenHeight;
            return c.window.id != 0 && c.window.pid == run.pid() && c.bar >= 0 && c.bar <= kMaxMenuBar;
        };
        auto at = [&](int cx, int cy, uint32_t colour) { return Near(c.At(cx, cy), colour); };
        ASSERT_TRUE(WaitFor(findWindow, 30000)) << "window: none of process " << run.pid();
        const std::string id = std::to_string(c.window.id);
        ASSERT_TRUE(WaitFor([&] { return at(kBackX, kBackY, og::kTitleBackground); }, 15000)) << "title: not shown";
        const og::Background& prologue = og::kBackgrounds[0];
        const og::Background& chapter = og::kBackgrounds[1];
        bool started = false;
        for (int attempt = 0; attempt < 3 && !started; ++attempt) {
            EXPECT_TRUE(Xdotool("windowfocus --sync " + id + " keydown 1 sleep 0.15 keyup 1"));
            started = WaitFor([&] { return at(kBackX, kBackY, prologue.colour); }, 5000);
        }
        ASSERT_TRUE(started) << "title: 1 did not start the prologue";

        // Clicks on the scene, each once the page is out, until the prologue's background gives way.
        auto onPrologue = [&] { return at(kBackX, kBackY, prologue.colour); };
        // Where a page's text and sprites change.
        constexpr int kTextX = 300, kTextY = 400, kTextWidth = 724, kTextHeight = kNoticeTop - kTextY;
        auto alike = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
            return Compare(a, b, kTextWidth, kTextHeight).WithinCursor();
        };
        auto text = [&] { return c.Grab(kTextX, kTextY, kTextWidth, kTextHeight); };
        // The message window's frame: a page waits for the click. The last page's click takes it away
        // while a loaded machine may still be loading the chapter: a click then would skip the cross.
        auto pageShown = [&] { return c.Shows(kFrameColour, kTextX, kTextY, kTextWidth, kTextHeight); };
        bool left = false;
        for (int page = 0; page < 12 && !left; ++page) {
            const std::vector<uint32_t> out = Settled(text, 400, alike);
            if ((left = !onPrologue())) break;
            if (!pageShown()) {
                left = WaitFor([&] { return !onPrologue(); }, 30000);
                break;
            }
            c.Follow();
            EXPECT_TRUE(Xdotool(c.Move(900, 200) + " mousedown 1 sleep 0.15 mouseup 1"));
            // Until the background goes or the page moves on; a click that went unheard is made again,
            // but not while a slow machine still works on the one before.
            WaitFor([&] { return !onPrologue() || !alike(text(), out); }, 8000);
            left = !onPrologue();
        }
        ASSERT_TRUE(left) << "the prologue did not end";
        EXPECT_TRUE(WaitFor([&] { return at(kBackX, kBackY, chapter.colour); }, 5000))
            << "the chapter's background did not come";
        SavePng(pngs + "/chapter.png", c.Grab(0, 0, og::kScreenWidth, og::kScreenHeight), og::kScreenWidth,
                og::kScreenHeight);

        // The pictures presented from the prologue's last to the chapter's first: the cross's own
        // between them. The screen left black between the two runs is no picture of the cross.
        std::vector<uint32_t> presented;
        std::vector<long long> when;  // ms
        std::ifstream in(samples);
        for (uint32_t colour = 0; in >> std::hex >> colour;) {
            long long ms = 0;
            in >> std::dec >> ms;
            presented.push_back(colour);
            when.push_back(ms);
        }
        const auto firstChapter = std::find_if(presented.begin(), presented.end(),
                                               [&](uint32_t p) { return Near(p, chapter.colour); });
        ASSERT_NE(firstChapter, presented.end()) << "no picture of the chapter among " << presented.size();
        const auto lastPrologue = std::find_if(std::make_reverse_iterator(firstChapter), presented.rend(),
                                               [&](uint32_t p) { return Near(p, prologue.colour); });
        ASSERT_NE(lastPrologue, presented.rend()) << "no picture of the prologue before the chapter's";
        // Each picture with the milliseconds since the prologue's last, up to the chapter's first.
        std::string crossed;
        bool between = false;
        const size_t from = size_t(lastPrologue.base() - presented.begin()) - 1;
        const size_t to = size_t(firstChapter - presented.begin());
        for (size_t i = from + 1; i <= to; ++i) {
            char seen[32];
            std::snprintf(seen, sizeof seen, " %06X@%lld", presented[i], when[i] - when[from]);
            crossed += seen;
            between = between || (i < to && !Near(presented[i], 0));
        }
        EXPECT_TRUE(between) << "the cross to the chapter was over at once: presented after the prologue's last"
                             << crossed;
    }
}

}  // namespace
}  // namespace pmk
