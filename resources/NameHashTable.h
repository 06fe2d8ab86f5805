#pragma once
// Entry names of a plug-in archive to their records, looked up by folded name
// (FoldedName.h), with the insertion order kept. The table owns a copy of each
// key and one claim on each record.
#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "framework/core/Archive.h"

namespace pmk {

// Drops one claim on a record made with new: 0 means one owner.
void ReleaseEntryInfo(ArchiveEntryInfo* info);

class NameHashTable {
public:
    struct Node {
        uint32_t hash;
        std::string key;
        ArchiveEntryInfo* value;
    };

    NameHashTable() = default;
    NameHashTable(const NameHashTable&) = delete;
    NameHashTable& operator=(const NameHashTable&) = delete;
    ~NameHashTable() { Clear(); }

    // 0 inserted (the table takes the claim on value); 1 no value; -1 an equal
    // key is present: that node moves to the newest end and nothing is added.
    int Insert(const char* key, uint32_t hash, ArchiveEntryInfo* value);
    // The node of an equal key, or null.
    const Node* Find(const char* key, uint32_t hash) const;
    const Node* Find(const char* key) const;
    uint32_t Count() const { return static_cast<uint32_t>(order_.size()); }
    // Oldest first.
    const std::list<Node>& Order() const { return order_; }
    void Clear();

private:
    static constexpr size_t kBuckets = 64;
    std::list<Node> order_;
    std::array<std::vector<std::list<Node>::iterator>, kBuckets> buckets_;
};

}  // namespace pmk
