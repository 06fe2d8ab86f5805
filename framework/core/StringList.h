#pragma once
// An owned list of NUL-terminated text lines.
#include <deque>
#include <memory>

namespace pmk {

class StringList {
public:
    StringList() = default;
    virtual ~StringList() { Clear(); }

    void Clear();
    // 0 appended (a copy); 1 null text; 2 out of memory.
    int Add(const char* text);
    // The i-th copy, owned by the list; null when i is out of range.
    const char* Get(int i) const;
    int Count() const { return static_cast<int>(items_.size()); }

private:
    std::deque<std::unique_ptr<char[]>> items_;
};

}  // namespace pmk
