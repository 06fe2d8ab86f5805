// pellmark-sample [--animated-cursor] FOLDER: writes the sample game into FOLDER
// (with the option, its wait cursor animates as a real game's does). The game is
// written into a fresh folder beside it and renamed into place, so FOLDER is
// either the old game or the whole new one, never a half-written mix.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "tests/support/sample_game/SampleGame.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const char* usage = "usage: pellmark-sample [--animated-cursor] FOLDER\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    const bool animatedCursor = argc == 3 && std::string(argv[1]) == "--animated-cursor";
    // A folder named like an option would be written where the player asked for help or mistyped;
    // "./-name" still writes one.
    if ((argc != 2 && !animatedCursor) || argv[argc - 1][0] == '-') {
        std::fputs(usage, stderr);
        return 2;
    }
    fs::path target = fs::absolute(argv[argc - 1]).lexically_normal();
    // "FOLDER/" names the folder itself.
    if (!target.has_filename()) target = target.parent_path();
    const fs::path parent = target.parent_path();
    const std::string stem = target.filename().string();
    const std::string tag = std::to_string(getpid());
    const fs::path fresh = parent / ("." + stem + ".new-" + tag);
    const fs::path old = parent / ("." + stem + ".old-" + tag);
    std::error_code ec;
    fs::create_directories(parent, ec);
    fs::remove_all(fresh, ec);
    // The saves go to the player's documents folder: rewriting the game must not take them along.
    if (!pmk::testsupport::WriteSampleGame(fresh.string(), 0, animatedCursor)) {
        std::fprintf(stderr, "pellmark-sample: cannot write %s\n", fresh.c_str());
        fs::remove_all(fresh, ec);
        return 1;
    }
    // A folder cannot replace a non-empty one in a single rename: the old one steps aside first.
    const bool hadOld = fs::exists(target, ec);
    if (hadOld) {
        fs::rename(target, old, ec);
        if (ec) {
            std::fprintf(stderr, "pellmark-sample: cannot move %s aside: %s\n", target.c_str(), ec.message().c_str());
            fs::remove_all(fresh, ec);
            return 1;
        }
    }
    fs::rename(fresh, target, ec);
    if (ec) {
        std::fprintf(stderr, "pellmark-sample: cannot rename into %s: %s\n", target.c_str(), ec.message().c_str());
        if (hadOld) fs::rename(old, target, ec);
        fs::remove_all(fresh, ec);
        return 1;
    }
    if (hadOld) fs::remove_all(old, ec);
    return 0;
}
