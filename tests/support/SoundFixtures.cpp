/*
 * Serves sounds from memory to code that asks for them by file name. A name becomes an upper-cased
 * full path, the key under which a sound is stored, resolved and opened. Opening a path then gives
 * a PcmDecoder over a copy of the bytes, or an Ogg decoder from one shared library object reading
 * a memory stream. The remaining helpers build PCM formats and samples, or decode a whole Ogg file
 * for comparison.
 */
#include "tests/support/SoundFixtures.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "framework/core/MemoryStream.h"
#include "media/OggVorbisLibrary.h"
#include "platform/files/GlobalMemory.h"

namespace pmk::testsupport {

platform::WAVEFORMATEX PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
    platform::WAVEFORMATEX f;
    f.wFormatTag = platform::WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    // Bytes per frame, needed by the next line: 16-bit stereo gives 2 * 16 / 8 = 4, so 44100 Hz
    // makes 176400 bytes a second.
    f.nBlockAlign = uint16_t(channels * bits / 8);
    f.nAvgBytesPerSec = f.nBlockAlign * rate;
    f.cbSize = 18;
    return f;
}

std::vector<uint8_t> PcmBytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out(samples.size() * 2);
    std::memcpy(out.data(), samples.data(), out.size());
    return out;
}

// The count is widened before doubling, so a large frame count cannot wrap; 3 frames give 6
// samples.
std::vector<int16_t> Flat(uint32_t frames, int16_t value) { return std::vector<int16_t>(size_t(frames) * 2, value); }

PcmDecoder::PcmDecoder(std::vector<uint8_t> data, const platform::WAVEFORMATEX& format, uint32_t failAfter)
    : data_(std::move(data)), format_(format), failAfter_(failAfter) {}

// The product is taken in 64 bits because size * 1000 passes 32 bits from about 4.3 MB of data.
uint32_t PcmDecoder::GetLengthMs() { return uint32_t(uint64_t(data_.size()) * 1000 / format_.nAvgBytesPerSec); }

int PcmDecoder::SeekMs(uint32_t ms) {
    // Seeking to the exact length is refused too, leaving position and end flag as they were; with
    // empty data even 0 is refused.
    if (ms >= GetLengthMs()) return 5;
    uint64_t offset = uint64_t(format_.nAvgBytesPerSec) * ms / 1000;
    // Rounds down to a whole frame so channels stay aligned: 3 ms at 176400 bytes a second is byte
    // 529, which becomes 528 with 4-byte frames.
    pos_ = uint32_t(offset / format_.nBlockAlign * format_.nBlockAlign);
    atEnd_ = false;
    return 0;
}

uint32_t PcmDecoder::GetPositionMs() { return uint32_t(uint64_t(pos_) * 1000 / format_.nAvgBytesPerSec); }

uint32_t PcmDecoder::Read(void* buffer, uint32_t bytes) {
    if (atEnd_ || !buffer || bytes == 0) return 0;
    // Taking the larger of failAfter_ and pos_ keeps the subtraction below from wrapping after a
    // seek beyond the failure point. With 1000 bytes, failAfter_ 600 and position 500, a read of
    // 200 delivers 100, and the next delivers 0 with atEnd_ still false.
    uint32_t limit = std::min<uint32_t>(uint32_t(data_.size()), std::max(failAfter_, pos_));
    uint32_t n = std::min(bytes, limit - pos_);
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    // As with the Ogg decoder, the end is seen by a read that asks past it.
    if (pos_ == data_.size() && n < bytes) atEnd_ = true;
    return n;
}

namespace {

std::string Key(const char* name) {
    std::string s(name);
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    const std::string folder = "Z:\\SOUND\\";
    return s.rfind(folder, 0) == 0 ? s : folder + s;  // a full path resolves to itself
}

OggVorbisLibrary& Library() {
    static OggVorbisLibrary library("wuvorbis.dll");
    return library;
}

// The stream gets its own copy of the bytes, and the caller must Release it. Empty input still
// allocates one byte but is attached with length 0.
MemoryStream* StreamOver(const std::vector<uint8_t>& bytes) {
    auto* stream = new MemoryStream();
    void* block = platform::GlobalAlloc(0, bytes.empty() ? 1 : bytes.size());
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    stream->Attach(block, uint32_t(bytes.size()));
    return stream;
}

}  // namespace

void MemorySoundSource::AddOgg(const std::string& name, std::vector<uint8_t> bytes) {
    Entry e;
    e.ogg = true;
    e.bytes = std::move(bytes);
    entries_[Key(name.c_str())] = std::move(e);
}

void MemorySoundSource::AddPcm(const std::string& name, std::vector<uint8_t> data, const platform::WAVEFORMATEX& format,
                               uint32_t failAfter) {
    Entry e;
    e.bytes = std::move(data);
    e.format = format;
    e.failAfter = failAfter;
    entries_[Key(name.c_str())] = std::move(e);
}

int MemorySoundSource::ResolveFile(const char* name, std::string* fullPath) {
    std::string key = Key(name);
    // On an unknown name the caller's string is left untouched.
    if (!entries_.count(key)) return 3;
    *fullPath = key;
    return 0;
}

SoundDecoder* MemorySoundSource::OpenDecoder(const char* fullPath) {
    // The path is looked up exactly as given, so it has to be in the form ResolveFile returns.
    auto it = entries_.find(fullPath);
    if (it == entries_.end()) return nullptr;
    // Counts an Ogg open even if the library then yields no decoder, but not an unknown path.
    ++opens_;
    const Entry& e = it->second;
    if (!e.ogg) return new PcmDecoder(e.bytes, e.format, e.failAfter);
    MemoryStream* stream = StreamOver(e.bytes);
    SoundDecoder* d = Library().OpenDecoderOnStream(stream, nullptr);
    stream->Release();  // the decoder keeps its own claim
    return d;
}

std::vector<int16_t> DecodeOggWhole(const std::vector<uint8_t>& bytes) {
    MemoryStream* stream = StreamOver(bytes);
    std::unique_ptr<SoundDecoder> d(Library().OpenDecoderOnStream(stream, nullptr));
    stream->Release();
    std::vector<int16_t> out;
    if (!d) return out;
    std::vector<int16_t> chunk(8192);
    // Read counts bytes while the chunk holds 16-bit samples, hence the * 2 here and the n / 2
    // below; a read of 0 ends the loop.
    while (uint32_t n = d->Read(chunk.data(), uint32_t(chunk.size() * 2)))
        out.insert(out.end(), chunk.begin(), chunk.begin() + n / 2);
    return out;
}

}  // namespace pmk::testsupport
