/*
 * Checks an LZSS codec from both sides: hand-made streams and a separate packer test the decoder,
 * and round trips bring in the codec's own encoder. Pack and Unpack wrap one shared codec object
 * and take ownership of the blocks it allocates. That codec is reused from test to test, so its
 * results must not depend on earlier work, which one test checks with two codecs of different
 * pasts. The packed stream holds no length, so the unpacked size has to travel beside it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/core/Lzss.h"
#include "platform/files/GlobalMemory.h"
#include "tests/support/LzssPacker.h"

namespace {

using pmk::Lzss;
using pmk::testsupport::PackLzss;
using Bytes = std::vector<uint8_t>;

// The blocks come from the global memory functions and must go back through GlobalFree, not
// delete.
struct BlockDeleter {
    void operator()(void* p) const { platform::GlobalFree(p); }
};
using Block = std::unique_ptr<void, BlockDeleter>;

// Lzss is large; keep it off the test's stack like a caller reusing one would.
Lzss& Codec() {
    // Built on first use and never deleted. Callers get it in whatever state the previous one left
    // it.
    static auto* codec = new Lzss;
    return *codec;
}

// Lets the codec allocate the output and needs the exact unpacked length. On failure out keeps its
// old contents, so the return value has to be checked first.
int Unpack(const Bytes& packed, uint32_t length, Bytes* out) {
    void* block = nullptr;
    int r = Codec().Decompress(packed.data(), static_cast<uint32_t>(packed.size()), &block, length, true);
    // unique_ptr does not call its deleter for null, so a failed call needs no case of its own.
    Block owner(block);
    if (r == 0) out->assign(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
    return r;
}

// Failure gives empty bytes and a non-zero code in result.
Bytes Pack(const Bytes& in, int* result) {
    void* block = nullptr;
    uint32_t packedSize = 0;
    *result = Codec().Compress(in.data(), &block, static_cast<uint32_t>(in.size()), &packedSize, true);
    Block owner(block);
    if (*result != 0) return {};
    // The encoder allows itself eight bytes less than the input, so a stream is accepted only if
    // it saves at least that much: 18 bytes must pack into 10.
    EXPECT_EQ(platform::GlobalSize(block), in.size() - 8);
    return Bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + packedSize);
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Random(size_t n, uint32_t seed) {
    // The standard fixes this generator's output for a given seed, so a failing input comes back
    // on every run.
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(gen());
    return b;
}

// Text-like data: words from a small vocabulary, so that matches of every length occur.
Bytes Typical(size_t n, uint32_t seed) {
    static const char* words[] = {"the ", "message ", "window ", "\x82\xA0\x82\xA2", "SCRIPT\\", "bgm01 ", "\r\n", "0"};
    std::mt19937 gen(seed);
    Bytes b;
    while (b.size() < n) {
        // The 8 must stay equal to the number of words above.
        const char* w = words[gen() % 8];
        b.insert(b.end(), w, w + std::strlen(w));
    }
    // The last word can run past n.
    b.resize(n);
    return b;
}

TEST(Lzss, HandMadeStreamDecodesToKnownBytes) {
    // Flags 0b0000'0111: literals 'a', 'b', 'c', then a reference to window
    // position 4078 (0xFEE: b0 = 0xEE, b1 = 0xF0 | length 5 - 3) copying the
    // bytes just written, overlapping its own output.
    const Bytes packed = {0x07, 'a', 'b', 'c', 0xEE, 0xF2};
    Bytes out;
    // Six bytes become eight. The low four bits of 0xF2 are 2, so 2 + 3 = 5 bytes are copied from
    // where 'a' was written: a, b, c, and then the a and b this same copy has just produced.
    ASSERT_EQ(Unpack(packed, 8, &out), 0);
    EXPECT_EQ(out, Text("abcabcab"));
    // A reference into the zero-filled start of the window.
    const Bytes zeros = {0x00, 0x00, 0x0F};
    // The second byte, 0x0F, gives the longest length, 15 + 3 = 18, and both bytes together give
    // window position 0.
    ASSERT_EQ(Unpack(zeros, 18, &out), 0);
    EXPECT_EQ(out, Bytes(18, 0));
}

TEST(Lzss, DecodesStreamsFromIndependentPacker) {
    // Random bytes can be tested only this way, because the codec's own encoder refuses input that
    // does not shrink.
    const Bytes inputs[] = {
        Text("x"), Text("abcdefghijklmno"), Bytes(4096, 0), Typical(20000, 1), Random(3000, 2), Typical(9000, 3),
    };
    for (const auto& in : inputs) {
        Bytes out;
        ASSERT_EQ(Unpack(PackLzss(in), static_cast<uint32_t>(in.size()), &out), 0) << in.size();
        EXPECT_EQ(out, in) << in.size();
    }
}

TEST(Lzss, RoundTripsThroughOwnEncoder) {
    const Bytes inputs[] = {
        Text("abcabcabcabcabcabc"),  // 18 bytes: the whole input fits one look-ahead
        Bytes(4096, 0),
        Typical(100000, 4),
        Typical(5000, 5),
    };
    for (const auto& in : inputs) {
        int r = -1;
        Bytes packed = Pack(in, &r);
        ASSERT_EQ(r, 0) << in.size();
        Bytes out;
        ASSERT_EQ(Unpack(packed, static_cast<uint32_t>(in.size()), &out), 0);
        EXPECT_EQ(out, in);
        uint32_t measured = 0;
        // With a null block and false the encoder only measures: it hands out nothing and reports
        // the size the stream would have.
        EXPECT_EQ(Codec().Compress(in.data(), nullptr, static_cast<uint32_t>(in.size()), &measured, false), 0);
        EXPECT_EQ(measured, packed.size());
    }
}

TEST(Lzss, EncoderShapesKnownInputs) {
    int r = -1;
    // 4096 zeros: the very first item is a reference into the zero window.
    Bytes packed = Pack(Bytes(4096, 0), &r);
    ASSERT_EQ(r, 0);
    // Flags are used from the lowest bit up, 1 for a literal and 0 for a reference.
    EXPECT_EQ(packed[0] & 1, 0);
    // 4096 / 18 needs 228 references of two bytes, plus one flag byte for every eight: 456 + 29 =
    // 485.
    EXPECT_LT(packed.size(), 600u);
    // "abc" x 100: three literals, then references of length 18.
    std::string abc;
    for (int i = 0; i < 100; ++i) abc += "abc";
    packed = Pack(Text(abc), &r);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(packed[0] & 0x0F, 0x07);
    EXPECT_EQ(Bytes(packed.begin() + 1, packed.begin() + 4), Text("abc"));
    // Byte 0 holds the flags, bytes 1 to 3 the literals, and bytes 4 and 5 the reference, whose
    // last four bits are the length minus 3.
    EXPECT_EQ(packed[5] & 0x0F, 15);  // length 18
}

TEST(Lzss, PackedBytesDoNotDependOnWhatTheCodecPackedBefore) {
    // Two codecs left with different windows by earlier work; inputs shorter
    // than one look-ahead compare against window bytes no input has written.
    auto first = std::make_unique<Lzss>();
    auto second = std::make_unique<Lzss>();
    // Longer than the 4096-byte window, so each codec's window is overwritten all the way round,
    // one with zeros and the other with letters.
    const Bytes zeros(4200, 0), letters(4200, 'a');
    void* block = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(first->Compress(zeros.data(), &block, 4200, &size, true), 0);
    platform::GlobalFree(block);
    ASSERT_EQ(second->Compress(letters.data(), &block, 4200, &size, true), 0);
    platform::GlobalFree(block);

    Bytes shortZeros(12, 0);
    Bytes withLetters(16, 0);
    withLetters[1] = 'b';
    withLetters[2] = withLetters[3] = 'c';
    for (const Bytes& in : {shortZeros, withLetters}) {
        Bytes packed[2];
        Lzss* codecs[2] = {first.get(), second.get()};
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(codecs[k]->Compress(in.data(), &block, static_cast<uint32_t>(in.size()), &size, true), 0);
            packed[k].assign(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
            platform::GlobalFree(block);
        }
        EXPECT_EQ(packed[0], packed[1]) << in.size();
        // Two equal streams could still be equally wrong, so the result is decoded as well.
        Bytes out;
        ASSERT_EQ(Unpack(packed[0], static_cast<uint32_t>(in.size()), &out), 0);
        EXPECT_EQ(out, in);
    }
}

TEST(Lzss, EncoderRefusesWhatDoesNotShrink) {
    const struct {
        const char* label;
        // The stream may take at most the input's size minus eight. Eight bytes leave no room at
        // all, and nine leave one byte, which the first flag byte alone would fill.
        Bytes in;
    } cases[] = {
        {"empty", {}},
        {"eight bytes", Text("abcdefgh")},
        {"random", Random(5000, 6)},
        {"nine distinct bytes", Text("abcdefghi")},
    };
    for (const auto& c : cases) {
        // A marker that is never followed. Finding it unchanged shows that a refusal leaves the
        // caller's pointer alone.
        void* block = reinterpret_cast<void*>(0x1);
        uint32_t size = 77;
        EXPECT_EQ(Codec().Compress(c.in.data(), &block, static_cast<uint32_t>(c.in.size()), &size, true), 1) << c.label;
        EXPECT_EQ(block, reinterpret_cast<void*>(0x1)) << c.label;  // no block handed out
    }
}

TEST(Lzss, ShortOutputStopsEarlyInsideReference) {
    const Bytes packed = {0x07, 'a', 'b', 'c', 0xEE, 0xF2};
    Bytes out;
    // The wanted length ends the output two bytes into the five-byte copy: three literals and then
    // "ab".
    ASSERT_EQ(Unpack(packed, 5, &out), 0);
    EXPECT_EQ(out, Text("abcab"));
}

TEST(Lzss, TruncatedOrDamagedStreamsFailInsteadOfOverreading) {
    // Packed from 2000 bytes, the same length that is asked for below, so a shortened stream
    // cannot supply enough.
    const Bytes full = PackLzss(Typical(2000, 7));
    const struct {
        const char* label;
        Bytes packed;
    } cases[] = {
        {"empty stream", {}},
        {"flag byte only", {0xFF}},
        {"half a reference", {0x00, 0xEE}},
        {"cut after a group", Bytes(full.begin(), full.begin() + 9)},
        {"cut one byte short", Bytes(full.begin(), full.end() - 1)},
    };
    for (const auto& c : cases) {
        // Exact-size heap copies let ASan catch any read past the end.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.packed.size()]);
        // An empty vector's data() may be null, which memcpy must not be given even for a size of
        // zero.
        if (!c.packed.empty()) std::memcpy(exact.get(), c.packed.data(), c.packed.size());
        void* block = nullptr;
        EXPECT_EQ(Codec().Decompress(exact.get(), static_cast<uint32_t>(c.packed.size()), &block, 2000, true), 3)
            << c.label;
        EXPECT_EQ(block, nullptr) << c.label;
    }
}

TEST(Lzss, DecompressArgumentCodes) {
    const Bytes packed = {0xFF, 'a'};
    void* block = nullptr;
    // A wanted length of zero is refused with 1 before anything is decoded.
    EXPECT_EQ(Codec().Decompress(packed.data(), 2, &block, 0, true), 1);
    EXPECT_EQ(Codec().Decompress(packed.data(), 2, &block, 1, false), 2);  // no caller block
    uint8_t mine[1] = {0};
    // With false as the last argument the codec writes into the block that the caller supplies,
    // which must hold the wanted length.
    block = mine;
    EXPECT_EQ(Codec().Decompress(packed.data(), 2, &block, 1, false), 0);
    EXPECT_EQ(mine[0], 'a');
}

}  // namespace
