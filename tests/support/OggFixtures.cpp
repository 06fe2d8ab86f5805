/*
 * Synthesises test signals, encodes them to Ogg Vorbis in memory and recovers a position from
 * decoded samples. PositionCodedSamples and SegmentOfStretch are a pair: one writes the segment
 * number as a pitch, the other reads it back by counting zero crossings, so their constants must
 * change together. EncodeOggVorbis passes PCM through analysis, packets and pages, and two more
 * functions supply damaged or foreign input.
 */
#include "tests/support/OggFixtures.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pmk::testsupport {

// Writes the same value to each channel. amplitude must not exceed 32767, or the samples no longer
// fit in 16 bits.
std::vector<int16_t> ToneSamples(int channels, int rate, uint32_t frames, double hz, int amplitude) {
    std::vector<int16_t> out(size_t(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        double v = amplitude * std::sin(2 * M_PI * hz * i / rate);
        for (int c = 0; c < channels; ++c) out[size_t(i) * channels + c] = int16_t(std::lround(v));
    }
    return out;
}

// Pitches run from 300 to 1850 Hz and repeat after 32 segments, so segment 33 sounds like segment
// 1.
static double SegmentHz(uint32_t segment) { return 300.0 + 50.0 * (segment % 32); }

std::vector<int16_t> PositionCodedSamples(int channels, int rate, uint32_t frames) {
    std::vector<int16_t> out(size_t(frames) * channels);
    double phaseL = 0, phaseR = 0;
    // rate must be at least 10, or the division by segmentFrames below would be by zero.
    uint32_t segmentFrames = uint32_t(rate) / 10;
    for (uint32_t i = 0; i < frames; ++i) {
        double hz = SegmentHz(i / segmentFrames);
        // Accumulating the phase keeps the wave continuous when the pitch changes; a jump would
        // disturb the crossing count.
        phaseL += 2 * M_PI * hz / rate;
        phaseR += M_PI * hz / rate;
        out[size_t(i) * channels] = int16_t(std::lround(12000 * std::sin(phaseL)));
        if (channels > 1) out[size_t(i) * channels + 1] = int16_t(std::lround(12000 * std::sin(phaseR)));
    }
    return out;
}

int SegmentOfStretch(const int16_t* interleaved, int channels, int rate, uint32_t frames) {
    uint32_t crossings = 0;
    for (uint32_t i = 1; i < frames; ++i) {
        int16_t a = interleaved[size_t(i - 1) * channels], b = interleaved[size_t(i) * channels];
        if ((a < 0) != (b < 0)) ++crossings;
    }
    // A sine crosses zero twice per cycle. 80 crossings in 4410 frames at 44100 Hz give 400 Hz,
    // hence segment 2. One crossing is worth 5 Hz there, but 25 Hz, half a pitch step, at 882
    // frames, so short stretches become ambiguous. Silence gives -6.
    double hz = crossings * double(rate) / (2.0 * frames);
    long k = std::lround((hz - 300.0) / 50.0);
    return int(k);
}

std::vector<uint8_t> EncodeOggVorbis(const std::vector<int16_t>& pcm, int channels, int rate) {
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Settings the encoder rejects yield an empty vector.
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.5f) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x504D4B31);
    ogg_packet header, comm, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
    // The three header packets must precede the audio. Flushing them below forces the first audio
    // packet onto a fresh page, as Vorbis in Ogg requires.
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    ogg_page og;
    auto emit = [&out](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    while (ogg_stream_flush(&os, &og) != 0) emit(og);

    const size_t frames = pcm.size() / channels;
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        size_t n = std::min<size_t>(1024, frames - done);
        if (n == 0) {
            // Zero samples mark the end of input, which lets the encoder release its last blocks
            // and flag the final packet.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            // The encoder wants one float array per channel, scaled to about -1 to 1, so the
            // interleaved samples are split here.
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c) buf[c][i] = pcm[(done + i) * channels + c] / 32768.0f;
            vorbis_analysis_wrote(&vd, int(n));
            done += n;
        }
        // The encoder looks ahead, so one chunk of input may yield no block or several.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                // pageout returns only pages that are due; a partly filled one waits for more
                // packets.
                while (ogg_stream_pageout(&os, &og) != 0) {
                    emit(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        if (n == 0) {
            while (ogg_stream_flush(&os, &og) != 0) emit(og);
            // Ends the loop after the final flush even if no page carried the end flag.
            eos = true;
        }
    }
    // Torn down in reverse order of set-up; vorbis_info goes last because the other states refer
    // to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<uint8_t> MakeToneOgg(int channels, int rate, uint32_t ms, double hz) {
    // The 64-bit product avoids overflow: 100000 ms at 44100 Hz is 4.41 billion before the
    // division.
    return EncodeOggVorbis(ToneSamples(channels, rate, uint32_t(uint64_t(rate) * ms / 1000), hz), channels, rate);
}

std::vector<uint8_t> TruncatedOgg(const std::vector<uint8_t>& whole) {
    // Cuts at half the byte count regardless of page boundaries; an odd size rounds down.
    return std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2);
}

std::vector<uint8_t> NotOggBytes() {
    std::vector<uint8_t> out(4096);
    const char head[] = "RIFF\x24\x10\0\0WAVEfmt ";
    std::memcpy(out.data(), head, sizeof(head) - 1);
    uint32_t x = 12345;
    // Fills the rest with fixed pseudo-random bytes, the same on each run, taken from the higher
    // bits because the low bits of such a generator repeat quickly.
    for (size_t i = sizeof(head); i < out.size(); ++i) {
        x = x * 1103515245 + 12345;
        out[i] = uint8_t(x >> 16);
    }
    return out;
}

}  // namespace pmk::testsupport
