#pragma once
// A hostile game folder for the natives that reach the host (161 runs a
// program, 802 and 804 hand the desktop's opener a path): its main script
// makes the calls given, one after another, and ends. Beside the game, in a
// sandbox folder, lie a folder outside the game that the calls aim at and a
// stand-in for the desktop's opener (xdg-open, first on the PATH given to the
// game) that notes what it is handed. A snapshot of the sandbox without the
// game folder (which holds the save folder) shows what a play changed outside.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace pmk::testsupport {

struct HostCall {
    uint32_t native;   // 161, 802 or 804
    std::string text;  // the command line or path, Shift-JIS
    int32_t wait = 1;  // 161's wait mode
};

class HostDoorsSandbox {
public:
    // The sandbox is root; the game folder is root/game.
    explicit HostDoorsSandbox(const TempFolder& root);

    // The game named name (its boxes' caption; its window is "name Window"), 640 x 480 in a window, the start-up log
    // on, saves in its SAVEDATA folder; with a MANUAL.TXT of its own, a RUN.SH marked to run and a GAME.DESKTOP
    // launcher.
    void WriteGame(const std::vector<HostCall>& calls, uint8_t runMode, const std::string& name) const;

    // A name in the folder outside the game: its host path and its engine path.
    std::string Outside(const std::string& name) const { return root_.Host() + "/outside/" + name; }
    std::string OutsideEngine(const std::string& name) const { return root_.EnginePath("outside\\" + name); }
    // The PATH for the game, the opener's stand-in first.
    std::string PathWithOpener() const;
    // What the opener was handed, a line a call.
    std::vector<std::string> Opened() const;
    // Every file and folder below the sandbox outside the game folder: relative path -> content
    // ("<folder>" for a folder).
    std::map<std::string, std::string> Snapshot() const;
    // SYS_LOG.TXT as it stands.
    std::string Log() const;

    const std::string game;

private:
    const TempFolder& root_;
};

}  // namespace pmk::testsupport
