// A credits layout script of any bytes: read, and when it makes a roll, run
// for a bounded number of ticks and killed. One small picture, "P.BMP", is
// there for picture and group lines to find.
#include <cstdint>
#include <string>
#include <vector>

#include "effects/screen/StaffRollEffect.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/EffectFixtures.h"
#include "tests/support/FakeFontService.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/RecordingTvpgl.h"

namespace {

struct World {
    World() {
        pmk::InitBlendTables();
        folder.Write("P.BMP", pmk::testsupport::BuildBmp({32, 8, -4}, std::vector<uint32_t>(32, 0xFF808080)));
        // A text line's picture grows with the square of its font size, as
        // large as the script asks; bounded here so that one input stays
        // well under a second under ASan. Smaller sizes reach the same code.
        fonts.service.maxEm = 128;
    }
    platform::ManualClock clock{0};
    platform::ScopedClock scoped{&clock};
    pmk::testsupport::RecordingTvpgl library;
    pmk::testsupport::ScopedFakeFonts fonts;
    pmk::testsupport::ImageFolder folder;
    pmk::testsupport::EffectScene scene{64, 48};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    world.folder.Write("STAFF.TXT", std::vector<uint8_t>(data, data + size));
    // The fake keeps every request; a campaign's millions of inputs would pile them up.
    world.fonts.service.requests.clear();
    pmk::TimerTaskList list;
    auto* roll = static_cast<pmk::StaffRollEffect*>(pmk::StaffRollEffect::Create(0));
    if (roll->Setup(&list, world.scene.Target(), {pmk::ToArgWord("STAFF.TXT")}) != 0) {
        roll->Release();
        return 0;
    }
    roll->Command({0, 3});
    for (uint32_t t = 1; t <= 40; ++t) list.RunDue(t * 250);
    list.Kill(roll);
    list.RunDue(100000);
    return 0;
}
