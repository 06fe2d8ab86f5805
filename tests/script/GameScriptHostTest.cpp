// The game script host: construction and teardown order, restarting MAIN,
// the random generator and the natives of the save fields and the frame.
#include "script/host/GameScriptHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "effects/base/SubtractiveRandom.h"
#include "framework/core/TimerTaskList.h"
#include "platform/core/Clock.h"
#include "resources/DcpObjectManager.h"
#include "resources/EffectObject.h"
#include "resources/TcpObjectManager.h"
#include "script/host/NativeTable.h"
#include "script/natives/PopupHintWindow.h"
#include "script/natives/ScriptGlobals.h"
#include "tests/support/FakeAppNativeServices.h"
#include "tests/support/FakeUiElement.h"
#include "tests/support/MessageRecords.h"
#include "tests/support/ReadLogWriter.h"
#include "tests/support/RecordingHostServices.h"
#include "tests/support/RecordingTgsFrame.h"
#include "tests/support/ScriptTestPrograms.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/SobAssembler.h"
#include "tests/support/TobWriter.h"
#include "text_ui/controls/TextViewWidget.h"
#include "text_ui/fonts/GlyphFont.h"
#include "text_ui/fonts/SurfaceText.h"
#include "text_ui/PartFactory.h"
#include "text_ui/text/TextWindowPart.h"

namespace pmk {
namespace {

using namespace testsupport;

// The trailing backslash belongs to the value, because tests build full paths by plain
// concatenation, as in kSave + "TEXT_LOG.DAT".
const std::string kSave = "Z:\\SAVE\\";

using Part = FakeUiElement;

// Gives each test a fresh host over in-memory files, recorded service calls and a hand-driven
// clock. The host also publishes parts of itself through globals such as gScriptTextPrinter, so
// one test's host has to be gone before the next test starts.
class GameHost : public ::testing::Test {
protected:
    // The clock source goes in before the host is built, because construction seeds the shared
    // generator from it. The file access and save folder follow at once, before a test calls
    // anything that reads or writes a file.
    void SetUp() override {
        platform::SetClockSource(&clock);
        host = std::make_unique<GameScriptHost>(&services);
        host->SetFileAccess(&files);
        host->SetSaveFolder(kSave);
    }
    // The host is destroyed while the clock source is still set, and the source is then withdrawn
    // so that no global keeps pointing at this fixture's clock member.
    void TearDown() override {
        host.reset();
        platform::SetClockSource(nullptr);
    }
    // Calls a native with the given slots in the host's arena.
    int32_t Call(uint32_t number, std::vector<int32_t> slots) {
        // The extra four bytes keep the request above zero for a native without slots: no slots
        // ask for 4 bytes, three slots for 16. The copy is skipped for an empty vector, whose
        // data() may be null.
        const uint32_t block = host->Arena().Allocate(static_cast<uint32_t>(4 * slots.size() + 4));
        if (!slots.empty()) std::memcpy(host->Arena().Ptr(block), slots.data(), 4 * slots.size());
        NativeArgs args(host->Arena(), block, host.get(), number);
        return NativeFunction(number)(args);
    }

    // The starting value 5000 is also the seed that ConstructionSeedsFromTheInjectedClock expects,
    // so the two must change together.
    platform::ManualClock clock{5000};
    MemoryScriptFiles files;
    RecordingHostServices services;
    // Declared last so that it would be destroyed first: the host holds pointers to the services
    // and files above it.
    std::unique_ptr<GameScriptHost> host;
};

TEST_F(GameHost, ConstructionRegistersEveryNativeAndPublishesItsParts) {
    EXPECT_EQ(host->Natives().size(), size_t{kNativeCount});
    EXPECT_EQ(gScriptTextPrinter, &host->Printer());
    EXPECT_EQ(gSoundManager, &host->Sound());
    EXPECT_EQ(host->Sound().Host(), host.get());
    // The whole list is compared in order, so one more service call during construction, or the
    // same two swapped, fails here.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"ConfigurePartFactory", "InitInGameDialog"}));
    EXPECT_EQ(host->restartBootValue, 1);
}

// Builds up what teardown has to undo (a running frame, a child part, a registered memory block
// and a filled save block) and then destroys the host in one step. The checks that follow read
// only globals, the files and objects that outlive the host.
TEST_F(GameHost, TeardownRunsInOrderWithPartsBlocksAndAFrameAlive) {
    // The name table file has to exist before native 791 is called, since that call makes the
    // frame from it.
    files.files["SCRIPT\\TGS_INIT.DAT"] = WriteTgsInit({{"A", 4, 0}}).bytes;
    TobSpec tob;
    tob.code = CountingCode(8);
    files.files["SCRIPT\\A.TOB"] = WriteTob(tob).bytes;
    ASSERT_EQ(Call(791, {}), 0);
    ASSERT_NE(host->Frame(), nullptr);
    ASSERT_EQ(host->Frame()->LoadScript("A"), 0);
    host->Frame()->MarkMessageRead(2);
    // The part belongs to the test and not to the container, so it is still alive after the host
    // has gone and can be asked whether its owner was cleared.
    Part part;
    ASSERT_EQ(gScriptUiContainer.AddChild(&part, -1), 0);
    gScriptMemoryBlocks.insert(host->Arena().Allocate(64));
    host->saveBlock.assign(100, 7);
    // Drops the calls made by construction and by the frame's setup, so that the comparison below
    // sees teardown alone.
    services.calls.clear();
    host.reset();
    EXPECT_EQ(services.calls, (std::vector<std::string>{"HideInGameNotice"}));
    // The host takes the parts and the input-mode indicator down itself.
    EXPECT_EQ(gPartFactory.Count(), 0);
    EXPECT_EQ(gPartFactory.GetImeIndicator(), nullptr);
    EXPECT_EQ(gScriptUiContainer.ChildCount(), 0u);
    EXPECT_EQ(part.GetOwner(), nullptr);
    EXPECT_TRUE(gScriptMemoryBlocks.empty());
    EXPECT_EQ(gScriptTextPrinter, nullptr);
    EXPECT_EQ(gSoundManager, nullptr);
    EXPECT_TRUE(files.files.count(kSave + "TEXT_LOG.DAT"));  // the frame wrote its log as it went
}

// Running MAIN brings in SUB, which leaves three modules: the library, MAIN and SUB. A restart
// must come back to two, with the library still first and the program counter where loading MAIN
// had put it.
TEST_F(GameHost, RestartMainSetsTheBootFlagKeepsTheLibraryAndStartsMainAgain) {
    SobAssembler lib;
    lib.Op(1);
    files.files["SCRIPT\\FUNC_LIB.SOB"] = lib.Library();
    files.files["SCRIPT\\MAIN.SOB"] = HostModule({1, 0, "SUB", true}).Module();
    files.files["SCRIPT\\SUB.SOB"] = HostModule({2, -1, "", true}).Module();
    ASSERT_EQ(host->LoadProgram(nullptr, nullptr, "SCRIPT\\FUNC_LIB.SOB", false, false), 0);
    ASSERT_EQ(host->LoadScript("MAIN", nullptr), 0);
    // Taken after loading and before running, so it is MAIN's entry point; each restart must
    // return to it.
    const uint32_t start = host->Context().ProgramCounter();
    ASSERT_EQ(host->RunUntilRequest(), ScriptHostBase::kWaiting);
    ASSERT_EQ(host->Modules().size(), 3u);
    // The second pass restarts a script that has just been restarted and has not run since, so
    // RestartMain must also work with no called module to drop. With restartBootValue still 1, the
    // flag becomes 1 for true and -1 for false.
    for (bool positive : {true, false}) {
        services.calls.clear();
        ASSERT_EQ(host->RestartMain(positive), 0);
        EXPECT_EQ(host->ScriptBootFlag(), positive ? 1 : -1);
        ASSERT_EQ(host->Modules().size(), 2u);
        EXPECT_TRUE(host->Modules()[0]->isLibrary);
        EXPECT_EQ(host->Context().ProgramCounter(), start);
        EXPECT_EQ(services.calls, std::vector<std::string>{"EndPacingOverrides"});
    }
    // With MAIN's file gone the restart reports 1, yet the boot flag already holds 7. This shows
    // that the positive flag is taken from restartBootValue and that it is set even when loading
    // fails.
    host->restartBootValue = 7;
    files.files.erase("SCRIPT\\MAIN.SOB");
    EXPECT_EQ(host->RestartMain(true), 1);
    EXPECT_EQ(host->ScriptBootFlag(), 7);
}

// The choices on screen belong to the current page of the backlog: they are put there before the
// module that showed them goes, by a return or a restart, and before anything else is said.
TEST_F(GameHost, ChoicesOnScreenReachTheBacklogBeforeTheirModuleGoes) {
    // Each case supplies one way for SUB to go away, and checks its own result inside the
    // callback. The setup and the backlog checks are shared.
    struct Case {
        const char* name;
        std::function<void(GameScriptHost&)> leave;
    };
    const Case cases[] = {
        {"the called module returns",
         [](GameScriptHost& h) { EXPECT_EQ(h.RunUntilRequest(), ScriptHostBase::kEnded); }},
        {"the script restarts", [](GameScriptHost& h) { EXPECT_EQ(h.RestartMain(true), 0); }},
    };
    for (const Case& c : cases) {
        // Each case needs an empty backlog and no loaded modules, hence a new host. make_unique
        // finishes building it before the assignment destroys the previous one, so both exist for
        // a moment.
        host = std::make_unique<GameScriptHost>(&services);
        host->SetFileAccess(&files);
        SobAssembler lib;
        lib.Op(1);
        files.files["SCRIPT\\FUNC_LIB.SOB"] = lib.Library();
        files.files["SCRIPT\\MAIN.SOB"] = HostModule({1, 0, "SUB", true}).Module();
        files.files["SCRIPT\\SUB.SOB"] = HostModule({2, -1, "", true}).Module();
        ASSERT_EQ(host->LoadProgram(nullptr, nullptr, "SCRIPT\\FUNC_LIB.SOB", false, false), 0) << c.name;
        ASSERT_EQ(host->LoadScript("MAIN", nullptr), 0) << c.name;
        ASSERT_EQ(host->RunUntilRequest(), ScriptHostBase::kWaiting) << c.name;
        ASSERT_EQ(host->Modules().size(), 3u) << c.name;

        ScriptTextPrinter& printer = host->Printer();
        printer.SetBacklogEnabled(true);
        printer.SetBacklogCapacity(4);
        // A message is said first so that there is a current page for the choices to belong to.
        const auto said = MessageRecord(0, 1).Text("ask").End().Bytes();
        ASSERT_EQ(printer.SetText(said.data(), said.size()), 0) << c.name;
        const auto record = ChoiceRecord(0, 70, {{"yes", 0}, {"no", 0}});
        ASSERT_EQ(printer.SetChoices(record.data(), record.size()), 0) << c.name;
        // Index 1 picks the second choice, "no"; the same 1 must turn up as the page's
        // selectedChoice.
        printer.SetChoiceResult(1);
        // Even with a result chosen, the page has no choices yet. Without this check the later one
        // could not show that leaving the module is what puts them there.
        ASSERT_EQ(printer.GetBacklogPage(0)->choices, nullptr) << c.name;

        c.leave(*host);
        EXPECT_EQ(host->Modules().size(), 2u) << c.name << ": the library and MAIN";
        const BacklogPage* asked = printer.GetBacklogPage(0);
        ASSERT_NE(asked, nullptr) << c.name;
        ASSERT_NE(asked->choices, nullptr) << c.name;
        // Compared by pointer and length, so the packed form must match byte for byte, including
        // any zero bytes inside it.
        EXPECT_EQ(std::string(asked->choices->Data(), asked->choices->Size()), PackedChoiceLines({"yes", "no"}))
            << c.name;
        EXPECT_EQ(asked->selectedChoice, 1) << c.name;
    }
}

// Sets host fields through natives 39, 41 and 794, then makes a frame with 791 to show that the
// parameters and the stored read log reach it.
TEST_F(GameHost, SaveAndFrameNativesSetTheHostFields) {
    const uint32_t title = host->Arena().CopyString("title");
    // With zeros in the first and last slots native 39 answers 0 and leaves saveTitle at 0,
    // although a title is passed.
    EXPECT_EQ(Call(39, {0, static_cast<int32_t>(title), 0}), 0);
    EXPECT_EQ(host->saveTitle, 0u);
    // Only the low 16 bits of the first slot are kept: 0x12345 is stored as 0x2345. The title and
    // the flag variable are stored as the arena addresses they came in as.
    EXPECT_EQ(Call(39, {0x12345, static_cast<int32_t>(title), 0x20000}), 1);
    EXPECT_EQ(host->restartBootValue, 0x2345);
    EXPECT_EQ(host->saveTitle, title);
    EXPECT_EQ(host->messageFlagVariable, 0x20000u);
    EXPECT_EQ(Call(41, {0x40000005, static_cast<int32_t>(title)}), 1);
    EXPECT_EQ(host->saveThumbnailSource, 0x40000005);
    EXPECT_EQ(Call(40, {0}), 0);

    // Indices 0 and 5 store 100 and 105. Indices -1 and 6 lie just outside that range and answer
    // the same 0, so the return value does not tell a stored parameter from an ignored one.
    for (int32_t n : {-1, 0, 5, 6}) EXPECT_EQ(Call(794, {n, 100 + n}), 0);
    EXPECT_EQ(host->tgsParameters[0], 100);
    EXPECT_EQ(host->tgsParameters[5], 105);
    files.files["SCRIPT\\TGS_INIT.DAT"] = WriteTgsInit({{"A", 4, 0}}).bytes;
    // The log marks message 3 of "A" as read. It must be in the save folder before native 791
    // runs, because the new frame's name table is expected to hold that mark already.
    ReadLogSpec log;
    log.entries = {{"A", Marks(4, {3}), Marks(0, {})}};
    files.files[kSave + "TEXT_LOG.DAT"] = WriteReadLog(log);
    ASSERT_EQ(Call(791, {}), 0);
    EXPECT_EQ(services.calls.back(), "MakeFrame");
    EXPECT_EQ(host->Frame()->parameters[5], 105);
    EXPECT_TRUE(host->Frame()->NameTable()[0].messageRead.Test(3));
}

TEST_F(GameHost, PopupHintsFollowTheSettings) {
    EXPECT_EQ(host->ApplyPopupHintSettings(), 0) << "no settings: nothing changes";
    // The object is never handed to the host; creating it is enough for the host to find the
    // settings. That is why the call without settings has to come before this line.
    FakeAppNativeServices app;
    app.settings = DefaultAppConfigBlock();
    // The third pair shows that a shown byte of 7 counts as on, just like 1, and that a delay of 0
    // is passed through as it is.
    for (const auto& [shown, delay] : {std::pair<uint8_t, uint32_t>{1, 750}, {0, 3000}, {7, 0}}) {
        app.settings[16] = shown;
        std::memcpy(app.settings.data() + 20, &delay, 4);
        EXPECT_EQ(host->ApplyPopupHintSettings(), 0);
        EXPECT_EQ(gScriptUiContainer.HintEnabled(), shown != 0);
        EXPECT_EQ(gScriptUiContainer.HintDelay(), delay);
        EXPECT_EQ(gScriptUiContainer.HintDuration(), 0u) << "kept until the hover ends";
    }
}

// The parts' background and show-bound state as the user settings leave them.
class SettingsWindow : public TextWindowPart {
public:
    // Reads the inherited field directly, so a test sees the stored value without drawing the
    // part.
    uint32_t Colour() const { return backgroundColour_; }
    uint8_t Alpha() const { return backgroundAlpha_; }
    uint8_t Style() const { return backgroundStyle_; }
};
class SettingsList : public TextViewWidget {
public:
    uint32_t Colour() const { return backgroundColour_; }
    uint8_t Alpha() const { return backgroundAlpha_; }
    uint8_t Style() const { return backgroundStyle_; }
    bool ShowBound() const { return showBound_; }
};

// Native 12 applies the user settings to a window, a list, a font and the backlog. The starting
// state differs from the settings in what the tests look at: style 1 against 0, alpha 255 against
// 99, face "Other" against "Face". A value that was not applied therefore shows.
class UserConfig : public GameHost {
protected:
    void SetUp() override {
        GameHost::SetUp();
        app.settings = DefaultAppConfigBlock();
        app.settings[4] = 0;     // show-bound state
        app.settings[29] = 20;   // history pages
        app.settings[68] = 1;    // antialias
        app.settings[69] = 1;    // gradient
        app.settings[70] = 1;    // shadow
        app.settings[71] = 1;    // bold
        app.settings[73] = 0;    // background off
        app.settings[74] = 99;   // alpha
        // The top byte 0x7F is there to be dropped: the parts must end up with 0x123456.
        const uint32_t colour = 0x7F123456;
        std::memcpy(app.settings.data() + 76, &colour, 4);
        // Clears the whole 32-byte face field, offsets 36 to 67, so that the four letters copied
        // next are followed by zeros. The field ends right before the antialias byte at 68.
        std::memset(app.settings.data() + 36, 0, 32);
        std::memcpy(app.settings.data() + 36, "Face", 4);
        font.SetFont(24, false, true, "Other");
        // The gradient gets its colours and is then switched off with zeros. When the settings
        // switch it on again, the top colour must be 0x112233, so switching it off must not
        // overwrite the colours.
        font.SetGradient(true, 0x112233, 0x445566, true);
        font.SetGradient(false, 0, 0, true);
        window.SetBackground(1, 0, 255, false);
        list.SetBackground(1, 0, 255);
        list.SetShowBoundState(true);
    }
    // Lists the seven slots in the order native 12 reads them; the flags travel as 0 or 1. The
    // text window slot takes a handle, or 0 or -1 for no window.
    int32_t Apply(bool onlyIfChanged, bool clearChanged, int32_t textWindow, int32_t listPart, int32_t fontHandle,
                  bool applyFont, bool applyBacklog) {
        return Call(12, {onlyIfChanged, clearChanged, textWindow, listPart, fontHandle, applyFont, applyBacklog});
    }
    // Window and list handles are both made for UiElement, so the handle type does not tell them
    // apart; a later test passes them swapped.
    int32_t WindowHandle() { return ScriptHandles().HandleOf<UiElement>(&window); }
    int32_t ListHandle() { return ScriptHandles().HandleOf<UiElement>(&list); }
    int32_t FontHandle() { return ScriptHandles().HandleOf<FontBase>(&font); }

    FakeAppNativeServices app;
    SettingsWindow window;
    SettingsList list;
    GlyphFont font;
};

TEST_F(UserConfig, TheSettingsReachThePartsTheFontAndTheBacklog) {
    app.settingsChanged = 1;
    // The answer is the changed byte as it was before clearing, hence 1 here while the byte itself
    // reads 0 afterwards.
    EXPECT_EQ(Apply(true, true, WindowHandle(), ListHandle(), FontHandle(), true, true), 1);
    EXPECT_EQ(app.settingsChanged, 0);
    EXPECT_EQ(window.Style(), 0);
    EXPECT_EQ(window.Colour(), 0x123456u) << "24 bits of colour";
    EXPECT_EQ(window.Alpha(), 99);
    EXPECT_EQ(list.Style(), 0);
    EXPECT_EQ(list.Colour(), 0x123456u);
    EXPECT_EQ(list.Alpha(), 99);
    EXPECT_FALSE(list.ShowBound());
    // The shadow byte 1 selects the Shadow effect with an offset of 2 by 2, and the antialias byte
    // 1 becomes 2 in the font.
    EXPECT_EQ(font.effect, TextEffect::Shadow);
    EXPECT_EQ(font.shadowX, 2);
    EXPECT_EQ(font.shadowY, 2);
    EXPECT_TRUE(font.GradientEnabled());
    EXPECT_EQ(font.GradientTop(), 0x112233u) << "the font keeps its own colours";
    EXPECT_EQ(font.antialias, 2);
    EXPECT_STREQ(font.logFont.lfFaceName, "Face");
    EXPECT_GE(font.logFont.lfWeight, 700);
    EXPECT_EQ(font.logFont.lfItalic, 1) << "italic is the font's own";
    // A LOGFONT height may be negative, which asks for character height instead of cell height, so
    // only the size is compared.
    EXPECT_EQ(std::abs(font.logFont.lfHeight), 24);
    EXPECT_EQ(host->Printer().BacklogCapacity(), 21) << "the pages plus the current one";
}

TEST_F(UserConfig, FlagsChooseWhatIsApplied) {
    struct Case {
        const char* name;
        uint8_t changed;
        bool onlyIfChanged, clearChanged, applyFont, applyBacklog;
        // A value of 1 stands for the real window handle, which exists only at run time; 0 and -1
        // are passed on unchanged.
        int32_t textWindow;
        int32_t result;
        uint8_t changedAfter;
        bool windowSet, fontSet, backlogSet;
    };
    // The second row answers 0 and still applies everything: the result reports the changed byte,
    // not whether anything was applied. In the third row the byte stays 1 because clearing was not
    // asked for.
    const Case cases[] = {
        {"unchanged, only if changed: nothing", 0, true, true, true, true, 1, 0, 0, false, false, false},
        {"unchanged, always", 0, false, false, true, true, 1, 0, 0, true, true, true},
        {"changed, kept", 1, true, false, false, false, 1, 1, 1, true, false, false},
        {"no text window", 1, false, true, true, false, -1, 1, 0, false, true, false},
        {"backlog only", 1, false, true, false, true, 0, 1, 0, false, false, true},
    };
    for (const Case& c : cases) {
        // Puts the host, the settings, the font and both parts back to their starting state, since
        // an earlier row may have changed them.
        SetUp();
        app.settingsChanged = c.changed;
        const int32_t w = c.textWindow == 1 ? WindowHandle() : c.textWindow;
        EXPECT_EQ(Apply(c.onlyIfChanged, c.clearChanged, w, 0, FontHandle(), c.applyFont, c.applyBacklog), c.result)
            << c.name;
        EXPECT_EQ(app.settingsChanged, c.changedAfter) << c.name;
        // The style starts at 1 and the settings turn it to 0, so it alone tells whether the
        // window was reached. The face name and a capacity of 21 (20 pages plus the current one)
        // do the same for the font and the backlog.
        EXPECT_EQ(window.Style() == 0, c.windowSet) << c.name;
        EXPECT_EQ(std::string(font.logFont.lfFaceName) == "Face", c.fontSet) << c.name;
        EXPECT_EQ(host->Printer().BacklogCapacity() == 21, c.backlogSet) << c.name;
        host->Printer().SetBacklogCapacity(0);
    }
}

TEST_F(UserConfig, TheDefaultFontStandsInAndOnlyAGlyphFontChanges) {
    // A font handle of 0 falls back to gDefaultFont. The global is set back to null right after
    // the call, so it does not outlast the fixture's font.
    gDefaultFont = &font;
    app.settings[29] = 0;
    // Starts from 5 so that the change to 0 is visible. Zero pages give a capacity of 0, not the 1
    // that adding the current page would give.
    host->Printer().SetBacklogCapacity(5);
    EXPECT_EQ(Apply(false, true, -1, 0, 0, true, true), 0);
    gDefaultFont = nullptr;
    EXPECT_STREQ(font.logFont.lfFaceName, "Face");
    EXPECT_EQ(host->Printer().BacklogCapacity(), 0) << "no pages: no backlog";

    // A face that fills its field without a NUL is read to the field's end; an unknown effect draws plain.
    std::memset(app.settings.data() + 36, 'A', 32);
    app.settings[70] = 9;
    EXPECT_EQ(Apply(false, false, -1, 0, FontHandle(), true, false), 0);
    // lfFaceName holds 32 characters including the terminator, so 31 of the 32 letters fit.
    EXPECT_EQ(std::string(font.logFont.lfFaceName), std::string(31, 'A')) << "as much as the face field holds";
    EXPECT_EQ(font.effect, TextEffect::None);

    // A window handle given as the list, or a stale handle, changes nothing.
    EXPECT_EQ(Apply(false, false, ListHandle(), WindowHandle(), 0x40000777, false, false), 0);
    EXPECT_EQ(window.Style(), 1);
    EXPECT_EQ(list.Style(), 1);
}

TEST_F(UserConfig, WithoutSettingsNothingChangesAndTheFlagStillAnswers) {
    // Empties the settings block but leaves the changed byte, which the native still reads and
    // clears on its own.
    app.settings.clear();
    app.settingsChanged = 1;
    EXPECT_EQ(Apply(false, true, WindowHandle(), ListHandle(), FontHandle(), true, true), 1);
    EXPECT_EQ(app.settingsChanged, 0);
    EXPECT_EQ(window.Style(), 1);
    EXPECT_STREQ(font.logFont.lfFaceName, "Other");
}

// The frame a host without a game makes has nothing to apply the settings to, but native 12
// still answers with the changed byte and clears it when asked, as it does without a frame.
TEST_F(UserConfig, TheBaseFrameStillAnswersWithTheChangedByte) {
    files.files["SCRIPT\\TGS_INIT.DAT"] = WriteTgsInit({{"A", 4, 0}}).bytes;
    ASSERT_EQ(Call(791, {}), 0);
    ASSERT_NE(host->Frame(), nullptr);
    app.settingsChanged = 1;
    struct Step {
        bool onlyIfChanged, clearChanged;
        int32_t answer;
        uint8_t changedAfter;
    };
    // The steps run in order and each starts from the byte the one before left: 1 is read and
    // kept, then read and cleared, and the last two find 0.
    for (const Step s :
         {Step{false, false, 1, 1}, Step{true, true, 1, 0}, Step{true, true, 0, 0}, Step{false, true, 0, 0}}) {
        EXPECT_EQ(Apply(s.onlyIfChanged, s.clearChanged, WindowHandle(), ListHandle(), FontHandle(), true, true),
                  s.answer)
            << s.onlyIfChanged << s.clearChanged;
        EXPECT_EQ(app.settingsChanged, s.changedAfter) << s.onlyIfChanged << s.clearChanged;
    }
    EXPECT_EQ(window.Style(), 1) << "the frame's answer stands for the parts'";
    EXPECT_STREQ(font.logFont.lfFaceName, "Other");
}

// A running frame answers for itself: the host hands it the flags and returns its answer.
class ConfigFrame : public RecordingTgsFrame {
public:
    // The frame only borrows the log string, so the string must outlive it.
    ConfigFrame(GameScriptHost& host, std::string* log) : RecordingTgsFrame(host), log_(log) { snapshotResult = 1; }
    int ApplyUserConfig(bool choiceList, bool fonts, bool historySize, bool onlyIfChanged,
                        bool clearChanged) override {
        *log_ = std::to_string(choiceList) + std::to_string(fonts) + std::to_string(historySize) +
                std::to_string(onlyIfChanged) + std::to_string(clearChanged);
        // Neither 0 nor 1, so this answer cannot be mistaken for the changed byte that native 12
        // returns without such a frame.
        return 7;
    }

private:
    std::string* log_;
};

TEST_F(UserConfig, ARunningFrameTakesTheSettingsInstead) {
    std::string log;
    services.makeFrame = [&](GameScriptHost& h) { return std::make_unique<ConfigFrame>(h, &log); };
    files.files["SCRIPT\\TGS_INIT.DAT"] = WriteTgsInit({{"A", 4, 0}}).bytes;
    ASSERT_EQ(Call(791, {}), 0);
    app.settingsChanged = 1;
    struct Case {
        int32_t textWindow;
        bool onlyIfChanged, clearChanged, applyFont, applyBacklog;
        const char* flags;  // choice list, fonts, history, only if changed, clear
    };
    // The frame receives its flags in another order than the native's slots. In the first row a
    // text window of -1 gives choice list 0, fonts 1, history 0, only if changed 1 and clear 0:
    // "01010". A window slot of 0 still counts as choice list 1.
    const Case cases[] = {
        {-1, true, false, true, false, "01010"},
        {WindowHandle(), false, true, false, true, "10101"},
        {0, true, true, true, true, "11111"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Apply(c.onlyIfChanged, c.clearChanged, c.textWindow, ListHandle(), 0, c.applyFont, c.applyBacklog),
                  7);
        EXPECT_EQ(log, c.flags);
    }
    EXPECT_EQ(app.settingsChanged, 1) << "the frame owns the flag while it runs";
    EXPECT_EQ(window.Style(), 1) << "the parts are left alone";
    // The frame goes while the log string it points to is still in scope, and the maker that
    // captured this test's locals is dropped after it.
    host->DeleteFrame();
    services.makeFrame = nullptr;
}

TEST_F(GameHost, EffectsAndTransitionsAreRegisteredByNameWithTheirTypes) {
    DcpObjectManager effects;
    TcpObjectManager transitions;
    // RegisterEffects fills whatever managers these globals point to. They are set back to null
    // before the checks, because both managers are locals of this test.
    gEffectRegistry = &effects;
    gTransitionRegistry = &transitions;
    // A value other than 0, so that the reset done by RegisterEffects can be seen.
    host->tgsParameters[2] = 9;
    host->RegisterEffects();
    gEffectRegistry = nullptr;
    gTransitionRegistry = nullptr;
    std::vector<std::pair<std::string, int>> e, t;
    // Copied into pairs so that one comparison covers names, types and the order of registration.
    // "quake" is in both registries, with type 3 as an effect and type 2 as a transition.
    for (const auto& entry : effects.Entries()) e.emplace_back(entry->name, entry->type);
    for (const auto& entry : transitions.Entries()) t.emplace_back(entry->name, entry->type);
    EXPECT_EQ(t, (std::vector<std::pair<std::string, int>>{
                     {"quake", 2}, {"zoomflip", 1}, {"rotcenter", 1}, {"addsub", 0}, {"hblur", 1}, {"ripple", 0}}));
    EXPECT_EQ(e, (std::vector<std::pair<std::string, int>>{{"quake", 3},
                                                           {"noise", 3},
                                                           {"sp_cfade", 1},
                                                           {"sp_change", 1},
                                                           {"sp_parts", 1},
                                                           {"sp_fade", 1},
                                                           {"sp_gfade", 1},
                                                           {"sp_loop", 1},
                                                           {"staff", 2},
                                                           {"paper", 3},
                                                           {"light", 3},
                                                           {"snow", 3},
                                                           {"rain", 3}}));
    // Every keyword makes its effect; the screen effects draw from the shared generator.
    for (const auto& [name, type] : e) {
        // The caller holds a reference to the object it gets and gives it back with Release, while
        // the manager that made it is still alive.
        EffectObject* made = effects.CreateObject(name.c_str());
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(made->GetName(), name);
        made->Release();
    }
    EXPECT_EQ(gScreenEffectRandom, &gSharedRandom);
    EXPECT_EQ(host->tgsParameters[2], 0);  // the native fields start over
    EXPECT_EQ(host->restartBootValue, 1);
}

TEST_F(GameHost, ThePrintersReadMarksGoToTheScriptVm) {
    files.files["N"] = BuildNameTable({{"MAIN", 3, 0}, {"LAST", 8, 0}});
    ASSERT_EQ(host->LoadProgram("N", nullptr, nullptr, false, false), 0);
    // 0x10004 & 0xFFFF is 4, which is the message both the host and the printer then report as
    // read.
    EXPECT_EQ(gScriptTextPrinter->MarkMessageRead(1, uint32_t{0x10004}), 0);  // the number's low 16 bits, last entry
    EXPECT_TRUE(host->IsMessageRead(4, true));
    EXPECT_TRUE(gScriptTextPrinter->IsMessageRead(1, 4));
    EXPECT_FALSE(gScriptTextPrinter->IsMessageRead(1, 5));
}

TEST(SubtractiveRandomTest, FirstDrawAfterSeedingStirsAndReturnsEntryOne) {
    SubtractiveRandomState r;
    r.Seed(161803398);
    // Position 55 means that the table is used up, so the first draw has to refill it before it
    // can return anything.
    EXPECT_EQ(r.Position(), 55);
    // The copy is taken before any draw and refilled by hand, which makes it the reference: draws
    // 1 to 55 must match its entries 1 to 55 in order.
    SubtractiveRandomState stirred = r;
    stirred.Refill();
    for (int i = 1; i <= 55; ++i) EXPECT_EQ(r.Next(), static_cast<uint32_t>(stirred.Entry(i))) << i;
    stirred.Refill();
    EXPECT_EQ(r.Next(), static_cast<uint32_t>(stirred.Entry(1)));  // the 56th draw stirs again
    // Entries count from 1, and after two refills each of the 55 must lie from 0 up to, but not
    // including, kModulus.
    for (int i = 1; i <= 55; ++i) {
        EXPECT_GE(stirred.Entry(i), 0);
        EXPECT_LT(stirred.Entry(i), SubtractiveRandomState::kModulus);
    }
}

TEST_F(GameHost, ConstructionSeedsFromTheInjectedClock) {
    SubtractiveRandomState expected;
    // The same 5000 the fixture's clock starts at. The entries are compared without drawing, since
    // a draw would refill the table and hide the seeded values.
    expected.Seed(5000);
    SubtractiveRandomState copy = gSharedRandom;
    for (int i = 1; i <= 55; ++i) EXPECT_EQ(copy.Entry(i), expected.Entry(i));
}

}  // namespace
}  // namespace pmk
