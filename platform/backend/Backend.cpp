/*
 * Keeps the process-wide backend pointer and the row copy backends can share for reading pictures
 * back. SetBackend's release store pairs with GetBackend's acquire load, so a thread that sees the
 * pointer also sees the backend as set up before it.
 */
#include "platform/backend/Backend.h"

#include <atomic>
#include <cstring>

#include "platform/backend/headless/HeadlessBackend.h"

namespace platform {
namespace {

std::atomic<Backend*> gBackend{nullptr};

}  // namespace

Backend& GetBackend() {
    Backend* b = gBackend.load(std::memory_order_acquire);
    return b ? *b : HeadlessBackend();
}

bool CopyFrameRows(const uint32_t* pixels, int width, int height, int wantWidth, int wantHeight, int first, int rows,
                   uint32_t* out, int pitch) {
    // Subtracting rather than adding first and rows avoids overflow: with height 480 and first
    // 470, 10 rows pass and 11 fail.
    if (width != wantWidth || height != wantHeight || width <= 0 || first < 0 || rows < 0 || first > height ||
        rows > height - first || pitch < width * 4) {
        return false;
    }
    auto* to = reinterpret_cast<uint8_t*>(out);
    for (int y = first; y < first + rows; ++y, to += pitch) {
        std::memcpy(to, pixels + size_t(y) * size_t(width), size_t(width) * 4);
    }
    return true;
}

void SetBackend(Backend* backend) { gBackend.store(backend, std::memory_order_release); }

}  // namespace platform
