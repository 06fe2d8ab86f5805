#pragma once
// Host-level helpers shared by the file operations of platform/files; the
// engine never calls these.
#include <cstddef>
#include <cstdint>

namespace platform {

// The file layer's error code for a host errno.
uint32_t ErrorFromErrno(int error);

// Writes all n bytes to a host descriptor, retrying short and interrupted
// writes; false with errno set. Every file write of the layer goes through it.
bool WriteAllToHost(int fd, const void* data, size_t n);

// Bytes host writes may still take before failing with ENOSPC, as on a full
// disk; negative means no limit. Set only by the headless backend's test hooks.
void SetHostWriteBudget(int64_t bytes);

}  // namespace platform
