/*
 * Writes a game whose main script makes a list of host calls, and reports what they left behind.
 * The constructor lays out the sandbox, WriteGame fills the game folder, and the test plays the
 * game with PathWithOpener as its PATH. Opened, Snapshot and Log then read the results from disk
 * afresh at each call.
 */
#include "tests/support/HostDoorsGame.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/SettingsFiles.h"
#include "tests/support/SobAssembler.h"

namespace pmk::testsupport {

namespace {

constexpr int kStartupLogByte = 14;

// A file that is not there reads as an empty string, so Opened gives no lines and Log an empty
// text before anything is written.
std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Only a reference to root is kept, so the TempFolder must outlive the sandbox.
HostDoorsSandbox::HostDoorsSandbox(const TempFolder& root) : game(root.Host() + "/game"), root_(root) {
    root.MakeHostFolder("outside");
    root.WriteHostFile("outside/secret.txt", std::string("the player's own\n"));
    // The desktop's opener, as it is handed its target.
    root.WriteHostFile("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + root.Host() + "/opened.txt'\n");
    ::chmod((root.Host() + "/bin/xdg-open").c_str(), 0755);
}

void HostDoorsSandbox::WriteGame(const std::vector<HostCall>& calls, uint8_t runMode, const std::string& name) const {
    const std::string folder = "game/";
    root_.WriteHostFile(folder + "Script/QL_APP.SYS", WindowSettingsFile(WindowSettingsFields{}));
    root_.WriteHostFile(folder + "Script/ql_app.inf", AppInfoFile(1, 0, 0, {name, name + " Window", "", "", ""}));
    std::vector<uint8_t> engine = {runMode, 1, 1, 1, 1, 1};
    // Grows the six bytes to 15, with zeros in 6 to 14, so that the log byte at index 14 exists
    // before it is set.
    engine.resize(kStartupLogByte + 1, 0);
    engine[kStartupLogByte] = 1;
    root_.WriteHostFile(folder + "User.Cfg", UserConfigFile(engine, 2));
    // The code comes first and refers to its data by label: call0 holds a reference to text0 and
    // the wait value, and text0 is the string itself. The calls share one result cell.
    SobAssembler main;
    for (size_t i = 0; i < calls.size(); ++i)
        main.Op(5, {NativeRef(calls[i].native), Ref("call" + std::to_string(i)), Ref("result")});
    main.Op(1);
    for (size_t i = 0; i < calls.size(); ++i) {
        const std::string n = std::to_string(i);
        main.Data("call" + n, {Ref("text" + n), Val(calls[i].wait)}).String("text" + n, calls[i].text);
    }
    main.Data("result", {Val(0)});
    root_.WriteHostFile(folder + "Script/MAIN.SOB", main.Module());
    root_.WriteHostFile(folder + "MANUAL.TXT", std::string("How to play.\n"));
    // If the script is run it creates outside/shipped-ran, which then shows up in Snapshot; the
    // launcher below leaves outside/launched in the same way.
    root_.WriteHostFile(folder + "RUN.SH", "#!/bin/sh\ntouch '" + Outside("shipped-ran") + "'\n");
    ::chmod((game + "/RUN.SH").c_str(), 0755);
    root_.WriteHostFile(folder + "GAME.DESKTOP",
                        "[Desktop Entry]\nType=Application\nName=Game\nExec=touch " + Outside("launched") + "\n");
}

std::string HostDoorsSandbox::PathWithOpener() const {
    const char* path = std::getenv("PATH");
    return root_.Host() + "/bin:" + (path ? path : "/usr/bin:/bin");
}

std::vector<std::string> HostDoorsSandbox::Opened() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadText(root_.Host() + "/opened.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::map<std::string, std::string> HostDoorsSandbox::Snapshot() const {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> seen;
    const fs::path root = root_.Host();
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), root).string();
        if (relative == "game") {
            // Leaves out the game folder and, by not descending, all that is in it. opened.txt
            // lies outside it, so a call to the opener also changes the snapshot.
            it.disable_recursion_pending();
            continue;
        }
        seen[relative] = it->is_directory() ? "<folder>" : ReadText(it->path());
    }
    return seen;
}

std::string HostDoorsSandbox::Log() const { return ReadText(game + "/SYS_LOG.TXT"); }

}  // namespace pmk::testsupport
