// An effect object module: objects fx_a and fx_b of type 1, fx_c of type 2
// (the first OBJECT_COUNT of them). Init accepts a block whose first word is
// non-zero and keeps the text its second word points at.
#include <cstdarg>

#include "resources/EffectObject.h"
#include "resources/PluginModuleApi.h"

namespace {

int* gDestroyed = nullptr;
const char* gLastText = nullptr;

const char* const kNames[] = {"fx_a", "fx_b", "fx_c"};

class TestEffect : public pmk::EffectObject {
public:
    int Update(uint32_t) override { return 1; }
    void Finish() override {}
    const char* GetName() const override { return "fx"; }
    uint8_t GetKind() const override { return 1; }
    int SetupV(pmk::TimerTaskList*, void*, const pmk::ArgWord*) override { return 1; }
    ~TestEffect() override {
        if (gDestroyed != nullptr) {
            ++*gDestroyed;
        }
    }
    int Init(const pmk::ArgWord* args) override {
        if (args == nullptr || pmk::ArgInt(args, 0) == 0) {
            return 1;
        }
        gLastText = pmk::ArgPointer<const char>(args, 1);
        return 0;
    }
};

}  // namespace

PMK_PLUGIN_EXPORT void PmkTestSetCounter(int* counter) { gDestroyed = counter; }

PMK_PLUGIN_EXPORT const char* PmkTestLastText() { return gLastText; }

PMK_PLUGIN_EXPORT int32_t GetObjectNum() { return OBJECT_COUNT; }

PMK_PLUGIN_EXPORT const char* GetObjectName(int32_t i) { return kNames[i]; }

#ifndef OMIT_TYPE
// Only the low byte counts.
PMK_PLUGIN_EXPORT int32_t GetObjectType(int32_t i) {
    const int32_t types[] = {1, 1, 2};
    return 0x7700 | types[i];
}
#endif

PMK_PLUGIN_EXPORT pmk::EffectObject* GetObject(int32_t) { return new TestEffect; }

#ifndef OMIT_ASSIST
// The block form: the sum of the first two words.
PMK_PLUGIN_EXPORT int CallbackAssistFunc2(const pmk::ArgWord* args) {
    return pmk::ArgInt(args, 0) + pmk::ArgInt(args, 1);
}

// The same two words passed one by one, gathered into a block.
PMK_PLUGIN_EXPORT int CallbackAssistFunc(pmk::ArgWord first, ...) {
    va_list ap;
    va_start(ap, first);
    const pmk::ArgWord block[2] = {first, va_arg(ap, pmk::ArgWord)};
    va_end(ap);
    return CallbackAssistFunc2(block);
}
#endif
