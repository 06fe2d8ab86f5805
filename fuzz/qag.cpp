// QAG animation files read from memory, with 32-bit and 8-bit pictures.
#include <cstdint>
#include <cstring>

#include "framework/core/MemoryStream.h"
#include "fuzz/ImageFuzzCommon.h"
#include "graphics/QagAnimationData.h"
#include "platform/files/GlobalMemory.h"

// Loads the same bytes twice, once for each value of the loader's picture flag, each time through
// a fresh block, stream and animation object. An accepted file has its sequence starts checked
// against the record count; a refused one must leave neither records nor pictures.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pmk::fuzz::Manager();
    for (bool want8 : {false, true}) {
        auto* stream = new pmk::MemoryStream;
        void* block = platform::GlobalAlloc(0, size ? size : 1);
        if (size) std::memcpy(block, data, size);
        stream->Attach(block, static_cast<uint32_t>(size));
        pmk::QagAnimationData animation;
        if (animation.Load(*stream, want8) == 0) {
            // Every sequence start lies inside the records.
            for (int i = 0; i < animation.GetSequenceCount(); ++i) {
                const int32_t start = animation.GetSequenceStarts()[i];
                // With no records, any sequence at all traps, since no start can meet both bounds.
                if (start < 0 || start >= animation.GetRecordCount()) __builtin_trap();
            }
        } else if (animation.GetRecordCount() != 0 || animation.GetPictures()) {
            __builtin_trap();
        }
        stream->Release();
    }
    return 0;
}
