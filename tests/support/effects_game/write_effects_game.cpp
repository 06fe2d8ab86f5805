// write_effects_game FOLDER: writes the effects game into FOLDER.
#include <cstdio>
#include <exception>

#include "tests/support/effects_game/EffectsGame.h"

// Writes the game into the one folder named, exiting with 2 on a wrong argument count, 1 on a
// std::exception, otherwise 0.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        pmk::testsupport::WriteEffectsGame(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
