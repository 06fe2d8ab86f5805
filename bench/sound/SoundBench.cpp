// Decoding and mixing eight 44.1 kHz stereo streams, each against a reference
// that must give the same samples before timing. Counters (see BenchSupport.h):
//   vs_vorbisfile  libvorbisfile's ov_read on the same file / our decoder
//   vs_plain_mix   a plain loop mixing the same voices / our mixer
//   x_realtime     seconds of sound per second of our work (above 1 keeps up)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/core/MemoryStream.h"
#include "media/OggVorbisLibrary.h"
#include "media/SoundDecoder.h"
#include "platform/dsound/DirectSound.h"
#include "platform/dsound/SoftwareMixer.h"
#include "platform/files/GlobalMemory.h"
#include "tests/support/OggFixtures.h"

// After the engine's headers, whose sound module names the same error codes as constants.
#include <vorbis/vorbisfile.h>

namespace {

using namespace pmk;
constexpr int kStreams = 8;
constexpr uint32_t kRate = 44100;
constexpr uint32_t kChunkFrames = kRate / 10;  // 100 ms
// A frame is two 16-bit samples, 4 bytes, so a chunk is 4410 * 4 = 17640 bytes.
constexpr uint32_t kChunkBytes = kChunkFrames * 4;

const std::vector<uint8_t>& OggFile() {
    // Encoded once, on first use. PlainVorbis reads these bytes in place, while each of our
    // decoders gets a copy.
    static const std::vector<uint8_t> bytes =
        testsupport::EncodeOggVorbis(testsupport::PositionCodedSamples(2, kRate, kRate * 2), 2, kRate);
    return bytes;
}

std::unique_ptr<SoundDecoder> OpenDecoder() {
    static OggVorbisLibrary library("wuvorbis.dll");
    const auto& bytes = OggFile();
    auto* stream = new MemoryStream();
    // Flags 0 ask for fixed memory, whose handle is the pointer itself, so it is filled without a
    // lock.
    void* block = platform::GlobalAlloc(0, bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    stream->Attach(block, uint32_t(bytes.size()));
    std::unique_ptr<SoundDecoder> d(library.OpenDecoderOnStream(stream, nullptr));
    // Drops only this function's reference. The returned decoder goes on reading the stream, so it
    // has to hold one of its own.
    stream->Release();
    return d;
}

// The reference decoder: libvorbisfile reading the file straight from memory.
class PlainVorbis {
public:
    PlainVorbis() {
        const ov_callbacks cb{&Read, &Seek, nullptr, &Tell};
        // The callbacks get this object's address, so it must not move while file_ is open:
        // copying is deleted and the benchmark keeps these behind unique_ptr. There is no close
        // callback, as the bytes belong to OggFile.
        if (ov_open_callbacks(this, &file_, nullptr, 0, cb) != 0) std::abort();
    }
    ~PlainVorbis() { ov_clear(&file_); }
    PlainVorbis(const PlainVorbis&) = delete;
    PlainVorbis& operator=(const PlainVorbis&) = delete;

    // A chunk of 16-bit little-endian samples, from the start again at the end.
    void ReadChunk(uint8_t* out) {
        uint32_t got = 0;
        // ov_read may return fewer bytes than asked, so the loop goes on until the chunk is full.
        while (got < kChunkBytes) {
            int section = 0;
            char* to = reinterpret_cast<char*>(out + got);
            const long n = ov_read(&file_, to, int(kChunkBytes - got), 0, 2, 1, &section);
            // 0 is the end of the stream and a negative value an error; both rewind. With got at 0
            // the loop reads on from the start; otherwise the chunk stays short and the rest of
            // out keeps its old bytes.
            if (n <= 0) {
                ov_pcm_seek(&file_, 0);
                if (got == 0) continue;
                break;
            }
            got += uint32_t(n);
        }
    }

private:
    static size_t Read(void* to, size_t size, size_t count, void* self) {
        auto* p = static_cast<PlainVorbis*>(self);
        const auto& bytes = OggFile();
        // At the end this gives 0, which libvorbisfile takes as end of file. Neither Read nor Seek
        // lets at_ pass the size, so the subtraction cannot wrap.
        const size_t n = std::min(size * count, bytes.size() - p->at_);
        std::memcpy(to, bytes.data() + p->at_, n);
        p->at_ += n;
        return size ? n / size : 0;
    }
    static int Seek(void* self, ogg_int64_t offset, int whence) {
        auto* p = static_cast<PlainVorbis*>(self);
        const int64_t size = int64_t(OggFile().size());
        // Signed 64-bit sums let a target before the start show as negative. The end itself is
        // allowed: SEEK_END with offset 0, then Tell, gives the file's length.
        const int64_t to = offset + (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(p->at_) : size);
        if (to < 0 || to > size) return -1;
        p->at_ = size_t(to);
        return 0;
    }
    static long Tell(void* self) { return long(static_cast<PlainVorbis*>(self)->at_); }

    OggVorbis_File file_{};
    size_t at_ = 0;
};

// As PlainVorbis::ReadChunk: a chunk cut short ends the pass, an empty one starts the next.
void ReadChunk(SoundDecoder& d, uint8_t* out) {
    const uint32_t got = d.Read(out, kChunkBytes);
    if (got < kChunkBytes) {
        // Rewinding on the short chunk itself, as the reference does, makes the next chunk begin
        // at the first sample on both sides.
        d.SeekMs(0);
        if (got == 0) d.Read(out, kChunkBytes);
    }
}

void BM_DecodeEightStreams(benchmark::State& state) {
    std::vector<std::unique_ptr<SoundDecoder>> ours;
    std::vector<std::unique_ptr<PlainVorbis>> theirs;
    for (int i = 0; i < kStreams; ++i) {
        ours.push_back(OpenDecoder());
        theirs.push_back(std::make_unique<PlainVorbis>());
    }
    std::vector<uint8_t> a(kChunkBytes), b(kChunkBytes);
    // Only the first pair is compared. It ends one chunk ahead of the other seven, equally on both
    // sides, so the timed work still matches.
    ReadChunk(*ours[0], a.data());
    theirs[0]->ReadChunk(b.data());
    if (a != b) {
        state.SkipWithError("our samples differ from libvorbisfile's");
        return;
    }
    const double seconds = bench::RunAgainst(
        state,
        [&] {
            for (auto& d : ours) ReadChunk(*d, a.data());
        },
        {{"vs_vorbisfile",
          [&] {
              for (auto& d : theirs) d->ReadChunk(b.data());
          }}},
        std::chrono::microseconds(1000));
    // A pass asks for 0.1 s from each of eight streams, 0.8 s of sound, so a pass of 0.02 s would
    // give 40.
    state.counters["x_realtime"] = seconds > 0 ? 0.1 * kStreams / seconds : 0;
}
BENCHMARK(BM_DecodeEightStreams)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);

// Eight looping mixer buffers of one second each, at different volumes and
// pans (and rates when resampled), with a plain mix of the same samples.
struct Voices {
    explicit Voices(bool resampled) : pcm(testsupport::ToneSamples(2, kRate, kRate, 440)) {
        platform::CoCreateDirectSound(&ds);
        ds->Initialize(nullptr);
        platform::WAVEFORMATEX f;
        f.wFormatTag = 1;
        f.nChannels = 2;
        f.nSamplesPerSec = kRate;
        f.wBitsPerSample = 16;
        f.nBlockAlign = 4;
        f.nAvgBytesPerSec = kRate * 4;
        platform::DSBUFFERDESC d;
        d.dwFlags = platform::DSBCAPS_CTRLVOLUME | platform::DSBCAPS_CTRLPAN | platform::DSBCAPS_CTRLFREQUENCY;
        d.dwBufferBytes = kRate * 4;
        d.lpwfxFormat = &f;
        for (int i = 0; i < kStreams; ++i) {
            platform::IDirectSoundBuffer* b = nullptr;
            ds->CreateSoundBuffer(&d, &b, nullptr);
            void *p1, *p2;
            uint32_t n1, n2;
            // A lock of the whole buffer from 0 does not wrap, so the first part covers all of it
            // and p2 needs no copy.
            b->Lock(0, d.dwBufferBytes, &p1, &n1, &p2, &n2, 0);
            std::memcpy(p1, pcm.data(), n1);
            b->Unlock(p1, n1, p2, n2);
            // Volumes run from 0 to -2100 and pans from -10000 to 7500, with voice 4 centred.
            // Resampled rates run from 22050 to 43050, so no voice steps more than one frame at a
            // time.
            const int32_t volume = -300 * i, pan = i * 2500 - 10000;
            const uint32_t hz = resampled ? 22050 + 3000 * i : kRate;
            b->SetVolume(volume);
            b->SetPan(pan);
            if (resampled) b->SetFrequency(hz);
            b->Play(0, 0, platform::DSBPLAY_LOOPING);
            buffers.push_back(b);
            const int64_t gain = platform::GainFromHundredthsDb(volume);
            // A positive pan lowers the left gain, a negative one the right. The step is 32.32
            // fixed point: 22050 Hz gives 0x80000000, half a source frame per output frame.
            plain.push_back(PlainVoice{pan > 0 ? gain * platform::GainFromHundredthsDb(-pan) >> 16 : gain,
                                       pan < 0 ? gain * platform::GainFromHundredthsDb(pan) >> 16 : gain,
                                       (uint64_t(hz) << 32) / kRate, 0});
        }
    }
    ~Voices() {
        for (auto* b : buffers) b->Release();
        ds->Release();
    }

    // Linear interpolation between neighbouring frames, gains in 1/65536, clamped sum.
    void PlainMix(int16_t* out) {
        // The sums are 32-bit so that eight 16-bit voices can be added in full and clamped once at
        // the end.
        acc.assign(size_t(kChunkFrames) * 2, 0);
        const uint64_t end = uint64_t(kRate) << 32;
        for (PlainVoice& v : plain) {
            for (uint32_t i = 0; i < kChunkFrames; ++i) {
                const uint32_t frame = uint32_t(v.position >> 32), frac = uint32_t(v.position);
                const uint32_t next = frame + 1 < kRate ? frame + 1 : 0;
                int32_t l = pcm[2 * frame], r = pcm[2 * frame + 1];
                // Samples 100 and 200 with frac 0x80000000 give 150. The shift rounds down, and
                // the mixer must round alike for the outputs to be equal.
                l += int32_t((int64_t(pcm[2 * next] - l) * frac) >> 32);
                r += int32_t((int64_t(pcm[2 * next + 1] - r) * frac) >> 32);
                acc[2 * i] += int32_t((l * v.gainL) >> 16);
                acc[2 * i + 1] += int32_t((r * v.gainR) >> 16);
                v.position += v.step;
                // Subtracting the length, rather than setting 0, keeps the fraction across the
                // loop point.
                if (v.position >= end) v.position -= end;
            }
        }
        for (size_t i = 0; i < acc.size(); ++i) out[i] = int16_t(std::clamp(acc[i], -32768, 32767));
    }

    struct PlainVoice {
        int64_t gainL, gainR;
        uint64_t step;
        uint64_t position;
    };
    std::vector<int16_t> pcm;
    std::vector<PlainVoice> plain;
    std::vector<int32_t> acc;
    platform::IDirectSound* ds = nullptr;
    std::vector<platform::IDirectSoundBuffer*> buffers;
};

void MixEightStreams(benchmark::State& state, bool resampled) {
    // One mixer serves the whole process, and any other buffer playing through it would add to its
    // output and fail the comparison.
    auto& mixer = platform::SoftwareMixer::Instance();
    mixer.SetOutputRate(kRate);
    Voices voices(resampled);
    std::vector<int16_t> ours(size_t(kChunkFrames) * 2), theirs(ours.size());
    mixer.Mix(ours.data(), kChunkFrames);
    voices.PlainMix(theirs.data());
    if (ours != theirs) {
        state.SkipWithError("our mix differs from the plain one");
        return;
    }
    const double seconds = bench::RunAgainst(
        state, [&] { mixer.Mix(ours.data(), kChunkFrames); },
        {{"vs_plain_mix", [&] { voices.PlainMix(theirs.data()); }}}, std::chrono::microseconds(1000));
    // One mix is 0.1 s of sound however many voices it holds, so kStreams is no factor here.
    state.counters["x_realtime"] = seconds > 0 ? 0.1 / seconds : 0;
}

void BM_MixEightStreams(benchmark::State& state) { MixEightStreams(state, false); }
void BM_MixEightResampledStreams(benchmark::State& state) { MixEightStreams(state, true); }
BENCHMARK(BM_MixEightStreams)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);
BENCHMARK(BM_MixEightResampledStreams)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);

}  // namespace
