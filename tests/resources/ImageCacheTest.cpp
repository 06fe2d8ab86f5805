/*
 * Checks the image cache through ImageLoaderManager: how keys are hashed and compared, how claims
 * on images are counted, and which images leave when the budget is exceeded. The images are tiny
 * but report sizes in megabytes, so budgets can be filled without using the memory. Adding or
 * finding an image makes it the newest, and eviction takes the oldest until the rest fits or one
 * image is left. The last tests pretend different amounts of physical memory and check the budget
 * derived from them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/MemoryStatus.h"
#include "platform/files/GlobalMemory.h"
#include "resources/DibRowConvert.h"
#include "resources/ImageCache.h"
#include "resources/ImageLoaderManager.h"

namespace {

using namespace pmk;

constexpr uint32_t kMb = 1u << 20;

// A small image that tells the cache it takes `accounted` bytes.
CachedImage* Image(uint32_t accounted) {
    // 40 bytes of header and 4 more, zeroed by GPTR, so header fields not set below start at 0.
    void* info = platform::GlobalAlloc(platform::GPTR, 44);
    BitmapInfoHeader h;
    h.width = 1;
    h.height = 1;
    h.bitCount = 32;
    WriteBitmapInfoHeader(info, h);
    void* pixels = platform::GlobalAlloc(platform::GPTR, 4);
    // The accounted size is what the budget sees; the pixel block is 4 bytes, one 32-bit pixel. A
    // new image starts with a reference count of 0, which already stands for its creator's claim.
    return new CachedImage(info, pixels, accounted, 4);
}

TEST(ImageCache, HashIsOneAtATimeOverSignedBytes) {
    struct Case {
        const char* key;
        uint32_t hash;
    };
    const Case cases[] = {
        {"a", 0xCA2E9442u},
        {"z:\\game\\bg\\bg01.ozg", 0xC5B25E66u},
        // Shift-JIS bytes count as negative values (unsigned they would give 0xECAA75E9).
        {"\x82\xA0.ozg", 0x619F96B5u},
        // A result of 0 is stored as 0xFFFFFFFF.
        {"", 0xFFFFFFFFu},
    };
    for (const Case& c : cases) EXPECT_EQ(HashPathKey(c.key), c.hash) << c.key;
    // Since a real key never hashes to 0, that value is left for a null one.
    EXPECT_EQ(HashPathKey(nullptr), 0u);
}

class CacheBudget : public ::testing::Test {
protected:
    // Ten megabytes of a machine with plenty.
    void SetUp() override { ASSERT_EQ(images.SetCacheBudget(10), 10 * kMb); }

    // Asking is not neutral: a find makes the entry the newest, so the order of Has calls decides
    // what is evicted next. The claim a find adds is given back at once.
    bool Has(const char* key) {
        CachedImage* image = images.FindCachedImage(key);
        if (image) image->Release();
        return image != nullptr;
    }
    void Add(const char* key, uint32_t bytes) {
        CachedImage* image = Image(bytes);
        ASSERT_EQ(images.AddToCache(image, key), 0);
        image->Release();  // the cache keeps its own claim
    }

    // Declared before the manager, so the pretended 4096 MB are in force for the manager's whole
    // life. Half of that is far above the 10 MB asked for, so the limit does not interfere.
    platform::ScopedMemoryStatus memory{uint64_t{4096} * kMb};
    ImageLoaderManager images;
};

TEST_F(CacheBudget, LeastRecentlyUsedIsEvicted) {
    Add("one", 3 * kMb);
    Add("two", 3 * kMb);
    Add("three", 3 * kMb);
    // The first three take 9 of 10 MB. The fourth would make 12, so the oldest goes and 9 MB
    // remain.
    Add("four", 3 * kMb);
    EXPECT_FALSE(Has("one"));
    EXPECT_TRUE(Has("two") && Has("three") && Has("four"));
    EXPECT_EQ(images.Cache().BytesInUse(), 9u * kMb);
}

TEST_F(CacheBudget, LookupRenewsAnEntry) {
    Add("one", 3 * kMb);
    Add("two", 3 * kMb);
    Add("three", 3 * kMb);
    EXPECT_TRUE(Has("one"));
    // The lookup left the order two, three, one, so this time two is the oldest.
    Add("four", 3 * kMb);
    EXPECT_TRUE(Has("one"));
    EXPECT_FALSE(Has("two"));
}

// A cache filled to exactly its budget keeps everything; one byte more evicts.
TEST_F(CacheBudget, FillingExactlyToTheBudgetEvictsNothing) {
    struct Case {
        const char* name;
        uint32_t last;  // added after 4 MB and 3 MB into the 10 MB cache
        bool firstKept;
    } cases[] = {{"exactly full", 3 * kMb, true}, {"one byte over", 3 * kMb + 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A budget of 0 empties the cache, so the second case does not start with images of the
        // first.
        images.SetCacheBudget(0);
        images.SetCacheBudget(10);
        Add("first", 4 * kMb);
        Add("second", 3 * kMb);
        Add("last", c.last);
        // 4 + 3 + 3 MB is exactly 10 and all stay. One byte more drops the first image, and the
        // rest then fit.
        EXPECT_EQ(Has("first"), c.firstKept);
        EXPECT_TRUE(Has("second") && Has("last"));
    }
    // Shrinking to exactly the bytes in use keeps everything too.
    images.SetCacheBudget(0);
    images.SetCacheBudget(10);
    Add("a", 4 * kMb);
    Add("b", 4 * kMb);
    images.SetCacheBudget(8);
    EXPECT_EQ(images.Cache().Count(), 2u);
    // Two images of 4 MB fitted in 8, but 7 is too little for both, so a goes and 4 MB remain.
    images.SetCacheBudget(7);
    EXPECT_EQ(images.Cache().Count(), 1u);
    EXPECT_TRUE(Has("b"));
    // An image of exactly the budget stays, and it alone.
    Add("whole", 7 * kMb);
    EXPECT_EQ(images.Cache().Count(), 1u);
    EXPECT_TRUE(Has("whole"));
}

TEST_F(CacheBudget, ImageLargerThanBudgetStaysAlone) {
    Add("small", 1 * kMb);
    // Even an empty cache could not hold 12 MB within 10, yet the newest image is never evicted to
    // make room for itself. It goes when the next one arrives: 13 MB is too much, and dropping it
    // leaves 1.
    Add("big", 12 * kMb);
    EXPECT_TRUE(Has("big"));
    EXPECT_FALSE(Has("small"));
    Add("next", 1 * kMb);
    EXPECT_FALSE(Has("big"));
    EXPECT_TRUE(Has("next"));
    EXPECT_EQ(images.Cache().Count(), 1u);
}

TEST_F(CacheBudget, KeysAreLowerCasedAndClaimsCounted) {
    CachedImage* image = Image(100);
    ASSERT_EQ(images.AddToCache(image, "Z:\\Game\\BG.OZG"), 0);
    // The count is one less than the number of claims, so 1 means two holders.
    EXPECT_EQ(image->RefCount(), 1) << "creator and cache";
    CachedImage* again = Image(100);
    EXPECT_EQ(images.AddToCache(again, "z:\\game\\bg.ozg"), -1);
    EXPECT_EQ(again->RefCount(), 0) << "a refused image gets no claim";
    again->Release();
    CachedImage* found = images.FindCachedImage("z:\\GAME\\bg.ozg");
    EXPECT_EQ(found, image);
    // Creator, cache and this find are three claims. The two releases below bring the count to 0,
    // which is the cache's own claim.
    EXPECT_EQ(image->RefCount(), 2);
    found->Release();
    image->Release();
    EXPECT_TRUE(Has("z:\\game\\bg.ozg")) << "a released reference never removes an entry";
}

TEST_F(CacheBudget, RefusedArguments) {
    CachedImage* image = Image(1);
    EXPECT_EQ(images.AddToCache(nullptr, "k"), 1);
    EXPECT_EQ(images.AddToCache(image, nullptr), 1);
    // Without a budget there is no cache: adding gives 2, unlike the 1 for a null argument, and
    // finding gives null.
    images.SetCacheBudget(0);
    EXPECT_EQ(images.AddToCache(image, "k"), 2);
    EXPECT_EQ(images.FindCachedImage("k"), nullptr);
    image->Release();
}

TEST_F(CacheBudget, ShrinkingEvictsAndZeroEmpties) {
    for (const char* k : {"a", "b", "c"}) Add(k, 3 * kMb);
    // Of 9 MB in use, dropping a leaves 6, still above 4, so b goes as well and c remains.
    images.SetCacheBudget(4);
    EXPECT_EQ(images.Cache().Count(), 1u);
    EXPECT_TRUE(Has("c"));
    images.SetCacheBudget(0);
    EXPECT_EQ(images.Cache().Count(), 0u);
    EXPECT_EQ(images.Cache().BytesInUse(), 0u);
    EXPECT_FALSE(images.IsCacheOn());
    EXPECT_EQ(images.PreloadImage("anything.ozg"), 1);
}

TEST_F(CacheBudget, ManyKeysShareBuckets) {
    // More entries than buckets, so chains form; every one stays findable and
    // evicting frees chain nodes in any order.
    images.SetCacheBudget(1);
    std::vector<std::string> keys;
    for (int i = 0; i < 200; ++i) keys.push_back("key" + std::to_string(i));
    for (const auto& k : keys) Add(k.c_str(), 1024);
    EXPECT_EQ(images.Cache().Count(), 200u);
    for (const auto& k : keys) ASSERT_TRUE(Has(k.c_str())) << k;
    // Renewing every third key makes the eviction order differ from the insertion order, so
    // entries leave from varied places in their chains.
    for (int i = 0; i < 200; i += 3) Has(keys[static_cast<size_t>(i)].c_str());
    images.SetCacheBudget(0);
    EXPECT_EQ(images.Cache().Count(), 0u);
}

TEST(CacheBudgetRule, AutomaticFromPhysicalMemory) {
    struct Case {
        uint64_t physical;
        uint32_t budget;
    };
    const uint64_t mb = kMb;
    // Each step includes its upper end: exactly 96 MB still means no cache, and one byte more
    // gives 10 MB. Likewise 512 MB gives 64 and one byte more gives 80, which 64 GB does not
    // raise.
    const Case cases[] = {
        {64 * mb, 0},
        {96 * mb, 0},
        {96 * mb + 1, 10 * kMb},
        {128 * mb, 10 * kMb},
        {192 * mb, 20 * kMb},
        {256 * mb, 30 * kMb},
        {512 * mb, 64 * kMb},
        {512 * mb + 1, 80 * kMb},
        {uint64_t{64} << 30, 80 * kMb},
    };
    for (const Case& c : cases) {
        platform::ScopedMemoryStatus memory(c.physical);
        ImageLoaderManager images;
        // -1 asks for the automatic budget, and the result comes back in bytes.
        EXPECT_EQ(images.SetCacheBudget(-1), c.budget) << c.physical;
        EXPECT_EQ(images.IsCacheOn(), c.budget != 0);
    }
}

TEST(CacheBudgetRule, MegabytesLimitedToHalfTheMemory) {
    struct Case {
        uint64_t physical;
        int32_t megabytes;
        uint32_t budget;
    };
    // Half of 64 MB cuts the wish for 40 down to 32, while half of 1024 MB leaves it alone. 8192
    // MB is 2^33 bytes, under half of 64 GB but too large for the 32-bit result, so it is held at
    // the maximum instead of wrapping to 0.
    const Case cases[] = {
        {uint64_t{64} * kMb, 40, 32 * kMb},
        {uint64_t{1024} * kMb, 40, 40 * kMb},
        // Past 2^31 bytes: 32-bit arithmetic would wrap here.
        {uint64_t{64} << 30, 3000, 3000u * kMb},
        {uint64_t{64} << 30, 8192, 0xFFFFFFFFu},
        {uint64_t{64} << 30, 0, 0},
    };
    for (const Case& c : cases) {
        platform::ScopedMemoryStatus memory(c.physical);
        ImageLoaderManager images;
        EXPECT_EQ(images.SetCacheBudget(c.megabytes), c.budget) << c.megabytes;
    }
}

}  // namespace
