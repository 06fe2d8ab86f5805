// Every wipe kind created with fuzzed words over a 64 x 48 target and source
// and run to its end on the task list. Input: the kind byte, then the
// duration, x, y and p7..p12 as little-endian words, then the update steps.
#include <cstdint>
#include <cstring>
#include <memory>

#include "effects/wipes/WipeEffect.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "tests/support/EffectFixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (pmk::InitBlendTables(), true);
    static_cast<void>(ready);
    if (size < 1 + 9 * 4) return 0;
    int32_t w[9];
    std::memcpy(w, data + 1, sizeof w);
    platform::ManualClock clock{0};
    platform::ScopedClock scoped{&clock};
    pmk::TimerTaskList list;
    pmk::WipeFactory factory(&list);
    pmk::ImageSurface target;
    target.Create(64, 48, 32, 0);
    auto source = pmk::testsupport::MakeCoordinateImage(64, 48);
    const auto duration = static_cast<uint32_t>(w[0]) & 0xFFFF;
    pmk::WipeEffect* wipe = factory.Create(data[0] % 24, duration, &target, data[0] & 0x80 ? nullptr : source.get(),
                                           w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]);
    if (wipe == nullptr) return 0;
    uint32_t now = 0;
    for (size_t i = 1 + sizeof w; i < size && factory.IsRunning(wipe); ++i) {
        now += data[i] * 4u;
        clock.SetMs(now);
        if (data[i] == 0xFF) factory.Complete(wipe);
        list.RunDue(now);
    }
    now += duration + 1;
    clock.SetMs(now);
    list.RunDue(now);
    return 0;
}
