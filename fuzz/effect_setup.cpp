// Every effect keyword set up with fuzzed words and texts on a 64 x 48 layer
// over a 64 x 48 coordinate-coded background (and a next scene), then run for
// a bounded number of ticks, commanded once and killed. Input: one byte
// picking the keyword, 24 little-endian words, then NUL-separated texts that
// replace the words the keyword reads as texts.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "effects/EffectCatalog.h"
#include "effects/base/SubtractiveRandom.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "resources/EffectObject.h"
#include "tests/support/EffectFixtures.h"
#include "tests/support/RecordingTvpgl.h"

namespace {

struct Keyword {
    const char* name;
    std::vector<int> texts;  // word positions read as texts
    int countWord;           // a word kept small (a count or table length), or -1
    int nullWord = -1;       // a word that must be null to pick the form, or -1
    // The zoom blur's filter word, kept to the nearest-pixel stretch: the
    // library's filtered stretch makes a scratch image of the whole stretched
    // size, which a large zoom makes gigabytes (left to the library), or -1.
    int filterWord = -1;
};

const Keyword kKeywords[] = {
    {"bg_zoom", {2, 3}, -1},          {"bg_rot", {3, 4}, -1},
    {"bg_blur", {0, 4, 5}, -1, -1, 9}, {"bg_blur", {3, 4, 5, 6, 9, 10}, -1, 0, 14},
    {"bg_rast", {}, 1},               {"bg_haze", {0}, 1},
    {"bg_loop", {}, -1},              {"bg_cross", {}, -1},
    {"quake", {4}, -1},               {"noise", {}, -1},
    {"paper", {4}, 0},                {"light", {4}, 0},
    {"snow", {4}, 0},                 {"rain", {4}, 0},
};
constexpr int kWords = 24;

struct World {
    World() {
        pmk::InitBlendTables();
        pmk::gTrigTables = &tables;
        pmk::ConnectScreenEffectRandom();
        pmk::gSharedRandom.Seed(1);
        for (const auto& k : kKeywords) {
            if (const pmk::BuiltInEffect* e = pmk::FindBuiltInEffect(k.name)) factories.push_back(e->factory);
        }
    }
    platform::ManualClock clock{0};
    platform::ScopedClock scoped{&clock};
    pmk::testsupport::RecordingTvpgl library;
    pmk::TrigTables tables;
    std::vector<pmk::EffectFactoryFunc> factories;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size < 1 + kWords * 4) return 0;
    const Keyword& keyword = kKeywords[data[0] % std::size(kKeywords)];
    const pmk::BuiltInEffect* built = pmk::FindBuiltInEffect(keyword.name);
    if (built == nullptr) return 0;
    std::vector<pmk::ArgWord> words(kWords);
    for (int i = 0; i < kWords; ++i) {
        int32_t w;
        std::memcpy(&w, data + 1 + i * 4, 4);
        words[static_cast<size_t>(i)] = w;
    }
    if (keyword.countWord >= 0) words[static_cast<size_t>(keyword.countWord)] &= 0x3FF;
    if (keyword.nullWord >= 0) words[static_cast<size_t>(keyword.nullWord)] = 0;
    if (keyword.filterWord >= 0) words[static_cast<size_t>(keyword.filterWord)] &= ~0x0F;
    // Texts: the rest split at NULs, each kept alive in its own string.
    std::vector<std::string> texts;
    const char* rest = reinterpret_cast<const char*>(data + 1 + kWords * 4);
    const size_t restSize = size - 1 - kWords * 4;
    size_t start = 0;
    for (size_t i = 0; i <= restSize && texts.size() < keyword.texts.size(); ++i) {
        if (i == restSize || rest[i] == '\0') {
            texts.emplace_back(rest + start, i - start);
            start = i + 1;
        }
    }
    for (size_t i = 0; i < keyword.texts.size(); ++i) {
        words[static_cast<size_t>(keyword.texts[i])] = i < texts.size() ? pmk::ToArgWord(texts[i].c_str()) : 0;
    }

    pmk::testsupport::EffectScene scene(64, 48);
    scene.SetBackground(64 + (data[0] >> 4), 48 + (data[1] & 15));
    scene.SetBackground(64, 48, true);
    pmk::TimerTaskList list;
    pmk::EffectObject* effect = built->factory(0);
    if (effect == nullptr) return 0;
    if (effect->SetupV(&list, scene.Target(), words.data()) != 0) {
        effect->Release();
        return 0;
    }
    pmk::TaskBase* holder = effect;
    effect->SetOwnerSlot(&holder);
    for (uint32_t tick = 0; tick < 40 && holder != nullptr; ++tick) {
        list.RunDue(tick * 37);
        if (tick == 20 && holder != nullptr) effect->CommandV(words.data() + 1);
    }
    if (holder != nullptr) list.Kill(holder);
    list.RunDue(100000);
    return 0;
}
