/*
 * Turns an Ogg Vorbis stream into 16-bit PCM by giving the module four callbacks that read, seek,
 * close and tell on the source. Until Open has succeeded, SeekMs fails and Read delivers nothing.
 * Reaching the end sets a flag that keeps Read at 0 until a successful SeekMs clears it.
 */
#include "media/VorbisDecoder.h"

#include <cmath>

#include "framework/core/StreamBase.h"

namespace pmk {

VorbisDecoder::VorbisDecoder(const platform::OggVorbisModule* module) : module_(module) {}

VorbisDecoder::~VorbisDecoder() {
    if (module_ && state_) {
        // Clearing must come before FreeState, since it works on the state. The close callback
        // nulls source_, so the release below does not drop the same claim twice.
        if (opened_) module_->ov_clear(state_);
        module_->FreeState(state_);
    }
    if (source_) source_->Release();
}

size_t VorbisDecoder::ReadCallback(void* ptr, size_t size, size_t count, void* self) {
    auto* d = static_cast<VorbisDecoder*>(self);
    if (!d || !d->source_ || size == 0) return 0;
    // The product is formed in 64 bits and capped to fit the 32-bit count. The result counts whole
    // items, as fread does, hence the check for size 0 before the division.
    uint64_t want = uint64_t(size) * count;
    if (want > 0x7FFFFFFF) want = 0x7FFFFFFF;
    return d->source_->Read(ptr, uint32_t(want)) / size;
}

int VorbisDecoder::SeekCallback(void* self, int64_t offset, int origin) {
    auto* d = static_cast<VorbisDecoder*>(self);
    if (!d || !d->source_) return -1;
    int32_t low = int32_t(offset);
    int r;
    // The origins are those of fseek: start, current position, end. From the end the offset is
    // normally negative: -100 in a 1000-byte source seeks to 900.
    switch (origin) {
    case 0: r = d->source_->Seek(uint32_t(low)); break;
    case 1: r = d->source_->SeekRelative(low); break;
    case 2: r = d->source_->Seek(uint32_t(int64_t(d->source_->GetSize()) + low)); break;
    default: return -1;
    }
    return r == 0 ? 0 : -1;
}

int VorbisDecoder::CloseCallback(void* self) {
    auto* d = static_cast<VorbisDecoder*>(self);
    if (!d || !d->source_) return -1;
    d->source_->Release();
    d->source_ = nullptr;
    return 0;
}

long VorbisDecoder::TellCallback(void* self) {
    auto* d = static_cast<VorbisDecoder*>(self);
    if (!d || !d->source_) return -1;
    return long(d->source_->Tell());
}

int VorbisDecoder::Open(StreamBase* source) {
    if (!module_ || !source) return 1;
    if (!state_) state_ = module_->NewState();
    if (!state_) return 1;
    source->AddRef();
    // Must be set before the module opens the stream, because the callbacks reach the source only
    // through this field.
    source_ = source;
    platform::OggVorbisCallbacks cb{ReadCallback, SeekCallback, CloseCallback, TellCallback};
    if (module_->ov_open_callbacks(this, state_, nullptr, 0, cb) != 0) {
        source_ = nullptr;
        source->Release();  // give back our claim; the caller still holds its own
        return 1;
    }
    opened_ = true;
    int channels = 0;
    long rate = 0;
    if (module_->ov_seekable(state_) == 0 || !module_->ov_info(state_, -1, &channels, &rate) || channels <= 0 ||
        channels > 8 || rate <= 0) {
        // ov_clear closes the source through the close callback, which drops our claim.
        module_->ov_clear(state_);
        opened_ = false;
        if (source_) {
            source_->Release();
            source_ = nullptr;
        }
        return 2;
    }
    format_.wFormatTag = platform::WAVE_FORMAT_PCM;
    format_.nChannels = uint16_t(channels);
    format_.nSamplesPerSec = uint32_t(rate);
    format_.wBitsPerSample = 16;
    // Stereo at 44100 Hz gives a block of 4 bytes and 176400 bytes per second.
    format_.nBlockAlign = uint16_t(channels * 2);
    format_.nAvgBytesPerSec = format_.nBlockAlign * uint32_t(rate);
    format_.cbSize = 18;
    double seconds = module_->ov_time_total(state_, -1);
    // Fractions of a millisecond are dropped. A total that is not positive becomes 0, and SeekMs
    // then refuses every position.
    lengthMs_ = seconds > 0 ? uint32_t(seconds * 1000.0) : 0;
    int64_t pcm = module_->ov_pcm_total(state_, -1);
    pcmTotal_ = pcm > 0 ? uint32_t(pcm) : 0;
    dataSize_ = format_.nBlockAlign * pcmTotal_;
    atEnd_ = false;
    return 0;
}

int VorbisDecoder::SeekMs(uint32_t ms) {
    if (!opened_) return 6;
    if (ms >= lengthMs_) return 5;
    if (ms == 0) {
        // The library scans to the last page while opening a seekable stream, so
        // its raw position after opening is the end, not the start of the data;
        // rewinding there would never play the sound again. Byte 0 is the start.
        module_->ov_raw_seek(state_, 0);
    } else if (module_->ov_time_seek(state_, ms * 0.001) != 0) {
        return 6;
    }
    atEnd_ = false;
    return 0;
}

uint32_t VorbisDecoder::GetPositionMs() {
    if (!opened_) return 0;
    double t = module_->ov_time_tell(state_);
    return t > 0 ? uint32_t(t * 1000.0) : 0;
}

uint32_t VorbisDecoder::Read(void* buffer, uint32_t bytes) {
    if (atEnd_ || !buffer || bytes == 0 || !opened_) return 0;
    char* out = static_cast<char*>(buffer);
    uint32_t delivered = 0;
    int bitstream = -1;
    while (delivered < bytes) {
        uint32_t ask = bytes - delivered;
        // Keeps the request within the int that ov_read takes.
        if (ask > 0x40000000) ask = 0x40000000;
        // One call may deliver less than asked, so the loop goes on until the buffer is full. The
        // arguments 0, 2, 1 ask for little-endian, two-byte, signed samples.
        long r = module_->ov_read(state_, out + delivered, int(ask), 0, 2, 1, &bitstream);
        if (r == 0) {
            // What was decoded before the end is still returned; the next call gives 0.
            atEnd_ = true;
            break;
        }
        if (r < 0) break;  // a gap or a bad link: this read ends early, the next goes on
        delivered += uint32_t(r);
    }
    return delivered;
}

}  // namespace pmk
