#include "platform/backend/Backend.h"

#include <atomic>

#include "platform/backend/headless/HeadlessBackend.h"

namespace platform {
namespace {

std::atomic<Backend*> gBackend{nullptr};

}  // namespace

Backend& GetBackend() {
    Backend* b = gBackend.load(std::memory_order_acquire);
    return b ? *b : HeadlessBackend();
}

void SetBackend(Backend* backend) { gBackend.store(backend, std::memory_order_release); }

}  // namespace platform
