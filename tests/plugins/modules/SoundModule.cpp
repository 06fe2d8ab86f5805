// A sound decoder module whose object opens nothing.
#include "resources/PluginModuleApi.h"
#include "resources/SoundPluginModule.h"

namespace {

// Describes a sound module and creates its object, while every attempt to open a sound is refused
// with error 1 and no decoder. Objects from GetSllDecodeObject report their destruction through
// the counter set by PmkTestSetCounter; until one is set, destruction goes uncounted.
int* gDestroyed = nullptr;

class TestSoundModule : public pmk::SoundPluginModule {
public:
    ~TestSoundModule() override {
        if (gDestroyed != nullptr) {
            ++*gDestroyed;
        }
    }
    pmk::SoundDecoder* OpenDecoder(pmk::File*, int* error) override {
        if (error != nullptr) {
            *error = 1;
        }
        return nullptr;
    }
};

}  // namespace

PMK_PLUGIN_EXPORT void PmkTestSetCounter(int* counter) { gDestroyed = counter; }

PMK_PLUGIN_EXPORT int32_t GetSllType() { return 7; }

PMK_PLUGIN_EXPORT const char* GetSllTypeString() { return "Test sound format"; }

// The written NUL and the literal's own one together close the list.
PMK_PLUGIN_EXPORT const char* GetSllSupportExt() { return "SND\0"; }

PMK_PLUGIN_EXPORT int SllAssistFunc(pmk::ArgWord, ...) { return 0; }

PMK_PLUGIN_EXPORT int SllAssistFunc2(const pmk::ArgWord*) { return 0; }

PMK_PLUGIN_EXPORT pmk::SoundPluginModule* GetSllDecodeObject() { return new TestSoundModule; }
