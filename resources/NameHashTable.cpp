/*
 * Keeps named archive records in one list in insertion order, with hash buckets holding iterators
 * into that list, so Insert and Find scan a single bucket and Clear gives back each claim.
 */
#include "resources/NameHashTable.h"

#include "resources/FoldedName.h"

namespace pmk {

void ReleaseEntryInfo(ArchiveEntryInfo* info) {
    if (!info) return;
    // The count is owners minus one, so a record with refCount 2 goes at the third call.
    if (info->refCount == 0)
        delete info;
    else
        --info->refCount;
}

int NameHashTable::Insert(const char* key, uint32_t hash, ArchiveEntryInfo* value) {
    if (!value || !key) return 1;
    auto& bucket = buckets_[hash % kBuckets];
    for (auto& it : bucket) {
        if (it->hash == hash && FoldedNameEquals(it->key.c_str(), key)) {
            // Splicing relinks the node without invalidating the bucket's iterator; the claim on
            // value stays with the caller.
            order_.splice(order_.end(), order_, it);
            return -1;
        }
    }
    order_.push_back(Node{hash, key, value});
    bucket.insert(bucket.begin(), std::prev(order_.end()));
    return 0;
}

const NameHashTable::Node* NameHashTable::Find(const char* key, uint32_t hash) const {
    if (!key) return nullptr;
    for (const auto& it : buckets_[hash % kBuckets]) {
        if (it->hash == hash && FoldedNameEquals(it->key.c_str(), key)) return &*it;
    }
    return nullptr;
}

const NameHashTable::Node* NameHashTable::Find(const char* key) const { return Find(key, FoldedNameHash(key)); }

void NameHashTable::Clear() {
    for (Node& n : order_) ReleaseEntryInfo(n.value);
    order_.clear();
    for (auto& b : buckets_) b.clear();
}

}  // namespace pmk
