/*
 * Holds the movies' sound device in one atomic pointer, so a thread that loads it sees the prior
 * setup.
 */
#include <atomic>

#include "platform/modules/movie/MovieModule.h"

namespace platform {

namespace {
std::atomic<IDirectSound*> gMovieSoundDevice{nullptr};
}

void SetMovieSoundDevice(IDirectSound* device) { gMovieSoundDevice.store(device, std::memory_order_release); }

IDirectSound* GetMovieSoundDevice() { return gMovieSoundDevice.load(std::memory_order_acquire); }

}  // namespace platform
