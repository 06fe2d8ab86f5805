// Motion texts on any bytes: parsed for a sprite, a coloured rectangle or a
// layer (the first byte picks), every segment evaluated straight and on the
// spline, and the one-shot end state taken. The two passes of the parser
// must agree, so the record count always matches what was filled.
#include <cstdint>
#include <string>

#include "effects/motion/MotionPath.h"
#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "tests/support/MotionFixtures.h"
#include "tests/support/RecordingTvpgl.h"

namespace {

struct World {
    World() {
        pmk::InitBlendTables();
        pmk::gTrigTables = &tables;
        scene.SetBackground(800, 600);
    }
    platform::ManualClock clock{0};
    platform::ScopedClock scoped{&clock};
    pmk::testsupport::RecordingTvpgl library;
    pmk::TrigTables tables;
    pmk::testsupport::MotionScene scene;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const pmk::Drawable* drawable = nullptr;
    const pmk::Layer* layer = nullptr;
    switch (data[0] % 3) {
    case 0: drawable = &world.scene.sprite; break;
    case 1: drawable = &world.scene.rect; break;
    default: layer = world.scene.layer(); break;
    }
    pmk::MotionPath path;
    if (path.Parse(text.c_str(), drawable, layer) == 0) {
        const int32_t count = path.RecordCount();
        if (count < 2 || path.Key(0).kind != pmk::MotionKey::kPosition) __builtin_trap();
        const pmk::MotionKey* from = &path.Key(0);
        for (int32_t i = 1; i < count; ++i) {
            const pmk::MotionKey& k = path.Key(i);
            if (k.kind > pmk::MotionKey::kPivot) __builtin_trap();
            if (k.kind != pmk::MotionKey::kPosition) continue;
            int32_t x = 0, y = 0;
            for (double t : {0.0, 0.37, 1.0}) {
                path.EvalCubic(*from, k, t, &x, &y);
                pmk::MotionPath::EvalLinear(*from, k, t, &x, &y);
            }
            from = &k;
        }
        if (path.LastPositionKey() >= count) __builtin_trap();
    } else if (path.RecordCount() != 0) {
        __builtin_trap();
    }
    pmk::MotionEndState end;
    pmk::EvaluateMotionPath(text.c_str(), drawable, layer, &end);
    return 0;
}
