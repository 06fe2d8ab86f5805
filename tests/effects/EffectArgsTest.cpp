// Argument words: texts from native pointers or checked script addresses,
// drawables from native pointers or script handles, and doubles in two words.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "display/scene/Sprite.h"
#include "effects/base/EffectArgs.h"

namespace pmk {
namespace {

// A 16-byte script memory at addresses 0x1000 .. 0x1010.
char gMemory[16];
void* Translate(ArgWord address, uint32_t size) {
    if (address < 0x1000 || address + size > 0x1010) return nullptr;
    return gMemory + (address - 0x1000);
}

struct TranslatorScope {
    TranslatorScope() : saved(gEffectAddressTranslator) { gEffectAddressTranslator = &Translate; }
    ~TranslatorScope() { gEffectAddressTranslator = saved; }
    ScriptAddressTranslator saved;
};

TEST(EffectArgs, ScriptTextsAreReadOnlyInsideScriptMemory) {
    TranslatorScope scope;
    std::memcpy(gMemory, "2.5\0abcdefghijkl", 16);  // the second text runs to the end unterminated
    const std::string native = "native";
    struct Case {
        ArgWord word;
        const char* expected;
    } cases[] = {{0x1000, "2.5"}, {0x1004, nullptr}, {0x2000, nullptr}, {0, nullptr},
                 {ToArgWord(native.c_str()), "native"}};
    for (const Case& c : cases) {
        const ArgWord block[1] = {c.word};
        const char* text = ArgText(block, 0);
        if (c.expected == nullptr) {
            EXPECT_EQ(text, nullptr) << c.word;
        } else {
            ASSERT_NE(text, nullptr) << c.word;
            EXPECT_STREQ(text, c.expected);
        }
    }
}

// Handle 7 stands for the one scripted sprite; no other handle stands for anything.
Sprite* gScripted = nullptr;
Drawable* Resolve(ArgWord handle) { return handle == 7 ? gScripted : nullptr; }

TEST(EffectArgs, ScriptDrawablesAreReachedOnlyThroughTheirHandles) {
    const ScriptDrawableResolver saved = gEffectDrawableResolver;
    gEffectDrawableResolver = &Resolve;
    auto scripted = std::make_unique<Sprite>();
    auto native = std::make_unique<Sprite>();
    gScripted = scripted.get();
    struct Case {
        ArgWord word;
        Drawable* expected;
    } cases[] = {{7, scripted.get()},
                 {8, nullptr},  // a handle that stands for nothing is never taken for an address
                 {0, nullptr},
                 {ToArgWord(static_cast<Drawable*>(native.get())), native.get()}};
    for (const Case& c : cases) {
        const ArgWord block[1] = {c.word};
        EXPECT_EQ(ArgDrawable(block, 0), c.expected) << c.word;
    }
    gEffectDrawableResolver = saved;
    gScripted = nullptr;
}

TEST(EffectArgs, DoublesTravelLowWordFirst) {
    for (double v : {0.0, 1.5, -0.25, 1e300}) {
        ArgWord block[2];
        DoubleToWords(v, &block[0], &block[1]);
        EXPECT_EQ(ArgDouble(block, 0), v);
    }
    ArgWord one[2];
    DoubleToWords(1.0, &one[0], &one[1]);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(one[1], 0x3FF00000);
    EXPECT_DOUBLE_EQ(TextToDouble(nullptr, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(TextToDouble("-2", 0.0), -2.0);
}

}  // namespace
}  // namespace pmk
