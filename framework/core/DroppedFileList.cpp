/*
 * Copies file names from a Windows drop record into a list read by index, and takes a new drop
 * only once Clear has emptied that list.
 */
#include "framework/core/DroppedFileList.h"

#include <new>

namespace pmk {

DroppedFileList::~DroppedFileList() { Clear(); }

void DroppedFileList::Accept(platform::HWND window, bool on) {
    LockGuard guard(lock_);
    accept_ = on;
    platform::DragAcceptFiles(window, on);
}

int DroppedFileList::OnDropFiles(platform::HDROP drop) {
    LockGuard guard(lock_);
    int result = 0;
    if (!names_.empty()) {
        result = -1;
    } else {
        uint32_t count = oneFile_ ? 1 : platform::DragQueryFileA(drop, platform::kDragQueryCount, nullptr, 0);
        try {
            for (uint32_t i = 0; i < count && result == 0; ++i) {
                uint32_t length = platform::DragQueryFileA(drop, i, nullptr, 0);
                std::string name(length, '\0');
                // The query above gives the length without the terminator, so this one passes
                // length + 1; the extra byte lands on the string's own closing zero.
                if (length == 0 || platform::DragQueryFileA(drop, i, name.data(), length + 1) != length) {
                    result = 2;
                } else {
                    names_.push_back(std::move(name));
                }
            }
        } catch (const std::bad_alloc&) {
            result = 1;
        }
        // One unreadable name voids the drop: if the second of three fails, the first is discarded
        // and the third is never queried.
        if (result != 0) names_.clear();
    }
    // Reached by refused and failed drops too, because this call is what frees the record.
    platform::DragFinish(drop);
    return result;
}

// The pointer leads into the stored string, so Clear ends its life.
const char* DroppedFileList::Get(int32_t index) {
    LockGuard guard(lock_);
    if (index < 0 || static_cast<size_t>(index) >= names_.size()) return nullptr;
    return names_[static_cast<size_t>(index)].c_str();
}

void DroppedFileList::Clear() {
    LockGuard guard(lock_);
    names_.clear();
}

void DroppedFileList::SetOneFileMode(bool on) {
    LockGuard guard(lock_);
    oneFile_ = on;
}

bool DroppedFileList::Accepting() {
    LockGuard guard(lock_);
    return accept_;
}

}  // namespace pmk
