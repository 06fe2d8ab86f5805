// The game of another hand (tests/support/other_game), played through once
// headless on the play clock as a player would: the title's keys, clicks on
// the pages and choices, F9/F10 with the question answered, the epilogue's
// own load of the newest quick save, three scenarios in a row, quick slots 2-5,
// the system bar's save and load buttons, the window menu's return to the
// title, back to the title and out; each play also in worker-thread mode. Each
// load is checked by its picture, its page's text and the tune the mixer plays.
// A hook at every frame on the game's thread reads what the player sees (the
// presented picture) and gives the next input, on the window's thread, once
// the picture has come to rest; the tests read what the play saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "adv/app/AppMenu.h"
#include "adv/app/GameApplication.h"
#include "adv/app/MessageBoxLayout.h"
#include "adv/tgs/GameTgsFrame.h"
#include "framework/app/WindowHost.h"
#include "platform/backend/headless/HeadlessAudio.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/dsound/SoftwareMixer.h"
#include "platform/win/Cursor.h"
#include "platform/win/Message.h"
#include "platform/win/WindowGeometry.h"
#include "script/host/GameScriptHost.h"
#include "tests/e2e/other_hand/PressingHand.h"
#include "tests/support/HeadlessPlay.h"
#include "tests/support/PlayClock.h"
#include "tests/support/PlayedGame.h"
#include "tests/support/other_game/OtherGame.h"
#include "tests/support/other_game/OtherGameLayout.h"

namespace pmk::e2e {
namespace {

using namespace testsupport;
namespace og = testsupport::othergame;

constexpr uint8_t kKey1 = 0x02, kKey2 = 0x03, kKey3 = 0x04, kKeyT = 0x14, kBackSpace = 0x0E, kShift = 0x2A;
constexpr uint8_t kF1 = 0x3B, kF7 = 0x41, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44;
constexpr uint32_t kGiveUpMs = 240000;
// A picture that has not changed for this long has come to rest.
// Held as a hand holds a key: over several frames.
constexpr uint32_t kHoldMs = 150;
constexpr uint32_t kRestMs = 400;
// A page waiting for its click has revealed its text within this (a click before only completes it).
constexpr uint32_t kPageRestMs = 3500;
// The load's notice rises, stays 1.6 s and goes: a picture compared with the saved one waits it out.
constexpr uint32_t kNoticeGoneMs = 3000;
// The middle of the yes/no question's Yes button.
constexpr int kYesX = 470, kYesY = 330;

enum class Scene { kOther, kTitle, kPrologue, kChapter, kEpilogue };

uint32_t Rgb(uint32_t pixel) { return pixel & 0xFFFFFF; }

// A point right of where sprites and windows go shows the background alone.
Scene SceneOf(const platform::HeadlessFrame& f) {
    if (f.width < og::kScreenWidth || f.height < og::kScreenHeight) return Scene::kOther;
    const uint32_t p = Rgb(f.pixels[static_cast<size_t>(300) * static_cast<size_t>(f.width) + 1000]);
    if (p == og::kTitleBackground) return Scene::kTitle;
    if (p == og::kBackgrounds[0].colour) return Scene::kPrologue;
    if (p == og::kBackgrounds[1].colour) return Scene::kChapter;
    if (p == og::kBackgrounds[2].colour) return Scene::kEpilogue;
    return Scene::kOther;
}

// For a look at where a play stopped: the picture as a PPM.
void WritePpm(const char* path, const platform::HeadlessFrame& f) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << f.width << " " << f.height << "\n255\n";
    for (uint32_t p : f.pixels) {
        const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
        out.write(rgb, 3);
    }
}

// Pixels that differ and the box around them.
struct Difference {
    size_t pixels = 0;
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    int Width() const { return right < left ? 0 : right - left + 1; }
    int Height() const { return bottom < top ? 0 : bottom - top + 1; }
};
Difference Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width) {
    Difference d;
    if (a.size() != b.size() || width <= 0) {
        d.pixels = a.size() + b.size();
        return d;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (Rgb(a[i]) == Rgb(b[i])) continue;
        ++d.pixels;
        const int x = static_cast<int>(i % static_cast<size_t>(width)),
                  y = static_cast<int>(i / static_cast<size_t>(width));
        d.left = std::min(d.left, x);
        d.right = std::max(d.right, x);
        d.top = std::min(d.top, y);
        d.bottom = std::max(d.bottom, y);
    }
    return d;
}

// Which of the game's tunes the mixer plays: the track whose pitch carries nearly all of the
// last tenth of a second's sound; 0 for silence or a sound that is none of them.
class MusicEar {
public:
    void Hear(const std::vector<int16_t>& stereo) {
        for (size_t i = 0; i + 1 < stereo.size(); i += 2) mono_.push_back((stereo[i] + stereo[i + 1]) / 2.0);
        if (mono_.size() > kWindow) mono_.erase(mono_.begin(), mono_.end() - static_cast<std::ptrdiff_t>(kWindow));
    }
    int32_t Track() const {
        if (mono_.size() < kWindow) return 0;
        double energy = 0;
        for (double v : mono_) energy += v * v;
        const double rms = std::sqrt(energy / static_cast<double>(mono_.size()));
        if (rms < 100) return 0;
        const double rate = platform::SoftwareMixer::Instance().OutputRate();
        int32_t best = 0;
        double bestAmplitude = 0;
        for (int32_t track = 1; track <= 4; ++track) {
            const double w = 2 * 3.141592653589793 * og::kMusicHz[track] / rate;
            double re = 0, im = 0;
            for (size_t n = 0; n < mono_.size(); ++n) {
                re += mono_[n] * std::cos(w * static_cast<double>(n));
                im -= mono_[n] * std::sin(w * static_cast<double>(n));
            }
            const double amplitude = 2 * std::hypot(re, im) / static_cast<double>(mono_.size());
            if (amplitude > bestAmplitude) {
                bestAmplitude = amplitude;
                best = track;
            }
        }
        // A sine's peak is 1.41 times its rms; a mix of two tunes falls well short.
        return bestAmplitude >= 0.8 * std::sqrt(2.0) * rms ? best : 0;
    }

private:
    static constexpr size_t kWindow = 4096;
    std::vector<double> mono_;
};

// What a load brought back against what was saved.
struct LoadSeen {
    std::string path;
    bool reached = false;
    Difference changed;
    int32_t bgmSaved = -1, bgmLoaded = -2;
    int32_t heardSaved = -1, heardLoaded = -2;               // the tune the mixer played (MusicEar)
    std::string textSaved = "saved", textLoaded = "loaded";  // the page's text
    int32_t messageSaved = -1, messageLoaded = -2;
    std::vector<uint32_t> samplesSaved, samplesLoaded;  // background, markers and sprite places
};

// Where the background, the scenario's marker and each sprite place show.
std::vector<uint32_t> Samples(const std::vector<uint32_t>& pixels, int width) {
    static constexpr int kPoints[][2] = {{200, 100}, {60, 60},   {900, 60}, {60, 320},
                                         {512, 300}, {256, 300}, {768, 300}};
    std::vector<uint32_t> out;
    for (const auto& p : kPoints) {
        const size_t at = static_cast<size_t>(p[1]) * static_cast<size_t>(width) + static_cast<size_t>(p[0]);
        out.push_back(at < pixels.size() ? Rgb(pixels[at]) : 0xFF000000u);
    }
    return out;
}

// Which way through the game a play goes.
enum class Play {
    kStory,         // three scenarios twice, F9/F10 and the scenario's own load
    kPaths,         // a quick slot, the F7/F8 screens, back to the title, a load from there and a new game
    kBackToChoice,  // the chapter's second road, then back to the choice and the first
    kSlotsAndBar,   // quick slots 2-5, the bar's buttons, the screens' slots, the window menu's return to the title
};

struct Seen {
    std::vector<std::string> steps;  // the steps done, in order
    std::vector<LoadSeen> loads;
    std::vector<Scene> scenes;    // each scene as it first came to rest, in order
    bool sprites = false;         // both characters seen on the prologue's second page
    std::string stuck;            // the step the play gave up on
    bool ranOnWorker = false;     // the game ran on the worker thread
    int lentChanged = -1;         // pictures lent to the screen that changed before taken back
    bool choiceBackBoth = false;  // both characters again on the choice page come back to
    int32_t choiceBackBgm = -1, chapterBgm = -2;
    int32_t choiceBackHeard = -1, chapterHeard = -2;
    // The quick save a later start loads from the title: its picture, music and page.
    std::vector<uint32_t> quickPicture;
    int32_t quickBgm = -1, quickMessage = -1, quickHeard = -1;
    std::string quickText;
    int32_t titleHeard = -1;  // the tune heard on the title after the window menu's return
    // Pictures between the prologue's background and the chapter's at the scene's sample point, the
    // first time the chapter's cross comes in after the prologue's last page was clicked away.
    std::set<uint32_t> chapterCrossColours;
    bool chapterCrossDone = false;
};

// One step of the play: when its condition holds on a picture at rest, its action runs once.
struct Step {
    std::string name;
    std::function<bool()> ready;
    std::function<void()> act;
};

class Player {
public:
    Player(GameApplication& app, PlayClock& clock, platform::HeadlessAudio& audio, WindowDialogScript& dialogs,
           Seen& seen, Play play)
        : app_(app), clock_(clock), audio_(audio), dialogs_(dialogs), seen_(seen) {
        if (play == Play::kStory) BuildSteps();
        if (play == Play::kPaths) BuildPathSteps();
        if (play == Play::kBackToChoice) BuildBackToChoiceSteps();
        if (play == Play::kSlotsAndBar) BuildSlotAndBarSteps();
    }

    void OnFrame() {
        audio_.Pump();
        ear_.Hear(audio_.TakeCaptured());
        window_ = app_.MainWindow();
        if (!window_) return;
        if (!activated_) {
            activated_ = true;
            platform::PostMessageA(window_, platform::WM_ACTIVATE, 1, 0);
        }
        const uint32_t now = clock_.NowMs();
        if (now - start_ > kGiveUpMs) {
            if (seen_.stuck.empty()) {
                seen_.stuck = (next_ < steps_.size() ? steps_[next_].name : "past the last step") + ": scene " +
                              std::to_string(static_cast<int>(SceneOf(picture_))) + ", message " +
                              std::to_string(Message()) + ", choice " + std::to_string(ChoiceUp());
                platform::PostMessageA(window_, platform::WM_CLOSE, 0, 0);
                if (const char* where = std::getenv("PMK_OTHER_HAND_STUCK_PPM")) WritePpm(where, picture_);
            }
            return;
        }
        ReleaseHeld(now);
        if (!platform::GetPresentedFrame(window_, &shown_) || shown_.pixels.empty()) return;
        if (shown_.serial != picture_.serial) {
            if (shown_.pixels != picture_.pixels) {
                picture_ = shown_;
                changedAt_ = now;
                WatchChapterCross();
            }
            picture_.serial = shown_.serial;
        }
        const int32_t message = Message();
        const bool waiting = Waiting();
        if (message != message_ || waiting != waiting_) {
            message_ = message;
            waiting_ = waiting;
            messageAt_ = now;
        }
        // At rest: a still picture, or a page or choice that waits for the player (its wait
        // cursor blinks on).
        const bool rest = now - changedAt_ >= kRestMs || (waiting && now - messageAt_ >= kPageRestMs);
        if (!rest || next_ >= steps_.size()) return;
        const Scene scene = SceneOf(picture_);
        if (seen_.scenes.empty() || seen_.scenes.back() != scene) seen_.scenes.push_back(scene);
        Step& step = steps_[next_];
        if (!step.ready()) return;
        seen_.steps.push_back(step.name);
        stepAt_ = now;
        ++next_;
        step.act();
    }

private:
    GameTgsFrame* Frame() const {
        GameScriptHost* host = app_.ScriptHost();
        return host ? dynamic_cast<GameTgsFrame*>(host->Frame()) : nullptr;
    }
    int32_t Message() const {
        const GameTgsFrame* f = Frame();
        return f ? f->messageNumber : -2;
    }
    bool ChoiceUp() {
        GameTgsFrame* f = Frame();
        return f && f->MessageWindows().choicePending;
    }
    bool Waiting() {
        GameTgsFrame* f = Frame();
        return f && (f->pageWaiting || f->MessageWindows().choicePending);
    }
    void WatchChapterCross() {
        if (seen_.chapterCrossDone || picture_.width < og::kScreenWidth || picture_.height < og::kScreenHeight) return;
        const uint32_t p = Rgb(picture_.pixels[static_cast<size_t>(300) * static_cast<size_t>(picture_.width) + 1000]);
        if (p == og::kBackgrounds[0].colour) {
            seen_.chapterCrossColours.clear();
            prologueSeen_ = true;
        } else if (p == og::kBackgrounds[1].colour) {
            seen_.chapterCrossDone = prologueSeen_;
        } else if (prologueSeen_) {
            seen_.chapterCrossColours.insert(p);
        }
    }
    bool At(Scene scene, int32_t message) const { return SceneOf(picture_) == scene && Message() == message; }
    uint32_t SinceStep() const { return clock_.NowMs() - stepAt_; }

    // What the hand does reaches the game as the window system reports it: on the window's thread.
    void Feed(std::function<void()> act) { FeedOnWindowThread(window_, act); }

    // Held over several frames, as a hand presses.
    void Press(uint8_t key) {
        Feed([this, key] { platform::HeadlessInput::KeyDown(window_, key); });
        heldKeys_.push_back({key, clock_.NowMs() + kHoldMs});
    }
    void PressShifted(uint8_t key) {
        Press(kShift);
        Press(key);
    }
    void MoveTo(int x, int y) {
        Feed([this, x, y] {
            platform::POINT p{x, y};
            platform::ClientToScreen(window_, &p);
            platform::HeadlessInput::MoveMouse(p.x, p.y);
        });
    }
    void ClickAt(int x, int y) {
        MoveTo(x, y);
        Feed([this] { platform::HeadlessInput::MouseButton(window_, 0, true); });
        buttonUpAt_ = clock_.NowMs() + kHoldMs;
    }
    // A click on the scene, clear of the bar and the windows.
    void ClickScene() { ClickAt(900, 200); }
    void ReleaseHeld(uint32_t now) {
        for (auto it = heldKeys_.begin(); it != heldKeys_.end();) {
            if (now >= it->second) {
                const uint8_t key = it->first;
                Feed([this, key] { platform::HeadlessInput::KeyUp(window_, key); });
                it = heldKeys_.erase(it);
            } else {
                ++it;
            }
        }
        if (buttonUpAt_ && now >= buttonUpAt_) {
            Feed([this] { platform::HeadlessInput::MouseButton(window_, 0, false); });
            buttonUpAt_ = 0;
        }
    }

    std::string PageText() {
        GameTgsFrame* f = Frame();
        std::string text;
        if (f) f->BuildTextExcerpt(&text);
        return text;
    }
    void Save() {
        saved_ = picture_.pixels;
        GameTgsFrame* f = Frame();
        bgmSaved_ = f ? f->Scene().bgmNumber : -1;
        messageSaved_ = Message();
        heardSaved_ = ear_.Track();
        textSaved_ = PageText();
    }
    void CompareLoad(const std::string& path) {
        LoadSeen l;
        l.path = path;
        l.reached = true;
        l.changed = Changed(saved_, picture_.pixels, picture_.width);
        if (const char* where = std::getenv("PMK_OTHER_HAND_LOAD_PPM")) {
            platform::HeadlessFrame before = picture_;
            before.pixels = saved_;
            WritePpm((std::string(where) + std::to_string(seen_.loads.size()) + "-saved.ppm").c_str(), before);
            WritePpm((std::string(where) + std::to_string(seen_.loads.size()) + "-loaded.ppm").c_str(), picture_);
        }
        GameTgsFrame* f = Frame();
        l.bgmSaved = bgmSaved_;
        l.bgmLoaded = f ? f->Scene().bgmNumber : -2;
        l.messageSaved = messageSaved_;
        l.messageLoaded = Message();
        l.heardSaved = heardSaved_;
        l.heardLoaded = ear_.Track();
        l.textSaved = textSaved_;
        l.textLoaded = PageText();
        l.samplesSaved = Samples(saved_, picture_.width);
        l.samplesLoaded = Samples(picture_.pixels, picture_.width);
        seen_.loads.push_back(l);
    }
    // Both characters: Aki's ellipse at her place (the prologue's centre, the chapter's left) and
    // Ren's rectangle on the right.
    bool BothSprites(int akiPlace) const {
        const auto at = [&](int x, int y) { return Rgb(picture_.pixels[static_cast<size_t>(y) * picture_.width + x]); };
        return at(og::kPlaceLeft[akiPlace] + 100, 300) == og::kAkiColour &&
               at(og::kPlaceLeft[2] + 100, 300) == og::kRenColour;
    }

    void AddPage(const std::string& name, Scene scene, int32_t message) {
        steps_.push_back({name, [=, this] { return At(scene, message) && !ChoiceUp(); }, [this] { ClickScene(); }});
    }
    // The page under a save or load screen, clicked once the screen has gone from the picture. Until
    // the game has taken the key or click that closes the screen, the window's thread, on a loaded
    // machine slow to hand input over, may hand this click in with it: the screen takes both.
    void AddPageAfterScreen(const std::string& name, Scene scene, int32_t message) {
        steps_.push_back(
            {name, [=, this] { return At(scene, message) && !ChoiceUp() && !PanelUp(); }, [this] { ClickScene(); }});
    }
    // A choice: its rows are 22 high with a gap of 12, the first from y 212.
    void AddChoice(const std::string& name, Scene scene, int item) {
        steps_.push_back({name, [=, this] { return SceneOf(picture_) == scene && ChoiceUp(); },
                          [=, this] { ClickAt(500, 223 + 34 * item); }});
    }
    void AddStory(bool secondEnding) {
        AddPage("chapter page one", Scene::kChapter, 0);
        AddChoice("chapter choice: left", Scene::kChapter, 0);
        AddPage("chapter: left it is", Scene::kChapter, 2);
        AddPage("chapter last page", Scene::kChapter, 4);
        AddPage("epilogue page one", Scene::kEpilogue, 0);
        AddChoice(secondEnding ? "epilogue choice: finish" : "epilogue choice: load the quick save", Scene::kEpilogue,
                  secondEnding ? 1 : 0);
    }

    void BuildSteps() {
        steps_.push_back(
            {"title: new game", [this] { return SceneOf(picture_) == Scene::kTitle; }, [this] { Press(kKey1); }});
        AddPage("prologue page one", Scene::kPrologue, 0);
        steps_.push_back({"prologue page two: F9", [this] { return At(Scene::kPrologue, 1); },
                          [this] {
                              seen_.sprites = BothSprites(0);
                              Save();
                              Press(kF9);
                          }});
        steps_.push_back(
            {"quick save noticed", [this] { return SinceStep() >= kNoticeGoneMs; }, [this] { ClickScene(); }});
        steps_.push_back(
            {"prologue page three: F10", [this] { return At(Scene::kPrologue, 2); }, [this] { Press(kF10); }});
        // The question's Yes button.
        AddYes("quick load asked: yes");
        steps_.push_back({"F10 load shown", [this] { return Message() == 1 && SinceStep() >= kNoticeGoneMs; },
                          [this] {
                              CompareLoad("F9 then F10");
                              ClickScene();
                          }});
        AddPage("prologue page three", Scene::kPrologue, 2);
        AddStory(false);
        steps_.push_back({"script load shown",
                          [this] { return At(Scene::kPrologue, 1) && SinceStep() >= kNoticeGoneMs; },
                          [this] {
                              CompareLoad("the scenario's own load");
                              ClickScene();
                          }});
        AddPage("prologue page three again", Scene::kPrologue, 2);
        AddStory(true);
        AddPage("the end", Scene::kEpilogue, 2);
        steps_.push_back(
            {"title: quit", [this] { return SceneOf(picture_) == Scene::kTitle; }, [this] { Press(kKey3); }});
    }

    // The yes/no question's Yes button, once it has glided in.
    // A hand waits for the question: a click before it shows would turn the page instead.
    void AddYes(const std::string& name) {
        steps_.push_back(
            {name, [this] { return SinceStep() >= 600 && YesShown(); }, [this] { ClickAt(kYesX, kYesY); }});
    }
    // The Yes button's face (plain, under the pointer or pressed) where the hand clicks it.
    bool YesShown() const {
        if (picture_.width < og::kScreenWidth || picture_.height < og::kScreenHeight) return false;
        const uint32_t p =
            Rgb(picture_.pixels[static_cast<size_t>(kYesY) * static_cast<size_t>(picture_.width) + kYesX]);
        return p == 0x3070C0 || p == 0x62A2F2 || p == 0x94D4FF;
    }
    void AddLoadShown(const std::string& path, Scene scene, int32_t message) {
        steps_.push_back({path + ": shown", [=, this] { return At(scene, message) && SinceStep() >= kNoticeGoneMs; },
                          [=, this] { CompareLoad(path); }});
    }
    void AddBackToTitle(const std::string& name) {
        steps_.push_back({name + ": t", [] { return true; }, [this] { Press(kKeyT); }});
        AddYes(name + ": yes");
    }

    void BuildPathSteps() {
        steps_.push_back(
            {"title: new game", [this] { return SceneOf(picture_) == Scene::kTitle; }, [this] { Press(kKey1); }});
        steps_.push_back({"prologue page one: Shift+F1", [this] { return At(Scene::kPrologue, 0); },
                          [this] {
                              Save();
                              PressShifted(kF1);
                          }});
        steps_.push_back(
            {"slot save noticed", [this] { return SinceStep() >= kNoticeGoneMs; }, [this] { ClickScene(); }});
        AddPage("prologue page two", Scene::kPrologue, 1);
        steps_.push_back(
            {"prologue page three: F1", [this] { return At(Scene::kPrologue, 2); }, [this] { Press(kF1); }});
        AddYes("slot load asked: yes");
        AddLoadShown("Shift+F1 then F1", Scene::kPrologue, 0);
        AddPage("prologue page one after the slot load", Scene::kPrologue, 0);
        AddPage("prologue page two again", Scene::kPrologue, 1);
        AddPage("prologue page three again", Scene::kPrologue, 2);
        steps_.push_back({"chapter page one: F7", [this] { return At(Scene::kChapter, 0) && !ChoiceUp(); },
                          [this] {
                              Save();
                              Press(kF7);
                          }});
        steps_.push_back(
            {"save screen: 1", [this] { return SinceStep() >= 600 && PanelUp(); }, [this] { Press(kKey1); }});
        AddPageAfterScreen("chapter page one after the save screen", Scene::kChapter, 0);
        AddChoice("chapter choice: left", Scene::kChapter, 0);
        steps_.push_back(
            {"chapter: left it is: F8", [this] { return At(Scene::kChapter, 2); }, [this] { Press(kF8); }});
        steps_.push_back(
            {"load screen: 1", [this] { return SinceStep() >= 600 && PanelUp(); }, [this] { Press(kKey1); }});
        AddLoadShown("F7 then F8", Scene::kChapter, 0);
        steps_.push_back({"chapter page one: F9", [] { return true; },
                          [this] {
                              seen_.quickPicture = picture_.pixels;
                              GameTgsFrame* f = Frame();
                              seen_.quickBgm = f ? f->Scene().bgmNumber : -2;
                              seen_.quickMessage = Message();
                              seen_.quickHeard = ear_.Track();
                              seen_.quickText = PageText();
                              Press(kF9);
                          }});
        steps_.push_back({"quick save noticed", [this] { return SinceStep() >= kNoticeGoneMs; }, [] {}});
        AddBackToTitle("back to the title");
        steps_.push_back({"title: load", [this] { return SceneOf(picture_) == Scene::kTitle; },
                          [this] {
                              saved_ = seen_.quickPicture;
                              bgmSaved_ = seen_.quickBgm;
                              messageSaved_ = seen_.quickMessage;
                              heardSaved_ = seen_.quickHeard;
                              textSaved_ = seen_.quickText;
                              Press(kKey2);
                          }});
        AddLoadShown("load from the title", Scene::kChapter, 0);
        AddBackToTitle("back to the title after the load");
        steps_.push_back(
            {"title again: new game", [this] { return SceneOf(picture_) == Scene::kTitle; }, [this] { Press(kKey1); }});
        steps_.push_back({"new game: prologue page one", [this] { return At(Scene::kPrologue, 0); }, [] {}});
        AddBackToTitle("back to the title again");
        steps_.push_back(
            {"title: quit", [this] { return SceneOf(picture_) == Scene::kTitle; }, [this] { Press(kKey3); }});
    }

    // What a save kept, for the load that brings it back.
    struct Moment {
        std::vector<uint32_t> picture;
        int32_t bgm = -1, message = -1, heard = -1;
        std::string text;
    };
    Moment Now() {
        Save();
        return {saved_, bgmSaved_, messageSaved_, heardSaved_, textSaved_};
    }
    void Recall(const Moment& m) {
        saved_ = m.picture;
        bgmSaved_ = m.bgm;
        messageSaved_ = m.message;
        heardSaved_ = m.heard;
        textSaved_ = m.text;
    }
    // Slot n (0-4) is F(n + 1): saved with Shift held, loaded without.
    void AddSlotSave(const std::string& page, Scene scene, int32_t message, int slot) {
        const std::string key = "Shift+F" + std::to_string(slot + 1);
        steps_.push_back({page + ": " + key, [=, this] { return At(scene, message) && !ChoiceUp(); },
                          [=, this] {
                              slots_[slot] = Now();
                              PressShifted(static_cast<uint8_t>(kF1 + slot));
                          }});
        steps_.push_back({key + " noticed", [this] { return SinceStep() >= kNoticeGoneMs; }, [this] { ClickScene(); }});
    }
    void AddSlotLoad(int slot, Scene scene, int32_t message) {
        const std::string key = "F" + std::to_string(slot + 1);
        steps_.push_back({key, [] { return true; },
                          [=, this] {
                              Recall(slots_[slot]);
                              Press(static_cast<uint8_t>(kF1 + slot));
                          }});
        AddYes(key + " asked: yes");
        AddLoadShown("slot " + std::to_string(slot + 1) + " by " + key, scene, message);
    }
    // The system bar's buttons: 0 quick save, 1 quick load, 3 save, 4 load. The bar shows once the
    // pointer comes to it: the hand goes there first and presses once the bar has faded in. BEFORE
    // runs as the hand sets off, on the page as it stands without the bar.
    void AddBarClick(const std::string& name, std::function<bool()> ready, int button, std::function<void()> before) {
        const int x = og::kButtonX0 + og::kButtonStep * button + 28, y = og::kButtonY + 10;
        steps_.push_back({name + ": to the bar", std::move(ready), [=, this] {
                              if (before) before();
                              MoveTo(x, y);
                          }});
        steps_.push_back({name, [this] { return SinceStep() >= 600; }, [=, this] { ClickAt(x, y); }});
    }

    // The save or load screen's panel, read at a corner its slot rows leave bare. The screen comes
    // when the worker gets to the key, which a loaded machine delays well past a fixed wait.
    bool PanelUp() const {
        if (picture_.width < og::kScreenWidth || picture_.height < og::kScreenHeight) return false;
        const size_t at = static_cast<size_t>(og::kSavePanel.y + 4) * static_cast<size_t>(picture_.width) +
                          static_cast<size_t>(og::kSavePanel.x + 4);
        const uint32_t p = Rgb(picture_.pixels[at]);
        return p == og::kSavePanel.colour || p == og::kLoadPanel.colour;
    }

    // A slot row of the save and load screens (0-2).
    void ClickRow(int row) {
        const og::TitleItem& r = og::kSlotRows[row];
        ClickAt(r.x + r.w / 2, r.y + r.h / 2);
    }

    void BuildSlotAndBarSteps() {
        steps_.push_back(
            {"title: new game", [this] { return SceneOf(picture_) == Scene::kTitle; }, [this] { Press(kKey1); }});
        // A slot a page, the last in the chapter; loaded out of order, across the scenarios and back.
        AddSlotSave("prologue page one", Scene::kPrologue, 0, 1);
        AddSlotSave("prologue page two", Scene::kPrologue, 1, 2);
        AddSlotSave("prologue page three", Scene::kPrologue, 2, 3);
        AddSlotSave("chapter page one", Scene::kChapter, 0, 4);
        AddSlotLoad(2, Scene::kPrologue, 1);
        AddSlotLoad(4, Scene::kChapter, 0);
        AddSlotLoad(1, Scene::kPrologue, 0);
        AddSlotLoad(3, Scene::kPrologue, 2);
        AddBarClick(
            "prologue page three: the bar's quick save", [] { return true; }, 0, [this] { Save(); });
        steps_.push_back(
            {"bar's quick save noticed", [this] { return SinceStep() >= kNoticeGoneMs; }, [this] { ClickScene(); }});
        AddBarClick(
            "chapter page one: the bar's quick load", [this] { return At(Scene::kChapter, 0) && !ChoiceUp(); }, 1,
            nullptr);
        AddYes("bar's quick load asked: yes");
        AddLoadShown("the bar's quick save then quick load", Scene::kPrologue, 2);
        // The save and load screens' slots: the bar's screens and F7/F8's, a row clicked or a key.
        AddBarClick(
            "prologue page three: the bar's save", [] { return true; }, 3, [this] { screenSlots_[2] = Now(); });
        steps_.push_back(
            {"save screen: row 3", [this] { return SinceStep() >= 600 && PanelUp(); }, [this] { ClickRow(2); }});
        AddPageAfterScreen("prologue page three after the save screen", Scene::kPrologue, 2);
        steps_.push_back({"chapter page one: F7", [this] { return At(Scene::kChapter, 0) && !ChoiceUp(); },
                          [this] {
                              screenSlots_[0] = Now();
                              Press(kF7);
                          }});
        steps_.push_back(
            {"save screen: 1", [this] { return SinceStep() >= 600 && PanelUp(); }, [this] { Press(kKey1); }});
        // F8 waits for the save screen to go as AddPageAfterScreen's click does.
        steps_.push_back({"chapter page one after the save screen: F8",
                          [this] { return At(Scene::kChapter, 0) && !ChoiceUp() && !PanelUp(); },
                          [this] {
                              Recall(screenSlots_[2]);
                              Press(kF8);
                          }});
        steps_.push_back(
            {"load screen: row 3", [this] { return SinceStep() >= 600 && PanelUp(); }, [this] { ClickRow(2); }});
        AddLoadShown("the bar's save screen's row 3 by F8's row 3", Scene::kPrologue, 2);
        AddBarClick(
            "prologue page three: the bar's load", [] { return true; }, 4, [this] { Recall(screenSlots_[0]); });
        steps_.push_back(
            {"load screen: 1", [this] { return SinceStep() >= 600 && PanelUp(); }, [this] { Press(kKey1); }});
        // Off the bar, which goes with the pointer, as it was when the game was saved.
        steps_.push_back(
            {"the pointer off the bar", [this] { return SinceStep() >= 600; }, [this] { MoveTo(900, 200); }});
        AddLoadShown("F7's row 1 by the bar's load screen's key 1", Scene::kChapter, 0);
        // The menu's command as the window reports a click on it; its question answered yes.
        steps_.push_back({"the window menu: return to the title", [] { return true; },
                          [this] {
                              dialogs_.Answer(kBoxYes);
                              platform::PostMessageA(window_, platform::WM_COMMAND, kCmdReturnToTitle, 0);
                          }});
        steps_.push_back({"title after the window menu: quit",
                          [this] { return SceneOf(picture_) == Scene::kTitle && SinceStep() >= 1000; },
                          [this] {
                              seen_.titleHeard = ear_.Track();
                              Press(kKey3);
                          }});
    }

    void BuildBackToChoiceSteps() {
        steps_.push_back(
            {"title: new game", [this] { return SceneOf(picture_) == Scene::kTitle; }, [this] { Press(kKey1); }});
        AddPage("prologue page one", Scene::kPrologue, 0);
        AddPage("prologue page two", Scene::kPrologue, 1);
        AddPage("prologue page three", Scene::kPrologue, 2);
        steps_.push_back({"chapter page one", [this] { return At(Scene::kChapter, 0) && !ChoiceUp(); },
                          [this] {
                              GameTgsFrame* f = Frame();
                              seen_.chapterBgm = f ? f->Scene().bgmNumber : -2;
                              seen_.chapterHeard = ear_.Track();
                              ClickScene();
                          }});
        AddChoice("chapter choice: right", Scene::kChapter, 1);
        steps_.push_back({"chapter: right it is: BackSpace", [this] { return At(Scene::kChapter, 3); },
                          [this] { Press(kBackSpace); }});
        AddYes("back to the choice: yes");
        steps_.push_back({"choice page back",
                          [this] { return SceneOf(picture_) == Scene::kChapter && ChoiceUp() && SinceStep() >= 2000; },
                          [this] {
                              seen_.choiceBackBoth = BothSprites(1);
                              GameTgsFrame* f = Frame();
                              seen_.choiceBackBgm = f ? f->Scene().bgmNumber : -2;
                              seen_.choiceBackHeard = ear_.Track();
                              ClickAt(500, 223);
                          }});
        AddPage("chapter: left it is", Scene::kChapter, 2);
        AddBackToTitle("back to the title");
        steps_.push_back(
            {"title: quit", [this] { return SceneOf(picture_) == Scene::kTitle; }, [this] { Press(kKey3); }});
    }

    GameApplication& app_;
    PlayClock& clock_;
    platform::HeadlessAudio& audio_;
    WindowDialogScript& dialogs_;
    Seen& seen_;
    platform::HWND window_ = nullptr;
    bool activated_ = false;
    uint32_t start_ = clock_.NowMs();
    platform::HeadlessFrame picture_;
    platform::HeadlessFrame shown_;  // the last present, read at every tick
    uint32_t changedAt_ = 0, stepAt_ = 0, messageAt_ = 0;
    bool prologueSeen_ = false;
    int32_t message_ = -3;
    bool waiting_ = false;
    std::vector<Step> steps_;
    size_t next_ = 0;
    std::vector<std::pair<uint8_t, uint32_t>> heldKeys_;
    uint32_t buttonUpAt_ = 0;
    std::vector<uint32_t> saved_;
    int32_t bgmSaved_ = -1, messageSaved_ = -1, heardSaved_ = -1;
    std::string textSaved_;
    MusicEar ear_;
    std::map<int, Moment> slots_, screenSlots_;
};

// Writes the game and plays it once, on the worker thread when WORKER (`/W`); the play's boxes are
// added to BOXES.
int RunPlay(Play play, bool worker, Seen& seen, std::vector<std::string>& boxes) {
    HeadlessPlay headless;
    WriteOtherGame(headless.game);
    // A play that gives up closes the window and says yes to leaving.
    headless.windowDialogs.Answer(1);
    int exitCode = -1;
    {
        const int lentChanged = platform::LentPicturesChanged();
        PlayedGame app(headless.clock, worker);
        Player player(app, headless.clock, headless.audio, headless.windowDialogs, seen, play);
        exitCode = headless.Run(app, [&] { player.OnFrame(); });
        seen.ranOnWorker = app.ranOnWorker;
        seen.lentChanged = platform::LentPicturesChanged() - lentChanged;
    }
    for (const auto& box : headless.dialogs.Shown()) boxes.push_back(box.text);
    return exitCode;
}

// One play of the game, in single-thread or worker-thread mode, which every test of its suite reads.
template <Play kPlay, bool kPlayedOnWorker>
class PlayedOnce : public ::testing::Test {
public:
    static constexpr bool kWorker = kPlayedOnWorker;
    static constexpr const char* kName = kWorker ? "WorkerThread" : "SingleThread";

protected:
    static void SetUpTestSuite() {
        seen_ = new Seen;
        exitCode_ = RunPlay(kPlay, kWorker, *seen_, boxTexts_);
    }
    static void TearDownTestSuite() { delete seen_; }

    static inline Seen* seen_ = nullptr;
    static inline int exitCode_ = -1;
    static inline std::vector<std::string> boxTexts_;
};

// Each play as `pellmark` plays it and as `pellmark /W` does; each is a process of its own.
template <Play kPlay>
using BothModes = ::testing::Types<PlayedOnce<kPlay, false>, PlayedOnce<kPlay, true>>;

template <class T>
class OtherHandPlay : public T {};
TYPED_TEST_SUITE(OtherHandPlay, BothModes<Play::kStory>, PlayModeName);

// The other ways in and back: a quick slot, the save and load screens, back to the title, a load
// from the title and a new game.
template <class T>
class OtherHandPaths : public T {};
TYPED_TEST_SUITE(OtherHandPaths, BothModes<Play::kPaths>, PlayModeName);

// Back to the choice from the second road: the choice page with both characters and the chapter's
// music, and the first row taken there leads down the first road.
template <class T>
class OtherHandBackToChoice : public T {};
TYPED_TEST_SUITE(OtherHandBackToChoice, BothModes<Play::kBackToChoice>, PlayModeName);

std::string Joined(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += s + "\n";
    return out;
}

// The saved page and its text, music, background, marker and sprites are back; the music is the
// saved track's tune as the mixer plays it, not only its number in the frame.
void ExpectLoadsResumed(const std::vector<LoadSeen>& loads) {
    for (const LoadSeen& l : loads) {
        SCOPED_TRACE(l.path);
        EXPECT_EQ(l.bgmLoaded, l.bgmSaved);
        EXPECT_EQ(l.heardSaved, l.bgmSaved) << "the tune heard as the game was saved";
        EXPECT_EQ(l.heardLoaded, l.bgmSaved) << "the tune heard after the load";
        EXPECT_EQ(l.messageLoaded, l.messageSaved);
        EXPECT_NE(l.textSaved, "");
        EXPECT_EQ(l.textLoaded, l.textSaved);
        EXPECT_EQ(l.samplesLoaded, l.samplesSaved);
    }
}

TYPED_TEST(OtherHandPlay, PlaysThreeScenariosTwiceAndQuitsFromTheTitle) {
    EXPECT_EQ(this->exitCode_, 0) << "boxes:\n" << Joined(this->boxTexts_);
    EXPECT_EQ(this->seen_->ranOnWorker, TypeParam::kWorker);
    EXPECT_EQ(this->seen_->stuck, "");
    ASSERT_FALSE(this->seen_->steps.empty());
    EXPECT_EQ(this->seen_->steps.back(), "title: quit") << "steps done:\n" << Joined(this->seen_->steps);
    // Prologue, chapter and epilogue as runs one after another, twice, between the title's visits.
    const std::vector<Scene> story{Scene::kTitle,    Scene::kPrologue, Scene::kChapter,  Scene::kEpilogue,
                                   Scene::kPrologue, Scene::kChapter,  Scene::kEpilogue, Scene::kTitle};
    std::vector<Scene> rested;
    for (Scene s : this->seen_->scenes) {
        if (s != Scene::kOther && (rested.empty() || rested.back() != s)) rested.push_back(s);
    }
    EXPECT_EQ(rested, story);
    EXPECT_TRUE(this->seen_->sprites) << "Aki and Ren on the prologue's second page";
}

// The chapter opens with a cross to its background and a wait that a click may cut short; the
// click that ended the prologue's last page is not that click: the cross shows its way through.
TYPED_TEST(OtherHandPlay, TheChapterCrossesInAfterTheClickThatEndedThePrologue) {
    ASSERT_TRUE(this->seen_->chapterCrossDone) << "steps done:\n" << Joined(this->seen_->steps);
    EXPECT_GE(this->seen_->chapterCrossColours.size(), 4u) << "the cross was over at once";
    // Its frames go to the screen lent from the game's own pixels: each is taken back before the
    // game draws over it, or the screen could show half of the next.
    EXPECT_EQ(this->seen_->lentChanged, 0);
}

// The picture after the load's notice is the one saved, text rows and all.
void ExpectPicturesAsSaved(const std::vector<LoadSeen>& loads) {
    for (const LoadSeen& l : loads) {
        SCOPED_TRACE(l.path);
        // Equal but for the page's wait cursor, whose blink the two moments caught apart.
        EXPECT_LE(l.changed.Width(), 16) << l.changed.pixels << " pixels differ";
        EXPECT_LE(l.changed.Height(), 16) << l.changed.pixels << " pixels differ, from y " << l.changed.top;
    }
}

TYPED_TEST(OtherHandPlay, EveryLoadShowsThePictureItSaved) {
    ASSERT_EQ(this->seen_->loads.size(), 2u) << "steps done:\n" << Joined(this->seen_->steps);
    ExpectPicturesAsSaved(this->seen_->loads);
}

TYPED_TEST(OtherHandPlay, EveryLoadResumesTheSavedPageAndMusic) {
    EXPECT_EQ(this->seen_->loads.size(), 2u) << "steps done:\n" << Joined(this->seen_->steps);
    ExpectLoadsResumed(this->seen_->loads);
}

TYPED_TEST(OtherHandPaths, EachPathPlaysToTheTitleAndOut) {
    EXPECT_EQ(this->exitCode_, 0) << "boxes:\n" << Joined(this->boxTexts_);
    EXPECT_EQ(this->seen_->ranOnWorker, TypeParam::kWorker);
    EXPECT_EQ(this->seen_->stuck, "");
    ASSERT_FALSE(this->seen_->steps.empty());
    EXPECT_EQ(this->seen_->steps.back(), "title: quit") << "steps done:\n" << Joined(this->seen_->steps);
}

TYPED_TEST(OtherHandBackToChoice, BringsTheChoicePageBothCharactersAndTheMusicBack) {
    EXPECT_EQ(this->exitCode_, 0) << "boxes:\n" << Joined(this->boxTexts_);
    EXPECT_EQ(this->seen_->ranOnWorker, TypeParam::kWorker);
    EXPECT_EQ(this->seen_->stuck, "") << "steps done:\n" << Joined(this->seen_->steps);
    EXPECT_TRUE(this->seen_->choiceBackBoth) << "Aki and Ren on the choice page again";
    EXPECT_EQ(this->seen_->choiceBackBgm, this->seen_->chapterBgm) << "the chapter's music";
    EXPECT_EQ(this->seen_->chapterHeard, this->seen_->chapterBgm) << "the chapter's tune heard";
    EXPECT_EQ(this->seen_->choiceBackHeard, this->seen_->chapterBgm) << "the chapter's tune heard again";
}

// Quick slots 2-5 saved a page apart and loaded out of order, the bar's quick save and load, the
// save and load screens' slots from the bar and from F7/F8, and the window menu's return to the title.
template <class T>
class OtherHandSlotsAndBar : public T {};
TYPED_TEST_SUITE(OtherHandSlotsAndBar, BothModes<Play::kSlotsAndBar>, PlayModeName);

TYPED_TEST(OtherHandSlotsAndBar, EveryLoadBringsBackWhatItsSlotSaved) {
    EXPECT_EQ(this->exitCode_, 0) << "boxes:\n" << Joined(this->boxTexts_);
    EXPECT_EQ(this->seen_->ranOnWorker, TypeParam::kWorker);
    EXPECT_EQ(this->seen_->stuck, "") << "steps done:\n" << Joined(this->seen_->steps);
    const std::vector<LoadSeen>& loads = this->seen_->loads;
    std::vector<std::string> names;
    for (const LoadSeen& l : loads) names.push_back(l.path);
    EXPECT_EQ(names, (std::vector<std::string>{"slot 3 by F3", "slot 5 by F5", "slot 2 by F2", "slot 4 by F4",
                                               "the bar's quick save then quick load",
                                               "the bar's save screen's row 3 by F8's row 3",
                                               "F7's row 1 by the bar's load screen's key 1"}));
    ExpectLoadsResumed(loads);
    ExpectPicturesAsSaved(loads);
}

TYPED_TEST(OtherHandSlotsAndBar, TheWindowMenusReturnToTheTitlePlaysTheTitlesTune) {
    ASSERT_FALSE(this->seen_->steps.empty());
    EXPECT_EQ(this->seen_->steps.back(), "title after the window menu: quit") << "steps done:\n"
                                                                              << Joined(this->seen_->steps);
    EXPECT_EQ(this->seen_->titleHeard, 4);
}

TYPED_TEST(OtherHandPaths, EveryLoadShowsThePictureItSaved) {
    ASSERT_EQ(this->seen_->loads.size(), 3u) << "steps done:\n" << Joined(this->seen_->steps);
    ExpectPicturesAsSaved(this->seen_->loads);
}

TYPED_TEST(OtherHandPaths, EveryLoadResumesTheSavedPageSceneAndMusic) {
    const std::vector<LoadSeen>& loads = this->seen_->loads;
    std::vector<std::string> names;
    for (const LoadSeen& l : loads) names.push_back(l.path);
    EXPECT_EQ(names, (std::vector<std::string>{"Shift+F1 then F1", "F7 then F8", "load from the title"}))
        << "steps done:\n"
        << Joined(this->seen_->steps);
    ExpectLoadsResumed(loads);
}

}  // namespace
}  // namespace pmk::e2e
