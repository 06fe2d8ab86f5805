#include "tests/e2e/sample/SamplePlay.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "adv/app/AppConfig.h"
#include "adv/app/AppMenu.h"
#include "adv/app/GameApplication.h"
#include "adv/app/GameMessages.h"
#include "adv/tgs/GameTgsFrame.h"
#include "adv/tgs/TgsFrame.h"
#include "media/SoundManager.h"
#include "platform/backend/headless/HeadlessAudio.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/core/Clock.h"
#include "platform/win/Menu.h"
#include "platform/win/Message.h"
#include "platform/win/WindowGeometry.h"
#include "script/host/GameScriptHost.h"
#include "script/natives/ScriptGlobals.h"
#include "text_ui/controls/TextViewWidget.h"
#include "tests/support/HeadlessPlay.h"
#include "tests/support/PlayClock.h"
#include "tests/support/PngWriter.h"
#include "tests/support/SaveFileFixtures.h"
#include "tests/support/sample_game/SampleGame.h"

namespace pmk::e2e {

namespace {

using testsupport::SampleGameFacts;

// The mixer's capture: interleaved stereo at 44.1 kHz.
constexpr size_t kFrameSamples = 44100 * 2 / 10;     // a tenth of a second: a frame's pump and then some
constexpr size_t kWindowSamples = 44100 * 2 * 3 / 10;  // 0.3 s, shorter than the voice and the effect
constexpr double kAudible = 500.0;                      // RMS of the quietest sound of the game, well under
constexpr double kLouder = 1.2;                         // a sound over the music raises its RMS by this much
constexpr int kFirstEffectChannel = 8;

// The cross's last frame before its end: a few per cent of the black it came from.
constexpr int kCrossTolerance = 12;
// A loaded page comes back pixel for pixel: shown at once, it is laid on from
// its page image as the reveal laid it on.
constexpr int kRedrawnTextTolerance = 0;

constexpr uint8_t kDikLeftShift = 0x2A;
constexpr uint8_t kDikF1 = 0x3B;
constexpr uint8_t kDikF7 = 0x41;
constexpr uint8_t kDikF8 = 0x42;
constexpr uint8_t kDikF9 = 0x43;
constexpr uint8_t kDikReturn = 0x1C;
constexpr uint8_t kDikC = 0x2E;
constexpr uint8_t kDikX = 0x2D;
constexpr uint8_t kDikEscape = 0x01;
// The settings block's byte of unread text's milliseconds per character.
constexpr size_t kUnreadTextDelay = 25;
using Config = testsupport::SampleGameFacts::ConfigScreen;
constexpr uint32_t kSaveWaitMs = 2000;

constexpr uint32_t kGiveUpMs = 120000;
constexpr uint32_t kReadingMs = 500;
// Into the first page's reveal: some of its text out, some still to come.
constexpr uint32_t kHalfRevealMs = 400;
// A page's text is out in full this long after its wait began.
constexpr uint32_t kTextOutMs = 2500;
constexpr uint32_t kHoldMs = 50;
// The in-game question is up this long after its key; its yes button is at this client point.
constexpr uint32_t kQuestionUpMs = 500;
constexpr int kYesButtonX = 470;
constexpr int kYesButtonY = 328;
constexpr int kNoButtonOffset = 82;
constexpr uint32_t kRuleHalfWayMs = 600;   // half of the rule transition's 1200 ms
// The title's "はじめから" and the scene's second way; the list is answered once its pointer glide is over.
constexpr int kStartChoice = 0;
constexpr int kContinueChoice = 1;  // "つづきから"
constexpr int kSecondWay = 1;
constexpr uint32_t kChoiceSettleMs = 300;
// The system menu fades in over 150 ms and its pointer glides 140 ms: up well within this.
constexpr uint32_t kMenuWaitMs = 1000;
// The menu opened from (200, 100) stands at (127, 0); its text history entry is its fourth row.
constexpr int kHistoryEntryX = 127 + 8 + 32;
constexpr int kHistoryEntryY = 8 + 3 * 26 + 12;
// The bar's erase-the-window button: the tenth of SYS/SYS_FRAM.GMP's buttons, 64 apart from (380, 551),
// each a third of its three-look picture wide.
constexpr int kEraseButtonX = 380 + 9 * 64 + 10;
constexpr int kEraseButtonY = 551 + 12;
// The message windows' frame pictures have this border.
constexpr uint32_t kFrameBorder = 0xC8C8E6;
// The in-game notice's yellow text rises into the bottom left corner, over the bar, within this.
constexpr int kNoticeLeast = 0xC0;  // red, with green in the yellow's share and hardly any blue
constexpr int kNoticeGreen = 0xF0;
constexpr int kNoticeTop = 540;
constexpr uint32_t kNoticeWaitMs = 1500;
// The load screen's second slot: a file there that is no save.
constexpr char kDamagedSlotFile[] = "DATA0001.SAV";
// The history's frame (of the same border) has its top edge here, where the page shows only sky.
constexpr int kHistoryFrameTop = 5;

std::string Hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

uint64_t Fnv(const uint8_t* p, size_t n, uint64_t h = 1469598103934665603ull) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// The colour of every pixel (the alpha byte is the device's business).
std::string FrameChecksum(const platform::HeadlessFrame& f) {
    uint64_t h = Fnv(reinterpret_cast<const uint8_t*>(&f.width), sizeof f.width);
    h = Fnv(reinterpret_cast<const uint8_t*>(&f.height), sizeof f.height, h);
    for (uint32_t px : f.pixels) {
        const uint32_t rgb = px & 0xFFFFFFu;
        h = Fnv(reinterpret_cast<const uint8_t*>(&rgb), 3, h);
    }
    return Hex(h);
}

using testsupport::PlayClock;

bool ChannelPlaying(int channel) { return gSoundManager && gSoundManager->IsChannelPlaying(channel); }

// Where in the mixer's capture a sound began, and at which place of the play.
struct SoundStart {
    bool seen = false;
    size_t sample = 0;
    std::string scenario;
    int32_t message = -1;
};

// The scenario the frame runs and where it is.
struct Place {
    std::string scenario;
    int32_t message = -1;
    int32_t opcode = -1;
    int32_t bgm = 0;  // the music track the scenario asked for last
};

Place Where(GameApplication& app) {
    Place p;
    auto* frame = app.ScriptHost() ? dynamic_cast<TgsFrame*>(app.ScriptHost()->Frame()) : nullptr;
    if (!frame) return p;
    if (const TgsScript* s = frame->CurrentScript()) p.scenario = s->name;
    p.message = frame->messageNumber;
    p.opcode = frame->CurrentOpcode();
    p.bgm = frame->bgmNumber;
    return p;
}

// The steps of the play in order; each waits for its moment, then checks and acts.
class Player {
public:
    Player(GameApplication& app, PlayClock& clock, platform::HeadlessAudio& audio, PlayOutcome& out,
           std::string pngFolder, std::string saveFolder)
        : app_(app), clock_(clock), audio_(audio), out_(out), pngFolder_(std::move(pngFolder)),
          saveFolder_(std::move(saveFolder)),
          title_(testsupport::SampleTitlePixels()), startMs_(clock.NowMs()) {
    }

    void OnSleep() {
        // What was mixed before this frame's sounds began.
        pumpedBefore_ = audio_.Captured().size();
        audio_.Pump();
        now_ = clock_.NowMs() - startMs_;
        const platform::HWND window = app_.MainWindow();
        shown_ = window && platform::GetPresentedFrame(window, &frame_) && !frame_.pixels.empty();
        const Place at = Where(app_);
        WatchSound(at);
        // The desktop gives a shown window the focus, and with it the input devices.
        if (window && !activated_) {
            activated_ = true;
            platform::PostMessageA(window, platform::WM_ACTIVATE, 1, 0);
        }
        // Nothing new is pressed while a key or button is still down.
        const bool holding = Release();
        WatchChoiceList();
        const bool toSave = step_ == Step::kFirstPage && at.message == 1;
        // The question's wait looks like the page's: a click there would drag the pointer off its button.
        const bool ownClicks = step_ == Step::kQuickSave || step_ == Step::kSlotFile || step_ == Step::kMenu ||
                               step_ == Step::kHistoryEntry || step_ == Step::kBarButton || step_ == Step::kSettings ||
                               step_ == Step::kSaveScreen || step_ == Step::kLoadScreen || step_ == Step::kTwoPages ||
                               step_ == Step::kLoaded || step_ == Step::kContinued ||
                               step_ == Step::kNoticeAfterContinuing;
        if (!holding && !toSave && !ownClicks &&
            !(step_ == Step::kFirstPage && !out_.frames.count("page half revealed")))
            ClickOnPages(at, window);
        switch (step_) {
        case Step::kTitle:
            // The title's cross to its picture: the last frame of it is the title.
            if (at.scenario == "TITLE" && at.opcode == 94) {
                // Nothing has switched the return to the title on yet: the bar shows it greyed.
                if (!titleSeen_ && TitleReturnOffered()) Fail("title: the menu offers the return to the title");
                Take("title");
                titleSeen_ = true;
            } else if (at.scenario == "TITLE" && at.opcode == 20 && !holding) {
                titleShown_ = IsTitle();
                if (!titleShown_) Fail("title: the title picture is not on screen");
                Click(window);  // on to the choice
            } else if (at.scenario == "TITLE" && at.opcode == 17 && !holding) {
                AnswerChoice(window, kStartChoice);
            } else if (at.scenario == "SCENE01") {
                // Checked before the choice's list came over the picture.
                if (titleSeen_ && !titleShown_) Fail("title: the title picture is not on screen");
                Take("scene");
                step_ = Step::kFirstPage;
            }
            break;
        case Step::kFirstPage:
            // The first page while its text is still coming, before any click.
            if (StayedFor(at.scenario == "SCENE01" && at.message == 0 && at.opcode == 16, kHalfRevealMs) &&
                !out_.frames.count("page half revealed"))
                Take("page half revealed");
            // The voice page, its last frame before the click that ends it: the
            // character faded in, its text finished by the first click.
            if (at.scenario == "SCENE01" && at.message == 1 && at.opcode == 16) step_ = Step::kQuickSave;
            break;
        case Step::kQuickSave:
            // The voice page waits for its click: Shift+F1 saves into slot 0.
            // Once its text is out in full, as the load will show it.
            if (StayedFor(at.scenario == "SCENE01" && at.message == 1 && at.opcode == 16, kTextOutMs) && !holding) {
                Take("saved page");
                savedPage_ = frame_.pixels;
                CheckNamePlate();
                if (!TitleReturnOffered()) Fail("saved page: the menu does not offer the return to the title");
                Keys(window, {kDikLeftShift, kDikF1});
                step_ = Step::kSlotFile;
            }
            break;
        case Step::kSlotFile:
            // Two more pages, then the load after its question.
            if (SlotFileWritten()) {
                CheckSlotFile();
                step_ = Step::kMenu;
            } else if (now_ > out_.times["saved page"] + kSaveWaitMs) {
                Fail("quick save: no slot file in the save folder");
                step_ = Step::kMenu;
            }
            break;
        case Step::kMenu:
            // A right click on the page opens the system menu's ten entries; another closes it.
            if (holding) break;
            if (menuAskedAt_ == 0) {
                partsBefore_ = gPartFactory.Count();
                Click(window, 200, 100, 1);
                menuAskedAt_ = std::max<uint32_t>(now_, 1);
            } else if (!menuSeen_) {
                if (gPartFactory.Count() >= partsBefore_ + 10) {
                    menuSeen_ = true;
                } else if (now_ > menuAskedAt_ + kMenuWaitMs) {
                    Fail("system menu: a right click did not open it");
                    step_ = Step::kHistoryEntry;
                }
            } else if (!menuClosing_ && now_ >= menuAskedAt_ + kMenuWaitMs) {
                Take("system menu");
                Click(window, 200, 100, 1);
                menuClosing_ = true;
            } else if (menuClosing_ && gPartFactory.Count() <= partsBefore_) {
                step_ = Step::kHistoryEntry;
            } else if (menuClosing_ && now_ > menuAskedAt_ + 3 * kMenuWaitMs) {
                Fail("system menu: a second right click did not close it");
                step_ = Step::kHistoryEntry;
            }
            break;
        case Step::kHistoryEntry:
            // The menu again, and a click on its text history entry: the history's frame comes
            // up over the page; a right click leaves it.
            if (holding) break;
            if (historyAskedAt_ == 0) {
                Click(window, 200, 100, 1);
                historyAskedAt_ = std::max<uint32_t>(now_, 1);
            } else if (historyPhase_ == 0 && now_ >= historyAskedAt_ + kMenuWaitMs) {
                if (MoveThenClick(window, kHistoryEntryX, kHistoryEntryY)) {
                    historyAskedAt_ = now_;
                    historyPhase_ = 2;
                }
            } else if (historyPhase_ == 2 && now_ >= historyAskedAt_ + kMenuWaitMs) {
                Take("history from the menu");
                if (!ShowsColourIn(300, kHistoryFrameTop, 400, 1, kFrameBorder)) {
                    Fail("system menu: its text history entry did not open the history");
                    step_ = Step::kBarButton;
                    break;
                }
                // The voiced page's bar: the pointer onto it, then one click plays its voice.
                const UiElement* bar = VoiceBar();
                if (!bar) {
                    Fail("history: no voice bar");
                    historyPhase_ = 5;
                } else {
                    voiceBarX_ = bar->GetX() + bar->GetWidth() / 2;
                    voiceBarY_ = bar->GetY() + bar->GetHeight() / 2;
                    historyPhase_ = 3;
                }
            } else if (historyPhase_ == 3) {
                if (MoveThenClick(window, voiceBarX_, voiceBarY_)) {
                    historyAskedAt_ = now_;
                    historyPhase_ = 4;
                }
            } else if (historyPhase_ == 4) {
                if (ChannelPlaying(SampleGameFacts::kVoiceChannel)) {
                    historyPhase_ = 5;
                } else if (now_ >= historyAskedAt_ + kMenuWaitMs) {
                    Fail("history: the first click on the voice bar did not play its voice");
                    historyPhase_ = 5;
                }
            } else if (historyPhase_ == 5) {
                Click(window, 200, 100, 1);
                historyAskedAt_ = now_;
                historyPhase_ = 6;
            } else if (historyPhase_ == 6 && now_ >= historyAskedAt_ + kMenuWaitMs) {
                if (ShowsColourIn(300, kHistoryFrameTop, 400, 1, kFrameBorder))
                    Fail("history: a right click did not leave it");
                step_ = Step::kBarButton;
            }
            break;
        case Step::kBarButton:
            // A click on the bar's erase button hides the windows and leaves the page where it was;
            // a click on the page brings them back, still on the same page.
            if (holding) break;
            // The bar fades in under the pointer at the screen's bottom; the click waits for it.
            if (barPhase_ == 0) {
                MoveTo(window, kEraseButtonX, kEraseButtonY);
                barClickAt_ = now_;
                barPhase_ = 1;
            } else if (barPhase_ == 1 && now_ >= barClickAt_ + kMenuWaitMs) {
                Click(window, kEraseButtonX, kEraseButtonY);
                barClickAt_ = now_;
                barPhase_ = 2;
            } else if (barPhase_ == 2 && now_ >= barClickAt_ + kMenuWaitMs) {
                Take("window erased by the bar");
                if (at.message != 1 || at.opcode != 16) Fail("bar button: the page advanced");
                if (CurrentWindowShown()) Fail("bar button: its click did not erase the window");
                Click(window);
                barClickAt_ = now_;
                barPhase_ = 3;
            } else if (barPhase_ == 3 && now_ >= barClickAt_ + kMenuWaitMs) {
                if (at.message != 1 || at.opcode != 16)
                    Fail("bar button: the click bringing the window back advanced the page");
                if (!CurrentWindowShown()) Fail("bar button: a click did not bring the window back");
                step_ = Step::kSaveScreen;
            }
            break;
        case Step::kSettings:
            // On the page after the choice, C: the settings screen's sliders; a click near the music
            // slider's start turns the music down, one near the text speed's end slows the text;
            // Escape leaves. The mixer and the reveal follow the stored settings.
            if (holding) break;
            if (at.scenario == "SCENE01" && at.message == 5) rightPageSeen_ = true;
            if (settingsPhase_ == 0) {
                // On the second way's page, still unread.
                if (!StayedFor(at.scenario == "SCENE01" && at.message == 6 && at.opcode == 16, kReadingMs)) break;
                leftPageSeen_ = true;
                musicBefore_ = app_.appConfig.Word(AppConfig::kBgmVolume);
                speedBefore_ = app_.appConfig.Byte(kUnreadTextDelay);
                partsBefore_ = gPartFactory.Count();
                Keys(window, {kDikC});
                settingsAt_ = now_;
                settingsPhase_ = 1;
            } else if (settingsPhase_ == 1 && now_ >= settingsAt_ + kMenuWaitMs) {
                Take("settings screen");
                if (gPartFactory.Count() < partsBefore_ + Config::kSliders) {
                    Fail("settings screen: C did not show its sliders");
                    step_ = Step::kTitleAgain;
                    break;
                }
                settingsPhase_ = 2;
            } else if (settingsPhase_ == 2) {
                if (MoveThenClick(window, Config::kSliderX + 40, Config::kSliderY + Config::kSliderThickness / 2))
                    settingsPhase_ = 3;
            } else if (settingsPhase_ == 3) {
                if (MoveThenClick(window, Config::kSliderX + Config::kSliderLength - 40,
                                  Config::kSliderY + 3 * Config::kSliderStep + Config::kSliderThickness / 2))
                    settingsPhase_ = 4;
            } else if (settingsPhase_ == 4) {
                Take("settings changed");
                Keys(window, {kDikEscape});
                settingsAt_ = now_;
                settingsPhase_ = 5;
            } else if (settingsPhase_ == 5 && now_ >= settingsAt_ + kMenuWaitMs) {
                CheckSettings();
                step_ = Step::kTitleAgain;
            }
            break;
        case Step::kSaveScreen:
            // F7: the save screen's slot list, the keys on its first slot; the decide key saves
            // there, and the slot then shows the save's thumbnail. X (cancel) leaves.
            if (holding) break;
            if (screenAskedAt_ == 0) {
                Keys(window, {kDikF7});
                screenAskedAt_ = std::max<uint32_t>(now_, 1);
            } else if (!screenAnswered_ && now_ >= screenAskedAt_ + kQuestionUpMs) {
                Take("save screen");
                Keys(window, {kDikReturn});
                screenAnswered_ = true;
            } else if (screenAnswered_ && savedAt_ == 0 && CheckScreenSlotFile()) {
                savedAt_ = now_;
            } else if (savedAt_ != 0 && now_ >= savedAt_ + kQuestionUpMs) {
                Take("save screen after saving");
                if (!ShowsSlotThumbnail(0)) Fail("save screen: the first slot does not show its save's thumbnail");
                Keys(window, {kDikX});
                screenAskedAt_ = savedAt_ = 0;
                screenAnswered_ = false;
                step_ = Step::kTwoPages;
            } else if (savedAt_ == 0 && now_ > screenAskedAt_ + kQuestionUpMs + kSaveWaitMs) {
                Fail("save screen: no file in its first slot");
                step_ = Step::kTwoPages;
            }
            break;
        case Step::kTwoPages:
            // Two clicks on, then F1 loads the quick save after its question.
            if (holding) {
                break;
            } else if (StayedFor(at.scenario == "SCENE01" && at.message >= 3 && at.opcode == 16, kTextOutMs)) {
                Keys(window, {kDikF1});
                askedAt_ = now_;
                step_ = Step::kLoaded;
            } else if (at.message < 3) {
                ClickOnPages(at, window);
            }
            break;
        case Step::kLoaded:
            // The in-game question before the load: its first button, yes.
            // The pointer goes over the button a frame before the press, as a hand moves it.
            if (!holding && now_ >= askedAt_ + kQuestionUpMs && !(at.message == 1 && at.opcode == 16)) {
                if (!overYes_) {
                    if (!out_.frames.count("question")) {
                        Take("question");
                        // Both buttons show their labels ("はい" and, 82 pixels on, "いいえ").
                        for (int dx : {0, kNoButtonOffset})
                            if (!ShowsColourIn(kYesButtonX + dx - 30, kYesButtonY - 10, 60, 20,
                                               SampleGameFacts::kButtonLabel))
                                Fail("question: a button without its label");
                    }
                    MoveTo(window, kYesButtonX, kYesButtonY);
                    overYes_ = true;
                } else {
                    Click(window, kYesButtonX, kYesButtonY);
                    askedAt_ = now_;
                    overYes_ = false;
                }
            }
            // The load resumes at the saved message's start with the same picture.
            if (StayedFor(at.scenario == "SCENE01" && at.message == 1 && at.opcode == 16, kTextOutMs)) {
                Take("page after the load");
                if (!Shows(savedPage_, kRedrawnTextTolerance)) Fail("page after the load: not the saved picture");
                step_ = Step::kLoadScreen;
            }
            break;
        case Step::kLoadScreen:
            // Two pages on again, then F8: the load screen's slot list; a click on a damaged slot
            // says so and stays; a click on the slot the save screen wrote brings its page back.
            if (holding) break;
            if (screenAskedAt_ == 0) {
                if (StayedFor(at.scenario == "SCENE01" && at.message >= 3 && at.opcode == 16, kTextOutMs)) {
                    std::ofstream(saveFolder_ + "/" + kDamagedSlotFile, std::ios::binary) << "not a save";
                    Keys(window, {kDikF8});
                    screenAskedAt_ = std::max<uint32_t>(now_, 1);
                } else if (at.message < 3) {
                    ClickOnPages(at, window);
                }
            } else if (!screenAnswered_ && now_ >= screenAskedAt_ + kQuestionUpMs) {
                // The slot the save screen wrote shows its thumbnail; a click on it loads it.
                if (!out_.frames.count("load screen")) {
                    Take("load screen");
                    if (!ShowsSlotThumbnail(0)) Fail("load screen: the first slot does not show its save's thumbnail");
                }
                using Layout = SampleGameFacts::SaveScreen;
                if (damagedPhase_ == 0) {
                    if (MoveThenClick(window, Layout::kSlotX + Layout::kSlotWidth / 2,
                                      Layout::kSlotY + Layout::kSlotStep + Layout::kSlotHeight / 2)) {
                        damagedPhase_ = 1;
                        noticeAskedAt_ = now_;
                    }
                } else if (damagedPhase_ == 1) {
                    if (NoticeShown()) {
                        Take("load screen damaged slot");
                        damagedPhase_ = 2;
                    } else if (now_ > noticeAskedAt_ + kNoticeWaitMs) {
                        Fail("load screen: a click on a damaged slot did not say so");
                        damagedPhase_ = 2;
                    }
                } else if (MoveThenClick(window, Layout::kSlotX + Layout::kSlotWidth / 2,
                                         Layout::kSlotY + Layout::kSlotHeight / 2)) {
                    screenAnswered_ = true;
                }
            } else if (screenAnswered_ &&
                       StayedFor(at.scenario == "SCENE01" && at.message == 1 && at.opcode == 16, kTextOutMs)) {
                Take("page after the load screen");
                if (!Shows(savedPage_, kRedrawnTextTolerance)) Fail("load screen: not the saved picture");
                step_ = Step::kRule;
            } else if (now_ > screenAskedAt_ + kQuestionUpMs + 2 * kTextOutMs + kSaveWaitMs) {
                Fail("load screen: the saved page did not come back");
                step_ = Step::kRule;
            }
            break;
        case Step::kRule:
            // The rule transition's wait after the page with the quake.
            if (at.scenario == "SCENE01" && at.opcode == 94 && at.message == 2) {
                ruleFrom_ = now_;
                step_ = Step::kRuleHalfWay;
            }
            break;
        case Step::kRuleHalfWay:
            if (now_ >= ruleFrom_ + kRuleHalfWayMs) {
                Take("rule transition half-way");
                CheckSound();
                step_ = Step::kChoice;
            }
            break;
        case Step::kChoice:
            // The list up and settled: its picture, then the second way.
            if (at.scenario == "SCENE01" && at.message == 4 && at.opcode == 17 && !holding && ChoiceListUp()) {
                if (!choiceTaken_) {
                    Take("choice");
                    choiceTaken_ = true;
                }
                if (AnswerChoice(window, kSecondWay)) step_ = Step::kSettings;
            }
            break;
        case Step::kTitleAgain:
            // The second way's page (message 6), not the first's (5), on the way back.
            if (at.scenario == "SCENE01" && at.message == 5) rightPageSeen_ = true;
            if (at.scenario == "SCENE01" && at.message == 6) leftPageSeen_ = true;
            // Back at the title: the last frame of its cross is the title picture again.
            if (at.scenario == "TITLE" && at.opcode == 94) {
                Take("title again");
                titleAgainSeen_ = true;
            } else if (titleAgainSeen_) {
                if (!IsTitle()) Fail("title again: the title picture is not on screen");
                if (!leftPageSeen_) Fail("choice: the scene did not go the second way");
                if (rightPageSeen_) Fail("choice: the first way's page was shown as well");
                step_ = Step::kContinued;
            }
            break;
        case Step::kContinued:
            // "つづきから" at the title loads the quick save: the saved page again, as the F1 load showed it.
            if (holding) break;
            if (at.scenario == "TITLE" && at.opcode == 20) {
                Click(window);  // on to the choice
            } else if (at.scenario == "TITLE" && at.opcode == 17) {
                AnswerChoice(window, kContinueChoice);
            } else if (StayedFor(at.scenario == "SCENE01" && at.message == 1 && at.opcode == 16, kTextOutMs)) {
                Take("page after continuing");
                if (!Shows(savedPage_, kRedrawnTextTolerance)) Fail("page after continuing: not the saved picture");
                // F9: a quick save into the automatic slot, and its notice over the page.
                if (NoticeShown()) Fail("page after continuing: the notice's yellow is there before any notice");
                Keys(window, {kDikF9});
                noticeAskedAt_ = std::max<uint32_t>(now_, 1);
                step_ = Step::kNoticeAfterContinuing;
            }
            break;
        case Step::kNoticeAfterContinuing:
            if (NoticeShown()) {
                Leave(window);
            } else if (now_ > noticeAskedAt_ + kNoticeWaitMs) {
                Fail("notice after continuing: the quick save's notice did not show");
                Leave(window);
            }
            break;
        case Step::kLeaving: break;
        }
        if (now_ > kGiveUpMs && !gaveUp_) {
            gaveUp_ = true;
            Fail(std::string("timed out in step ") + StepName());
            platform::PostMessageA(window, platform::WM_CLOSE, 0, 0);
        }
    }

    // A page waits at its end: the first click may only finish its text, so
    // click again while it still waits, at a reader's pace.
    void ClickOnPages(const Place& at, platform::HWND window) {
        if (at.opcode != 16) {
            pageClickAt_ = 0;
            return;
        }
        if (pageClickAt_ != 0 && now_ < pageClickAt_ + kReadingMs) return;
        pageClickAt_ = std::max<uint32_t>(now_, 1);
        Click(window);
    }

    // Keys pressed together, let go in the other order a few frames later: the
    // game polls its devices once a frame and must see them down.
    void Keys(platform::HWND window, std::initializer_list<uint8_t> keys) {
        for (uint8_t k : keys) platform::HeadlessInput::KeyDown(window, k);
        for (auto k = std::rbegin(keys); k != std::rend(keys); ++k) heldKeys_.push_back(*k);
        Hold(window);
    }
    // A click at a client point; by default where nothing but the picture is.
    static void MoveTo(platform::HWND window, int x, int y) {
        platform::POINT p{x, y};
        platform::ClientToScreen(window, &p);
        platform::HeadlessInput::MoveMouse(p.x, p.y);
    }
    void Click(platform::HWND window, int x = 200, int y = 100, int button = 0) {
        MoveTo(window, x, y);
        platform::HeadlessInput::MouseButton(window, button, true);
        heldButton_ = button;
        Hold(window);
    }
    void Hold(platform::HWND window) {
        heldWindow_ = window;
        releaseAt_ = now_ + kHoldMs;
    }
    // What is held goes up once its time is over; true while anything is held.
    bool Release() {
        if (heldKeys_.empty() && heldButton_ < 0) return false;
        if (now_ < releaseAt_) return true;
        for (uint8_t k : heldKeys_) platform::HeadlessInput::KeyUp(heldWindow_, k);
        heldKeys_.clear();
        if (heldButton_ >= 0) platform::HeadlessInput::MouseButton(heldWindow_, heldButton_, false);
        heldButton_ = -1;
        return false;
    }
    // True once the game has stayed `ms` where `there` says it is.
    bool StayedFor(bool there, uint32_t ms) {
        if (!there) {
            stayingSince_ = 0;
            return false;
        }
        if (stayingSince_ == 0) stayingSince_ = std::max<uint32_t>(now_, 1);
        return now_ >= stayingSince_ + ms;
    }
    // A save file ("...DATAnnnn.SAV") in the save folder.
    bool SlotFileWritten() { return !SlotFile().empty(); }
    std::string SlotFile() const {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(saveFolder_, ec)) {
            const std::string name = e.path().filename().string();
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".SAV") == 0) return e.path().string();
        }
        return {};
    }
    // The slot file as the file's table reads it: its magic, sizes, checksum and a thumbnail with a picture.
    void CheckSlotFile() {
        std::ifstream in(SlotFile(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const testsupport::SaveFileRead read = testsupport::ReadSaveFileBytes(bytes);
        if (!read.complete) return Fail("slot file: shorter than its fields");
        if (read.magic != testsupport::SaveFileFields{}.magic || read.format != 0) Fail("slot file: magic or format");
        if (read.unpackedSize == 0 || read.stored.empty()) Fail("slot file: no packed state");
        uint32_t sum = 0;
        for (uint8_t b : read.stored) sum += b;
        if (static_cast<uint8_t>(sum) != read.checksum) Fail("slot file: checksum");
        if (std::all_of(read.thumbnail.begin(), read.thumbnail.end(),
                        [&](uint8_t b) { return b == read.thumbnail.front(); }))
            Fail("slot file: blank thumbnail");
    }

    // The save screen's first slot ("DATA0000.SAV"), whole and with its magic.
    bool CheckScreenSlotFile() {
        char name[32];
        std::snprintf(name, sizeof name, "DATA%02d00.SAV", SampleGameFacts::kSaveKind);
        std::ifstream in(std::filesystem::path(saveFolder_) / name, std::ios::binary);
        if (!in) return false;
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const testsupport::SaveFileRead read = testsupport::ReadSaveFileBytes(bytes);
        if (!read.complete) return false;  // still being written
        if (read.magic != testsupport::SaveFileFields{}.magic || read.format != 0) Fail("save screen: magic or format");
        return true;
    }

    // The settings screen moved the music down and the text speed up: the stored settings say so,
    // the mixer plays the music at the stored volume and the next page reveals at the stored speed.
    void CheckSettings() {
        const int32_t music = app_.appConfig.Word(AppConfig::kBgmVolume);
        const int32_t speed = app_.appConfig.Byte(kUnreadTextDelay);
        if (music >= musicBefore_) Fail("settings screen: the music volume was not turned down");
        if (speed <= speedBefore_) Fail("settings screen: the text speed did not slow");
        if (!gSoundManager || gSoundManager->MusicVolume() != music) Fail("settings screen: the mixer's music volume");
        auto* frame = dynamic_cast<GameTgsFrame*>(app_.ScriptHost()->Frame());
        if (!frame || frame->MessageWindows().GetTextSpeed() != speed) Fail("settings screen: the reveal speed");
        settingsMusic_ = music;
        settingsSpeed_ = speed;
    }

    // Slot i of the save and load screen shows the thumbnail its file holds (rows top-down,
    // each pixel's blue, green and red bytes).
    bool ShowsSlotThumbnail(int slot) const {
        using Layout = SampleGameFacts::SaveScreen;
        char name[32];
        std::snprintf(name, sizeof name, "DATA%02d%02d.SAV", SampleGameFacts::kSaveKind, slot);
        std::ifstream in(std::filesystem::path(saveFolder_) / name, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const testsupport::SaveFileRead read = testsupport::ReadSaveFileBytes(bytes);
        constexpr int w = Layout::kThumbWidth, h = Layout::kThumbHeight;
        if (!shown_ || !read.complete || read.thumbnail.size() != size_t(w) * h * 3) return false;
        const int x0 = Layout::kSlotX + Layout::kThumbX,
                  y0 = Layout::kSlotY + slot * Layout::kSlotStep + Layout::kThumbY;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* t = &read.thumbnail[(size_t(y) * w + size_t(x)) * 3];
                const uint32_t px = frame_.pixels[size_t(y0 + y) * size_t(frame_.width) + size_t(x0 + x)];
                if (std::abs(int(px & 0xFF) - t[0]) > 2 || std::abs(int((px >> 8) & 0xFF) - t[1]) > 2 ||
                    std::abs(int((px >> 16) & 0xFF) - t[2]) > 2)
                    return false;
            }
        return true;
    }

    // Watched every frame: when the frame's choice list came up, and whether it was answered.
    // An answered list stays up while its rows gather; the next one counts from its own showing.
    void WatchChoiceList() {
        auto* frame = app_.ScriptHost() ? dynamic_cast<GameTgsFrame*>(app_.ScriptHost()->Frame()) : nullptr;
        TextViewWidget* list = frame ? frame->ChoiceList() : nullptr;
        if (!list || !list->IsVisible() || list->RowCount() == 0) {
            listUpAt_ = 0;
            choiceAnswered_ = false;
        } else if (listUpAt_ == 0) {
            listUpAt_ = std::max<uint32_t>(now_, 1);
        }
    }
    // The list shown, not yet answered, and settled (the pointer's glide to it over).
    bool ChoiceListUp() const {
        return listUpAt_ != 0 && !choiceAnswered_ && now_ >= listUpAt_ + kChoiceSettleMs;
    }
    // Onto the item's row, and on the next frame a click there: true once clicked.
    bool AnswerChoice(platform::HWND window, int item) {
        if (!ChoiceListUp()) return false;
        const auto* list = dynamic_cast<GameTgsFrame*>(app_.ScriptHost()->Frame())->ChoiceList();
        const Sprite* row = list->GetItem(item);
        if (!row) return false;
        if (!MoveThenClick(window, row->GetX() + row->GetWidth() / 2, row->GetY() + row->GetHeight() / 2)) return false;
        choiceAnswered_ = true;
        return true;
    }
    // The pointer onto (x, y), and on the next frame a click there, as a hand moves: true once clicked.
    bool MoveThenClick(platform::HWND window, int x, int y) {
        if (!pointerThere_) {
            MoveTo(window, x, y);
            pointerThere_ = true;
            return false;
        }
        Click(window, x, y);
        pointerThere_ = false;
        return true;
    }

    // The window's close box, and the question it asks.
    void Leave(platform::HWND window) {
        step_ = Step::kLeaving;
        platform::PostMessageA(window, platform::WM_CLOSE, 0, 0);
    }

    void Finish() {
        FlushTaken();
        if (step_ != Step::kLeaving && !gaveUp_) out_.failures.push_back(std::string("ended early in step ") + StepName());
    }

private:
    enum class Step {
        kTitle, kFirstPage, kQuickSave, kSlotFile, kMenu, kHistoryEntry, kBarButton, kSaveScreen, kTwoPages, kLoaded,
        kLoadScreen, kRule, kRuleHalfWay, kChoice, kSettings, kTitleAgain, kContinued, kNoticeAfterContinuing,
        kLeaving
    };

    const char* StepName() const {
        switch (step_) {
        case Step::kTitle: return "title";
        case Step::kFirstPage: return "first page";
        case Step::kRule: return "rule transition";
        case Step::kRuleHalfWay: return "rule transition half-way";
        case Step::kQuickSave: return "quick save";
        case Step::kSlotFile: return "slot file";
        case Step::kMenu: return "system menu";
        case Step::kHistoryEntry: return "history from the menu";
        case Step::kBarButton: return "bar button";
        case Step::kSettings: return "settings screen";
        case Step::kSaveScreen: return "save screen";
        case Step::kTwoPages: return "two pages on";
        case Step::kLoaded: return "page after the load";
        case Step::kLoadScreen: return "load screen";
        case Step::kChoice: return "choice";
        case Step::kTitleAgain: return "title again";
        case Step::kContinued: return "page after continuing";
        case Step::kNoticeAfterContinuing: return "notice after continuing";
        case Step::kLeaving: return "leaving";
        }
        return "?";
    }

    // A named page: the speaker's plate stands on its window, its frame's border drawn there.
    void CheckNamePlate() {
        auto* frame = app_.ScriptHost() ? dynamic_cast<GameTgsFrame*>(app_.ScriptHost()->Frame()) : nullptr;
        if (!frame) return Fail("name plate: no frame");
        MessageWindowFrame& windows = frame->MessageWindows();
        MessageTextWindow& window = windows.Window(windows.CurrentWindow());
        if (!window.IsPlateShown()) return Fail("name plate: not shown on a named page");
        const TextWindowPart& plate = window.Plate();
        if (plate.GetY() + plate.GetHeight() != window.GetY() || plate.GetX() != window.GetX())
            Fail("name plate: not on its window's top edge");
        if (!ShowsColourIn(plate.GetX(), plate.GetY(), plate.GetWidth(), plate.GetHeight(), kFrameBorder))
            Fail("name plate: its region does not show the frame picture");
    }

    // The notice's yellow, faded in at least most of the way, in the bottom left corner.
    bool NoticeShown() const {
        if (!shown_) return false;
        for (int y = kNoticeTop; y < frame_.height; ++y)
            for (int x = 0; x < frame_.width / 2; ++x) {
                const uint32_t px = frame_.pixels[size_t(y) * size_t(frame_.width) + size_t(x)];
                const int r = int(px >> 16 & 0xFF), g = int(px >> 8 & 0xFF), b = int(px & 0xFF);
                if (r >= kNoticeLeast && g >= kNoticeLeast * kNoticeGreen / 255 && b <= 0x40) return true;
            }
        return false;
    }

    // The game lets the player go back to the title, and its menu bar shows the item enabled.
    bool TitleReturnOffered() const {
        const platform::HMENU bar = platform::GetMenu(app_.MainWindow());
        const bool drawn = bar && !(platform::GetMenuState(bar, kCmdReturnToTitle, platform::MF_BYCOMMAND) &
                                    (platform::MF_GRAYED | platform::MF_DISABLED));
        if (drawn != (app_.menuEnabled[3] != 0)) out_.failures.push_back("the menu bar's return to the title "
                                                                         "is drawn other than it works");
        return drawn;
    }

    // The history's first shown voice bar (a bar part of the UI root), or null.
    static const UiElement* VoiceBar() {
        for (size_t i = 0; i < gScriptUiContainer.ChildCount(); ++i) {
            const UiElement* e = gScriptUiContainer.ChildAt(i);
            if (e->GetKind() == kUiKindImagePart && e->IsVisible()) return e;
        }
        return nullptr;
    }

    bool CurrentWindowShown() {
        auto* frame = app_.ScriptHost() ? dynamic_cast<GameTgsFrame*>(app_.ScriptHost()->Frame()) : nullptr;
        if (!frame) return false;
        MessageWindowFrame& windows = frame->MessageWindows();
        return windows.Window(windows.CurrentWindow()).IsVisible();
    }

    // The last frame of the title's cross: within a step or two of the picture everywhere.
    bool IsTitle() const { return Shows(title_, kCrossTolerance); }

    // Some pixel of the box in the shown frame has the colour (within a step or two).
    bool ShowsColourIn(int x0, int y0, int w, int h, uint32_t colour) const {
        if (!shown_) return false;
        for (int y = std::max(y0, 0); y < std::min(y0 + h, frame_.height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x0 + w, frame_.width); ++x) {
                const uint32_t px = frame_.pixels[size_t(y) * size_t(frame_.width) + size_t(x)];
                bool near = true;
                for (int shift : {0, 8, 16})
                    near = near && std::abs(int((px >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) <= 2;
                if (near) return true;
            }
        return false;
    }

    // The shown frame within `tolerance` of `picture` in every colour of every pixel.
    bool Shows(const std::vector<uint32_t>& picture, int tolerance) const {
        if (!shown_ || frame_.pixels.size() != picture.size()) return false;
        for (size_t i = 0; i < picture.size(); ++i) {
            for (int shift : {0, 8, 16}) {
                const int a = static_cast<int>((frame_.pixels[i] >> shift) & 0xFF);
                const int b = static_cast<int>((picture[i] >> shift) & 0xFF);
                if (std::abs(a - b) > tolerance) return false;
            }
        }
        return true;
    }

    // The first frame each sound plays in: the capture so far is what came before it.
    void WatchSound(const Place& at) {
        auto note = [&](SoundStart& start, bool playing) {
            if (start.seen || !playing) return;
            start = {true, pumpedBefore_, at.scenario, at.message};
        };
        note(music_, at.bgm == SampleGameFacts::kBgmTrack);
        note(voice_, ChannelPlaying(SampleGameFacts::kVoiceChannel));
        bool effect = false;
        for (int c = kFirstEffectChannel; c < kFirstEffectChannel + 4; ++c) effect = effect || ChannelPlaying(c);
        note(effect_, effect);
    }

    // The music from the frame that started it (silence before), the voice at
    // its page and the effect after it, each heard over what played before.
    void CheckSound() {
        const auto& captured = audio_.Captured();
        out_.sound = Hex(Fnv(reinterpret_cast<const uint8_t*>(captured.data()), captured.size() * sizeof(int16_t)));
        // The title starts it after its picture, before its choice (message 0).
        if (!music_.seen || music_.scenario != "TITLE" || music_.message > 0) {
            Fail("music: the title did not start it");
        } else {
            const auto first = std::find_if(captured.begin(), captured.end(), [](int16_t v) { return v != 0; });
            const size_t at = static_cast<size_t>(first - captured.begin());
            if (at + kFrameSamples < music_.sample || at > music_.sample + kFrameSamples)
                Fail("music: the capture is not silent until the frame that started it");
            if (Loudness(music_.sample, kWindowSamples) < kAudible) Fail("music: not heard after its start");
        }
        auto heardOver = [&](const SoundStart& s) {
            return s.sample >= kWindowSamples &&
                   Loudness(s.sample, kWindowSamples) > kLouder * Loudness(s.sample - kWindowSamples, kWindowSamples);
        };
        if (!voice_.seen || voice_.scenario != "SCENE01" || voice_.message != 1)
            Fail("voice page: channel 6 did not play at the voice page");
        else if (!heardOver(voice_))
            Fail("voice page: the voice is not heard over the music");
        if (!effect_.seen || effect_.scenario != "SCENE01" || effect_.sample <= voice_.sample)
            Fail("sound effect: no effect channel played after the voice page");
        else if (!heardOver(effect_))
            Fail("sound effect: not heard over the music");
    }

    // Root mean square of `count` captured samples from `from` on.
    double Loudness(size_t from, size_t count) const {
        const auto& s = audio_.Captured();
        const size_t end = std::min(s.size(), from + count);
        double sum = 0;
        for (size_t i = from; i < end; ++i) sum += double(s[i]) * double(s[i]);
        return end > from ? std::sqrt(sum / double(end - from)) : 0.0;
    }

    void Png(const std::string& step, const platform::HeadlessFrame& frame) {
        std::string name = step;
        for (char& c : name)
            if (c == ' ' || c == ':') c = '_';
        testsupport::WritePng(pngFolder_ + "/" + name + ".png", reinterpret_cast<const uint8_t*>(frame.pixels.data()),
                              frame.width, frame.height, frame.width * 4);
    }
    void Png(const std::string& step) {
        if (shown_) Png(step, frame_);
    }
    // A step taken at every tick of a wait keeps its last frame: its picture is written once the
    // play moves on to another.
    void FlushTaken() {
        if (!taken_.empty()) Png(taken_, takenFrame_);
        taken_.clear();
    }

    void Take(const std::string& step) {
        out_.times[step] = now_;
        if (!shown_) {
            Fail(step + ": no frame shown");
            return;
        }
        out_.frames[step] = FrameChecksum(frame_);
        if (step != taken_) FlushTaken();
        taken_ = step;
        takenFrame_ = frame_;
    }

    void Fail(const std::string& why) {
        out_.failures.push_back(why);
        Png("failed " + why.substr(0, why.find(':')));
    }

    GameApplication& app_;
    PlayClock& clock_;
    platform::HeadlessAudio& audio_;
    PlayOutcome& out_;
    std::string pngFolder_;
    std::string taken_;
    platform::HeadlessFrame takenFrame_;
    std::string saveFolder_;
    std::vector<uint32_t> title_;
    uint32_t startMs_;
    uint32_t now_ = 0;
    platform::HeadlessFrame frame_;
    bool shown_ = false;
    Step step_ = Step::kTitle;
    SoundStart music_, voice_, effect_;
    size_t pumpedBefore_ = 0;
    uint32_t ruleFrom_ = 0;
    std::vector<uint32_t> savedPage_;
    uint32_t pageClickAt_ = 0;
    uint32_t askedAt_ = 0;
    bool overYes_ = false;
    uint32_t stayingSince_ = 0;
    std::vector<uint8_t> heldKeys_;
    int heldButton_ = -1;
    uint32_t menuAskedAt_ = 0;
    int32_t partsBefore_ = 0;
    bool menuSeen_ = false, menuClosing_ = false;
    uint32_t screenAskedAt_ = 0, historyAskedAt_ = 0, savedAt_ = 0, noticeAskedAt_ = 0;
    int historyPhase_ = 0;
    int damagedPhase_ = 0;
    int barPhase_ = 0;
    int settingsPhase_ = 0;
    uint32_t settingsAt_ = 0;
    int32_t musicBefore_ = 0, speedBefore_ = 0;

public:
    int32_t settingsMusic_ = -1, settingsSpeed_ = -1;

private:
    int voiceBarX_ = 0, voiceBarY_ = 0;
    uint32_t barClickAt_ = 0;
    bool screenAnswered_ = false;
    bool activated_ = false;
    platform::HWND heldWindow_ = nullptr;
    uint32_t releaseAt_ = 0;
    bool titleAgainSeen_ = false;
    bool choiceTaken_ = false, pointerThere_ = false, choiceAnswered_ = false, titleShown_ = false;
    uint32_t listUpAt_ = 0;
    bool rightPageSeen_ = false, leftPageSeen_ = false;
    bool titleSeen_ = false, gaveUp_ = false;
};

ino_t Inode(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::string FileChecksum(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Hex(Fnv(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

std::string PlayOutcome::Serialise() const {
    std::ostringstream s;
    s << "exit\t" << exitCode << "\n";
    for (const auto& [k, v] : frames) s << "frame\t" << k << "\t" << v << "\n";
    for (const auto& [k, v] : times) s << "time\t" << k << "\t" << v << "\n";
    for (const auto& [k, v] : files) s << "file\t" << k << "\t" << v << "\n";
    if (!sound.empty()) s << "sound\t" << sound << "\n";
    for (const auto& f : failures) s << "failure\t" << f << "\n";
    return s.str();
}

PlayOutcome PlayOutcome::Parse(const std::string& text) {
    PlayOutcome o;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        size_t at = 0;
        while (true) {
            const size_t tab = line.find('\t', at);
            f.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        if (f[0] == "exit" && f.size() == 2) o.exitCode = std::stoi(f[1]);
        if (f[0] == "frame" && f.size() == 3) o.frames[f[1]] = f[2];
        if (f[0] == "time" && f.size() == 3) o.times[f[1]] = static_cast<uint32_t>(std::stoul(f[2]));
        if (f[0] == "file" && f.size() == 3) o.files[f[1]] = f[2];
        if (f[0] == "sound" && f.size() == 2) o.sound = f[1];
        if (f[0] == "failure" && f.size() == 2) o.failures.push_back(f[1]);
    }
    return o;
}

SampleStage::SampleStage() : desktop_(platform::GetDesktopConfig()) {
    // The exit question answered yes; none of the system's boxes may be shown.
    windowDialogs.Answer(kBoxYes);
    platform::DesktopConfig fast = desktop_;
    platform::MonitorDesc monitor;
    monitor.rect = {0, 0, desktop_.width, desktop_.height};
    monitor.workArea = desktop_.workArea;
    monitor.bitsPerPixel = desktop_.bitsPerPixel;
    monitor.refreshRate = 1000000;
    fast.list = {monitor};
    platform::SetDesktopConfig(fast);
}

SampleStage::~SampleStage() { platform::SetDesktopConfig(desktop_); }

int PlayThenClose(GameApplication& app, testsupport::HeadlessPlay& stage, uint32_t shownForMs, bool* shown) {
    uint32_t upAt = 0;
    bool closed = false;
    const int code = stage.Run(app, [&] {
        const platform::HWND window = app.MainWindow();
        if (!window || closed) return;
        const uint32_t now = stage.clock.NowMs();
        if (upAt == 0) upAt = now;
        if (now < upAt + shownForMs) return;
        closed = true;
        platform::PostMessageA(window, platform::WM_CLOSE, 0, 0);
    });
    testsupport::HeadlessPlay::Forget(app);
    *shown = upAt != 0;
    return code;
}

PlayOutcome PlayInChild(const std::function<PlayOutcome()>& play) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string text = play().Serialise();
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(fds[1]);
        // exit, not _exit: a leak checker of the build looks at the play as it ends.
        std::exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    PlayOutcome o = PlayOutcome::Parse(text);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) o.failures.push_back("the play's process died");
    return o;
}

PlayOutcome PlaySampleGame(const std::string& pngFolder) {
    PlayOutcome out;
    SampleStage play;
    const std::string& hostFolder = play.game;
    if (!testsupport::WriteSampleGame(hostFolder)) {
        out.failures.push_back("writing the game");
        return out;
    }
    // The atomic writer puts a new file in place: a new inode says the settings were written.
    const ino_t writtenSettings = Inode(hostFolder + "/USER.CFG");
    int32_t settingsMusic = -1, settingsSpeed = -1;
    {
        GameApplication app;
        Player player(app, play.clock, play.audio, out, pngFolder, hostFolder + "/SAVEDATA");
        out.exitCode = play.Run(app, [&] { player.OnSleep(); });
        player.Finish();
        settingsMusic = player.settingsMusic_;
        settingsSpeed = player.settingsSpeed_;
    }
    // The close box asks before the game goes; nothing else may have asked anything.
    const std::string exitQuestion(gamemsg::kAskExit);
    const std::string exitTail = exitQuestion.substr(exitQuestion.find('\n'));
    bool askedToExit = false;
    for (const auto& box : play.windowDialogs.Dialogs()) {
        if (box.text.find(exitTail) != std::string::npos) {
            askedToExit = true;
        } else {
            out.failures.push_back("a dialog was shown: " + box.text);
        }
    }
    for (const auto& box : play.dialogs.Shown()) out.failures.push_back("a box was shown: " + box.text);
    if (!askedToExit) out.failures.push_back("leaving: the exit question was not asked");

    // What the exit wrote into the save folder.
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(hostFolder) / "SAVEDATA", ec)) {
        if (entry.is_regular_file())
            out.files["SAVEDATA/" + fs::relative(entry.path(), fs::path(hostFolder) / "SAVEDATA").string()] =
                FileChecksum(entry.path());
    }
    // The user's settings go back where they were read: the game's folder.
    out.files["USER.CFG"] = FileChecksum(fs::path(hostFolder) / "USER.CFG");
    if (Inode(hostFolder + "/USER.CFG") == writtenSettings) out.failures.push_back("exit: USER.CFG was not written back");
    for (const char* name : {"SAVEDATA/APP_CFG.DAT", "SAVEDATA/TEXT_LOG.DAT"})
        if (!out.files.count(name)) out.failures.push_back(std::string("exit: ") + name + " was not written");
    // The settings screen's changes are in the settings file (the block after its length word).
    std::ifstream settingsFile(fs::path(hostFolder) / "SAVEDATA/APP_CFG.DAT", std::ios::binary);
    const std::vector<uint8_t> settings((std::istreambuf_iterator<char>(settingsFile)),
                                        std::istreambuf_iterator<char>());
    auto at = [&](size_t offset) { return offset + 4 < settings.size() ? int32_t(settings[offset + 4]) : -1; };
    const int32_t storedMusic = at(AppConfig::kBgmVolume) | at(AppConfig::kBgmVolume + 1) << 8;
    if (settingsMusic < 0 || storedMusic != settingsMusic || at(kUnreadTextDelay) != settingsSpeed)
        out.failures.push_back("exit: the settings file does not hold the settings screen's volume and speed");
    return out;
}

}  // namespace pmk::e2e
