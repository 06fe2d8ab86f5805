#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/BitArray.h"
#include "framework/core/MersenneTwister.h"
#include "framework/core/NameTrie.h"
#include "framework/core/RefCounted.h"
#include "framework/core/StringList.h"

namespace {

using namespace pmk;

TEST(MersenneTwister, FreshGeneratorMatchesPublishedSeed4357Values) {
    // 1000th output for seed 4357 under the two-step 69069 seeding, as GSL's
    // test suite publishes it for its 1999-seeded MT19937.
    MersenneTwister fresh;
    uint32_t v = 0;
    for (int i = 0; i < 1000; ++i) v = fresh.Next();
    EXPECT_EQ(v, 1030650439u);

    MersenneTwister seeded;
    seeded.Seed(4357);
    MersenneTwister lazy;
    for (int i = 0; i < 700; ++i) ASSERT_EQ(seeded.Next(), lazy.Next()) << i;  // crosses a regeneration
    seeded.Seed(1);
    EXPECT_NE(seeded.Next(), lazy.Next());
}

// The reference generator: the 1998 seeding written out here, then the standard
// library's MT19937 (recurrence and tempering) run from that state.
std::mt19937 ReferenceGenerator(uint32_t s) {
    std::ostringstream state;
    for (int i = 0; i < 624; ++i) {
        uint32_t word = s & 0xFFFF0000u;
        s = 69069u * s + 1;
        word |= s >> 16;
        s = 69069u * s + 1;
        state << word << ' ';
    }
    state << 624;  // the position: the whole state is used up, so the next draw regenerates it
    std::mt19937 reference;
    std::istringstream in(state.str());
    in >> reference;
    EXPECT_FALSE(in.fail());
    return reference;
}

TEST(MersenneTwister, RunsMatchTheStandardGeneratorFromTheSameSeeding) {
    for (uint32_t seed : {4357u, 1u, 0u, 0xFFFFFFFFu, 19650218u}) {
        SCOPED_TRACE(seed);
        std::mt19937 reference = ReferenceGenerator(seed);
        MersenneTwister twister;
        twister.Seed(seed);
        // Three regenerations of the state.
        for (int i = 0; i < 3 * 624; ++i) ASSERT_EQ(twister.Next(), reference()) << "output " << i;
    }
    std::mt19937 reference = ReferenceGenerator(4357);
    MersenneTwister fresh;
    for (int i = 0; i < 624 + 10; ++i) ASSERT_EQ(fresh.Next(), reference()) << "unseeded, output " << i;
}

TEST(BitArray, SetTestCountAndAll) {
    BitArray bits;
    EXPECT_EQ(bits.Set(0, true), 1);
    EXPECT_FALSE(bits.Test(0));
    EXPECT_FALSE(bits.AllSet());
    EXPECT_EQ(bits.Resize(0), 1);
    ASSERT_EQ(bits.Resize(16), 0);
    for (uint32_t i = 0; i < 15; ++i) ASSERT_EQ(bits.Set(i, true), 0);
    EXPECT_FALSE(bits.AllSet());
    EXPECT_EQ(bits.Set(15, true), 0);
    EXPECT_TRUE(bits.AllSet());
    EXPECT_EQ(bits.CountSet(), 16);
    EXPECT_EQ(bits.Set(16, true), 2);
    EXPECT_FALSE(bits.Test(16));
    EXPECT_EQ(bits.Set(3, false), 0);
    EXPECT_FALSE(bits.Test(3));
    EXPECT_EQ(bits.Bytes()[0], 0xF7);  // bit i is bit i % 8 of byte i / 8

    ASSERT_EQ(bits.Resize(10), 0);  // resizing clears
    EXPECT_EQ(bits.CountSet(), 0);
    EXPECT_EQ(bits.ByteCount(), 2u);
    const uint8_t src[] = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(bits.CopyBytes(src, 3), 1);
    EXPECT_EQ(bits.CopyBytes(nullptr, 1), 1);
    ASSERT_EQ(bits.CopyBytes(src, 2), 0);
    EXPECT_TRUE(bits.AllSet());
    EXPECT_EQ(bits.CountSet(), 16);  // bits past the count are counted too
    bits.Clear();
    EXPECT_EQ(bits.CountSet(), 0);
}

TEST(StringList, OwnsCopies) {
    StringList list;
    std::string text = "first";
    EXPECT_EQ(list.Add(text.c_str()), 0);
    text[0] = 'X';
    EXPECT_EQ(list.Add("second"), 0);
    EXPECT_EQ(list.Add(nullptr), 1);
    EXPECT_STREQ(list.Get(0), "first");
    EXPECT_STREQ(list.Get(1), "second");
    EXPECT_EQ(list.Get(2), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);
    for (int i = 0; i < 3000; ++i) list.Add("x");  // beyond one block of the queue
    EXPECT_STREQ(list.Get(3001), "x");
    list.Clear();
    EXPECT_EQ(list.Get(0), nullptr);
}

// A trie builder written from the layout: count byte, then {key, offset}
// entries; a child starts at (end of its entry) + offset.
struct TrieNode {
    std::vector<char> keys;
    std::vector<TrieNode> children;  // children[i] follows keys[i]
    int32_t value = -1;
};

void Insert(TrieNode& root, const std::string& name, int32_t value) {
    TrieNode* n = &root;
    for (char c : name) {
        size_t i = 0;
        while (i < n->keys.size() && n->keys[i] != c) ++i;
        if (i == n->keys.size()) {
            n->keys.push_back(c);
            n->children.emplace_back();
        }
        n = &n->children[i];
    }
    n->value = value;
}

void Emit(const TrieNode& n, bool wide, std::vector<uint8_t>& out) {
    const size_t width = wide ? 4 : 2;
    size_t count = n.children.size() + (n.value >= 0 ? 1 : 0);
    out.push_back(static_cast<uint8_t>(count));
    size_t start = out.size();
    out.resize(start + count * (1 + width));
    size_t e = start;
    auto put = [&](size_t at, uint32_t v) {
        for (size_t i = 0; i < width; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    if (n.value >= 0) {
        out[e] = 0;
        put(e + 1, static_cast<uint32_t>(n.value));
        e += 1 + width;
    }
    for (size_t i = 0; i < n.keys.size(); ++i) {
        out[e] = static_cast<uint8_t>(n.keys[i]);
        size_t entryEnd = e + 1 + width;
        put(e + 1, static_cast<uint32_t>(out.size() - entryEnd));
        Emit(n.children[i], wide, out);
        e = entryEnd;
    }
}

std::vector<uint8_t> BuildTrie(bool wide) {
    TrieNode root;
    Insert(root, "bgm\\bgm01.ogg", 7);
    Insert(root, "bgm\\bgm02.ogg", 8);
    Insert(root, "a", 1);
    Insert(root, "ab", 2);
    Insert(root, "\x83\x5C.dat", wide ? 70000 : 3);
    std::vector<uint8_t> out;
    Emit(root, wide, out);
    return out;
}

TEST(NameTrie, FindsStoredNamesNarrowAndWide) {
    for (bool wide : {false, true}) {
        const std::vector<uint8_t> trie = BuildTrie(wide);
        const struct {
            const char* key;
            uint8_t mode;
            int32_t value;
        } cases[] = {
            {"bgm\\bgm01.ogg", 0, 7},
            {"bgm\\bgm02.ogg", 0, 8},
            {"a", 0, 1},
            {"ab", 0, 2},
            {"bgm\\bgm0", 0, -1},  // a prefix of stored names
            {"abc", 0, -1},
            {"", 0, -1},
            {"BGM\\BGM01.OGG", 0, -1},
            {"BGM\\BGM01.OGG", 2, 7},  // lower-cased first
            {"\x83\x5C.DAT", 2, wide ? 70000 : 3},
            {"A", 1, -1},  // upper-cased: not stored
        };
        for (const auto& c : cases)
            EXPECT_EQ(FindInNameTrie(trie.data(), trie.size(), wide, c.key, c.mode), c.value)
                << c.key << " wide " << wide;
    }
}

TEST(NameTrie, DamagedTriesAnswerNotFound) {
    std::vector<uint8_t> trie = BuildTrie(false);
    // The root's first entry ('b') points far outside; its siblings still work.
    std::vector<uint8_t> bad = trie;
    ASSERT_EQ(bad[1], 'b');
    bad[2] = 0xFF;
    bad[3] = 0xFF;
    EXPECT_EQ(FindInNameTrie(bad.data(), bad.size(), false, "bgm\\bgm01.ogg", 0), -1);
    EXPECT_EQ(FindInNameTrie(bad.data(), bad.size(), false, "a", 0), 1);
    // Cut short: the walk stops at the given size (ASan checks every read) and
    // answers either the value or "not found", never anything else.
    for (size_t cut = 0; cut < trie.size(); ++cut) {
        std::vector<uint8_t> part(trie.begin(), trie.begin() + cut);
        int32_t r = FindInNameTrie(part.data(), part.size(), false, "bgm\\bgm02.ogg", 0);
        EXPECT_TRUE(r == -1 || r == 8) << cut;
        if (cut < 8) {
            EXPECT_EQ(r, -1) << cut;
        }
    }
    EXPECT_EQ(FindInNameTrie(nullptr, 10, false, "a", 0), -1);
    EXPECT_EQ(FindInNameTrie(trie.data(), trie.size(), false, nullptr, 0), -1);
    EXPECT_EQ(FindInNameTrie(trie.data(), trie.size(), false, std::string(300, 'a').c_str(), 2), -1);
}

}  // namespace

namespace {

struct Counted : pmk::RefCounted {
    explicit Counted(bool* gone) : gone(gone) {}
    ~Counted() override { *gone = true; }
    bool* gone;
};

}  // namespace

// The pointer keeps exactly its claims: adopting adds none, copies add one,
// Detach hands one back to the caller.
TEST(RefPtr, HoldsItsClaimsExactly) {
    bool gone = false;
    {
        pmk::RefPtr<Counted> first(new Counted(&gone));
        EXPECT_EQ(first->RefCount(), 0);
        {
            pmk::RefPtr<Counted> second = first;
            EXPECT_EQ(first->RefCount(), 1);
        }
        EXPECT_EQ(first->RefCount(), 0);
        EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone);

    gone = false;
    pmk::RefPtr<Counted> owner(new Counted(&gone));
    Counted* raw = owner.Detach();
    EXPECT_FALSE(owner);
    EXPECT_FALSE(gone);
    raw->Release();
    EXPECT_TRUE(gone);
}
