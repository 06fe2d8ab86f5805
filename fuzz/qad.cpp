// QAD animation-data files read from memory, then every query over the result.
#include <cstdint>
#include <cstring>

#include "framework/core/MemoryStream.h"
#include "platform/files/GlobalMemory.h"
#include "resources/QadAnimationData.h"

// Loads the input through a memory stream and, once it is accepted, checks records against
// sections, trapping when they disagree. String lengths go into a volatile sink, so the compiler
// must keep the reads that walk each name to its NUL.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* stream = new pmk::MemoryStream;
    void* block = platform::GlobalAlloc(0, size ? size : 1);
    if (size) std::memcpy(block, data, size);
    stream->Attach(block, static_cast<uint32_t>(size));
    pmk::QadAnimationData animation;
    if (animation.Load(*stream) == 0) {
        volatile size_t sink = 0;
        const int32_t records = animation.GetRecordCount();
        for (int32_t i = 0; i < records; ++i) {
            if (const char* label = animation.GetLabel(i)) sink = sink + std::strlen(label);
            int32_t offset = 0;
            const int32_t section = animation.FindSection(i, &offset);
            if (section < 0 || animation.GetSectionStart(section) + offset != i) __builtin_trap();
        }
        for (int32_t s = 0; s < animation.GetSectionCount(); ++s) {
            const int32_t start = animation.GetSectionStart(s), end = animation.GetSectionEnd(s);
            // The end is inclusive, so an empty section ends one below its start: start 4 with end
            // 3 passes, end 2 traps.
            if (start < 0 || end < start - 1 || end >= records) __builtin_trap();
        }
        for (int32_t i = 0; i < animation.GetImageCount(); ++i)
            sink = sink + std::strlen(animation.GetImages()[i].name);
    } else if (animation.GetRecordCount() != 0) {
        // A refused load must leave no records behind.
        __builtin_trap();
    }
    stream->Release();
    return 0;
}
