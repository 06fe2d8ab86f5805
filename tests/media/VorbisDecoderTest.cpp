/*
 * Checks Ogg Vorbis decoding through OggVorbisLibrary and the SoundDecoder it hands out: loading
 * the module, the reported format and length, error codes, seeking and claims on the stream. Most
 * tests wrap encoded bytes in a StreamHolder, open a decoder on its stream and drain it with
 * ReadAll. An open decoder holds a claim of its own on the stream, and a refused one must leave
 * none behind. The last test swaps one function of the module to make a read fail halfway.
 */
#include "media/VorbisDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/core/MemoryStream.h"
#include "media/OggVorbisLibrary.h"
#include "platform/files/GlobalMemory.h"
#include "tests/support/OggFixtures.h"

namespace {

using namespace pmk;
using namespace pmk::testsupport;

// A stream over a copy of the bytes, held by the test as one claim.
struct StreamHolder {
    explicit StreamHolder(const std::vector<uint8_t>& bytes) {
        stream = new MemoryStream();
        // Empty input still gets a block of one byte, so there is something to attach, but Attach
        // is told the true size of 0. The copy is skipped then, because data() of an empty vector
        // may be null.
        void* block = platform::GlobalAlloc(0, bytes.size() ? bytes.size() : 1);
        if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
        stream->Attach(block, uint32_t(bytes.size()));
    }
    // Gives back the test's own claim. RefCount does not include it: the tests read 0 while only
    // the holder has the stream and 1 while a decoder uses it too.
    ~StreamHolder() { stream->Release(); }
    MemoryStream* stream;
};

std::vector<int16_t> ReadAll(SoundDecoder* d, uint32_t chunk = 4096) {
    std::vector<int16_t> out;
    std::vector<uint8_t> buf(chunk);
    // Only a read of 0 bytes ends the loop, so a short read in the middle is followed by another.
    // The byte count is split into 16-bit samples, which relies on Read returning whole samples.
    while (uint32_t n = d->Read(buf.data(), chunk)) {
        out.insert(out.end(), reinterpret_cast<int16_t*>(buf.data()), reinterpret_cast<int16_t*>(buf.data() + n));
    }
    return out;
}

OggVorbisLibrary& Library() {
    // Built at the first call and then shared by the tests. The name is given with a directory in
    // front, and the library must still load.
    static OggVorbisLibrary lib("Z:\\game\\wuvorbis.dll");
    return lib;
}

TEST(OggVorbisLibrary, LoadsOnlyTheDecoderModuleName) {
    EXPECT_TRUE(Library().IsLoaded());
    OggVorbisLibrary other("other.dll");
    EXPECT_FALSE(other.IsLoaded());
    StreamHolder s(MakeToneOgg(1, 22050, 100));
    int error = 0;
    EXPECT_EQ(other.OpenDecoderOnStream(s.stream, &error), nullptr);
    // With no module loaded the error is -2, while a loaded library given a null stream answers 5.
    EXPECT_EQ(error, -2);
    EXPECT_EQ(Library().OpenDecoderOnStream(nullptr, &error), nullptr);
    EXPECT_EQ(error, 5);
}

TEST(OggVorbisLibrary, FormatLengthAndSizeByLayout) {
    struct Case {
        int channels, rate;
        uint32_t ms;
    } cases[] = {{1, 22050, 500}, {2, 44100, 300}, {2, 22050, 1000}, {1, 44100, 250}};
    for (const auto& c : cases) {
        StreamHolder s(MakeToneOgg(c.channels, c.rate, c.ms));
        // Starting from -1 proves that a successful open really writes 0.
        int error = -1;
        std::unique_ptr<SoundDecoder> d(Library().OpenDecoderOnStream(s.stream, &error));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(error, 0);
        const auto* f = d->GetFormat();
        EXPECT_EQ(f->wFormatTag, 1);
        EXPECT_EQ(f->nChannels, c.channels);
        EXPECT_EQ(f->nSamplesPerSec, uint32_t(c.rate));
        EXPECT_EQ(f->wBitsPerSample, 16);
        EXPECT_EQ(f->nBlockAlign, c.channels * 2);
        EXPECT_EQ(f->nAvgBytesPerSec, uint32_t(c.channels * 2 * c.rate));
        EXPECT_EQ(f->cbSize, 18);
        // The expected size follows from the length: 300 ms at 44100 Hz are 13230 frames, which in
        // stereo with 2 bytes a sample makes 52920 bytes.
        uint32_t frames = uint32_t(uint64_t(c.rate) * c.ms / 1000);
        EXPECT_EQ(d->GetDataSize(), frames * c.channels * 2u);
        EXPECT_NEAR(d->GetLengthMs(), c.ms, 1u);
        auto pcm = ReadAll(d.get());
        EXPECT_EQ(pcm.size() * 2, d->GetDataSize());
        EXPECT_TRUE(d->IsAtEnd());
    }
}

TEST(OggVorbisLibrary, RejectsWhatIsNotOggAndRewindsForTheNextModule) {
    auto whole = MakeToneOgg(2, 44100, 400);
    // The second input is the start of a real file cut at 20 bytes, short of the 27 that an Ogg
    // page header needs at least. It must be refused just like foreign bytes and an empty stream.
    for (const auto& bytes :
         {NotOggBytes(), std::vector<uint8_t>(whole.begin(), whole.begin() + 20), std::vector<uint8_t>()}) {
        StreamHolder s(bytes);
        // Starts from the middle, so that Tell giving 0 afterwards shows a real rewind and not a
        // stream that never moved.
        s.stream->Seek(uint32_t(bytes.size() / 2));
        int error = 0;
        EXPECT_EQ(Library().OpenDecoderOnStream(s.stream, &error), nullptr);
        EXPECT_EQ(error, 1);
        EXPECT_EQ(s.stream->Tell(), 0u);
        EXPECT_EQ(s.stream->RefCount(), 0);  // no claim kept
    }
}

TEST(OggVorbisLibrary, TruncatedFileNeverDeliversMoreThanItReports) {
    auto whole = MakeToneOgg(2, 44100, 2000);
    StreamHolder s(TruncatedOgg(whole));
    int error = -1;
    std::unique_ptr<SoundDecoder> d(Library().OpenDecoderOnStream(s.stream, &error));
    // Both outcomes are allowed for a cut file: a refusal with a positive code, or a decoder that
    // reports less than the full 2 s, 352800 bytes, and delivers no more than it reports.
    if (!d) {
        EXPECT_GT(error, 0);
        return;
    }
    auto pcm = ReadAll(d.get());
    EXPECT_LE(pcm.size() * 2, d->GetDataSize());
    EXPECT_LT(d->GetDataSize(), 44100u * 4 * 2);
}

TEST(VorbisDecoder, SeekBoundsRewindAndReadAfterEnd) {
    StreamHolder s(EncodeOggVorbis(PositionCodedSamples(1, 22050, 22050), 1, 22050));
    std::unique_ptr<SoundDecoder> d(Library().OpenDecoderOnStream(s.stream, nullptr));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(s.stream->RefCount(), 1);  // the decoder's claim
    auto first = ReadAll(d.get());
    // The buffer is the very data compared further down, so this read must also leave it
    // untouched.
    EXPECT_EQ(d->Read(first.data(), 100), 0u);  // after the end: nothing
    uint32_t len = d->GetLengthMs();
    // Valid positions run from 0 to the length less one. The length itself is refused with 5, and
    // a seek to the last millisecond clears the end state that ReadAll left.
    EXPECT_EQ(d->SeekMs(len), 5);
    EXPECT_EQ(d->SeekMs(len + 100), 5);
    EXPECT_EQ(d->SeekMs(len - 1), 0);
    EXPECT_FALSE(d->IsAtEnd());
    EXPECT_EQ(d->SeekMs(0), 0);
    EXPECT_EQ(d->GetPositionMs(), 0u);
    EXPECT_EQ(ReadAll(d.get(), 1000), first);  // from the first sample again, whatever the chunking

    EXPECT_EQ(d->SeekMs(550), 0);
    // 2205 mono samples at 22050 Hz are 100 ms, or 4410 bytes.
    std::vector<int16_t> stretch(2205);
    ASSERT_EQ(d->Read(stretch.data(), 4410), 4410u);
    EXPECT_EQ(SegmentOfStretch(stretch.data(), 1, 22050, 2205), 5);
    // Destroying the decoder must drop its claim, leaving the stream to the holder alone.
    d.reset();
    EXPECT_EQ(s.stream->RefCount(), 0);
}

// A stream that reads but refuses every seek, as a pipe would.
class UnseekableStream : public StreamBase {
public:
    explicit UnseekableStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    uint32_t GetSize() override { return uint32_t(bytes_.size()); }
    uint32_t Tell() override { return pos_; }
    bool IsEof() override { return pos_ == bytes_.size(); }
    int Seek(uint32_t) override { return 1; }
    int SeekRelative(int32_t) override { return 1; }
    int SeekFromEnd(uint32_t) override { return 1; }
    uint32_t Read(void* buffer, uint32_t count) override {
        // Limits the count to what is left, so pos_ never passes the end and reads there return 0.
        uint32_t n = std::min<uint32_t>(count, uint32_t(bytes_.size()) - pos_);
        std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    std::vector<uint8_t> bytes_;
    uint32_t pos_ = 0;
};

TEST(VorbisDecoder, UnseekableStreamIsRefusedAndLeftToItsOwner) {
    auto* stream = new UnseekableStream(MakeToneOgg(1, 22050, 300));
    int error = 0;
    EXPECT_EQ(Library().OpenDecoderOnStream(stream, &error), nullptr);
    EXPECT_EQ(error, 2);
    EXPECT_EQ(stream->RefCount(), 0);
    // A refused open takes no claim, so the test still owns the stream it made and has to release
    // it itself.
    stream->Release();
}

// A module whose reads fail in the middle: the read ends early, the stream does not.
TEST(VorbisDecoder, DecodeErrorsEndOneReadNotTheStream) {
    static int calls;
    // A copy of the module's function table, so replacing one entry leaves the real module as it
    // was. It is static, as are the counter and the real table, because a lambda stored in a plain
    // function pointer cannot capture anything.
    static platform::OggVorbisModule fake = *platform::LoadOggVorbisModule("wuvorbis.dll");
    static const platform::OggVorbisModule* real = platform::LoadOggVorbisModule("wuvorbis.dll");
    calls = 0;
    fake.ov_read = [](platform::OggVorbisState* st, char* b, int n, int be, int w, int sg, int* bs) -> long {
        // The second call reports a hole without passing the request on, so no samples are lost.
        // That is why the short first read and the one after it add up to the full size.
        if (++calls == 2) return platform::OV_HOLE;
        return real->ov_read(st, b, n, be, w, sg, bs);
    };
    OggVorbisLibrary lib(&fake);
    StreamHolder s(MakeToneOgg(1, 22050, 500));
    std::unique_ptr<SoundDecoder> d(lib.OpenDecoderOnStream(s.stream, nullptr));
    ASSERT_NE(d, nullptr);
    std::vector<uint8_t> buf(d->GetDataSize());
    uint32_t n = d->Read(buf.data(), uint32_t(buf.size()));
    EXPECT_LT(n, buf.size());
    EXPECT_FALSE(d->IsAtEnd());
    uint32_t rest = d->Read(buf.data() + n, uint32_t(buf.size() - n));
    EXPECT_EQ(n + rest, buf.size());
}

}  // namespace
