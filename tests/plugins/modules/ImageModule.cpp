// An image decoder module. Variants leave out one export, give no object or
// throw, as the compile definitions say.
#include <cstring>
#include <stdexcept>

#include "resources/ImageDecoder.h"
#include "resources/PluginModuleApi.h"

namespace {

int* gDestroyed = nullptr;

// Accepts data that starts with "GIM" followed by the module's type id byte.
class TestDecoder : public pmk::ImageDecoder {
public:
    ~TestDecoder() override {
        if (gDestroyed != nullptr) {
            ++*gDestroyed;
        }
    }
    bool IsSupported(const void* data, uint32_t size, const char*) override {
        const auto* b = static_cast<const unsigned char*>(data);
        return size >= 4 && std::memcmp(b, "GIM", 3) == 0 && b[3] == MODULE_TYPE;
    }
    int Load(const void*, uint32_t, pmk::ImageTargetRequestFunc, void*, bool, pmk::ImageProgressFunc, void*) override {
        return -2;
    }
    int Decode(const void*, uint32_t, void**, void**, pmk::ImageProgressFunc, void*) override { return 3; }
    int Save(int32_t, const void*, int32_t, int32_t, int32_t, int32_t, pmk::ImageWriteFunc, void*, const uint32_t*,
             pmk::ImageProgressFunc, void*) override {
        return -2;
    }
};

}  // namespace

// Test hook: counts destroyed decoders into *counter.
PMK_PLUGIN_EXPORT void PmkTestSetCounter(int* counter) { gDestroyed = counter; }

#ifndef OMIT_TYPE
PMK_PLUGIN_EXPORT int32_t GetGllType() {
#ifdef THROW_IN_TYPE
    throw std::runtime_error("broken module");
#endif
    return MODULE_TYPE;
}
#endif

#ifndef OMIT_TYPESTRING
PMK_PLUGIN_EXPORT const char* GetGllTypeString() { return "Test image format"; }
#endif

#ifndef OMIT_EXT
PMK_PLUGIN_EXPORT const char* GetGllSupportExt() { return "GIM\0ALT\0"; }
#endif

#ifndef OMIT_ASSIST
PMK_PLUGIN_EXPORT int GllAssistFunc(pmk::ArgWord, ...) { return 0; }
#endif

#ifndef OMIT_ASSIST2
// Answers the sum of its first two words plus the type id.
PMK_PLUGIN_EXPORT int GllAssistFunc2(const pmk::ArgWord* args) {
    return pmk::ArgInt(args, 0) + pmk::ArgInt(args, 1) + MODULE_TYPE;
}
#endif

#ifndef OMIT_OBJECT
PMK_PLUGIN_EXPORT pmk::ImageDecoder* GetGllLoadObject() {
#ifdef NULL_OBJECT
    return nullptr;
#else
    return new TestDecoder;
#endif
}
#endif

#ifndef OMIT_CONFIG
PMK_PLUGIN_EXPORT int GllConfigDlg(void*) { return 0; }
#endif
