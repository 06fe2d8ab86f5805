/*
 * Keeps images by path key in a hash table whose nodes also sit on a list ordered by last use. The
 * first node of each bucket lives in the array and further ones are allocated behind it. Store
 * inserts, takes a reference and then evicts from the old end until the byte total fits; every
 * removal passes through the virtual ReleaseNode, where ImageCache keeps that total right.
 */
#include "resources/ImageCache.h"

#include <cstring>
#include <new>

namespace pmk {

uint32_t HashPathKey(const char* key) {
    if (!key) return 0;
    uint32_t h = 0;
    for (const char* p = key; *p; ++p) {
        // The byte is sign-extended before it is added, so 0x82 counts as 0xFFFFFF82; plain
        // unsigned bytes would give other hashes for such keys.
        h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p)));
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h == 0 ? 0xFFFFFFFFu : h;
}

ImageCacheTable::ImageCacheTable() {
    for (auto& b : buckets_) b.flags = CacheNode::kBucketNode;
}

ImageCacheTable::~ImageCacheTable() {
    // Derived overrides are gone by now; the cache clears itself in its own destructor.
    Clear();
}

// Takes no reference on the image, though ReleaseNode gives one back; Store adds it once the
// insert has succeeded. The flag is or-ed in to keep kBucketNode.
bool ImageCacheTable::InitNode(CacheNode* node, const char* key, CachedImage* value) {
    const size_t n = std::strlen(key) + 1;
    char* copy = new (std::nothrow) char[n];
    if (!copy) return false;
    std::memcpy(copy, key, n);
    node->key = copy;
    node->value = value;
    node->flags |= CacheNode::kInUse;
    return true;
}

void ImageCacheTable::ReleaseNode(CacheNode* node) {
    delete[] node->key;
    node->key = nullptr;
    if (node->value) node->value->Release();
    node->value = nullptr;
    node->flags &= ~CacheNode::kInUse;
}

CacheNode* ImageCacheTable::Find(const char* key, uint32_t hash) {
    CacheNode* bucket = &buckets_[hash & (kBuckets - 1)];
    // The chain is searched even if the bucket node is free, because evicting that node leaves its
    // chain in place.
    for (CacheNode* n = bucket->chainNext; n; n = n->chainNext)
        if (n->hash == hash && std::strcmp(n->key, key) == 0) return n;
    if ((bucket->flags & CacheNode::kInUse) && bucket->hash == hash && std::strcmp(bucket->key, key) == 0)
        return bucket;
    return nullptr;
}

void ImageCacheTable::LinkMostRecent(CacheNode* node) {
    node->newer = nullptr;
    node->older = mostRecent_;
    if (mostRecent_) mostRecent_->newer = node;
    mostRecent_ = node;
    if (!leastRecent_) leastRecent_ = node;
}

void ImageCacheTable::Unlink(CacheNode* node) {
    if (node->newer)
        node->newer->older = node->older;
    else
        mostRecent_ = node->older;
    if (node->older)
        node->older->newer = node->newer;
    else
        leastRecent_ = node->newer;
    node->newer = node->older = nullptr;
}

void ImageCacheTable::Touch(CacheNode* node) {
    if (mostRecent_ == node) return;
    Unlink(node);
    LinkMostRecent(node);
}

// Returns 0 when added, -1 when the key is already there (the old image stays and becomes most
// recent), -2 when memory runs out. Nodes are linked only after InitNode succeeds, so a failure
// leaves the table as it was.
int ImageCacheTable::Insert(const char* key, uint32_t hash, CachedImage* value) {
    if (CacheNode* found = Find(key, hash)) {
        Touch(found);
        return -1;
    }
    CacheNode* bucket = &buckets_[hash & (kBuckets - 1)];
    CacheNode* node = bucket;
    if (bucket->flags & CacheNode::kInUse) {
        node = new (std::nothrow) CacheNode;
        if (!node) return -2;
        if (!InitNode(node, key, value)) {
            delete node;
            return -2;
        }
        node->chainPrevious = bucket;
        node->chainNext = bucket->chainNext;
        if (bucket->chainNext) bucket->chainNext->chainPrevious = node;
        bucket->chainNext = node;
    } else if (!InitNode(node, key, value)) {
        return -2;
    }
    node->hash = hash;
    LinkMostRecent(node);
    ++count_;
    return 0;
}

CacheNode* ImageCacheTable::Lookup(const char* key, uint32_t hash) {
    CacheNode* node = Find(key, hash);
    if (node) Touch(node);
    return node;
}

bool ImageCacheTable::EvictOldest() {
    CacheNode* node = leastRecent_;
    if (!node) return false;
    Unlink(node);
    --count_;
    ReleaseNode(node);
    // A bucket node is part of the array and is only marked free, its chain links untouched; a
    // chained node is taken out and deleted.
    if (!(node->flags & CacheNode::kBucketNode)) {
        node->chainPrevious->chainNext = node->chainNext;
        if (node->chainNext) node->chainNext->chainPrevious = node->chainPrevious;
        delete node;
    }
    return true;
}

void ImageCacheTable::Clear() {
    while (EvictOldest()) {}
}

// Clearing here, while the override still applies, keeps the byte total in step; the base
// destructor then finds an empty list.
ImageCache::~ImageCache() { Clear(); }

void ImageCache::ReleaseNode(CacheNode* node) {
    // The size is read before the base call, whose Release may end the image's life. It must equal
    // the size Store added.
    if (node->value) bytesInUse_ -= node->value->MemorySize();
    ImageCacheTable::ReleaseNode(node);
}

int ImageCache::Store(const char* lowerKey, CachedImage* image) {
    const int result = Insert(lowerKey, HashPathKey(lowerKey), image);
    if (result != 0) return result;
    // The node holds the cache's claim from here on.
    image->AddRef();
    bytesInUse_ += image->MemorySize();
    // An image larger than the budget raises the limit to its own size, so it stays alone. With a
    // budget of 100 and images of 50 and 30 held, storing 60 makes 140; dropping the older 50
    // leaves 90 and the loop stops.
    const uint32_t limit = budget_ > image->MemorySize() ? budget_ : image->MemorySize();
    while (bytesInUse_ > limit && leastRecent_ != mostRecent_) EvictOldest();
    return 0;
}

void ImageCache::SetBudget(uint32_t bytes) {
    budget_ = bytes;
    if (bytes == 0) {
        Clear();
        return;
    }
    // Unlike Store, this may evict the last image as well.
    while (bytesInUse_ > budget_ && EvictOldest()) {}
}

}  // namespace pmk
