// Every transition keyword set up with fuzzed words and texts on a 64 x 48
// canvas and run for a few banded frames. Input: one byte picking the
// keyword, 8 little-endian words, then NUL-separated texts that replace the
// words the keyword reads as texts. The rule image word picks none, an 8-bit
// or a 32-bit rule image.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "display/device/Canvas.h"
#include "effects/base/SubtractiveRandom.h"
#include "effects/transitions/TransitionCatalog.h"
#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "resources/TcpObjectManager.h"
#include "tests/support/RecordingTvpgl.h"
#include "tests/support/TransitionDriver.h"

namespace {

struct Keyword {
    const char* name;
    std::vector<int> texts;
};

const Keyword kKeywords[] = {
    {"cross", {}},    {"rule", {}},      {"scroll", {3}},    {"wave", {}},   {"mosaic", {}},
    {"rotaxis", {}},  {"trans", {}},     {"tone", {}},       {"quake", {4}}, {"zoomflip", {}},
    {"rotcenter", {}}, {"addsub", {}},   {"hblur", {}},      {"ripple", {4, 5}},
};
constexpr int kWords = 8;

struct World {
    World() {
        pmk::InitBlendTables();
        pmk::gTrigTables = &tables;
        pmk::gSharedRandom.Seed(1);
        pmk::RegisterStartupTransitions(registry);
        pmk::RegisterHostTransitions(registry);
        canvas.Create(64, 48, 32, true);
    }
    platform::ManualClock clock{0};
    platform::ScopedClock scoped{&clock};
    pmk::testsupport::RecordingTvpgl library;
    pmk::TrigTables tables;
    pmk::TcpObjectManager registry;
    pmk::MemoryCanvas canvas;
    std::unique_ptr<pmk::ImageSurface> rule8 = pmk::testsupport::MakeRuleImage(64, 48, 8);
    std::unique_ptr<pmk::ImageSurface> rule32 = pmk::testsupport::MakeRuleImage(64, 48, 32);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size < 1 + kWords * 4) return 0;
    const Keyword& k = kKeywords[data[0] % std::size(kKeywords)];
    std::vector<pmk::ArgWord> words(kWords);
    for (int i = 0; i < kWords; ++i) {
        int32_t v;
        std::memcpy(&v, data + 1 + i * 4, 4);
        words[i] = v;
    }
    // Keep runs short enough to reach their end in a few frames now and then.
    words[std::strcmp(k.name, "quake") == 0 ? 3 : 0] &= 0x7FFF;
    std::vector<std::string> texts;
    const char* rest = reinterpret_cast<const char*>(data + 1 + kWords * 4);
    std::string all(rest, size - 1 - kWords * 4);
    for (size_t at = 0; at <= all.size() && texts.size() < k.texts.size();) {
        const size_t end = all.find('\0', at);
        texts.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    for (size_t i = 0; i < k.texts.size(); ++i)
        words[k.texts[i]] = i < texts.size() ? pmk::ToArgWord(texts[i].c_str()) : 0;
    if (std::strcmp(k.name, "rule") == 0) {
        const uint32_t pick = static_cast<uint32_t>(words[1]) % 3;
        words[1] = pick == 0 ? 0 : pmk::ToArgWord(pick == 1 ? world.rule8.get() : world.rule32.get());
    }
    pmk::TransitionObject* t = world.registry.CreateObjectWith(&world.canvas, k.name, words);
    if (t == nullptr) return 0;
    pmk::testsupport::TransitionDriver driver(64, 48);
    const uint32_t step = (static_cast<uint32_t>(words[7]) & 0x3FF) + 1;
    for (uint32_t frame = 0, now = static_cast<uint32_t>(words[6]); frame < 6; ++frame, now += step) {
        auto r = driver.Frame(*t, now, (frame & 1) == 0);
        if (r.update != 0 || r.done != 0) break;
    }
    t->Release();
    return 0;
}
