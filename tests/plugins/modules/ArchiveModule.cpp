// An archive decoder module that recognises no archive.
#include "resources/ArchiveDecoder.h"
#include "resources/PluginModuleApi.h"

namespace {

// Gives a host the entry points that identify an archive module and create its decoder. Every
// GetAdlDecodeObject call makes a new TestArchiveDecoder, whose destructor adds one to the counter
// registered through PmkTestSetCounter, so a test can see that the host released it.
int* gDestroyed = nullptr;

class TestArchiveDecoder : public pmk::ArchiveDecoder {
public:
    ~TestArchiveDecoder() override {
        if (gDestroyed != nullptr) {
            ++*gDestroyed;
        }
    }
    pmk::Archive* Open(const char*, platform::HFILE, int* error) override {
        if (error != nullptr) {
            *error = pmk::kAdlUnrecognised;
        }
        return nullptr;
    }
};

}  // namespace

PMK_PLUGIN_EXPORT void PmkTestSetCounter(int* counter) { gDestroyed = counter; }

PMK_PLUGIN_EXPORT int32_t GetAdlType() { return 9; }

PMK_PLUGIN_EXPORT const char* GetAdlTypeString() { return "Test archive format"; }

// The literal's own terminator follows the written one, so the list ends in two NULs.
PMK_PLUGIN_EXPORT const char* GetAdlSupportExt() { return "ARC\0PAK\0"; }

PMK_PLUGIN_EXPORT int AdlAssistFunc(pmk::ArgWord, ...) { return 0; }

// The decoder's settings as one block: answers the mode word.
PMK_PLUGIN_EXPORT int AdlAssistFunc2(const pmk::ArgWord* args) { return pmk::ArgInt(args, 0); }

PMK_PLUGIN_EXPORT pmk::ArchiveDecoder* GetAdlDecodeObject() { return new TestArchiveDecoder; }
