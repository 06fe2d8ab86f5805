// The sample game's first steps in the real window: the executable on a fresh
// copy of the game under its own X server, the player's hand played by
// xdotool, the sound written by SDL's disk driver. Its waits are real time.
#include <gtest/gtest.h>

// Before Xlib, whose macros would rewrite the engine's own names.
#include "tests/e2e/sample_sdl/RealWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <utility>

#include "tests/support/SaveFileFixtures.h"
#include "tests/support/SettingsFiles.h"
#include "tests/support/sample_game/SampleGame.h"

namespace pmk {
namespace {

using testsupport::SampleGameFacts;
using namespace realwindow;

// How many slot files the save folder holds.
int SlotFilesIn(const std::string& folder) {
    int count = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".SAV") == 0) ++count;
    }
    return count;
}

// How long a screen or a question may take to answer the press that asks for it: on a loaded
// machine a frame can last seconds, and a second press sent too early would close what the
// first one opened.
constexpr int kAnswerMs = 8000;

// Places of the sample's pictures in the client area (1024 x 576).
constexpr int kRowLeft = 158;
constexpr int kTitleRowTop = 168, kRowStep = 52;       // three rows of 40 centred on 240
constexpr int kSceneRowTop = 194;                      // two rows
constexpr uint32_t kRowBorder = 0xF0DCA0;              // the choice row's frame
constexpr uint32_t kMenuBorder = 0xDCDCF0;             // the system menu's panel frame
constexpr uint32_t kMenuFace = 0xF0F0F0;               // the window's menu bar and its popups
constexpr uint32_t kButtonLabel = testsupport::SampleGameFacts::kButtonLabel & 0xFFFFFF;
// The message window's frame (its border colour) and where it stands on the pages of the scene.
constexpr uint32_t kFrameBorder = 0xC8C8E6;
constexpr int kMessageLeft = 150, kMessageTop = 470, kMessageWidth = 724, kMessageHeight = 70;
// The save and load screen's slot frames.
constexpr uint32_t kSlotBorder = 0xDCDCF0;
// The bar's erase button: the tenth of its buttons, 64 apart from (380, 551), each a third of its picture wide.
constexpr int kEraseButtonX = 380 + 9 * 64 + 10, kEraseButtonY = 551 + 12;
// The left road's page runs past this column of the first text line; the right road's stops short.
constexpr int kLeftPageX = 655, kLeftPageWidth = 30, kTextLineY = 500, kTextLineHeight = 20;

// Clicks, each once PICTURE is at rest, until what they lead to shows. A click during a page's
// reveal only completes it, and a loaded machine reveals slowly.
bool ClickOnUntil(const std::function<bool()>& click, const std::function<bool()>& shown,
                  const std::function<std::vector<uint32_t>()>& picture, int tries) {
    for (int i = 0; i < tries; ++i) {
        const std::vector<uint32_t> before = Settled(picture);
        if (shown()) return true;
        EXPECT_TRUE(click());
        // Taken once the picture moves; a click that went unheard is made again.
        if (WaitFor([&] { return shown() || !AllNear(picture(), before); }, 2000) && shown()) return true;
    }
    return shown();
}

// The whole client area (the sample's pictures hold still between a page's reveal and the next click).
std::vector<uint32_t> WholeClient(const Client& c) {
    return c.Grab(0, 0, SampleGameFacts::kWidth, SampleGameFacts::kHeight);
}

// Where the engine's notice shows, left of the bar's buttons.
std::vector<uint32_t> NoticeCorner(const Client& c) {
    return c.Grab(0, 540, 370, SampleGameFacts::kHeight - 540);
}

// The left road's page: its first text line runs on past where the right road's stops, in white.
bool LeftRoadShown(const Client& c) {
    for (uint32_t px : c.Grab(kLeftPageX, kTextLineY, kLeftPageWidth, kTextLineHeight))
        if ((px & 0xFF) > 200 && ((px >> 8) & 0xFF) > 200 && ((px >> 16) & 0xFF) > 200) return true;
    return false;
}

using SampleSdlPlay = RealWindowPlay;

TEST_F(SampleSdlPlay, ChoicesMenuFullScreenQuickSaveAndTheExitQuestion) {
    const char* diskAudio = std::getenv("SDL_DISKAUDIOFILE");
    ASSERT_NE(diskAudio, nullptr) << "the sound goes to SDL's disk driver";
    std::filesystem::remove(diskAudio);
    const std::string pngs = std::filesystem::absolute("sample-sdl-play").string();
    std::filesystem::remove_all(pngs);
    std::filesystem::create_directories(pngs);

    ASSERT_TRUE(testsupport::WriteSampleGame(folder));
    ASSERT_NO_FATAL_FAILURE(StartGame());

    // The game's window, by the process that made it. Its menu bar is drawn
    // inside the X window, above the client area.
    XServer::TopLevel& window = c.window;
    auto findWindow = [&] {
        window = OwnWindow();
        return window.id != 0;
    };
    if (!WaitFor(findWindow, 30000)) {
        std::string seen;
        for (const auto& w : x.Windows())
            seen += " [pid " + std::to_string(w.pid) + " " + std::to_string(w.width) + "x" + std::to_string(w.height) + "]";
        FAIL() << "window: none of process " << game->pid() << " appeared; mapped:" << seen;
    }
    const std::string id = std::to_string(window.id);
    auto savePng = [&](const std::string& name) {
        SavePng(pngs + "/" + name + ".png", xtest::Grab(window.x, window.y, window.width, window.height), window.width,
                window.height);
    };

    // Opened as desktop programs open: with the keyboard focus, nobody asked to hand it over.
    EXPECT_TRUE(WaitFor([&] { return x.Focus() == window.id; }, 5000))
        << "focus: the window did not take the keyboard focus (it has " << x.Focus() << ")";

    // The title: parts of the picture without text, read back from the server:
    // the sky at the top left and the ground along the bottom edge, so the client
    // area is the picture's 1024 x 576 below the bar.
    const std::vector<uint32_t> title = testsupport::SampleTitlePixels();
    struct Part {
        int x, y, w, h;
    } parts[] = {{40, 40, 200, 120}, {0, SampleGameFacts::kHeight - 60, 300, 60}};
    const bool titleShown = WaitFor(
        [&] {
            if (!findWindow() || window.width != SampleGameFacts::kWidth) return false;
            c.bar = window.height - SampleGameFacts::kHeight;
            if (c.bar < 0 || c.bar > kMaxMenuBar) return false;
            for (const Part& p : parts) {
                const std::vector<uint32_t> shown = c.Grab(p.x, p.y, p.w, p.h);
                if (shown.size() != size_t(p.w) * size_t(p.h)) return false;
                for (int r = 0; r < p.h; ++r)
                    for (int col = 0; col < p.w; ++col)
                        if (!Near(shown[size_t(r) * size_t(p.w) + size_t(col)],
                                  title[size_t(p.y + r) * SampleGameFacts::kWidth + size_t(p.x + col)]))
                            return false;
            }
            return true;
        },
        15000);
    if (!titleShown) savePng("title");
    ASSERT_TRUE(titleShown) << "title: the client area is not the title picture's 1024 x 576 (window "
                            << window.width << " x " << window.height << ", frame in " << pngs << ")";

    // A click ends the title's wait, over where a row is to come: it must not choose it.
    // Buttons and keys are held a while: the game reads its devices once a frame.
    auto clickAt = [&](int cx, int cy, int button = 1) {
        return Xdotool(c.Move(cx, cy) + " mousedown " + std::to_string(button) + " sleep 0.15 mouseup " +
                       std::to_string(button));
    };
    auto key = [&](const std::string& k) {
        return Xdotool("windowfocus --sync " + id + " keydown " + k + " sleep 0.15 keyup " + k);
    };
    // Presses K until SHOWN holds, three times at most (a transition or a wait that takes no keys may
    // be running); the picture is kept, as WHAT, when it never does.
    auto pressUntil = [&](const std::string& k, const std::function<bool()>& shown, const std::string& what) {
        bool ok = false;
        for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
            EXPECT_TRUE(key(k));
            ok = WaitFor(shown, kAnswerMs);
        }
        if (!ok) savePng(what);
        return ok;
    };
    const int lastRowY = kTitleRowTop + 2 * kRowStep + 20;
    // The hand comes in from outside the window, as it does onto a window that just opened.
    ASSERT_TRUE(Xdotool("windowfocus --sync " + id + " mousemove 0 0"));
    Pause(300);  // the hand's own gesture: it rests outside a moment
    EXPECT_TRUE(clickAt(kRowLeft + 300, lastRowY));
    auto listUp = [&](int top) { return Near(c.At(kRowLeft + 1, top + 1), kRowBorder); };
    ASSERT_TRUE(WaitFor([&] { return listUp(kTitleRowTop); }, 10000)) << "title: no list";
    Pause(1000);  // a quit would show by now
    EXPECT_EQ(game->WaitForExit(100), -1) << "title: the click that ended the wait took \"おわる\"";

    // Hovering lights the row under the pointer, and leaving it puts it back. (A window manager
    // may still be placing the window: the pointer is moved again where the window now is.)
    auto rowStrip = [&](int top) { return c.Grab(kRowLeft + 400, top + 8, 200, 24); };
    auto hover = [&](int rowTop, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            EXPECT_TRUE(Xdotool(c.Move(kRowLeft + 300, rowTop + 20) + " sleep 0.1 " + c.Move(kRowLeft + 310, rowTop + 20)));
            if (WaitFor(done, 1500)) return true;
        }
        return false;
    };
    const int lastRowTop = kTitleRowTop + 2 * kRowStep;
    ASSERT_TRUE(Xdotool(c.Move(kRowLeft + 300, kTitleRowTop + 20)));
    const std::vector<uint32_t> lastUnlit = Settled([&] { return rowStrip(lastRowTop); });
    EXPECT_TRUE(hover(lastRowTop, [&] { return !AllNear(rowStrip(lastRowTop), lastUnlit); }))
        << "hover: the row under the pointer is not lit";
    EXPECT_TRUE(hover(kTitleRowTop, [&] { return AllNear(rowStrip(lastRowTop), lastUnlit); }))
        << "hover: the row left behind stays lit";

    // Return takes the lit first row "はじめから": the title's picture gives way to the scene.
    auto titleGone = [&] { return !Near(c.At(40, 40), title[40 * SampleGameFacts::kWidth + 40]); };
    ASSERT_TRUE(pressUntil("Return", titleGone, "title choice")) << "title: the choice was not taken";

    auto client = [&] { return WholeClient(c); };
    for (int i = 0; i < 3; ++i) {
        Settled(client);
        EXPECT_TRUE(clickAt(200, 100)) << "pages: click " << i;
    }

    // A right click opens the system menu next to the pointer, against the top edge; another closes it.
    // (A transition or a wait that takes no commands may be running: pressed again then.)
    auto openMenu = [&] {
        for (int attempt = 0; attempt < 3; ++attempt) {
            EXPECT_TRUE(clickAt(200, 100, 3));
            if (WaitFor([&] { return Near(c.At(128, 1), kMenuBorder); }, kAnswerMs)) return true;
        }
        return false;
    };
    Settled(client);
    const bool menu = openMenu();
    if (!menu) savePng("menu");
    EXPECT_TRUE(menu) << "system menu: a right click did not open it (" << std::hex << c.At(128, 1) << std::dec
                      << " at " << window.x << "," << window.y << " bar " << c.bar << ")";
    // Its fade and its pointer's glide take no clicks: the closing click waits for the menu at rest.
    Settled([&] { return c.Grab(128, 0, 200, 120); });
    bool closed = false;
    for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
        EXPECT_TRUE(clickAt(200, 100, 3));
        // Its frame gone from along its top edge: what it covered may have moved on meanwhile (a
        // loaded machine may still have been running the page's transition when it opened).
        closed = WaitFor([&] { return !c.Shows(kMenuBorder, 128, 1, 100, 1); }, kAnswerMs);
    }
    if (!closed) savePng("menu not closed");
    EXPECT_TRUE(closed) << "system menu: not closed";

    // The bar's erase button, under the pointer once the bar has faded in: its click hides the
    // message window and leaves the page; a click on the page brings the same page back.
    Settled(client);
    const std::vector<uint32_t> page = c.Grab(kMessageLeft, kMessageTop, kMessageWidth, kMessageHeight);
    auto barStrip = [&] { return c.Grab(0, 540, SampleGameFacts::kWidth, SampleGameFacts::kHeight - 540); };
    const std::vector<uint32_t> noBar = barStrip();
    EXPECT_TRUE(Xdotool(c.Move(kEraseButtonX, kEraseButtonY)));
    WaitFor([&] { return !AllNear(barStrip(), noBar); }, kAnswerMs);
    Settled(barStrip);
    EXPECT_TRUE(clickAt(kEraseButtonX, kEraseButtonY));
    const bool erased =
        WaitFor([&] { return !c.Shows(kFrameBorder, kMessageLeft, kMessageTop, kMessageWidth, kMessageHeight); }, kAnswerMs);
    if (!erased) savePng("bar button");
    EXPECT_TRUE(erased) << "bar button: its click did not erase the message window";
    Settled(client);
    EXPECT_TRUE(clickAt(200, 100));
    const bool samePage =
        WaitFor([&] { return AllNear(c.Grab(kMessageLeft, kMessageTop, kMessageWidth, kMessageHeight), page); }, kAnswerMs);
    if (!samePage) savePng("after the bar button");
    EXPECT_TRUE(samePage) << "bar button: the page did not come back as it was";

    // C: the settings screen's sliders; a click near the music slider's start moves its thumb
    // there; Escape leaves.
    using Config = SampleGameFacts::ConfigScreen;
    const int musicY = Config::kSliderY + Config::kSliderThickness / 2;
    auto settingsUp = [&] { return Near(c.At(Config::kBaseX + 1, Config::kBaseY + 1), kFrameBorder); };
    const bool settings = pressUntil("c", settingsUp, "settings screen");
    EXPECT_TRUE(settings) << "settings screen: C did not show it";
    if (settings) {
        Settled(client);
        const std::vector<uint32_t> slider = c.Grab(Config::kSliderX, musicY, Config::kSliderLength, 1);
        EXPECT_TRUE(clickAt(Config::kSliderX + 40, musicY));
        EXPECT_TRUE(
            WaitFor([&] { return !AllNear(c.Grab(Config::kSliderX, musicY, Config::kSliderLength, 1), slider); }, kAnswerMs))
            << "settings screen: the music slider did not move";
        EXPECT_TRUE(key("Escape"));
        EXPECT_TRUE(WaitFor([&] { return !settingsUp(); }, kAnswerMs)) << "settings screen: Escape did not leave it";
    }

    // F7: the save screen's slot list over the page; Return saves into the first slot, which then
    // shows the save's thumbnail; a right click leaves. Two pages on, F8 and a click on that slot
    // bring the saved page back.
    using Layout = SampleGameFacts::SaveScreen;
    const std::string slotFile = folder + "/SAVEDATA/DATA0000.SAV";
    auto screenUp = [&] { return Near(c.At(Layout::kSlotX, Layout::kSlotY + 1), kSlotBorder); };
    auto showsThumbnail = [&] {
        std::ifstream in(slotFile, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const testsupport::SaveFileRead read = testsupport::ReadSaveFileBytes(bytes);
        std::vector<uint32_t> thumbnail;
        for (size_t i = 0; read.complete && i + 2 < read.thumbnail.size(); i += 3)
            thumbnail.push_back(uint32_t(read.thumbnail[i + 2]) << 16 | uint32_t(read.thumbnail[i + 1]) << 8 |
                                read.thumbnail[i]);
        return AllNear(c.Grab(Layout::kSlotX + Layout::kThumbX, Layout::kSlotY + Layout::kThumbY, Layout::kThumbWidth,
                              Layout::kThumbHeight),
                       thumbnail);
    };
    const std::vector<uint32_t> savedPage = Settled([&] { return c.Grab(kMessageLeft, kMessageTop, kMessageWidth, kMessageHeight); });
    ASSERT_TRUE(pressUntil("F7", screenUp, "save screen")) << "save screen: F7 did not show the slot list";
    Settled(client);
    EXPECT_TRUE(key("Return"));
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(slotFile); }, kAnswerMs)) << "save screen: nothing saved";
    const bool thumbnailShown = WaitFor(showsThumbnail, kAnswerMs);
    if (!thumbnailShown) savePng("save screen thumbnail");
    EXPECT_TRUE(thumbnailShown) << "save screen: the slot does not show its save's thumbnail";
    EXPECT_TRUE(clickAt(200, 100, 3));
    EXPECT_TRUE(WaitFor([&] { return !screenUp(); }, kAnswerMs)) << "save screen: a right click did not leave it";
    for (int i = 0; i < 2; ++i) {
        Settled(client);
        EXPECT_TRUE(clickAt(200, 100));
    }
    Settled(client);
    ASSERT_TRUE(pressUntil("F8", screenUp, "load screen")) << "load screen: F8 did not show the slot list";
    EXPECT_TRUE(WaitFor(showsThumbnail, kAnswerMs)) << "load screen: the slot does not show its save's thumbnail";
    EXPECT_TRUE(Xdotool(c.Move(Layout::kSlotX + 200, Layout::kSlotY + 40)));
    // The slot lit under the pointer and the screen at rest before the click: a loaded machine draws
    // the screen's arrival slowly, and a click during it is not the slot's.
    Settled(client);
    auto pageBack = [&] { return AllNear(c.Grab(kMessageLeft, kMessageTop, kMessageWidth, kMessageHeight), savedPage); };
    bool loaded = false;
    for (int attempt = 0; attempt < 3 && !loaded; ++attempt) {
        EXPECT_TRUE(clickAt(Layout::kSlotX + 200, Layout::kSlotY + 40));
        loaded = WaitFor(pageBack, kAnswerMs);
        if (!loaded && !screenUp()) break;  // the screen went without the load: no second click
    }
    if (!loaded) savePng("after the load screen");
    EXPECT_TRUE(loaded) << "load screen: the saved page did not come back";

    // Shift+F1 saves into slot 0; the save folder gets its slot file.
    const std::string saveFolder = folder + "/SAVEDATA";
    const int slotFilesBefore = SlotFilesIn(saveFolder);
    std::vector<uint32_t> unsaved;
    bool saved = false;
    for (int attempt = 0; attempt < 3 && !saved; ++attempt) {
        Settled(client);
        unsaved = NoticeCorner(c);
        EXPECT_TRUE(Xdotool("windowfocus --sync " + id + " keydown shift keydown F1 sleep 0.15 keyup F1 keyup shift"));
        saved = WaitFor([&] { return SlotFilesIn(saveFolder) > slotFilesBefore; }, kAnswerMs);
    }
    EXPECT_TRUE(saved) << "quick save: no slot file in " << saveFolder;

    // Alt+Enter to full screen and back gives the windowed picture as it was.
    // The save's notice gone. A loaded machine may have saved late, the notice still up a fixed time
    // after the press.
    NoticeCameAndWent([&] { return NoticeCorner(c); }, unsaved);
    const std::vector<uint32_t> windowed = Settled(client);
    auto altEnter = [&] {
        return Xdotool("windowfocus --sync " + id + " keydown alt keydown Return sleep 0.15 keyup Return keyup alt");
    };
    EXPECT_TRUE(altEnter());
    const bool full = WaitFor(
        [&] { return findWindow() && window.x == 0 && window.y == 0 && window.width == x.ScreenWidth(); }, kAnswerMs);
    if (!full) savePng("full screen");
    EXPECT_TRUE(full) << "full screen: Alt+Enter did not reach it";
    // Back once the full screen is at rest: a press during the switch may be lost with it.
    Settled([&] { return c.Grab(0, 0, 64, 64); });
    EXPECT_TRUE(altEnter());
    const bool back = WaitFor(
        [&] {
            return findWindow() && window.width == SampleGameFacts::kWidth &&
                   AllNear(c.Grab(0, 0, SampleGameFacts::kWidth, SampleGameFacts::kHeight), windowed);
        },
        5000);
    if (!back) savePng("back from full screen");
    EXPECT_TRUE(back) << "full screen: the window back from it does not show the windowed picture";

    // On to the roads' choice; Down lights the second row, and Return takes it: the left road's page.
    // (A click during a page's reveal only completes it, and a loaded machine reveals slowly: the
    // clicks go on until the list comes; they land above its rows.)
    ASSERT_TRUE(ClickOnUntil([&] { return clickAt(200, 100); }, [&] { return listUp(kSceneRowTop); }, client, 20))
        << "the roads' choice did not come";
    Settled(client);
    const int secondRoadTop = kSceneRowTop + kRowStep;
    const std::vector<uint32_t> secondUnlit = rowStrip(secondRoadTop);
    EXPECT_TRUE(key("Down"));
    EXPECT_TRUE(WaitFor([&] { return !AllNear(rowStrip(secondRoadTop), secondUnlit); }, kAnswerMs))
        << "keyboard choice: Down did not light the second row";
    EXPECT_TRUE(key("Return"));
    const bool leftPage = WaitFor([&] { return LeftRoadShown(c); }, 5000);
    if (!leftPage) savePng("left road");
    EXPECT_TRUE(leftPage) << "keyboard choice: the left road's page did not follow";

    // F1 loads the quick save after a question drawn in the game's picture: its buttons carry
    // their labels ("はい", "いいえ"); Escape answers no.
    Settled(client);
    const std::vector<uint32_t> unasked = c.Grab(300, 200, 424, 200);
    EXPECT_TRUE(pressUntil("F1", [&] { return c.Shows(kButtonLabel, 300, 200, 424, 200); }, "load question"))
        << "quick load: the question's buttons carry no labels";
    EXPECT_TRUE(key("Escape"));
    EXPECT_TRUE(WaitFor([&] { return AllNear(c.Grab(300, 200, 424, 200), unasked); }, kAnswerMs))
        << "quick load: the question did not go";

    // Alt+F4, and the exit question, drawn in the game's window over the middle of
    // the picture, answered with its default, yes.
    Settled(client);
    const int midX = SampleGameFacts::kWidth / 2 - 50, midY = SampleGameFacts::kHeight / 2 - 20;
    const std::vector<uint32_t> before = c.Grab(midX, midY, 100, 40);
    ASSERT_TRUE(Xdotool("windowfocus --sync " + id + " keydown alt keydown F4 sleep 0.15 keyup F4 keyup alt"));
    const bool asked = WaitFor([&] { return c.Grab(midX, midY, 100, 40) != before; }, 10000);
    EXPECT_TRUE(asked) << "leaving: no exit question";
    int code = -1;
    for (int attempt = 0; attempt < 3 && code == -1; ++attempt) {
        Settled(client);
        key("Return");
        code = game->WaitForExit(5000);
    }
    EXPECT_EQ(code, 0) << "leaving: the game did not end with 0";

    // The music was heard: the disk driver's output is not silent.
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(diskAudio, ec);
    EXPECT_GT(Loudest(diskAudio), 1000) << "sound: the disk audio holds no music (" << (ec ? 0 : bytes) << " bytes)";
}

// The found window (c->window) has a menu bar of a plausible height and its sky shows the title's.
bool ShowsTitle(Client* c, const std::vector<uint32_t>& title) {
    c->bar = c->window.height - SampleGameFacts::kHeight;
    if (c->window.id == 0 || c->bar < 0 || c->bar > kMaxMenuBar) return false;
    const std::vector<uint32_t> sky = c->Grab(40, 40, 200, 120);
    if (sky.size() != 200u * 120u) return false;
    for (int r = 0; r < 120; ++r)
        for (int col = 0; col < 200; ++col)
            if (!Near(sky[size_t(r) * 200 + size_t(col)], title[size_t(40 + r) * SampleGameFacts::kWidth + size_t(40 + col)]))
                return false;
    return true;
}

// The game's window found and showing the title picture: true once it does, within 30 s.
bool TitleShown(XServer& x, const Game& game, Client* c) {
    const std::vector<uint32_t> title = testsupport::SampleTitlePixels();
    return WaitFor(
        [&] {
            c->window = {};
            for (const auto& w : x.Windows())
                if (w.pid == game.pid() && w.width == SampleGameFacts::kWidth) c->window = w;
            return ShowsTitle(c, title);
        },
        30000);
}

// How long after the press that takes "おわる" the game may take to be gone, on a quiet machine.
constexpr int kQuitMs = 5000;

// The list glides the pointer onto its first row as it shows: the hand waits for the pointer to
// come to rest there before it moves it where it wants.
void WaitForTheListsGlide(XServer& x) {
    const std::pair<int, int> put = x.Pointer();
    WaitFor([&] { return x.Pointer() != put; }, Scaled(2000));
    std::pair<int, int> last = x.Pointer();
    WaitFor(
        [&] {
            Pause(100);
            const std::pair<int, int> now = x.Pointer();
            return std::exchange(last, now) == now;
        },
        Scaled(2000));
}

// The sample game written into a temp folder of its own and started in a mode ("" or "/W").
struct SampleAtTitle {
    testsupport::TempFolder temp;
    const std::string folder = temp.Host() + "/game";
    XServer x;
    std::optional<Game> game;  // ended before the folder goes
    Client c{x};
};
void StartAtTitle(SampleAtTitle& s, const std::string& mode) {
    ASSERT_TRUE(testsupport::WriteSampleGame(s.folder));
    ASSERT_TRUE(s.x.Open());
    s.game.emplace(s.folder, s.temp.Host(), mode);
    ASSERT_GT(s.game->pid(), 0);
    ASSERT_TRUE(TitleShown(s.x, *s.game, &s.c)) << "title: not shown";
}

// A folder of its own for a play's pictures of the whole screen, emptied as the play starts: what
// a failure leaves to look at.
struct ScreenPictures {
    ScreenPictures(XServer& server, const std::string& name)
        : x(server), folder(std::filesystem::absolute(name).string()) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void Save(const std::string& name) const {
        SavePng(folder + "/" + name + ".png", xtest::Grab(0, 0, x.ScreenWidth(), x.ScreenHeight()), x.ScreenWidth(),
                x.ScreenHeight());
    }

    XServer& x;
    std::string folder;
};

// The play once in each thread mode.
void InBothThreadModes(void (*play)(const std::string& mode)) {
    for (const std::string mode : {"", "/W"}) {
        SCOPED_TRACE(mode.empty() ? "single thread" : mode);
        play(mode);
    }
}

// "おわる" taken from the title: while the other rows slide onto it, every picture read shows the
// lit row as it was or the title without the list (never another row's text through its
// see-through panel), and the game is gone soon after the slide. "/W" ends through the worker thread.
void QuitFromTheTitle(const std::string& mode) {
    SampleAtTitle play;
    ASSERT_NO_FATAL_FAILURE(StartAtTitle(play, mode));
    Game& game = *play.game;
    Client& c = play.c;
    const std::string pngs = std::filesystem::absolute("sample-sdl-quit" + mode).string();
    std::filesystem::remove_all(pngs);
    std::filesystem::create_directories(pngs);

    // A click ends the title's wait; the pointer then rests on "おわる", which lights.
    const int quitTop = kTitleRowTop + 2 * kRowStep;
    ASSERT_TRUE(Xdotool(c.Move(200, 100) + " mousedown 1 sleep 0.15 mouseup 1"));
    ASSERT_TRUE(WaitFor([&] { return Near(c.At(kRowLeft + 1, kTitleRowTop + 1), kRowBorder); }, 10000))
        << "title: no list";
    WaitForTheListsGlide(play.x);
    constexpr int kRowWidth = 708, kRowHeight = 40;
    auto row = [&] { return c.Grab(kRowLeft, quitTop, kRowWidth, kRowHeight); };
    const std::vector<uint32_t> unlit = Settled(row);
    bool lit = false;
    for (int attempt = 0; attempt < 3 && !lit; ++attempt) {
        EXPECT_TRUE(Xdotool(c.Move(kRowLeft + 300, quitTop + 20) + " sleep 0.1 " + c.Move(kRowLeft + 310, quitTop + 20)));
        lit = WaitFor([&] { return !AllNear(row(), unlit); }, 1500);
    }
    ASSERT_TRUE(lit) << "title: \"おわる\" does not light under the pointer";
    const std::vector<uint32_t> taken = Settled(row);
    const std::vector<uint32_t> title = testsupport::SampleTitlePixels();
    std::vector<uint32_t> bare;
    for (int r = 0; r < kRowHeight; ++r)
        for (int col = 0; col < kRowWidth; ++col)
            bare.push_back(title[size_t(quitTop + r) * SampleGameFacts::kWidth + size_t(kRowLeft + col)] & 0xFFFFFF);
    auto savePng = [&](const std::string& name, const std::vector<uint32_t>& picture) {
        SavePng(pngs + "/" + name + ".png", picture, kRowWidth, kRowHeight);
    };
    savePng("taken", taken);

    // The press, from a hand of its own, while this one reads the row as fast as the server answers.
    const auto pressed = Clock::now();
    std::thread hand([] { Xdotool("mousedown 1 sleep 0.15 mouseup 1"); });
    int reads = 0, mixed = 0;
    Clock::time_point windowGone{};
    while (Clock::now() < pressed + std::chrono::seconds(20)) {
        const std::vector<uint32_t> shown = row();
        const bool ours = [&] {
            for (const auto& w : play.x.Windows())
                if (w.id == c.window.id) return true;
            return false;
        }();
        if (!ours || shown.size() != taken.size()) {
            windowGone = Clock::now();
            break;
        }
        ++reads;
        if (!AllNear(shown, taken) && !AllNear(shown, bare)) {
            if (mixed < 5) savePng("mixed-" + std::to_string(reads), shown);
            ++mixed;
        }
    }
    hand.join();
    const int exitCode = game.WaitForExit(10000);
    auto ms = [&](Clock::time_point t) {
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(t - pressed).count());
    };
    const int exitMs = ms(Clock::now());
    std::printf("quit%s: %d reads; the window went %d ms and the game %d ms after the press\n", mode.c_str(), reads,
                windowGone == Clock::time_point{} ? -1 : ms(windowGone), exitMs);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(mixed, 0) << "quit: " << mixed << " of " << reads << " pictures of the row showed more than \"おわる\" ("
                        << pngs << ")";
    EXPECT_NE(windowGone, Clock::time_point{}) << "quit: the window stayed";
    EXPECT_EQ(exitCode, 0) << "quit: the game did not end with 0";
    // The slide's 400 ms and the end, with room for a loaded machine; a game that holds its
    // window after its script ended would take longer.
    EXPECT_LT(exitMs, Scaled(kQuitMs)) << "quit: the game took " << exitMs << " ms to end after the press";
}

// The pointer moved onto the second row of the roads' choice and one click there: the left
// road's page follows, whichever thread runs the game.
void ClickTheSecondRoad(const std::string& mode) {
    SampleAtTitle play;
    ASSERT_NO_FATAL_FAILURE(StartAtTitle(play, mode));
    Client& c = play.c;
    const std::string id = std::to_string(c.window.id);
    const std::string pngs = std::filesystem::absolute(mode.empty() ? "sample-sdl-road" : "sample-sdl-road-worker").string();
    std::filesystem::remove_all(pngs);
    std::filesystem::create_directories(pngs);
    auto savePng = [&](const std::string& name) {
        SavePng(pngs + "/" + name + ".png", c.Grab(0, 0, SampleGameFacts::kWidth, SampleGameFacts::kHeight),
                SampleGameFacts::kWidth, SampleGameFacts::kHeight);
    };
    auto clickAt = [&](int cx, int cy) { return Xdotool(c.Move(cx, cy) + " mousedown 1 sleep 0.15 mouseup 1"); };
    auto listUp = [&](int top) { return Near(c.At(kRowLeft + 1, top + 1), kRowBorder); };

    // The title's wait ended by a click, "はじめから" taken by Return.
    ASSERT_TRUE(clickAt(200, 100));
    ASSERT_TRUE(WaitFor([&] { return listUp(kTitleRowTop); }, 10000)) << "title: no list";
    const std::vector<uint32_t> titleSky = c.Grab(40, 40, 8, 8);
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        EXPECT_TRUE(Xdotool("windowfocus --sync " + id + " keydown Return sleep 0.15 keyup Return"));
        started = WaitFor([&] { return !AllNear(c.Grab(40, 40, 8, 8), titleSky); }, 3000);
    }
    ASSERT_TRUE(started) << "title: Return did not start the game";

    // Pages clicked away above where the rows come, until the roads' list is up.
    auto client = [&] { return WholeClient(c); };
    ASSERT_TRUE(ClickOnUntil([&] { return clickAt(200, 100); }, [&] { return listUp(kSceneRowTop); }, client, 30))
        << "the roads' choice did not come";
    Settled(client);  // the pointer's glide to the first row is over

    const int secondRow = kSceneRowTop + kRowStep + 20;
    auto secondStrip = [&] { return c.Grab(kRowLeft + 400, secondRow - 12, 200, 24); };
    const std::vector<uint32_t> unlit = secondStrip();
    ASSERT_TRUE(Xdotool(c.Move(kRowLeft + 300, secondRow) + " sleep 0.1 " + c.Move(kRowLeft + 310, secondRow)));
    WaitFor([&] { return !AllNear(secondStrip(), unlit); }, kAnswerMs);  // lit under the pointer
    Settled(client);
    savePng("second-row-under-the-pointer");
    ASSERT_TRUE(Xdotool("mousedown 1 sleep 0.15 mouseup 1"));
    const bool leftPage = WaitFor([&] { return LeftRoadShown(c); }, 8000);
    savePng("after-the-click");
    EXPECT_TRUE(leftPage) << "one click on the second row did not take the left road (pictures in " << pngs << ")";
}

TEST_F(SampleSdlPlay, OneClickOnTheSecondRowTakesItInBothThreadModes) {
    InBothThreadModes(ClickTheSecondRoad);
}

TEST_F(SampleSdlPlay, QuittingFromTheTitleShowsOnlyTheTakenRowAndEndsPromptly) {
    InBothThreadModes(QuitFromTheTitle);
}


// Players click through without moving the mouse, and switch the screen mode back and forth.
TEST_F(SampleSdlPlay, ARestingPointerTakesTheTitleChoiceAndAltEnterSwitchesOncePerPress) {
    ASSERT_TRUE(testsupport::WriteSampleGame(folder));
    ASSERT_NO_FATAL_FAILURE(StartGame());
    // The game's window found and showing the title picture.
    const std::vector<uint32_t> title = testsupport::SampleTitlePixels();
    const bool titleShown = WaitFor(
        [&] {
            c.window = OwnWindow(SampleGameFacts::kWidth);
            return ShowsTitle(&c, title);
        },
        30000);
    ASSERT_TRUE(titleShown) << "title: not shown";
    const std::string id = std::to_string(c.window.id);
    ASSERT_TRUE(WaitFor([&] { return x.Focus() == c.window.id; }, 5000)) << "focus: not taken at start";

    // The pointer goes where "はじめから" is to come and stays there: the click that ends the
    // title's wait does not take the row, the next one, made over the list, does.
    const std::vector<uint32_t> titleSky = c.Grab(40, 40, 8, 8);
    auto clickHere = [&] { return Xdotool("mousedown 1 sleep 0.15 mouseup 1"); };
    ASSERT_TRUE(Xdotool(c.Move(kRowLeft + 300, kTitleRowTop + 20)));
    Pause(300);  // the hand's own gesture: the pointer rests before the click
    EXPECT_TRUE(clickHere());
    ASSERT_TRUE(WaitFor([&] { return Near(c.At(kRowLeft + 1, kTitleRowTop + 1), kRowBorder); }, 10000))
        << "title: no list";
    Pause(1000);  // a row taken would show by now
    EXPECT_TRUE(AllNear(c.Grab(40, 40, 8, 8), titleSky)) << "title: the click before the list took a row";
    WaitForTheListsGlide(x);
    ASSERT_TRUE(Xdotool(c.Move(kRowLeft + 300, kTitleRowTop + 20)));
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        EXPECT_TRUE(clickHere());
        started = WaitFor([&] { return !AllNear(c.Grab(40, 40, 8, 8), titleSky); }, 3000);
    }
    EXPECT_TRUE(started) << "title: a click on the lit row under the resting pointer did nothing";

    // Alt+Enter, five times: full screen, the window, full screen, the window, full screen. The
    // window comes back where it was, at its size, with its menu bar; each mode holds until the
    // next press.
    Settled([&] { return WholeClient(c); });
    const XServer::TopLevel windowed = c.window;
    const std::vector<uint32_t> bar = xtest::Grab(windowed.x, windowed.y, windowed.width, c.bar);
    const int screenWidth = x.ScreenWidth();
    auto describe = [](const XServer::TopLevel& w) {
        return std::to_string(w.width) + "x" + std::to_string(w.height) + " at " + std::to_string(w.x) + "," +
               std::to_string(w.y);
    };
    for (int press = 1; press <= 5; ++press) {
        const bool full = press % 2 == 1;
        auto inMode = [&] {
            const XServer::TopLevel w = OwnWindow();
            if (full) return w.x == 0 && w.y == 0 && w.width == screenWidth;
            return w.x == windowed.x && w.y == windowed.y && w.width == windowed.width &&
                   w.height == windowed.height && AllNear(xtest::Grab(w.x, w.y, w.width, c.bar), bar);
        };
        EXPECT_TRUE(Xdotool("windowfocus --sync " + id + " keydown alt keydown Return sleep 0.15 keyup Return keyup alt"));
        const bool reached = WaitFor(inMode, 5000);
        Pause(Scaled(1200));  // a window manager's late answer would show by now
        const bool held = inMode();
        if (!(reached && held)) {
            const XServer::TopLevel w = OwnWindow();
            SavePng("alt-enter-press-" + std::to_string(press) + ".png", xtest::Grab(w.x, w.y, w.width, w.height), w.width,
                    w.height);
        }
        EXPECT_TRUE(reached && held) << "press " << press << ": " << (full ? "full screen" : "the window as it was")
                                     << (reached ? " did not hold" : " did not come") << "; the window is "
                                     << describe(OwnWindow()) << " (windowed " << describe(windowed) << ")";
    }
}

// The text inside the message window's frame, white on the window's colour.
std::vector<uint32_t> MessageText(const Client& c) {
    return c.Grab(kMessageLeft + 8, kMessageTop + 8, kMessageWidth - 16, kMessageHeight - 16);
}

// From the title to the first page with its text at rest in *page: a click ends the title's wait,
// the next, over the list, takes "はじめから" under the pointer.
void ToFirstPage(XServer& x, const Game& game, Client& c, std::vector<uint32_t>* page) {
    ASSERT_TRUE(TitleShown(x, game, &c)) << "title: not shown";
    const std::string id = std::to_string(c.window.id);
    const std::vector<uint32_t> titleSky = c.Grab(40, 40, 8, 8);
    auto clickHere = [&] { return Xdotool("windowfocus --sync " + id + " mousedown 1 sleep 0.15 mouseup 1"); };
    ASSERT_TRUE(Xdotool(c.Move(kRowLeft + 300, kTitleRowTop + 20)));
    Pause(300);  // the hand's own gesture: the pointer rests before the click
    EXPECT_TRUE(clickHere());
    ASSERT_TRUE(WaitFor([&] { return Near(c.At(kRowLeft + 1, kTitleRowTop + 1), kRowBorder); }, 10000))
        << "title: no list";
    Settled([&] { return WholeClient(c); });  // the list's arrival drawn
    WaitForTheListsGlide(x);
    ASSERT_TRUE(Xdotool(c.Move(kRowLeft + 300, kTitleRowTop + 20)));
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        EXPECT_TRUE(clickHere());
        started = WaitFor([&] { return !AllNear(c.Grab(40, 40, 8, 8), titleSky); }, 3000);
    }
    ASSERT_TRUE(started) << "title: the game did not start";
    ASSERT_TRUE(Xdotool(c.Move(200, 100)));
    // Text spreads over many columns; the frame's light inner edges and the wait cursor's outline,
    // there before the text, over a few.
    auto hasText = [](const std::vector<uint32_t>& shown) {
        constexpr int kWidth = kMessageWidth - 16;
        int columns = 0;
        for (int x = 0; x < kWidth; ++x) {
            for (size_t at = static_cast<size_t>(x); at < shown.size(); at += kWidth) {
                if (Near(shown[at], 0xFFFFFF)) {
                    ++columns;
                    break;
                }
            }
        }
        return columns > 60;
    };
    ASSERT_TRUE(WaitFor([&] { return hasText(*page = Settled([&] { return MessageText(c); })); }, 3 * kAnswerMs))
        << "page: no text came to rest in the message window";
}

// Alt+Enter switches the screen mode only. In worker-thread mode the game polls its keys while the
// window thread takes them: four presses on a page (full screen and back, twice) leave the page,
// and Return then turns it.
TEST_F(SampleSdlPlay, AltEnterLeavesThePageInWorkerThreadMode) {
    ASSERT_TRUE(testsupport::WriteSampleGame(folder));
    ASSERT_NO_FATAL_FAILURE(StartGame("/W"));
    std::vector<uint32_t> page;
    ASSERT_NO_FATAL_FAILURE(ToFirstPage(x, *game, c, &page));
    const std::string id = std::to_string(c.window.id);
    const XServer::TopLevel windowed = c.window;
    for (int press = 1; press <= 4; ++press) {
        EXPECT_TRUE(
            Xdotool("windowfocus --sync " + id + " keydown alt keydown Return sleep 0.15 keyup Return keyup alt"));
        const bool full = press % 2 == 1;
        EXPECT_TRUE(WaitFor(
            [&] {
                const XServer::TopLevel w = OwnWindow();
                return full ? w.width != windowed.width : w.width == windowed.width && w.height == windowed.height;
            },
            kAnswerMs))
            << "press " << press << ": the screen mode did not switch";
        // The switch drawn before the next press.
        Settled([&] {
            const XServer::TopLevel w = OwnWindow();
            return xtest::Grab(w.x, w.y, w.width, w.height);
        });
    }
    const std::vector<uint32_t> after = Settled([&] { return MessageText(c); });
    if (!AllNear(after, page)) {
        SavePng("alt-enter-page-before.png", page, kMessageWidth - 16, kMessageHeight - 16);
        SavePng("alt-enter-page-after.png", after, kMessageWidth - 16, kMessageHeight - 16);
    }
    EXPECT_TRUE(AllNear(after, page)) << "Alt+Enter turned the page";
    EXPECT_TRUE(Xdotool("windowfocus --sync " + id + " keydown Return sleep 0.15 keyup Return"));
    EXPECT_TRUE(WaitFor([&] { return !AllNear(MessageText(c), page); }, kAnswerMs)) << "Return did not turn the page";
}

// Shift+F1 tapped as a hand does it in one go (Shift, F1, F1 up, Shift up, often between two of
// the game's polls) is the quick save: the slot file comes and the quick load's question never.
TEST_F(SampleSdlPlay, TappedShiftF1SavesAndNeverAsksToLoad) {
    ASSERT_TRUE(testsupport::WriteSampleGame(folder));
    ASSERT_NO_FATAL_FAILURE(StartGame());
    std::vector<uint32_t> page;
    ASSERT_NO_FATAL_FAILURE(ToFirstPage(x, *game, c, &page));
    const std::string id = std::to_string(c.window.id);
    const std::string saveFolder = folder + "/SAVEDATA";
    // The slot files as they stand: a save rewrites one.
    auto slots = [&] {
        std::vector<std::pair<std::string, std::filesystem::file_time_type>> files;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(saveFolder, ec))
            if (e.path().extension() == ".SAV") files.emplace_back(e.path().filename().string(), e.last_write_time(ec));
        std::sort(files.begin(), files.end());
        return files;
    };
    const std::vector<uint32_t> unasked = c.Grab(300, 200, 424, 200);
    Settled([&] { return WholeClient(c); });
    const std::vector<uint32_t> noNotice = NoticeCorner(c);
    for (int tap = 1; tap <= 6; ++tap) {
        const auto before = slots();
        EXPECT_TRUE(Xdotool("windowfocus --sync " + id + " key shift+F1"));
        const bool saved = WaitFor([&] { return slots() != before; }, kAnswerMs);
        const bool asked = c.Shows(kButtonLabel, 300, 200, 424, 200);
        EXPECT_TRUE(saved) << "tap " << tap << ": no slot file written in " << saveFolder;
        EXPECT_FALSE(asked) << "tap " << tap << ": the quick load's question came";
        if (asked) {
            EXPECT_TRUE(Xdotool("windowfocus --sync " + id + " key Escape"));
            WaitFor([&] { return AllNear(c.Grab(300, 200, 424, 200), unasked); }, kAnswerMs);
        }
        NoticeCameAndWent([&] { return NoticeCorner(c); }, noNotice);
    }
}

// Alt alone gives the window's menu bar the keyboard, its first item lit; SIGTERM (a logout) still
// ends the game then, as its own signal, without waiting for the player to close the bar.
TEST_F(SampleSdlPlay, SigtermEndsTheGameWhileTheMenuBarHasTheKeyboard) {
    ASSERT_TRUE(testsupport::WriteSampleGame(folder));
    for (const std::string mode : {"", "/W"}) {
        SCOPED_TRACE(mode.empty() ? "single thread" : mode);
        Game game(folder, temp.Host(), mode);
        ASSERT_GT(game.pid(), 0);
        ASSERT_TRUE(TitleShown(x, game, &c)) << "title: not shown";
        const std::string id = std::to_string(c.window.id);
        auto bar = [&] {
            c.Follow();
            return xtest::Grab(c.window.x, c.window.y, c.window.width, c.bar);
        };
        const std::vector<uint32_t> unlit = Settled(bar);
        ASSERT_TRUE(Xdotool("windowfocus --sync " + id + " key alt"));
        const bool lit = WaitFor([&] { return !AllNear(bar(), unlit); }, kAnswerMs);
        if (!lit) SavePng("alt-alone" + mode + ".png", bar(), c.window.width, c.bar);
        ASSERT_TRUE(lit) << "Alt alone: the menu bar did not light";
        Settled(bar);
        ASSERT_EQ(::kill(game.pid(), SIGTERM), 0);
        const int code = game.WaitForExit(15000);
        EXPECT_EQ(code, 128 + SIGTERM) << "SIGTERM: " << (code == -1 ? "the game ran on" : "the game ended otherwise");
    }
}

// Alt+F4 and the exit question's default: the game ends with 0 (false when it does not). PICTURE
// reads the window, where the question comes.
bool QuitWithTheQuestion(Game& game, unsigned long window, const std::function<std::vector<uint32_t>()>& picture) {
    const std::string id = std::to_string(window);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::vector<uint32_t> unasked = Settled(picture);
        // A game already gone ended by itself, not at the question (xdotool then finds no window).
        if (const int code = game.WaitForExit(0); code != -1) {
            ADD_FAILURE() << "the game ended by itself with " << code << (code > 128 ? " (a signal)" : "")
                          << " before it was asked to quit";
            return false;
        }
        Xdotool("windowfocus --sync " + id + " keydown alt keydown F4 sleep 0.15 keyup F4 keyup alt");
        // The question drawn and at rest (a press that went unheard is made again).
        if (WaitFor([&] { return !AllNear(picture(), unasked); }, kAnswerMs)) Settled(picture);
        Xdotool("windowfocus --sync " + id + " keydown Return sleep 0.15 keyup Return");
        const int code = game.WaitForExit(5000);
        if (code > 0) ADD_FAILURE() << "the game ended with " << code << (code > 128 ? " (a signal)" : "");
        if (code != -1) return code == 0;
    }
    return false;
}

// A start after the player moved the window, and one after the player quit in full screen: each
// shows the game where it was left, with the keyboard on it and nothing over its picture.
TEST_F(SampleSdlPlay, TheNextStartShowsTheGameWhereThePlayerLeftIt) {
    ASSERT_TRUE(testsupport::WriteSampleGame(folder));
    const std::string pngs = std::filesystem::absolute("sample-sdl-next-start").string();
    std::filesystem::remove_all(pngs);
    std::filesystem::create_directories(pngs);
    auto savePng = [&](const std::string& name) {
        const int w = x.ScreenWidth(), h = 1024;
        SavePng(pngs + "/" + name + ".png", xtest::Grab(0, 0, w, h), w, h);
    };
    // The pointer rests over where the picture comes, as a player's hand does.
    ASSERT_TRUE(Xdotool("mousemove 600 500"));

    // The window dragged away from the centre (a window manager may frame it: its place is read
    // back), then the game quit.
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_TRUE(TitleShown(x, *game, &c)) << "first start: no title";
    const XServer::TopLevel centred = c.window;
    XServer::TopLevel moved{};
    bool movedAway = false;
    for (int attempt = 0; attempt < 3 && !movedAway; ++attempt) {
        EXPECT_TRUE(Xdotool("windowmove " + std::to_string(centred.id) + " 100 80"));
        movedAway = WaitFor(
            [&] {
                moved = OwnWindow(SampleGameFacts::kWidth);
                return moved.x != centred.x || moved.y != centred.y;
            },
            3000);
    }
    ASSERT_TRUE(movedAway) << "the window did not move";
    Pause(1000);  // a window manager's late answer would show by now
    moved = OwnWindow(SampleGameFacts::kWidth);
    auto windowPicture = [&](const XServer::TopLevel& w) {
        return [&x = x, id = w.id] {
            for (const auto& t : x.Windows())
                if (t.id == id) return xtest::Grab(t.x, t.y, t.width, t.height);
            return std::vector<uint32_t>{};
        };
    };
    ASSERT_TRUE(QuitWithTheQuestion(*game, moved.id, windowPicture(moved))) << "first start: the game did not end with 0";

    // Started again: the window is where it was left.
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_TRUE(TitleShown(x, *game, &c)) << "second start: no title";
    Pause(1000);  // a window manager's late move would show by now
    const XServer::TopLevel again = OwnWindow(SampleGameFacts::kWidth);
    // Under a window manager too, which puts a new window's frame where its client was asked for:
    // the client must not come back off by the frame's edges.
    constexpr int kSlack = 2;
    const bool samePlace = std::abs(again.x - moved.x) <= kSlack && std::abs(again.y - moved.y) <= kSlack;
    if (!samePlace) savePng("moved window");
    EXPECT_TRUE(samePlace) << "the window left at " << moved.x << "," << moved.y << " came back at " << again.x << ","
                           << again.y;

    // Alt+Enter to full screen, then the game quit there.
    const int screenWidth = x.ScreenWidth();
    auto fullScreen = [&] {
        const XServer::TopLevel w = OwnWindow();
        return w.x == 0 && w.y == 0 && w.width == screenWidth ? w : XServer::TopLevel{};
    };
    EXPECT_TRUE(WaitFor([&] { return x.Focus() == again.id; }, 5000)) << "second start: the keyboard is elsewhere";
    bool switchedNow = false;
    for (int attempt = 0; attempt < 3 && !switchedNow; ++attempt) {
        EXPECT_TRUE(Xdotool("windowfocus --sync " + std::to_string(again.id) +
                            " keydown alt keydown Return sleep 0.15 keyup Return keyup alt"));
        switchedNow = WaitFor([&] { return fullScreen().id != 0; }, 5000);
    }
    if (!switchedNow) savePng("alt-enter");
    ASSERT_TRUE(switchedNow) << "Alt+Enter: no full screen";
    const XServer::TopLevel switched = fullScreen();
    ASSERT_TRUE(Xdotool("mousemove 600 500"));
    // The black bands above the picture; the screen's height while nothing is shown.
    auto topBand = [&](const std::vector<uint32_t>& picture) {
        int rows = 0;
        for (; rows < switched.height && picture.size() == size_t(switched.width) * size_t(switched.height); ++rows)
            for (int col = 0; col < switched.width; col += 8)
                if (!Near(picture[size_t(rows) * size_t(switched.width) + size_t(col)], 0)) return rows;
        return rows;
    };
    auto grabSwitched = [&] { return xtest::Grab(0, 0, switched.width, switched.height); };
    EXPECT_TRUE(WaitFor([&] { return topBand(grabSwitched()) < switched.height; }, 15000)) << "full screen: nothing shown";
    const std::vector<uint32_t> switchedPicture = Settled(grabSwitched);
    ASSERT_TRUE(QuitWithTheQuestion(*game, switched.id, windowPicture(switched))) << "full screen: the game did not end with 0";

    // Started again: full screen as the switch left it, its picture fitted alike, the keyboard on
    // the game and no other window of the game over it; Return ends the title's wait.
    ASSERT_NO_FATAL_FAILURE(StartGame());
    XServer::TopLevel full{};
    const bool started = WaitFor(
        [&] {
            full = fullScreen();
            return full.id != 0 && full.height == switched.height;
        },
        30000);
    if (!started) savePng("full-screen start");
    ASSERT_TRUE(started) << "full-screen start: the window is " << OwnWindow().width << "x" << OwnWindow().height
                         << " at " << OwnWindow().x << "," << OwnWindow().y;
    auto grabFull = [&] { return xtest::Grab(0, 0, full.width, full.height); };
    // Fitted alike: the same black bands above the picture (what the title shows meanwhile may differ;
    // a loaded machine may show the screen black for a while before the title comes).
    const int switchedBand = topBand(switchedPicture);
    const bool fitted = WaitFor([&] { return topBand(grabFull()) == switchedBand; }, 15000);
    if (!fitted) savePng("full-screen start picture");
    EXPECT_TRUE(fitted) << "full-screen start: the picture is not fitted as Alt+Enter fitted it (band "
                        << topBand(grabFull()) << ", was " << switchedBand << "; " << pngs << ")";
    const std::vector<uint32_t> startPicture = Settled(grabFull);
    int others = 0;
    for (const auto& w : x.Windows())
        if (w.pid == game->pid() && w.id != full.id && w.width > 1 && w.height > 1) ++others;
    EXPECT_EQ(others, 0) << "full-screen start: another window of the game is up over the picture";
    EXPECT_TRUE(WaitFor([&] { return x.Focus() == full.id; }, 5000))
        << "full-screen start: the keyboard is not on the game (focus " << x.Focus() << ")";
    bool answered = false;
    for (int attempt = 0; attempt < 3 && !answered; ++attempt) {
        EXPECT_TRUE(Xdotool("keydown Return sleep 0.15 keyup Return"));
        answered = WaitFor([&] { return !AllNear(xtest::Grab(0, 0, full.width, full.height), startPicture); }, kAnswerMs);
    }
    if (!answered) savePng("full-screen start after Return");
    EXPECT_TRUE(answered) << "full-screen start: Return at the title did nothing";
    EXPECT_TRUE(QuitWithTheQuestion(*game, full.id, windowPicture(full))) << "full-screen start: the game did not end with 0";
}


// The game's last mapped window larger than a pixel.
XServer::TopLevel GameWindow(XServer& x, pid_t pid) {
    XServer::TopLevel found{};
    for (const auto& w : x.Windows())
        if (w.pid == pid && w.width > 1 && w.height > 1) found = w;
    return found;
}

// The full screen's picture: the game's 1024 x 576 fitted to the screen's width between black bars
// above and below (or to its height between bars at the sides), as a player sees it.
struct FittedPicture {
    int left = 0, top = 0, width = 0, height = 0;
    explicit FittedPicture(XServer& x) {
        const int64_t w = x.ScreenWidth(), h = x.ScreenHeight();
        if (w * SampleGameFacts::kHeight <= h * SampleGameFacts::kWidth) {
            width = int(w);
            height = int(w * SampleGameFacts::kHeight / SampleGameFacts::kWidth);
            top = int(h - height) / 2;
        } else {
            height = int(h);
            width = int(h * SampleGameFacts::kWidth / SampleGameFacts::kHeight);
            left = int(w - width) / 2;
        }
    }
    // The screen's point in the middle of the game's pixel (gx, gy).
    int X(int gx) const { return left + (2 * gx + 1) * width / (2 * SampleGameFacts::kWidth); }
    int Y(int gy) const { return top + (2 * gy + 1) * height / (2 * SampleGameFacts::kHeight); }
    std::string Move(int gx, int gy) const {
        return "mousemove " + std::to_string(X(gx)) + " " + std::to_string(Y(gy));
    }
    // What the screen shows of the game's rectangle.
    std::vector<uint32_t> Grab(int gx, int gy, int gw, int gh) const {
        return xtest::Grab(X(gx), Y(gy), X(gx + gw) - X(gx), Y(gy + gh) - Y(gy));
    }
    uint32_t At(int gx, int gy) const {
        const std::vector<uint32_t> p = xtest::Grab(X(gx), Y(gy), 1, 1);
        return p.empty() ? 0xFFFFFFFFu : p[0];
    }
    bool Shows(uint32_t colour, int gx, int gy, int gw, int gh) const {
        for (uint32_t px : Grab(gx, gy, gw, gh))
            if (Near(px, colour)) return true;
        return false;
    }
    // The black rows above the picture down the screen's middle column.
    int TopBand(int screenHeight) const {
        const std::vector<uint32_t> column = xtest::Grab(left + width / 2, 0, 1, screenHeight);
        int rows = 0;
        while (rows < int(column.size()) && Near(column[size_t(rows)], 0)) ++rows;
        return rows;
    }
};

// Alt+Enter on the windowed game until its window covers the screen and the title shows fitted
// there; that window (none when it never did).
// WHY, when given, says what the screen showed instead.
XServer::TopLevel ToFullScreen(XServer& x, const Game& game, const Client& c, const FittedPicture& fit,
                               std::string* why = nullptr) {
    const int screenWidth = x.ScreenWidth(), screenHeight = x.ScreenHeight();
    XServer::TopLevel full{};
    auto covers = [&] {
        full = GameWindow(x, game.pid());
        return full.x == 0 && full.y == 0 && full.width == screenWidth && full.height == screenHeight;
    };
    // A press is made again only while the window keeps its size (a window manager may move it): a
    // second one sent while a slow machine is still switching would switch back.
    const XServer::TopLevel windowed = GameWindow(x, game.pid());
    auto moved = [&] {
        const XServer::TopLevel now = GameWindow(x, game.pid());
        return now.id != windowed.id || now.width != windowed.width || now.height != windowed.height;
    };
    for (int attempt = 0; attempt < 3 && !covers() && !moved(); ++attempt) {
        Xdotool("windowfocus --sync " + std::to_string(c.window.id) +
                " keydown alt keydown Return sleep 0.15 keyup Return keyup alt");
        WaitFor([&] { return covers() || moved(); }, kAnswerMs);
    }
    auto seen = [&](const std::string& what) {
        if (why)
            *why = what + " (the window " + std::to_string(full.width) + "x" + std::to_string(full.height) + " at " +
                   std::to_string(full.x) + "," + std::to_string(full.y) + ", windowed " +
                   std::to_string(windowed.width) + "x" + std::to_string(windowed.height) + ")";
        return XServer::TopLevel{};
    };
    if (!WaitFor(covers, 30000)) return seen("the window did not cover the screen");
    // Drawn: the sky down from the band's end.
    if (!WaitFor([&] { return fit.TopBand(screenHeight) == fit.top; }, 15000))
        return seen("a black band of " + std::to_string(fit.TopBand(screenHeight)) + " rows above the picture, not " +
                    std::to_string(fit.top));
    Settled([&] { return xtest::Grab(0, 0, screenWidth, screenHeight); });
    return full;
}

// The title's rows: a strip of row ROW's middle, away from its text, lit under the pointer.
constexpr int kRowWidth = 708;
int TitleRowTop(int row) { return kTitleRowTop + row * kRowStep; }

// A full screen fitted between bars (1280 x 720 between bars of 40 on a 1280 x 800 screen, of 152
// on a 1280 x 1024 one): the pointer over the middle of a drawn row lights that row and a click
// there takes it; none lights a row below it.
void ClickARowInAFittedFullScreen(const std::string& mode) {
    SampleAtTitle play;
    ASSERT_NO_FATAL_FAILURE(StartAtTitle(play, mode));
    XServer& x = play.x;
    Game& game = *play.game;
    const FittedPicture fit(x);
    const ScreenPictures shots(x, "sample-sdl-fitted" + mode);
    const std::string& pngs = shots.folder;
    auto savePng = [&](const std::string& name) { shots.Save(name); };
    std::string why;
    const XServer::TopLevel full = ToFullScreen(x, game, play.c, fit, &why);
    if (full.id == 0) savePng("full screen");
    ASSERT_NE(full.id, 0u) << "Alt+Enter: no full screen with the title fitted " << fit.width << "x" << fit.height
                           << " at " << fit.left << "," << fit.top << ": " << why << " (" << pngs << ")";

    // A click over the sky ends the title's wait; the list comes and the pointer glides onto it.
    auto listUp = [&] { return fit.Shows(kRowBorder, kRowLeft - 1, kTitleRowTop - 1, 4, 4); };
    ASSERT_TRUE(ClickOnUntil([&] { return Xdotool(fit.Move(200, 100) + " mousedown 1 sleep 0.15 mouseup 1"); }, listUp,
                             [&] { return fit.Grab(0, 0, SampleGameFacts::kWidth, SampleGameFacts::kHeight); }, 3))
        << "title: no list";
    WaitForTheListsGlide(x);
    auto strip = [&](int row) { return fit.Grab(kRowLeft + 400, TitleRowTop(row) + 8, 200, 24); };
    const std::vector<uint32_t> quitUnlit = Settled([&] { return strip(2); });

    // Over the middle of "おわる" it lights; over the middle of "はじめから" it goes out again, and
    // a click there starts the game (the scene comes, the game runs on).
    const int middle = kRowLeft + kRowWidth / 2;
    ASSERT_TRUE(Xdotool(fit.Move(middle, TitleRowTop(2) + 20)));
    const bool lit = WaitFor([&] { return !AllNear(strip(2), quitUnlit); }, kAnswerMs);
    if (!lit) savePng("over the last row");
    ASSERT_TRUE(lit) << "the pointer over the middle of \"おわる\" did not light it (" << pngs << ")";
    ASSERT_TRUE(Xdotool(fit.Move(middle, TitleRowTop(0) + 20)));
    EXPECT_TRUE(WaitFor([&] { return AllNear(strip(2), quitUnlit); }, kAnswerMs))
        << "\"おわる\" stayed lit with the pointer over \"はじめから\"";
    ASSERT_TRUE(Xdotool("mousedown 1 sleep 0.15 mouseup 1"));
    const uint32_t scene = testsupport::SampleSceneBackgroundPixels()[40 * SampleGameFacts::kWidth + 40];
    const bool started = WaitFor([&] { return Near(fit.At(40, 40), scene); }, kAnswerMs);
    if (!started) savePng("after the click");
    EXPECT_TRUE(started) << "a click on the middle of \"はじめから\" did not start the game (" << pngs << ")";
    EXPECT_EQ(game.WaitForExit(0), -1) << "a click on the middle of \"はじめから\" ended the game";
}

TEST_F(SampleSdlPlay, AClickOnAChoiceRowInAFittedFullScreenTakesThatRow) {
    InBothThreadModes(ClickARowInAFittedFullScreen);
}

// One move of the pointer onto a row lights it, and an instant click (press and release at once,
// as a touchpad's tap or `xdotool click` gives, often between two of the game's polls) takes it:
// "つづきから" (no save yet: its page says so and the list comes again), then "おわる".
void TapTheTitleRows(const std::string& mode) {
    SampleAtTitle play;
    ASSERT_NO_FATAL_FAILURE(StartAtTitle(play, mode));
    Client& c = play.c;
    Game& game = *play.game;
    auto listUp = [&] { return Near(c.At(kRowLeft + 1, kTitleRowTop + 1), kRowBorder); };
    auto client = [&] { return WholeClient(c); };
    auto strip = [&](int row) { return c.Grab(kRowLeft + 400, TitleRowTop(row) + 8, 200, 24); };
    auto tap = [&](int row, const std::function<bool()>& taken) {
        const std::vector<uint32_t> unlit = Settled([&] { return strip(row); });
        EXPECT_TRUE(Xdotool(c.Move(kRowLeft + 300, TitleRowTop(row) + 20)));
        if (!WaitFor([&] { return !AllNear(strip(row), unlit); }, kAnswerMs)) return false;
        EXPECT_TRUE(Xdotool("click 1"));
        return WaitFor(taken, kAnswerMs);
    };
    auto endTheWait = [&] {
        return ClickOnUntil([&] { return Xdotool(c.Move(200, 100) + " mousedown 1 sleep 0.15 mouseup 1"); }, listUp,
                            client, 3);
    };
    ASSERT_TRUE(endTheWait()) << "title: no list";
    WaitForTheListsGlide(play.x);
    EXPECT_TRUE(tap(1, [&] { return !listUp(); })) << "\"つづきから\": one move and a tap did not take it";
    ASSERT_TRUE(endTheWait()) << "the list did not come again after the page of no save";
    WaitForTheListsGlide(play.x);
    int code = -1;
    EXPECT_TRUE(tap(2, [&] { return (code = game.WaitForExit(0)) != -1; }))
        << "\"おわる\": one move and a tap did not take it";
    EXPECT_EQ(code, 0);
}

TEST_F(SampleSdlPlay, OneMoveLightsATitleRowAndATapTakesItInBothThreadModes) {
    InBothThreadModes(TapTheTitleRows);
}

// The popup of the bar's システム(M) below a bar whose bottom edge is at screen row BOTTOM: its
// rows, 19 pixels each below a border of 3, a separator of 8 before バージョン情報(V).
enum SystemItem { kScreenModeItem, kReturnToTitleItem, kSettingsItem, kExitItem, kVersionItem };
int SystemItemY(int bottom, SystemItem item) { return bottom + 3 + 19 * item + (item == kVersionItem ? 8 : 0) + 9; }
bool PopupRowShown(int x, int y) {
    const std::vector<uint32_t> row = xtest::Grab(x, y, 60, 1);
    return std::count_if(row.begin(), row.end(), [](uint32_t px) { return Near(px, kMenuFace); }) >
           int(row.size()) / 2;
}

// The window's menu bar, its システム(M) clicked and タイトルに戻る in it, on a page; the question
// answered yes: the title comes back and takes the player's input (a new game starts), and the
// game then quits with 0, writing its settings.
void ReturnToTheTitleByTheMenuBar(const std::string& mode) {
    testsupport::TempFolder temp;
    const std::string folder = temp.Host() + "/game";
    ASSERT_TRUE(testsupport::WriteSampleGame(folder));
    XServer x;
    ASSERT_TRUE(x.Open());
    Game game(folder, temp.Host(), mode);
    ASSERT_GT(game.pid(), 0);
    Client c{x};
    std::vector<uint32_t> page;
    ASSERT_NO_FATAL_FAILURE(ToFirstPage(x, game, c, &page));
    const ScreenPictures shots(x, "sample-sdl-menu-title" + mode);
    const std::string& pngs = shots.folder;
    auto savePng = [&](const std::string& name) { shots.Save(name); };

    // システム(M) at the bar's left; its popup drops below the bar, and its タイトルに戻る is clicked.
    c.Follow();
    const int barLeft = c.window.x, barBottom = c.window.y + c.bar;
    const int itemY = SystemItemY(barBottom, kReturnToTitleItem);
    bool dropped = false;
    for (int attempt = 0; attempt < 3 && !dropped; ++attempt) {
        EXPECT_TRUE(Xdotool("mousemove " + std::to_string(barLeft + 10) + " " + std::to_string(c.window.y + c.bar / 2) +
                            " click 1"));
        dropped = WaitFor([&] { return PopupRowShown(barLeft + 4, itemY); }, kAnswerMs);
    }
    if (!dropped) savePng("popup");
    ASSERT_TRUE(dropped) << "システム(M) did not drop its popup (" << pngs << ")";
    // The question, drawn in the window over the page, answered yes by its default button.
    auto middle = [&] { return c.Grab(300, 200, 424, 200); };
    const std::vector<uint32_t> unasked = middle();
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(barLeft + 30) + " " + std::to_string(itemY) + " click 1"));
    const bool asked = WaitFor([&] { return !AllNear(middle(), unasked); }, kAnswerMs);
    if (!asked) savePng("question");
    ASSERT_TRUE(asked) << "タイトルに戻る asked nothing (" << pngs << ")";
    Settled(middle);
    ASSERT_TRUE(Xdotool("windowfocus --sync " + std::to_string(c.window.id) + " keydown Return sleep 0.15 keyup Return"));

    // The title, which stays and takes the player's hand: its wait ends at a click, the list comes,
    // and a click on はじめから starts the game again.
    const std::vector<uint32_t> title = testsupport::SampleTitlePixels();
    const bool back = WaitFor([&] { return ShowsTitle(&c, title); }, 3 * kAnswerMs);
    if (!back) savePng("after yes");
    ASSERT_TRUE(back) << "the title did not come back (" << pngs << ")";
    auto listUp = [&] { return Near(c.At(kRowLeft + 1, kTitleRowTop + 1), kRowBorder); };
    ASSERT_TRUE(ClickOnUntil([&] { return Xdotool(c.Move(200, 100) + " mousedown 1 sleep 0.15 mouseup 1"); }, listUp,
                             [&] { return WholeClient(c); }, 3))
        << "the title after the return took no click";
    WaitForTheListsGlide(x);
    ASSERT_TRUE(Xdotool(c.Move(kRowLeft + 300, kTitleRowTop + 20)));
    const uint32_t scene = testsupport::SampleSceneBackgroundPixels()[40 * SampleGameFacts::kWidth + 40];
    const bool started = ClickOnUntil([&] { return Xdotool("mousedown 1 sleep 0.15 mouseup 1"); },
                                      [&] { return Near(c.At(40, 40), scene); }, [&] { return WholeClient(c); }, 3);
    if (!started) savePng("new game");
    ASSERT_TRUE(started) << "the title after the return did not start a new game (" << pngs << ")";

    // Out with the exit question; the settings written as the game ends.
    const std::string settings = folder + "/SAVEDATA/APP_CFG.DAT";
    std::error_code ec;
    const auto before = std::filesystem::last_write_time(settings, ec);
    const bool existed = !ec;
    Settled([&] { return WholeClient(c); });
    EXPECT_TRUE(QuitWithTheQuestion(game, c.window.id, [&] { return WholeClient(c); }))
        << "the game did not end with 0";
    const auto after = std::filesystem::last_write_time(settings, ec);
    EXPECT_TRUE(!ec && (!existed || after > before)) << "the settings were not written as the game ended";
}

TEST_F(SampleSdlPlay, TheMenuBarsReturnToTheTitleLeavesAGameThatPlaysOnAndQuits) {
    InBothThreadModes(ReturnToTheTitleByTheMenuBar);
}

// The sample started in a mode ("" or "/W") and played on to its first page.
struct SampleOnAPage : SampleAtTitle {
    std::vector<uint32_t> page;  // the first page's text at rest
};
void StartOnAPage(SampleOnAPage& s, const std::string& mode) {
    ASSERT_NO_FATAL_FAILURE(StartAtTitle(s, mode));
    ASSERT_NO_FATAL_FAILURE(ToFirstPage(s.x, *s.game, s.c, &s.page));
}

// Whether the page stays through a time in which a turn would have begun, its text at rest.
bool PageStays(const Client& c, const std::vector<uint32_t>& page) {
    Pause(Scaled(1500));
    return AllNear(Settled([&] { return MessageText(c); }), page);
}

// A click on a dialog drawn over the page is the dialog's: the version dialog (a click on a blank
// part of it, then Return), the settings sheet (a click on a blank part, then Escape) and the menu
// bar's タイトルに戻る question (a click on its text, then いいえ) each close over the same page, and
// Return then turns it.
void ClicksOnDialogsLeaveThePage(const std::string& mode) {
    SampleOnAPage play;
    ASSERT_NO_FATAL_FAILURE(StartOnAPage(play, mode));
    Client& c = play.c;
    const ScreenPictures shots(play.x, "sample-sdl-dialog-clicks" + mode);
    const std::string id = std::to_string(c.window.id);
    const std::string focus = "windowfocus --sync " + id + " ";
    // Where the dialogs stand, above the message window.
    auto middle = [&] { return c.Grab(300, 120, 424, 280); };
    auto onBar = [&](int x) {
        c.Follow();
        return "mousemove " + std::to_string(c.window.x + x) + " " + std::to_string(c.window.y + c.bar / 2) + " click 1";
    };
    auto returnToTitle = [&] {
        c.Follow();
        const int itemY = SystemItemY(c.window.y + c.bar, kReturnToTitleItem);
        for (int attempt = 0; attempt < 3; ++attempt) {
            Xdotool(onBar(10));
            if (WaitFor([&] { return PopupRowShown(c.window.x + 4, itemY); }, kAnswerMs)) break;
        }
        Xdotool("mousemove " + std::to_string(c.window.x + 30) + " " + std::to_string(itemY) + " click 1");
    };
    struct Dialog {
        const char* name;
        std::function<void()> open;
        int clickX, clickY;  // in the client area: a blank part, or the question's text
        std::string answer;
    } dialogs[] = {
        {"the version dialog", [&] { Xdotool(focus + "key shift+v"); }, 600, 180,
         focus + "keydown Return sleep 0.15 keyup Return"},
        {"the settings sheet", [&] { Xdotool(onBar(103)); }, 500, 450, focus + "keydown Escape sleep 0.15 keyup Escape"},
        {"the question of タイトルに戻る", returnToTitle, 420, 270, c.Move(555, 332) + " click 1"},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.name);
        const std::vector<uint32_t> unasked = Settled(middle);
        d.open();
        const bool shown = WaitFor([&] { return !AllNear(middle(), unasked); }, kAnswerMs);
        if (!shown) shots.Save(std::string(d.name) + " not shown");
        ASSERT_TRUE(shown) << "the dialog did not show (" << shots.folder << ")";
        Settled(middle);
        ASSERT_TRUE(Xdotool(c.Move(d.clickX, d.clickY) + " mousedown 1 sleep 0.15 mouseup 1"));
        Pause(300);  // the hand's own gesture
        ASSERT_TRUE(Xdotool(d.answer));
        const bool closed = WaitFor([&] { return AllNear(middle(), unasked); }, kAnswerMs);
        if (!closed) shots.Save(std::string(d.name) + " not closed");
        ASSERT_TRUE(closed) << "the dialog did not close (" << shots.folder << ")";
        const bool stays = PageStays(c, play.page);
        if (!stays) shots.Save(std::string(d.name) + " turned");
        EXPECT_TRUE(stays) << "the click on the dialog turned the page (" << shots.folder << ")";
        // The next dialog over the page it shows now.
        if (!stays) play.page = Settled([&] { return MessageText(c); });
    }
    EXPECT_TRUE(Xdotool(focus + "keydown Return sleep 0.15 keyup Return"));
    EXPECT_TRUE(WaitFor([&] { return !AllNear(MessageText(c), play.page); }, kAnswerMs)) << "Return did not turn the page";
}

TEST_F(SampleSdlPlay, ClicksOnDialogsOverAPageAreTheDialogsInBothThreadModes) {
    InBothThreadModes(ClicksOnDialogsLeaveThePage);
}

// Alt+Tab to another program and back, which a window manager takes: its Alt opens no menu (the
// menu bar stays unlit, away and back), and Return then turns the page. Without a window manager
// the game gets Alt+Tab itself, which is no Alt alone either.
void AltTabAwayAndBack(const std::string& mode) {
    SampleOnAPage play;
    ASSERT_NO_FATAL_FAILURE(StartOnAPage(play, mode));
    Client& c = play.c;
    XServer& x = play.x;
    const ScreenPictures shots(x, "sample-sdl-alt-tab" + mode);
    xtest::OtherClient other("pellmark other program", 1100, 900);
    const unsigned long window = c.window.id;
    const std::string id = std::to_string(window);
    auto bar = [&] {
        c.Follow();
        return xtest::Grab(c.window.x, c.window.y, c.window.width, c.bar);
    };
    ASSERT_TRUE(Xdotool("windowfocus --sync " + id));
    const std::vector<uint32_t> unlit = Settled(bar);
    const bool manager = xtest::WindowManagerRuns();
    ASSERT_TRUE(Xdotool("keydown alt keydown Tab sleep 0.1 keyup Tab sleep 0.1 keyup alt"));
    if (manager) EXPECT_TRUE(WaitFor([&] { return x.Focus() != window; }, kAnswerMs)) << "Alt+Tab did not leave";
    Pause(Scaled(1000));  // in which the bar would have lit
    const bool unlitAway = AllNear(bar(), unlit);
    if (!unlitAway) shots.Save("away");
    EXPECT_TRUE(unlitAway) << "away: the menu bar lit (" << shots.folder << ")";
    ASSERT_TRUE(Xdotool("keydown alt keydown Tab sleep 0.1 keyup Tab sleep 0.1 keyup alt"));
    ASSERT_TRUE(WaitFor([&] { return x.Focus() == window; }, kAnswerMs)) << "Alt+Tab did not come back";
    Pause(Scaled(1000));
    const bool unlitBack = AllNear(bar(), unlit);
    if (!unlitBack) shots.Save("back");
    EXPECT_TRUE(unlitBack) << "back: the menu bar lit (" << shots.folder << ")";
    EXPECT_TRUE(Xdotool("keydown Return sleep 0.15 keyup Return"));
    const bool turned = WaitFor([&] { return !AllNear(MessageText(c), play.page); }, kAnswerMs);
    if (!turned) shots.Save("return");
    EXPECT_TRUE(turned) << "Return after Alt+Tab did not turn the page (" << shots.folder << ")";
}

TEST_F(SampleSdlPlay, AltTabAwayAndBackOpensNoMenuInBothThreadModes) { InBothThreadModes(AltTabAwayAndBack); }

// In full screen the menu bar comes as a strip across the screen's top while the pointer rests
// at its edge, and goes when the pointer leaves it downward. The keys are the game's after it
// went (Down moves over the title's list, with no hand giving the window the keyboard); the strip's
// システム(M) drops its popup down whole, and its 終了(Q) asks the exit question, which Return
// answers yes.
void TheFullScreenStrip(const std::string& mode) {
    SampleAtTitle play;
    ASSERT_NO_FATAL_FAILURE(StartAtTitle(play, mode));
    XServer& x = play.x;
    Game& game = *play.game;
    const FittedPicture fit(x);
    const ScreenPictures shots(x, "sample-sdl-strip" + mode);
    const std::string& pngs = shots.folder;
    auto savePng = [&](const std::string& name) { shots.Save(name); };
    std::string why;
    const XServer::TopLevel full = ToFullScreen(x, game, play.c, fit, &why);
    if (full.id == 0) savePng("full screen");
    ASSERT_NE(full.id, 0u) << "Alt+Enter: no full screen: " << why << " (" << pngs << ")";
    // The strip's bar: the first run of rows near the screen's top that are the menus' face, from
    // its top to below its bottom; {0, 0} while none shows.
    auto strip = [&] {
        constexpr int kSearch = 120, kWidth = 200;
        const std::vector<uint32_t> top = xtest::Grab(0, 0, kWidth, kSearch);
        int from = -1, to = -1;
        for (int y = 0; y < kSearch && size_t(y + 1) * kWidth <= top.size(); ++y) {
            const auto row = top.begin() + std::ptrdiff_t(y) * kWidth;
            const bool face = std::count_if(row, row + kWidth, [](uint32_t px) { return Near(px, kMenuFace); }) > kWidth / 2;
            if (face && from < 0) from = y;
            if (!face && from >= 0) {
                to = y;
                break;
            }
        }
        return from >= 0 && to > from ? std::make_pair(from, to) : std::make_pair(0, 0);
    };
    auto stripShown = [&] { return strip().second != 0; };
    auto showStrip = [&] {
        for (int attempt = 0; attempt < 3; ++attempt) {
            EXPECT_TRUE(Xdotool(fit.Move(200, 100) + " sleep 0.1 mousemove " + std::to_string(x.ScreenWidth() / 2) + " 0"));
            if (WaitFor(stripShown, kAnswerMs)) return true;
        }
        return false;
    };

    // The list up, by a click over the sky, and at rest with the pointer over the sky.
    auto listUp = [&] { return fit.Shows(kRowBorder, kRowLeft - 1, kTitleRowTop - 1, 4, 4); };
    auto picture = [&] { return fit.Grab(0, 0, SampleGameFacts::kWidth, SampleGameFacts::kHeight); };
    ASSERT_TRUE(ClickOnUntil([&] { return Xdotool(fit.Move(200, 100) + " mousedown 1 sleep 0.15 mouseup 1"); }, listUp,
                             picture, 3))
        << "title: no list";
    WaitForTheListsGlide(x);
    ASSERT_TRUE(Xdotool(fit.Move(200, 100)));
    auto secondRow = [&] { return fit.Grab(kRowLeft + 400, TitleRowTop(1) + 8, 200, 24); };
    const std::vector<uint32_t> secondUnlit = Settled(secondRow);

    const bool shown = showStrip();
    if (!shown) savePng("strip");
    ASSERT_TRUE(shown) << "the pointer at the top edge did not bring the strip (" << pngs << ")";
    ASSERT_TRUE(Xdotool(fit.Move(200, 100)));
    ASSERT_TRUE(WaitFor([&] { return !stripShown(); }, kAnswerMs)) << "the strip stayed with the pointer below it";
    EXPECT_TRUE(WaitFor([&] { return x.Focus() == full.id; }, kAnswerMs))
        << "the keyboard is not the game's after the strip went (focus " << x.Focus() << ")";
    // Down, sent where the desktop sends keys, lights the second row.
    bool lit = false;
    for (int attempt = 0; attempt < 3 && !lit; ++attempt) {
        EXPECT_TRUE(Xdotool("keydown Down sleep 0.15 keyup Down"));
        lit = WaitFor([&] { return !AllNear(secondRow(), secondUnlit); }, kAnswerMs);
    }
    if (!lit) savePng("down after the strip");
    ASSERT_TRUE(lit) << "Down after the strip went did not reach the game (" << pngs << ")";

    ASSERT_TRUE(showStrip()) << "the strip did not come again";
    const auto [barTop, barBottom] = strip();
    const int exitY = SystemItemY(barBottom, kExitItem), versionY = SystemItemY(barBottom, kVersionItem);
    bool dropped = false;
    for (int attempt = 0; attempt < 3 && !dropped; ++attempt) {
        EXPECT_TRUE(Xdotool("mousemove 10 " + std::to_string((barTop + barBottom) / 2) + " click 1"));
        dropped = WaitFor([&] { return PopupRowShown(4, exitY) && PopupRowShown(4, versionY); }, kAnswerMs);
    }
    if (!dropped) savePng("popup");
    ASSERT_TRUE(dropped) << "システム(M)'s popup did not drop down whole below the strip (" << pngs << ")";
    const std::vector<uint32_t> unasked = fit.Grab(300, 200, 424, 200);
    ASSERT_TRUE(Xdotool("mousemove 30 " + std::to_string(exitY) + " click 1"));
    int code = -1;
    for (int attempt = 0; attempt < 3 && code == -1; ++attempt) {
        WaitFor([&] { return !AllNear(fit.Grab(300, 200, 424, 200), unasked); }, kAnswerMs);
        Settled([&] { return fit.Grab(300, 200, 424, 200); });
        EXPECT_TRUE(Xdotool("keydown Return sleep 0.15 keyup Return"));
        code = game.WaitForExit(5000);
    }
    if (code != 0) savePng("exit");
    EXPECT_EQ(code, 0) << "終了(Q) and Return did not end the game with 0 (" << pngs << ")";
}

TEST_F(SampleSdlPlay, TheFullScreenStripsPopupDropsDownWholeAndTheKeysStayTheGames) {
    InBothThreadModes(TheFullScreenStrip);
}

// The sample's settings for a start in full screen (windowed when FULL is false), as a player's
// earlier runs leave them: USER.CFG gives the screen mode back on losing the keyboard and pauses
// the game while inactive when PAUSE; APP_CFG.DAT has full screen change the resolution through the
// display device (EXCLUSIVE: the screen is the game's alone) or through the display settings.
bool WriteStartSettings(const std::string& folder, bool full, bool exclusive, uint8_t pause) {
    std::vector<uint8_t> engine(72, 0);
    const uint8_t lead[] = {0, 1, 1, 1, 1, 2};
    std::copy(std::begin(lead), std::end(lead), engine.begin());
    engine[13] = 1;
    std::vector<uint8_t> screen = testsupport::DefaultScreenStateBlock();
    screen[0] = full ? 1 : 2;
    screen[1] = 3;
    screen[13] = pause;
    std::vector<uint8_t> app = testsupport::DefaultAppConfigBlock();
    app[154] = 1;
    app[156] = exclusive ? 2 : 1;
    return testsupport::WriteGameFiles(
        folder, {{"USER.CFG", testsupport::UserConfigFileOf(engine, screen, std::vector<uint8_t>(17, 0))},
                 {"SAVEDATA/APP_CFG.DAT", testsupport::AppConfigFile(app)}});
}

// The game's window over the whole screen; none while there is no such window.
XServer::TopLevel FullScreenWindow(XServer& x, const Game& game) {
    XServer::TopLevel found{};
    for (const auto& w : x.Windows())
        if (w.pid == game.pid() && w.x == 0 && w.y == 0 && w.width == x.ScreenWidth()) found = w;
    return found;
}

// Whether the window is still mapped on the screen (a minimised one is not, under a window manager).
bool Mapped(XServer& x, unsigned long id) {
    for (const auto& w : x.Windows())
        if (w.id == id) return true;
    return false;
}

// Whether a window manager runs on the server (it names its check window on the root).
bool WindowManagerRuns() {
    ::Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), 0, 1,
                                          False, XA_WINDOW, &type, &format, &items, &after, &data) == Success &&
                       items == 1;
    if (data) XFree(data);
    XCloseDisplay(d);
    return found;
}

// Whether something other than black shows in the picture.
bool Drawn(const std::vector<uint32_t>& picture) {
    for (size_t i = 0; i < picture.size(); i += 7)
        if (!Near(picture[i], 0)) return true;
    return false;
}

// The sample started in full screen, then another program takes the keyboard, then the player comes
// back. A screen the game holds alone in a mode of its own (where the server offers a mode of the
// game's width) is given back: the window is minimised (where a window manager acts on it); a
// picture fitted to the desktop's mode stays. Back, the full screen shows the picture as it was
// and the game takes a key.
void LeaveTheFullScreenAndComeBack(const std::string& mode) {
    for (const bool exclusive : {true, false}) {
        SCOPED_TRACE(std::string(mode.empty() ? "single thread" : mode) + (exclusive ? ", a mode of its own" : ", fitted"));
        testsupport::TempFolder temp;
        const std::string folder = temp.Host() + "/game";
        ASSERT_TRUE(testsupport::WriteSampleGame(folder));
        ASSERT_TRUE(WriteStartSettings(folder, true, exclusive, 0));
        XServer x;
        ASSERT_TRUE(x.Open());
        const bool managed = WindowManagerRuns();
        ASSERT_TRUE(Xdotool("mousemove 600 500"));
        Game game(folder, temp.Host(), mode);
        ASSERT_GT(game.pid(), 0);
        const std::string pngs = std::filesystem::absolute("sample-sdl-leave-full").string();
        std::filesystem::create_directories(pngs);
        const int w = x.ScreenWidth(), h = x.ScreenHeight();
        auto grab = [&] { return xtest::Grab(0, 0, w, h); };
        auto savePng = [&](const std::string& name) {
            SavePng(pngs + "/" + (mode.empty() ? "single" : "W") + (exclusive ? "-own-" : "-fitted-") + name + ".png", grab(), w, h);
        };
        XServer::TopLevel full{};
        const bool started = WaitFor(
            [&] {
                full = FullScreenWindow(x, game);
                return full.id != 0 && Drawn(grab());
            },
            30000);
        if (!started) savePng("start");
        ASSERT_TRUE(started) << "no full-screen start";
        // The picture's sky and the bar above it: what shows the picture is back, whatever the list
        // and the pointer do below. Read once the title's sky is in: the window is up, and drawn,
        // while the title still comes out of black.
        auto sky = [&] { return xtest::Grab(0, 0, w, h / 4); };
        const FittedPicture fit(x);
        const std::vector<uint32_t> title = testsupport::SampleTitlePixels();
        auto titleSky = [&] {
            for (int gy = 40; gy < 160; gy += 20)
                for (int gx = 40; gx < SampleGameFacts::kWidth - 40; gx += 40)
                    if (!Near(fit.At(gx, gy), title[size_t(gy) * SampleGameFacts::kWidth + size_t(gx)])) return false;
            return true;
        };
        const bool titleIn = WaitFor(titleSky, 30000);
        if (!titleIn) savePng("no-title");
        ASSERT_TRUE(titleIn) << "the title's sky did not come (" << pngs << ")";
        const std::vector<uint32_t> before = Settled(sky);
        ASSERT_TRUE(WaitFor([&] { return xtest::FocusedTopLevel() == full.id; }, 5000)) << "the keyboard is not on the game";

        xtest::OtherClient other("pellmark other program", 1100, 900);
        ASSERT_TRUE(other.Focus());
        ASSERT_TRUE(WaitFor([&] { return xtest::FocusedTopLevel() != full.id; }, 5000)) << "the other program has no keyboard";
        // The server's modes: one of the game's width is the one the game takes.
        const bool ownMode = exclusive && x.ScreenWidth() == SampleGameFacts::kWidth;
        if (ownMode && managed) {
            const bool minimised = WaitFor([&] { return !Mapped(x, full.id); }, kAnswerMs);
            if (!minimised) savePng("not-minimised");
            EXPECT_TRUE(minimised) << "the full screen was not minimised";
        } else {
            // Kept (or a desktop that minimises nothing): the window stays over the screen.
            SCOPED_TRACE(ownMode ? "minimised where no window manager acts on it" : "fitted");
            Pause(1000);
            EXPECT_TRUE(FullScreenWindow(x, game).id == full.id) << "the full screen went";
        }

        // Back to the game: a window manager raises it from the task list, a bare server hands it the focus.
        const std::string id = std::to_string(full.id);
        bool back = false;
        for (int attempt = 0; attempt < 3 && !back; ++attempt) {
            if (managed) {
                Xdotool("windowactivate " + id);
            } else {
                Xdotool("windowfocus " + id);
            }
            back = WaitFor([&] { return FullScreenWindow(x, game).id == full.id && xtest::FocusedTopLevel() == full.id; }, 5000);
        }
        if (!back) savePng("not-back");
        ASSERT_TRUE(back) << "the game did not come back over the screen with the keyboard";
        const bool picture = WaitFor([&] { return AllNear(sky(), before); }, 15000);
        int differ = 0;
        if (!picture) {
            savePng("picture-back");
            SavePng(pngs + "/" + (mode.empty() ? "single" : "W") + (exclusive ? "-own-" : "-fitted-") + "sky-left.png",
                    before, w, h / 4);
            const std::vector<uint32_t> now = sky();
            for (size_t i = 0; i < now.size() && i < before.size(); ++i) differ += Near(now[i], before[i]) ? 0 : 1;
        }
        EXPECT_TRUE(picture) << "back: the picture is not the one left (" << differ << " pixels of the sky differ; "
                             << pngs << ")";
        const std::vector<uint32_t> atTitle = Settled(grab);
        bool answered = false;
        for (int attempt = 0; attempt < 3 && !answered; ++attempt) {
            EXPECT_TRUE(Xdotool("keydown Return sleep 0.15 keyup Return"));
            answered = WaitFor([&] { return !AllNear(grab(), atTitle); }, kAnswerMs);
        }
        if (!answered) savePng("no-answer");
        EXPECT_TRUE(answered) << "back: Return at the title did nothing";
        EXPECT_TRUE(QuitWithTheQuestion(game, full.id, grab)) << "the game did not end with 0";
    }
}

TEST_F(SampleSdlPlay, LeavingTheFullScreenForAnotherProgramAndComingBack) { LeaveTheFullScreenAndComeBack(""); }

TEST_F(SampleSdlPlay, LeavingTheFullScreenForAnotherProgramAndComingBackInWorkerThreadMode) {
    LeaveTheFullScreenAndComeBack("/W");
}

// A player's setting that pauses the game while its window is inactive: the game runs at the start
// with it (its window gets the keyboard), it is kept, and the next start runs as well. In the window
// and in full screen.
void StartTwiceWithThePauseWhileInactive(const std::string& mode) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(std::string(mode.empty() ? "single thread" : mode) + (full ? ", full screen" : ", in the window"));
        testsupport::TempFolder temp;
        const std::string folder = temp.Host() + "/game";
        ASSERT_TRUE(testsupport::WriteSampleGame(folder));
        ASSERT_TRUE(WriteStartSettings(folder, full, false, 1));
        XServer x;
        ASSERT_TRUE(x.Open());
        ASSERT_TRUE(Xdotool("mousemove 600 500"));
        for (const char* run : {"first start", "next start"}) {
            SCOPED_TRACE(run);
            Game game(folder, temp.Host(), mode);
            ASSERT_GT(game.pid(), 0);
            Client c{x};
            XServer::TopLevel window{};
            std::function<std::vector<uint32_t>()> picture;
            if (full) {
                const int w = x.ScreenWidth(), h = x.ScreenHeight();
                picture = [w, h] { return xtest::Grab(0, 0, w, h); };
                const bool shown = WaitFor(
                    [&] {
                        window = FullScreenWindow(x, game);
                        return window.id != 0 && Drawn(picture());
                    },
                    30000);
                ASSERT_TRUE(shown) << "nothing drawn in full screen";
            } else {
                ASSERT_TRUE(TitleShown(x, game, &c)) << "no title in the window";
                window = c.window;
                picture = [&c] { return WholeClient(c); };
            }
            const std::vector<uint32_t> title = Settled(picture);
            ASSERT_TRUE(WaitFor([&] { return xtest::FocusedTopLevel() == window.id; }, 5000)) << "the keyboard is elsewhere";
            bool answered = false;
            for (int attempt = 0; attempt < 3 && !answered; ++attempt) {
                EXPECT_TRUE(Xdotool("keydown Return sleep 0.15 keyup Return"));
                answered = WaitFor([&] { return !AllNear(picture(), title); }, kAnswerMs);
            }
            EXPECT_TRUE(answered) << "Return at the title did nothing";
            const auto windowPicture = [&x, id = window.id] {
                for (const auto& t : x.Windows())
                    if (t.id == id) return xtest::Grab(t.x, t.y, t.width, t.height);
                return std::vector<uint32_t>{};
            };
            ASSERT_TRUE(QuitWithTheQuestion(game, window.id, windowPicture)) << "the game did not end with 0";
            std::ifstream in(folder + "/USER.CFG", std::ios::binary);
            const std::vector<char> kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ASSERT_GT(kept.size(), 89u);
            EXPECT_EQ(kept[89], 1) << "the pause while inactive was not kept";
        }
    }
}

TEST_F(SampleSdlPlay, APauseWhileInactiveStillRunsTheGameAndItsNextStart) { StartTwiceWithThePauseWhileInactive(""); }

TEST_F(SampleSdlPlay, APauseWhileInactiveStillRunsTheGameAndItsNextStartInWorkerThreadMode) {
    StartTwiceWithThePauseWhileInactive("/W");
}

}  // namespace
}  // namespace pmk
