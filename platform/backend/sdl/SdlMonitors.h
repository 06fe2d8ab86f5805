#pragma once
// The desktop's monitors as SDL reports them, read on the window thread, asked from any.
#include <mutex>
#include <vector>

#include "platform/backend/Backend.h"

namespace platform::sdl {

class SdlMonitors {
public:
    // Reads the monitors again (window thread); a stand-in desktop when SDL reports none.
    void Read();
    std::vector<MonitorDesc> List() const;
    // Whether the rectangle is exactly one monitor's.
    bool Covers(const RECT& rect) const;

private:
    mutable std::mutex mutex_;
    std::vector<MonitorDesc> monitors_;
};

}  // namespace platform::sdl
