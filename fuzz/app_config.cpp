// APP_CFG.DAT as a save folder holds it, and the scripts' keys over what it gave.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "adv/app/AppConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> exact(data, data + size);
    pmk::AppConfig config;
    if (!config.Load(exact.data(), exact.size())) return 0;
    for (const pmk::AppConfigKey& k : pmk::AppConfig::Keys()) {
        if (k.width == 0) continue;  // the key without a field
        const intptr_t value = config.ReadKey(k.group, k.index);
        if (k.width == 32) {
            // The face text may fill its field without a NUL: reading stays inside the record.
            const char* face = reinterpret_cast<const char*>(value);
            (void)strnlen(face, pmk::AppConfig::kSize - k.offset);
            if (config.WriteKey(k.group, k.index, value) != 0) __builtin_trap();
            if (strnlen(face, 32) > 31) __builtin_trap();
        } else if (config.WriteKey(k.group, k.index, value) != 0) {
            __builtin_trap();
        }
    }
    const std::vector<uint8_t> file = config.File();
    pmk::AppConfig again;
    if (!again.Load(file.data(), file.size()) || std::memcmp(again.Bytes(), config.Bytes(), config.kSize) != 0)
        __builtin_trap();
    return 0;
}
