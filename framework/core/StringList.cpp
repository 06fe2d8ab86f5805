/*
 * Keeps heap copies of C strings in a deque, reporting bad input and exhausted memory through
 * return codes.
 */
#include "framework/core/StringList.h"

#include <cstring>
#include <new>

namespace pmk {

void StringList::Clear() { items_.clear(); }

int StringList::Add(const char* text) {
    if (!text) return 1;
    size_t n = std::strlen(text) + 1;
    std::unique_ptr<char[]> copy(new (std::nothrow) char[n]);
    if (!copy) return 2;
    std::memcpy(copy.get(), text, n);
    try {
        // If the deque cannot grow, copy still owns the buffer and frees it on return.
        items_.push_back(std::move(copy));
    } catch (const std::bad_alloc&) {
        return 2;
    }
    return 0;
}

const char* StringList::Get(int i) const {
    if (i < 0 || i >= Count()) return nullptr;
    return items_[static_cast<size_t>(i)].get();
}

}  // namespace pmk
