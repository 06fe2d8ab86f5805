// The sound block of a save file, read back by the sound manager.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/SoundManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes, so any read past it is caught.
    std::vector<uint8_t> block(data, data + size);
    pmk::SoundManager manager;
    const uint8_t* cursor = block.data();
    if (manager.LoadState(&cursor, uint32_t(block.size())) == 0) {
        if (cursor < block.data() || cursor > block.data() + block.size()) __builtin_trap();
    }
    return 0;
}
