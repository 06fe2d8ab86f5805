#pragma once
// The decoded-image cache: 64 hash buckets keyed by the lower-cased full path
// of a file, a most-recently-used list through every entry, and a byte budget
// (0 = off). Used from the game thread only.
#include <cstdint>

#include "resources/CachedImage.h"

namespace pmk {

// One-at-a-time hash over the bytes taken as signed values; 0 for null, and a
// result of 0 becomes 0xFFFFFFFF.
uint32_t HashPathKey(const char* key);

struct CacheNode {
    static constexpr uint32_t kInUse = 1;
    static constexpr uint32_t kBucketNode = 2;  // a bucket's own node, never freed

    uint32_t hash = 0;
    uint32_t flags = 0;
    char* key = nullptr;           // owned copy
    CachedImage* value = nullptr;  // one claim
    CacheNode* chainPrevious = nullptr;
    CacheNode* chainNext = nullptr;
    CacheNode* newer = nullptr;  // towards the most recent end
    CacheNode* older = nullptr;
};

class ImageCacheTable {
public:
    static constexpr int kBuckets = 64;

    ImageCacheTable();
    virtual ~ImageCacheTable();
    ImageCacheTable(const ImageCacheTable&) = delete;
    ImageCacheTable& operator=(const ImageCacheTable&) = delete;

    // Copies the key, stores the value (the node takes the caller's claim).
    virtual bool InitNode(CacheNode* node, const char* key, CachedImage* value);
    // Frees the key and releases the value.
    virtual void ReleaseNode(CacheNode* node);

    // The key must already be lower case. 0 inserted; -1 present (moved to the
    // most recent end, value not stored); -2 no memory.
    int Insert(const char* key, uint32_t hash, CachedImage* value);
    // The node, moved to the most recent end; null when absent.
    CacheNode* Lookup(const char* key, uint32_t hash);
    // Drops the least recent entry; false when empty.
    bool EvictOldest();
    void Clear();

    uint32_t Count() const { return count_; }
    const CacheNode* MostRecent() const { return mostRecent_; }
    const CacheNode* LeastRecent() const { return leastRecent_; }

protected:
    void Touch(CacheNode* node);
    void LinkMostRecent(CacheNode* node);
    void Unlink(CacheNode* node);
    CacheNode* Find(const char* key, uint32_t hash);

    CacheNode buckets_[kBuckets];
    CacheNode* mostRecent_ = nullptr;
    CacheNode* leastRecent_ = nullptr;
    uint32_t count_ = 0;
};

class ImageCache : public ImageCacheTable {
public:
    ~ImageCache() override;
    void ReleaseNode(CacheNode* node) override;

    uint32_t Budget() const { return budget_; }
    uint64_t BytesInUse() const { return bytesInUse_; }
    bool IsOn() const { return budget_ != 0; }

    // Stores an image under a key already lower-cased and takes a claim on it;
    // evicts the least recent entries while the bytes exceed the larger of
    // the budget and this image. Insert's codes.
    int Store(const char* lowerKey, CachedImage* image);
    // Sets the budget, evicting down to it; 0 empties the cache.
    void SetBudget(uint32_t bytes);

private:
    uint32_t budget_ = 0;
    uint64_t bytesInUse_ = 0;  // 64 bits: a full budget plus one large image
};

}  // namespace pmk
