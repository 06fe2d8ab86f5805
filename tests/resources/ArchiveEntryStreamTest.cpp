#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Archive.h"
#include "platform/files/FileApi.h"
#include "platform/files/GlobalMemory.h"
#include "resources/ArchiveEntryStream.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace pmk;
using pmk::testsupport::TempFolder;

// Inverse of the entry-byte unscrambling, written from its definition: the
// plain byte's high half comes from the low half of b ^ 0xB3, its low half
// from the high half of b ^ 0xE1.
uint8_t Scramble(uint8_t p) { return static_cast<uint8_t>(((p & 0x0F) ^ 0x0E) << 4 | ((p >> 4) ^ 0x03)); }

TEST(ArchiveEntryStream, UnscramblesKnownBytes) {
    const uint8_t in[] = {0x00, 0xFF, 0xB3, 0xE1, 0x3E};
    const uint8_t want[] = {0x3E, 0xC1, 0x05, 0x20, 0xDD};
    uint8_t buf[sizeof in];
    std::memcpy(buf, in, sizeof in);
    UnscrambleEntryBytes(buf, sizeof buf);
    for (size_t i = 0; i < sizeof in; ++i) EXPECT_EQ(buf[i], want[i]) << i;
    for (int p = 0; p < 256; ++p) {
        uint8_t b = Scramble(static_cast<uint8_t>(p));
        UnscrambleEntryBytes(&b, 1);
        ASSERT_EQ(b, p);
    }
}

// Every length up to a few word steps past two of the widest, at every start
// within 32 bytes, with the SSE2 steps alone and, where the processor has
// AVX2, with its wider ones: the steps of each width and the byte tail meet at
// each split, and the bytes either side of the range stay as they were.
TEST(ArchiveEntryStream, UnscramblesEveryLengthAndStartAsByteByByte) {
    constexpr size_t kLongest = 2 * 128 + 64 + 32 + 8 + 7 + 8;
    std::vector<uint8_t> source(32 + kLongest + 32);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 167 + 13);
    struct Restore {
        const uint8_t had = gUnscrambleAvx2;
        ~Restore() { gUnscrambleAvx2 = had; }
    } restore;
    for (const uint8_t avx2 : {uint8_t{0}, uint8_t{1}}) {
        if (avx2 && !restore.had) break;
        gUnscrambleAvx2 = avx2;
        SCOPED_TRACE(avx2 ? "AVX2 steps" : "SSE2 steps");
        for (size_t start = 0; start < 32; ++start) {
            for (size_t length = 0; length <= kLongest; ++length) {
                std::vector<uint8_t> want = source, got = source;
                for (size_t i = start; i < start + length; ++i)
                    want[i] = static_cast<uint8_t>(((want[i] ^ 0xB3) & 0x0F) << 4 | (want[i] ^ 0xE1) >> 4);
                UnscrambleEntryBytes(got.data() + start, length);
                ASSERT_EQ(got, want) << "start " << start << ", length " << length;
            }
        }
    }
}

// An archive file with 5 bytes before the entry's file part; the entry is a
// head of headLength bytes followed by the file part.
struct Fixture {
    TempFolder dir;
    std::string entry;

    std::unique_ptr<ArchiveEntryStream> Open(const std::string& content, uint16_t headLength, bool scrambled) {
        entry = content;
        std::vector<uint8_t> file = {'j', 'u', 'n', 'k', '!'};
        for (size_t i = headLength; i < content.size(); ++i) {
            auto b = static_cast<uint8_t>(content[i]);
            file.push_back(scrambled ? Scramble(b) : b);
        }
        file.push_back('~');  // bytes after the entry must never be delivered
        dir.WriteHostFile("a.qvk", file);
        platform::HFILE h = platform::CreateFileA(dir.EnginePath("a.qvk").c_str(), platform::GENERIC_READ,
                                                  platform::FILE_SHARE_READ, platform::OPEN_EXISTING, 0);
        std::unique_ptr<uint8_t[]> head;
        if (headLength) {
            head.reset(new uint8_t[headLength]);
            std::memcpy(head.get(), content.data(), headLength);
        }
        auto s = std::make_unique<ArchiveEntryStream>();
        EXPECT_TRUE(s->Setup(h, 5, static_cast<uint32_t>(content.size()), std::move(head), headLength, scrambled));
        return s;
    }
};

TEST(ArchiveEntryStream, HeadOnlyEntry) {
    Fixture f;
    auto s = f.Open("0123456789", 10, false);
    char buf[20];
    EXPECT_EQ(s->Read(buf, 20), 10u);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(s->Read(buf, 20), 0u);
    EXPECT_TRUE(s->IsEof());
}

TEST(ArchiveEntryStream, ReadsAcrossHeadAndFileInEntryOrder) {
    for (bool scrambled : {false, true}) {
        Fixture f;
        const std::string content = "HEADbody-of-the-entry";
        auto s = f.Open(content, 4, scrambled);
        struct Step {
            uint32_t seek;
            uint32_t count;
        } steps[] = {{0, 100}, {2, 6}, {4, 3}, {10, 5}, {1, 2}, {3, 1}, {18, 10}};
        for (const auto& st : steps) {
            ASSERT_EQ(s->Seek(st.seek), 0);
            char buf[100];
            uint32_t n = s->Read(buf, st.count);
            std::string want = content.substr(st.seek, st.count);
            EXPECT_EQ(std::string(buf, n), want) << "seek " << st.seek << " scrambled " << scrambled;
            EXPECT_EQ(s->Tell(), st.seek + want.size());
        }
        // Sequential small reads over the boundary.
        s->Seek(0);
        std::string all;
        char c;
        while (s->Read(&c, 1) == 1) all += c;
        EXPECT_EQ(all, content);
    }
}

TEST(ArchiveEntryStream, SeeksClampAndReposition) {
    Fixture f;
    const std::string content = "abcdefghijklmnopqrstuvwxyz0123";  // 30 bytes
    auto s = f.Open(content, 8, true);
    struct Case {
        char op;
        int64_t arg;
        uint32_t from;
        uint32_t want;
    } cases[] = {
        {'a', 99, 0, 30}, {'r', -5, 3, 0}, {'r', -5, 20, 15}, {'r', 50, 20, 30}, {'e', 4, 0, 26}, {'e', 40, 9, 0},
    };
    for (const auto& c : cases) {
        s->Seek(c.from);
        int r = c.op == 'a'   ? s->Seek(static_cast<uint32_t>(c.arg))
                : c.op == 'r' ? s->SeekRelative(static_cast<int32_t>(c.arg))
                              : s->SeekFromEnd(static_cast<uint32_t>(c.arg));
        EXPECT_EQ(r, 0);
        EXPECT_EQ(s->Tell(), c.want) << c.op << c.arg;
        char buf[3];
        uint32_t n = s->Read(buf, 3);
        EXPECT_EQ(std::string(buf, n), content.substr(c.want, 3)) << c.op << c.arg;
    }
    EXPECT_EQ(s->GetData(true), nullptr);
}

TEST(ArchiveEntryStream, WithoutHandleServesOnlyTheHead) {
    ArchiveEntryStream s;
    std::unique_ptr<uint8_t[]> head(new uint8_t[3]{'x', 'y', 'z'});
    s.Setup(platform::HFILE_ERROR, 0, 10, std::move(head), 3, false);
    char buf[10];
    EXPECT_EQ(s.Read(buf, 10), 3u);
    EXPECT_EQ(std::string(buf, 3), "xyz");
}

TEST(GlobalAllocBlock, AllocatesAdoptsAndFrees) {
    GlobalBlock ctx;
    EXPECT_EQ(GlobalAllocBlock(0, &ctx, nullptr), nullptr);
    EXPECT_EQ(ctx.pointer, nullptr);

    void* ready = platform::GlobalAlloc(platform::GMEM_FIXED, 64);
    EXPECT_EQ(GlobalAllocBlock(64, &ctx, ready), ready);
    EXPECT_EQ(ctx.pointer, ready);
    EXPECT_EQ(ctx.size, 64u);
    GlobalFreeBlock(&ctx);  // frees the adopted block (ASan checks it is not leaked)
    EXPECT_EQ(ctx.pointer, nullptr);

    void* fresh = GlobalAllocBlock(100, &ctx, nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(platform::GlobalSize(fresh), 100u);
    GlobalFreeBlock(&ctx);
    GlobalFreeBlock(&ctx);  // a second release finds nothing
}

TEST(ArchiveEntryInfo, LayoutIsTheSharedRecord) {
    EXPECT_EQ(offsetof(ArchiveEntryInfo, offset), 20u);
    EXPECT_EQ(offsetof(ArchiveEntryInfo, kind), 28u);
    EXPECT_EQ(offsetof(ArchiveEntryInfo, packed), 30u);
    EXPECT_EQ(offsetof(ArchiveEntryInfo, refCount), 32u);
}

}  // namespace
