#pragma once
// The names of files dropped on the main window, kept until the script side
// fetches and clears them. It holds one drop at a time: a drop that comes
// while names are still waiting is refused. Filled on the window thread, read
// on the game thread; every operation takes the list's lock.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/RecursiveLock.h"
#include "platform/win/DropFiles.h"

namespace pmk {

class DroppedFileList {
public:
    DroppedFileList() = default;
    virtual ~DroppedFileList();
    DroppedFileList(const DroppedFileList&) = delete;
    DroppedFileList& operator=(const DroppedFileList&) = delete;

    // The window takes drops (on) or no longer does.
    void Accept(platform::HWND window, bool on);
    // Stores the drop's names and finishes the record: 0 stored, -1 names of an earlier drop still
    // wait (this drop is let go), 1 out of memory, 2 a name could not be read (nothing kept).
    int OnDropFiles(platform::HDROP drop);
    // The name at index, or null when index is not below the count.
    const char* Get(int32_t index);
    void Clear();
    // Only the first file of each drop is kept.
    void SetOneFileMode(bool on);
    bool Accepting();

private:
    RecursiveLock lock_;
    bool accept_ = false;
    bool oneFile_ = false;
    std::vector<std::string> names_;
};

}  // namespace pmk
