// Decoding and mixing eight 44.1 kHz stereo streams. The counter
// "fraction_of_realtime" is the time spent per second of sound: below 1 keeps up.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/core/MemoryStream.h"
#include "media/OggVorbisLibrary.h"
#include "media/SoundDecoder.h"
#include "platform/dsound/DirectSound.h"
#include "platform/dsound/SoftwareMixer.h"
#include "platform/files/GlobalMemory.h"
#include "tests/support/OggFixtures.h"

namespace {

using namespace pmk;
constexpr int kStreams = 8;
constexpr uint32_t kRate = 44100;

const std::vector<uint8_t>& OggFile() {
  static const std::vector<uint8_t> bytes = testsupport::EncodeOggVorbis(
      testsupport::PositionCodedSamples(2, kRate, kRate * 2), 2, kRate);
  return bytes;
}

std::unique_ptr<SoundDecoder> OpenDecoder() {
  static OggVorbisLibrary library("wuvorbis.dll");
  const auto& bytes = OggFile();
  auto* stream = new MemoryStream();
  void* block = platform::GlobalAlloc(0, bytes.size());
  std::memcpy(block, bytes.data(), bytes.size());
  stream->Attach(block, uint32_t(bytes.size()));
  std::unique_ptr<SoundDecoder> d(library.OpenDecoderOnStream(stream, nullptr));
  stream->Release();
  return d;
}

benchmark::Counter RealTimeFraction(const benchmark::State& state, double audioSeconds) {
  return benchmark::Counter(audioSeconds * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Eight looping mixer buffers of one second each, at different volumes and pans.
struct Voices {
  Voices() {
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
    auto pcm = testsupport::ToneSamples(2, kRate, kRate, 440);
    for (int i = 0; i < kStreams; ++i) {
      platform::IDirectSoundBuffer* b = nullptr;
      ds->CreateSoundBuffer(&d, &b, nullptr);
      void *p1, *p2;
      uint32_t n1, n2;
      b->Lock(0, d.dwBufferBytes, &p1, &n1, &p2, &n2, 0);
      std::memcpy(p1, pcm.data(), n1);
      b->Unlock(p1, n1, p2, n2);
      b->SetVolume(-300 * i);
      b->SetPan(i * 2500 - 10000);
      b->Play(0, 0, platform::DSBPLAY_LOOPING);
      buffers.push_back(b);
    }
  }
  ~Voices() {
    for (auto* b : buffers) b->Release();
    ds->Release();
  }
  platform::IDirectSound* ds = nullptr;
  std::vector<platform::IDirectSoundBuffer*> buffers;
};

void BM_DecodeEightStreams(benchmark::State& state) {
  std::vector<std::unique_ptr<SoundDecoder>> decoders;
  for (int i = 0; i < kStreams; ++i) decoders.push_back(OpenDecoder());
  std::vector<uint8_t> chunk(kRate * 4 / 10);  // 100 ms
  for (auto _ : state) {
    for (auto& d : decoders) {
      if (d->Read(chunk.data(), uint32_t(chunk.size())) < chunk.size()) d->SeekMs(0);
    }
    benchmark::DoNotOptimize(chunk.data());
  }
  state.counters["fraction_of_realtime"] = RealTimeFraction(state, 0.1 * kStreams);
}
BENCHMARK(BM_DecodeEightStreams);

void BM_MixEightStreams(benchmark::State& state) {
  platform::SoftwareMixer::Instance().SetOutputRate(kRate);
  Voices voices;
  std::vector<int16_t> out(kRate / 10 * 2);
  for (auto _ : state) {
    platform::SoftwareMixer::Instance().Mix(out.data(), kRate / 10);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["fraction_of_realtime"] = RealTimeFraction(state, 0.1);
}
BENCHMARK(BM_MixEightStreams);

void BM_MixEightResampledStreams(benchmark::State& state) {
  platform::SoftwareMixer::Instance().SetOutputRate(kRate);
  Voices voices;
  for (int i = 0; i < kStreams; ++i) voices.buffers[i]->SetFrequency(22050 + 3000 * i);
  std::vector<int16_t> out(kRate / 10 * 2);
  for (auto _ : state) {
    platform::SoftwareMixer::Instance().Mix(out.data(), kRate / 10);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["fraction_of_realtime"] = RealTimeFraction(state, 0.1);
}
BENCHMARK(BM_MixEightResampledStreams);

// The reference: copying the same amount of decoded sound with memcpy.
void BM_MemcpyEightStreams(benchmark::State& state) {
  std::vector<uint8_t> src(kRate * 4 / 10 * kStreams, 1), dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
  }
  state.counters["fraction_of_realtime"] = RealTimeFraction(state, 0.1);
}
BENCHMARK(BM_MemcpyEightStreams);

}  // namespace
