// write_game GAME FOLDER: writes one of the other hands' games into FOLDER,
// for a play in the window.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tests/support/effects_game/EffectsGame.h"
#include "tests/support/motion_game/MotionGame.h"
#include "tests/support/other_game/OtherGame.h"
#include "tests/support/text_game/TextGame.h"
#include "tests/support/typed_name_game/TypedNameGame.h"

namespace {

struct Game {
    const char* name;
    void (*write)(const std::string&);
};
// The names are the accepted first arguments. The usage text in main spells them out by hand, so a
// new entry needs a change there too.
constexpr Game kGames[] = {
    {"other", pmk::testsupport::WriteOtherGame},
    {"effects", pmk::testsupport::WriteEffectsGame},
    {"text", pmk::testsupport::WriteTextGame},
    {"motion", pmk::testsupport::WriteMotionGame},
    {"name", pmk::testsupport::WriteTypedNameGameForPlay},
};

}  // namespace

int main(int argc, char** argv) {
    for (const Game& game : kGames) {
        // The count is tested before argv[1] is read. With a wrong count or an unknown name the
        // loop skips every entry and main ends at the usage text with 2, while a failed write ends
        // with 1.
        if (argc != 3 || std::strcmp(argv[1], game.name) != 0) continue;
        try {
            game.write(argv[2]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "usage: %s other|effects|text|motion|name FOLDER\n", argv[0]);
    return 2;
}
