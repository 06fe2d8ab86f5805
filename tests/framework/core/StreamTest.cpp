/*
 * Runs a memory stream and a file stream through one table of seeks and reads, then checks each at
 * its edges. Both hold the same 20 bytes, so the bytes a read returns show where the stream really
 * stood. A memory stream takes over its block on Attach and gives it up through GetData(true). The
 * other cases cover streams with nothing attached and deletion by the last Release.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "framework/core/FileStream.h"
#include "framework/core/MemoryStream.h"
#include "platform/files/FileApi.h"
#include "platform/files/GlobalMemory.h"
#include "tests/support/TempFolder.h"

namespace {

using pmk::FileStream;
using pmk::MemoryStream;
using pmk::StreamBase;
using pmk::testsupport::TempFolder;

// No character occurs twice, so a wrong position always shows in the data: index 7 holds '7',
// index 17 holds 'H'. The array also has a terminator, which kSize leaves out.
constexpr char kContent[] = "0123456789ABCDEFGHIJ";  // 20 bytes
constexpr uint32_t kSize = 20;

// Rows depend on their order, because a relative step starts where the row before it ended: 20 - 5
// = 15, then 15 - 40 clamps to 0, then 0 + 4 = 4.
struct SeekStep {
    const char* label;
    char op;  // 'a' Seek, 'r' SeekRelative, 'e' SeekFromEnd
    int64_t arg;
    uint32_t position;
};

// The same seek table holds for every stream kind.
const SeekStep kSeeks[] = {
    {"absolute", 'a', 7, 7},         {"absolute past end clamps", 'a', 100, 20},
    {"relative back", 'r', -5, 15},  {"relative past start clamps", 'r', -40, 0},
    {"relative forward", 'r', 4, 4}, {"relative past end clamps", 'r', 30, 20},
    {"from end", 'e', 3, 17},        {"from end beyond size", 'e', 50, 0},
    {"from end zero", 'e', 0, 20},
};

// After each seek, a read of two bytes must deliver the content at that position.
void RunSeekTable(StreamBase& s) {
    for (const auto& step : kSeeks) {
        int r = step.op == 'a'   ? s.Seek(static_cast<uint32_t>(step.arg))
                : step.op == 'r' ? s.SeekRelative(static_cast<int32_t>(step.arg))
                                 : s.SeekFromEnd(static_cast<uint32_t>(step.arg));
        EXPECT_EQ(r, 0) << step.label;
        EXPECT_EQ(s.Tell(), step.position) << step.label;
        EXPECT_EQ(s.IsEof(), step.position == kSize) << step.label;
        char buf[2] = {};
        uint32_t n = s.Read(buf, 2);
        // Two bytes at 17, none at 20.
        uint32_t expect = std::min<uint32_t>(2, kSize - step.position);
        ASSERT_EQ(n, expect) << step.label;
        EXPECT_EQ(std::string(buf, n), std::string(kContent + step.position, n)) << step.label;
        // Undoes the read's advance. Without it "relative forward" would start at 2 and land on 6
        // instead of 4.
        s.Seek(step.position);
    }
}

MemoryStream* NewMemoryStream() {
    void* block = platform::GlobalAlloc(platform::GMEM_FIXED, kSize);
    std::memcpy(block, kContent, kSize);
    auto* s = new MemoryStream;
    // EXPECT, since gtest's ASSERT macros work only in functions returning void.
    EXPECT_EQ(s->Attach(block, kSize), 0);
    return s;
}

TEST(MemoryStream, SeekTable) {
    std::unique_ptr<MemoryStream> s(NewMemoryStream());
    RunSeekTable(*s);
}

TEST(FileStream, SeekTableKeepsHandleInStep) {
    TempFolder dir;
    dir.WriteHostFile("f.bin", kContent);
    platform::HFILE h = platform::CreateFileA(dir.EnginePath("f.bin").c_str(), platform::GENERIC_READ,
                                              platform::FILE_SHARE_READ, platform::OPEN_EXISTING, 0);
    ASSERT_NE(h, platform::HFILE_ERROR);
    FileStream s;
    ASSERT_EQ(s.Attach(h), 0);
    // A second Attach is refused with 10, and the stream goes on working with the handle it has.
    EXPECT_EQ(s.Attach(h), 10);
    EXPECT_EQ(s.GetSize(), kSize);
    RunSeekTable(s);
    // Relative -10 at 4 moves the handle back by 4 only.
    s.Seek(4);
    EXPECT_EQ(s.SeekRelative(-10), 0);
    // Moving by 0 from the current position only reports where the handle stands.
    EXPECT_EQ(platform::SetFilePointer(h, 0, nullptr, platform::FILE_CURRENT), 0u);
    EXPECT_EQ(s.GetData(false), nullptr);
}

TEST(MemoryStream, ShortReadsThenNothing) {
    std::unique_ptr<MemoryStream> s(NewMemoryStream());
    char buf[100];
    s->Seek(kSize - 8);
    EXPECT_EQ(s->Read(buf, 100), 8u);
    EXPECT_EQ(s->Read(buf, 100), 0u);
    EXPECT_TRUE(s->IsEof());
    EXPECT_EQ(s->Read(nullptr, 5), 0u);
}

TEST(MemoryStream, DetachHandsOverTheBlock) {
    std::unique_ptr<MemoryStream> s(NewMemoryStream());
    EXPECT_EQ(s->GetData(false), s->GetData(false));
    void* block = s->GetData(true);
    ASSERT_NE(block, nullptr);
    char buf[4];
    // Without its block the stream reads nothing and refuses seeks, yet still reports the old
    // size.
    EXPECT_EQ(s->Read(buf, 4), 0u);
    EXPECT_EQ(s->Seek(1), 1);
    EXPECT_EQ(s->GetSize(), kSize);
    s.reset();  // must not free the block: ASan reports a double free otherwise
    EXPECT_EQ(std::memcmp(block, kContent, kSize), 0);
    platform::GlobalFree(block);
}

// The seek code tells the kinds apart, 1 for memory and 2 for file; Read returns a byte count, so
// it gives 0 for both.
TEST(StreamBase, EmptyStreamsReportTheirCodes) {
    MemoryStream m;
    FileStream f;
    char buf[1];
    EXPECT_EQ(m.Seek(0), 1);
    EXPECT_EQ(m.SeekRelative(1), 1);
    EXPECT_EQ(m.SeekFromEnd(1), 1);
    EXPECT_EQ(m.Read(buf, 1), 0u);
    EXPECT_EQ(f.Seek(0), 2);
    EXPECT_EQ(f.SeekRelative(1), 2);
    EXPECT_EQ(f.SeekFromEnd(1), 2);
    EXPECT_EQ(f.Read(buf, 1), 0u);
}

TEST(StreamBase, ReleaseDestroysAtCountZero) {
    struct Probe : MemoryStream {
        bool* gone;
        explicit Probe(bool* g) : gone(g) {}
        ~Probe() override { *gone = true; }
    };
    bool gone = false;
    auto* s = new Probe(&gone);
    // A new stream already carries its creator's claim, so one AddRef takes two Releases to delete
    // it.
    s->AddRef();
    s->Release();
    EXPECT_FALSE(gone);
    s->Release();
    EXPECT_TRUE(gone);
}

}  // namespace
