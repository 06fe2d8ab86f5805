// QAD animation data on any bytes played by bg_anime on a layer: set up to
// load and play at once (looping or not, frame skip on or off, as the last
// byte says), run for a bounded number of ticks with a loop break and a
// pause among them, then killed. The image files are not there, so every
// slot is empty: the records, sections and loop marks are what is exercised.
#include <cstdint>
#include <cstring>

#include "effects/background/BgAnimeEffect.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "platform/files/GlobalMemory.h"
#include "resources/QadAnimationData.h"
#include "tests/support/EffectFixtures.h"

namespace {

struct World {
    World() { pmk::InitBlendTables(); }
    platform::ManualClock clock{0};
    platform::ScopedClock scoped{&clock};
    pmk::testsupport::EffectScene scene{32, 24};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size == 0) return 0;
    const uint8_t options = data[size - 1];
    auto* stream = new pmk::MemoryStream;
    void* block = platform::GlobalAlloc(0, size);
    std::memcpy(block, data, size);
    stream->Attach(block, static_cast<uint32_t>(size));
    pmk::QadAnimationData animation;
    const int loaded = animation.Load(*stream);
    stream->Release();
    // Frames beyond a small size would only spend the run allocating.
    if (loaded != 0 || animation.GetFrameWidth() > 1024 || animation.GetFrameHeight() > 1024) return 0;
    pmk::gBgAnimeFrameSkip = (options & 2) != 0;
    pmk::TimerTaskList list;
    auto* effect = pmk::BgAnimeEffect::Create(0);
    const int r = effect->Setup(
        &list, world.scene.Target(),
        {pmk::ToArgWord(&animation), pmk::ToArgWord("ANIME"), (options >> 4) & 3, options >> 6, options & 1, 1});
    if (r != 0) {
        effect->Release();
        return 0;
    }
    // An error ends the effect inside the list's run: the slot then reads null.
    pmk::TaskBase* holder = effect;
    effect->SetOwnerSlot(&holder);
    for (uint32_t t = 0, i = 0; i < 64 && holder != nullptr; ++i, t += 37 + (i % 5) * 400) {
        list.RunDue(t);
        if (holder == nullptr) break;
        if (i == 20) effect->Command({5});
        if (i == 30) effect->Command({2});
        if (i == 33) effect->Command({3});
        effect->Query({4});
        effect->Query({5});
    }
    list.Clear();
    return 0;
}
