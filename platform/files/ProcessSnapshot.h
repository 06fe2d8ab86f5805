#pragma once
// The running processes as the engine names them: each one's executable as an
// engine path, read from the host's process table.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct ProcessEntry {
    uint32_t id = 0;
    std::string path;  // engine path, CP932
};

// Processes in id order from a /proc-form folder. A process whose executable
// cannot be read (another user's, a kernel thread) or has no engine path is
// left out. False when the folder cannot be read.
bool SnapshotProcesses(std::vector<ProcessEntry>* out, const std::string& procRoot = "/proc");

}  // namespace platform
