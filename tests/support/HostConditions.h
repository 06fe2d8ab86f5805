#pragma once
// Host conditions for failure tests: a folder the engine may not write to or read,
// and the peak memory an operation takes.
#include <cstdint>
#include <functional>
#include <string>

namespace pmk::testsupport {

// Runs op with the host folder read-only and returns its result. Root writes
// anywhere, so as root op runs in a child process that has given root up.
int WithReadOnlyFolder(const std::string& hostFolder, const std::function<int()>& op);
// The same with the folder's mode set to mode (0 for one nobody may enter).
int WithFolderMode(const std::string& hostFolder, unsigned mode, const std::function<int()>& op);

// How far the process's resident memory peaks above where it stood at
// construction (the peak is reset then).
class PeakMemory {
public:
    PeakMemory();
    // False where the peak cannot be reset (no /proc/self/clear_refs), and
    // under sanitizers, whose shadow memory grows with every byte allocated.
    bool Available() const { return available_; }
    uint64_t GrowthBytes() const;

private:
    bool available_ = false;
    uint64_t start_ = 0;
};

}  // namespace pmk::testsupport
