#pragma once
// Ogg Vorbis files made at test time with the reference encoder, and the
// signals to put in them.

#include <cstdint>
#include <vector>

namespace pmk::testsupport {

// Interleaved 16-bit sine at `hz`, `frames` frames long.
std::vector<int16_t> ToneSamples(int channels, int rate, uint32_t frames, double hz, int amplitude = 12000);
// A signal whose pitch names its position: each 100 ms segment k plays
// 300 + 50 * (k % 32) Hz (the right channel an octave lower), so a stretch of
// output tells where in the sound it came from.
std::vector<int16_t> PositionCodedSamples(int channels, int rate, uint32_t frames);
// The segment a stretch of mono or left-channel samples came from, by zero crossings.
int SegmentOfStretch(const int16_t* interleaved, int channels, int rate, uint32_t frames);

// An Ogg Vorbis file of the samples (quality 0.5, fixed serial number).
std::vector<uint8_t> EncodeOggVorbis(const std::vector<int16_t>& interleaved, int channels, int rate);
// Convenience: a tone file of `ms` milliseconds.
std::vector<uint8_t> MakeToneOgg(int channels, int rate, uint32_t ms, double hz = 440.0);
// The first half of a valid file.
std::vector<uint8_t> TruncatedOgg(const std::vector<uint8_t>& whole);
// Bytes that are not an Ogg stream at all.
std::vector<uint8_t> NotOggBytes();

}  // namespace pmk::testsupport
