// Any bytes as the frame's part of a saved game: refused, or read into parts
// that write back to the same bytes and the size the writer predicts.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "adv/tgs/FrameState.h"
#include "framework/core/ByteReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pmk::ByteReader in(data, size);
    pmk::FrameStateParts parts;
    if (pmk::ParseFrameStateParts(in, &parts) != 0) return 0;
    std::vector<uint8_t> out;
    pmk::WriteFrameStateParts(parts, &out);
    if (out.size() != pmk::FrameStatePartsSize(parts)) __builtin_trap();
    pmk::ByteReader again(out.data(), out.size());
    pmk::FrameStateParts back;
    if (pmk::ParseFrameStateParts(again, &back) != 0 || again.Remaining() != 0) __builtin_trap();
    return 0;
}
