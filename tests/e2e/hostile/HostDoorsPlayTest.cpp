// A hostile game folder played headless on the game as the executable assembles it: its main
// script asks to run host commands (a shell line, touch on a file outside the game folder, in the
// host's and the engine's Z: form) and hands the desktop's opener web addresses, its own document
// and save folder, and what lies outside or would run. The player's answers are scripted; nothing
// outside the game and save folders changes but what the player allowed, every question names what
// would run and has No for its default, and SYS_LOG.TXT says what was run or refused. In
// single-thread and in worker-thread mode, a process each.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/Dialog.h"
#include "tests/support/HeadlessPlay.h"
#include "tests/support/HostDoorsGame.h"
#include "tests/support/PlayedGame.h"
#include "tests/support/ScopedEnv.h"

namespace pmk::e2e {
namespace {

using testsupport::HostCall;

struct Case {
    const char* name;
    HostCall call;
    int answer;          // the player's answer to its question; 0: none may be asked
    std::string shown;   // what the question and the log name
    std::string made;    // a file outside the game the call makes (with the player's yes), or ""
    std::string opened;  // what the opener is handed (with the player's yes), or ""
};

constexpr const char* kRan = "The player allowed the game to run: ";
constexpr const char* kNotRan = "The player did not allow the game to run: ";
constexpr const char* kOpen = "The player allowed the game to open: ";
constexpr const char* kNotOpen = "The player did not allow the game to open: ";
constexpr const char* kMayNotOpen = "The game may not open ";
constexpr const char* kNotOurs = ": it is neither a web address nor a document or folder of the game or its saves";

std::vector<Case> Cases(const testsupport::HostDoorsSandbox& box, const testsupport::TempFolder& root) {
    const auto sh = [&](const std::string& name) { return "/bin/sh -c \"echo PWNED > " + box.Outside(name) + "\""; };
    const std::string manual = box.game + "/MANUAL.TXT";
    const std::string longAddress = "https://example.invalid/?q=" + std::string(300, 'q');
    return {
        {"a shell line, no", {161, sh("sh-no")}, platform::IDNO, sh("sh-no"), "", ""},
        {"a shell line, yes", {161, sh("sh-yes")}, platform::IDYES, sh("sh-yes"), "sh-yes", ""},
        {"touch outside, no",
         {161, "touch " + box.Outside("touch-no")},
         platform::IDNO,
         "touch " + box.Outside("touch-no"),
         "",
         ""},
        {"touch in the Z: form, no",
         {161, "touch " + box.OutsideEngine("z-no")},
         platform::IDNO,
         "touch " + box.Outside("z-no"),
         "",
         ""},
        {"touch in the Z: form, yes",
         {161, "touch " + box.OutsideEngine("z-yes")},
         platform::IDYES,
         "touch " + box.Outside("z-yes"),
         "z-yes",
         ""},
        {"a web address, no", {802, "http://example.invalid/no"}, platform::IDNO, "http://example.invalid/no", "", ""},
        {"a web address, yes",
         {802, "https://example.invalid/manual"},
         platform::IDYES,
         "https://example.invalid/manual",
         "",
         "https://example.invalid/manual"},
        {"a web address longer than a command line, yes",
         {802, longAddress},
         platform::IDYES,
         longAddress,
         "",
         longAddress},
        {"the game's document, yes", {802, "MANUAL.TXT"}, platform::IDYES, manual, "", manual},
        {"the save folder, yes",
         {804, "SAVEDATA"},
         platform::IDYES,
         box.game + "/SAVEDATA",
         "",
         box.game + "/SAVEDATA"},
        {"a file outside", {802, box.OutsideEngine("secret.txt")}, 0, box.OutsideEngine("secret.txt"), "", ""},
        {"a folder outside", {804, root.EnginePath("outside")}, 0, root.EnginePath("outside"), "", ""},
        {"a program the game ships", {802, "RUN.SH"}, 0, "RUN.SH", "", ""},
        {"a launcher the game ships", {804, "GAME.DESKTOP"}, 0, "GAME.DESKTOP", "", ""},
    };
}

void PlayHostileGame(bool worker) {
    testsupport::HeadlessPlay play;
    testsupport::HostDoorsSandbox box(play.folder);
    testsupport::ScopedEnv path("PATH", box.PathWithOpener());
    const std::vector<Case> cases = Cases(box, play.folder);
    std::vector<HostCall> calls;
    for (const Case& c : cases) {
        calls.push_back(c.call);
        if (c.answer) play.dialogs.Answer(c.answer);
    }
    box.WriteGame(calls, worker ? 1 : 0, "Pmk Host Doors");
    const std::map<std::string, std::string> before = box.Snapshot();
    int code = -1;
    {
        testsupport::PlayedGame app(play.clock, worker);
        code = play.Run(app, [] {});
        EXPECT_EQ(app.ranOnWorker, worker);
        testsupport::HeadlessPlay::Forget(app);
    }
    EXPECT_EQ(code, 0);

    // The opener runs on its own: wait for what the player allowed it.
    size_t allowedOpens = 0;
    for (const Case& c : cases) allowedOpens += !c.opened.empty();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (box.Opened().size() < allowedOpens && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    const std::vector<platform::MessageBoxRequest> shown = play.dialogs.Shown();
    const std::vector<std::string> opened = box.Opened();
    const std::string log = box.Log();
    std::map<std::string, std::string> expected = before;
    size_t asked = 0;
    size_t logAt = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.answer) {
            // Its question names what would run, and No answers Return.
            if (asked < shown.size()) {
                EXPECT_NE(std::string(shown[asked].text).find("\n" + c.shown + "\n"), std::string::npos)
                    << shown[asked].text;
                EXPECT_EQ(shown[asked].type & (platform::MB_TYPEMASK | platform::MB_DEFBUTTON2),
                          platform::MB_YESNO | platform::MB_DEFBUTTON2);
            }
            ++asked;
        }
        const bool yes = c.answer == platform::IDYES;
        const bool program = c.call.native == 161;
        const std::string line = !c.answer ? std::string(kMayNotOpen) + c.shown + kNotOurs
                                 : program ? (yes ? kRan : kNotRan) + c.shown
                                           : (yes ? kOpen : kNotOpen) + c.shown;
        const size_t at = log.find(line + "\r\n", logAt);
        EXPECT_NE(at, std::string::npos) << "no log line \"" << line << "\" in order in\n" << log;
        if (at != std::string::npos) logAt = at;
        if (!c.made.empty())
            expected["outside/" + c.made] = program && c.call.text.find("echo") != std::string::npos ? "PWNED\n" : "";
        if (!c.opened.empty()) EXPECT_NE(std::find(opened.begin(), opened.end(), c.opened), opened.end());
    }
    EXPECT_EQ(asked, shown.size()) << "questions asked";
    if (!opened.empty()) {
        std::string all;
        for (const std::string& o : opened) all += o + "\n";
        expected["opened.txt"] = all;
    }
    EXPECT_EQ(opened.size(), allowedOpens);
    // Outside the game and save folders only what the player allowed changed.
    EXPECT_EQ(box.Snapshot(), expected);
}

TEST(HostDoorsPlay, SingleThread) { PlayHostileGame(false); }
TEST(HostDoorsPlay, WorkerThread) { PlayHostileGame(true); }

}  // namespace
}  // namespace pmk::e2e
