// A parts table of any bytes, loaded by sp_parts on a scene with a next
// scene, played looping for a bounded number of ticks, told to stop looping
// and killed; then loaded once more at half size into the background. Two
// small pictures, "P.BMP" and "Q.BMP", are there for part lines to find.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/base/EffectArgs.h"
#include "effects/sprite/SpPartsEffect.h"
#include "framework/core/ArgCursor.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/EffectFixtures.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/RecordingTvpgl.h"

namespace {

struct World {
    World() {
        pmk::InitBlendTables();
        pmk::gTrigTables = &tables;
        folder.Write("P.BMP", pmk::testsupport::BuildBmp({32, 8, -4}, std::vector<uint32_t>(32, 0x80808080)));
        folder.Write("Q.BMP", pmk::testsupport::BuildBmp({32, 16, -12}, std::vector<uint32_t>(192, 0xFF204080)));
        scene.SetBackground(64, 48);
    }
    platform::ManualClock clock{0};
    platform::ScopedClock scoped{&clock};
    pmk::testsupport::RecordingTvpgl library;
    pmk::TrigTables tables;
    pmk::testsupport::ImageFolder folder;
    pmk::testsupport::EffectScene scene{64, 48};
};

void Run(World& world, double scale, bool looping, bool backgroundCopy) {
    pmk::ArgWord low = 0, high = 0;
    pmk::DoubleToWords(scale, &low, &high);
    pmk::TimerTaskList list;
    auto* parts = static_cast<pmk::SpPartsEffect*>(pmk::SpPartsEffect::Create(0));
    if (parts->Setup(&list, world.scene.Target(),
                     {pmk::ToArgWord("PARTS.TXT"), 3, -2, 50, looping ? 1 : 0, low, high, 0, backgroundCopy ? 1 : 0, 1,
                      1, 0}) != 0) {
        parts->Release();
        return;
    }
    for (uint32_t t = 1; t <= 20; ++t) {
        list.RunDue(t * 97);
        // An effect that ended has been destroyed by the list.
        if (!list.Contains(parts)) return;
        if (t == 5) parts->Command({1, 0, 1});
        if (t == 8) parts->Command({2, 0, 0});
        if (t == 10) parts->Command({0});
    }
    list.Kill(parts);
    list.RunDue(100000);
}

// A zoomed part is drawn whole at its zoom every tick, as large as the table
// asks (a zoom of hundreds makes pictures of hundreds of MB). Tables with a
// larger zoom field, the fourth of a key line, are passed over so that one
// input stays well under a second under ASan; smaller zooms reach the same code.
constexpr double kMaxZoom = 8.0;

// The zoom field found as the table's reader finds it: a number read from a
// field may run on past its commas (the reader's numbers skip commas and
// brackets before their digits), and the next field starts after the next
// comma from where the number ended.
bool ZoomBeyondBound(const char* line) {
    const auto blanks = [](const char* p) {
        while (*p == ' ' || *p == '\t') ++p;
        return p;
    };
    const char* p = blanks(line);
    const auto next = [&] {
        while (*p != '\0' && *p != ',') ++p;
        if (*p == '\0') return false;
        p = blanks(p + 1);
        return true;
    };
    for (int field = 0; field < 3; ++field) {
        if (*p != '\0' && *p != ',') {
            pmk::ArgCursor cursor(p);
            int32_t v = 0;
            if (cursor.ReadInteger(&v) == 0) p = cursor.Position();
        }
        if (!next()) return false;
    }
    if (*p == '\0' || *p == ',') return false;
    pmk::ArgCursor cursor(p);
    double zoom = 0.0;
    return cursor.ReadReal(&zoom) == 0 && !(std::fabs(zoom) <= kMaxZoom);
}

bool ZoomsBeyondBound(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        // Read as the table's reader reads it: up to a NUL.
        if (ZoomBeyondBound(text.substr(start, end - start).c_str())) return true;
        start = end + 2;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (ZoomsBeyondBound(data, size)) return 0;
    world.folder.Write("PARTS.TXT", std::vector<uint8_t>(data, data + size));
    Run(world, 1.0, true, false);
    Run(world, 0.5, false, true);
    return 0;
}
