#include "resources/FoldedName.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "resources/NameHashTable.h"

namespace pmk {
namespace {

TEST(FoldedName, FoldTable) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"readme.txt", "README.TXT", true},
        {"dir\\a.bmp", "DIR\\A.BMP", true},
        {"dir/a.bmp", "dir\\a.bmp", false},  // the archive turns '/' into '\' before names meet
        {"\x82\x60", "\x82\x81", true},      // full-width A and a
        {"\x82\x79x", "\x82\x9AX", true},    // full-width Z and z, then ASCII
        {"\x82\x60", "\x82\x82", false},     // A and b
        {"\x87\x54", "\xFA\x4A", true},      // NEC and IBM capital Roman one
        {"\x87\x54", "\xFA\x40", true},      // ... and the IBM small one
        {"\xFA\x4A", "\xFA\x40", true},
        {"\x87\x5D", "\xFA\x49", true},  // ten
        {"\x87\x54", "\xFA\x41", false},
        {"\x83\x5C", "\x83\x7C", false},  // a trail byte is not an ASCII letter or slash
        {"\x83\x41", "\x83\x61", false},  // nor folded by case
        {"a", "ab", false},
        {"", "", true},
        {"\x82", "\x82", true},  // a lead byte cut off by the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(FoldedNameEquals(c.a, c.b), c.equal);
        EXPECT_EQ(FoldedNameEquals(c.b, c.a), c.equal);
        if (c.equal) {
            EXPECT_EQ(FoldedNameHash(c.a), FoldedNameHash(c.b));
        }
    }
    EXPECT_FALSE(FoldedNameEquals(nullptr, "a"));
    EXPECT_FALSE(FoldedNameEquals("a", nullptr));
    EXPECT_EQ(FoldedNameHash(nullptr), 0u);
    EXPECT_NE(FoldedNameHash(""), 0u);
}

// Names built from pieces that come in several equal spellings: whenever two
// compare equal they must hash alike, or the table would miss them.
TEST(FoldedName, EqualNamesHashAlike) {
    const std::vector<std::vector<std::string>> spellings = {
        {"a", "A"},
        {"z", "Z"},
        {"\\"},
        {"/"},
        {"\x82\x60", "\x82\x81"},
        {"\x82\x79", "\x82\x9A"},
        {"\x87\x54", "\xFA\x4A", "\xFA\x40"},
        {"\x87\x5D", "\xFA\x53", "\xFA\x49"},
        {"\x83\x5C"},
        {"\x83\x40"},
        {"1"},
    };
    std::mt19937 random(20240309);
    int equalPairs = 0;
    for (int round = 0; round < 4000; ++round) {
        const int length = 1 + static_cast<int>(random() % 5);
        std::string a, b;
        for (int i = 0; i < length; ++i) {
            const auto& piece = spellings[random() % spellings.size()];
            a += piece[random() % piece.size()];
            // Mostly the same piece in another spelling, sometimes another piece.
            const auto& other = random() % 4 ? piece : spellings[random() % spellings.size()];
            b += other[random() % other.size()];
        }
        if (FoldedNameEquals(a.c_str(), b.c_str())) {
            ++equalPairs;
            EXPECT_EQ(FoldedNameHash(a.c_str()), FoldedNameHash(b.c_str())) << a << " | " << b;
        }
    }
    EXPECT_GT(equalPairs, 100);
}

TEST(NameHashTable, EqualKeyIsRefusedAndMovesToTheNewestEnd) {
    NameHashTable table;
    auto add = [&](const char* key) {
        auto* info = new ArchiveEntryInfo{};
        const int r = table.Insert(key, FoldedNameHash(key), info);
        if (r != 0) ReleaseEntryInfo(info);
        return r;
    };
    EXPECT_EQ(add("one"), 0);
    EXPECT_EQ(add("two"), 0);
    EXPECT_EQ(add("three"), 0);
    EXPECT_EQ(add("ONE"), -1);
    EXPECT_EQ(table.Insert("four", FoldedNameHash("four"), nullptr), 1);
    EXPECT_EQ(table.Count(), 3u);
    std::vector<std::string> order;
    for (const auto& n : table.Order()) order.push_back(n.key);
    EXPECT_EQ(order, (std::vector<std::string>{"two", "three", "one"}));
    ASSERT_NE(table.Find("Three"), nullptr);
    EXPECT_EQ(table.Find("Three")->key, "three");
    EXPECT_EQ(table.Find("four"), nullptr);
}

TEST(NameHashTable, ClearDropsOneClaimPerRecord) {
    NameHashTable table;
    auto* shared = new ArchiveEntryInfo{};
    shared->refCount = 1;  // another owner holds it too
    ASSERT_EQ(table.Insert("a", FoldedNameHash("a"), shared), 0);
    table.Clear();
    EXPECT_EQ(shared->refCount, 0);
    ReleaseEntryInfo(shared);
}

}  // namespace
}  // namespace pmk
