/*
 * Turns a compressed image into either a DIB that the decoder keeps (Decode) or pixels in a buffer
 * the caller supplies (Load). Both take the same path: ReadHeader parses the header and copies the
 * record block, MeasureStreams walks the streams without writing, and only then is pixel memory
 * obtained and filled by the unpackers of OzgStreams. The stream addresses found while measuring
 * are where unpacking starts. Failures inside the lambdas are thrown as codes, and the record
 * block is dropped after one.
 */
#include "resources/OzgDecoder.h"

#include <cstring>
#include <new>

#include "framework/core/ByteReader.h"
#include "platform/files/GlobalMemory.h"
#include "resources/DecoderProgress.h"
#include "resources/DibRowConvert.h"
#include "resources/ImageBase.h"
#include "resources/OzgStreams.h"

namespace pmk {
namespace {

constexpr uint8_t kSignature[3] = {'O', 'Z', 'G'};
constexpr size_t kPaletteBytes = 1024;

bool HasSignature(const void* data, size_t size) {
    return data != nullptr && size >= 3 && std::memcmp(data, kSignature, 3) == 0;
}

// The streams of one picture, measured before anything is written.
struct Streams {
    const uint8_t* first = nullptr;   // palette or colour stream
    const uint8_t* second = nullptr;  // index or alpha stream
};

Streams MeasureStreams(const uint8_t* data, size_t size, const OzgHeader& h) {
    Streams s;
    if (!MeasureOzgStreams(data, size, h, &s.first, &s.second)) throw kGllBadCompressedData;
    return s;
}

void Check(const uint8_t* next) {
    if (!next) throw kGllBadCompressedData;
}

}  // namespace

int ParseOzgHeader(const uint8_t* data, size_t size, OzgHeader* h) {
    if (!HasSignature(data, size)) return kGllNotThisFormat;
    ByteReader r(data, size);
    r.Skip(3);
    // The fourth byte is a form number when it is 1 or 2; otherwise it is the depth itself, which
    // cannot collide because the accepted depths are 8, 24 and 32. The two numbered forms carry
    // the same fields, but form 1 puts the offsets before the size and form 2 after it.
    const uint8_t form = r.U8();
    *h = OzgHeader{};
    if (form == 1) {
        h->form = 1;
        h->depth = r.U8();
        h->offsetX = r.I16();
        h->offsetY = r.I16();
        h->width = r.U16();
        h->height = r.U16();
    } else if (form == 2) {
        h->form = 2;
        h->depth = r.U8();
        h->width = r.U16();
        h->height = r.U16();
        h->offsetX = r.I16();
        h->offsetY = r.I16();
    } else {
        h->depth = form;
        h->width = r.U16();
        h->height = r.U16();
    }
    if (!r.Ok()) return kGllNoData;
    if (h->depth != 8 && h->depth != 24 && h->depth != 32) return kGllNoData;
    if (h->width == 0 || h->height == 0) return kGllNoData;
    // The product needs 64 bits before the cap is applied: 65535 by 65535 pixels at four bytes
    // each come to 17179344900 bytes.
    const int64_t pitch = RowPitch(h->width, h->depth == 8 ? 8 : h->depth == 24 ? 24 : 32);
    if (pitch * h->height > kMaxImageBytes) return kGllNoData;
    if (h->form == 2) {
        h->recordsAt = r.Position();
        // Each record is a nonzero tag byte, a four-byte size and a payload, and a zero tag ends
        // the list. A size of 6 thus means two payload bytes and seven bytes in all.
        for (;;) {
            if (!r.Has(1)) return kGllBadCompressedData;
            if (r.U8() == 0) break;
            const uint32_t recordSize = r.U32();
            // The size counts its own four bytes.
            if (!r.Ok() || recordSize < 4 || !r.Skip(recordSize - 4)) return kGllBadCompressedData;
        }
        // The reader stands one past the zero tag, which is left out: after a single seven-byte
        // record the position is recordsAt + 8 and the size 7. An empty list gives 0.
        h->recordsSize = r.Position() - 1 - h->recordsAt;
    }
    h->pixelsAt = r.Position();
    return 0;
}

// Follows the same code ranges as UnpackByteScheme and UnpackPixelScheme in OzgStreams.cpp, so a
// change to a range or a bias there has to be made here too; otherwise the measured units and the
// written ones differ. Only the number of units is tracked, not their values.
const uint8_t* MeasureOzgStream(const uint8_t* src, const uint8_t* end, bool pixelScheme, int32_t width,
                                uint64_t* units) {
    const size_t unit = pixelScheme ? 3 : 1;
    const int64_t w = width;
    uint64_t total = 0;
    auto take = [&](size_t n) {
        if (static_cast<size_t>(end - src) < n) return false;
        src += n;
        return true;
    };
    auto byte = [&](uint32_t& v) {
        if (src >= end) return false;
        v = *src++;
        return true;
    };
    for (;;) {
        uint32_t c, n = 0, lo = 0, hi = 0;
        uint64_t count = 1;
        int64_t distance = 0;  // 0: literal or run
        if (!byte(c)) return nullptr;
        // Tested before the ranges, since 0xFF would otherwise fall into the last copy range of
        // either scheme.
        if (c == 0xFF) break;
        if (c < 0x20) {
            count = (c & 0x1F) + 1;
        } else if (c < 0x40) {
            if (!byte(n)) return nullptr;
            // The biases make the ranges join: the short form covers 1 to 32 units, this one 33 to
            // 31 * 256 + 255 + 33 = 8224.
            count = (c & 0x1F) * 256 + n + 33;
        } else if (c < 0x60) {
            count = (c & 0x1F) + (pixelScheme ? 2 : 3);
        } else if (c < 0x80) {
            if (!byte(n)) return nullptr;
            count = (c & 0x1F) * 256 + n + (pixelScheme ? 34 : 35);
        } else if (!pixelScheme) {
            if (c < 0x90) {
                if (!byte(n)) return nullptr;
                count = (c & 0x0F) + 2, distance = n + 2;
            } else if (c < 0xC0) {
                if (!byte(lo)) return nullptr;
                distance = (c & 0x0F) * 256 + lo + 3;
                if (c < 0xA0) {
                    if (!byte(n)) return nullptr;
                    count = n + 4;
                } else {
                    count = c < 0xB0 ? 3 : 4;
                }
            } else if (c < 0xE0) {
                distance = (c & 0x1F) + 1;
            } else {
                count = 2, distance = (c & 0x1F) + 2;
            }
        } else {
            if (c < 0x90) {
                if (!byte(n)) return nullptr;
                count = (c & 0x0F) + 1, distance = n + 2;
            } else if (c < 0xA0) {
                if (!byte(lo) || !byte(n)) return nullptr;
                count = n + 1, distance = (c & 0x0F) * 256 + lo + 2;
            } else if (c < 0xB0) {
                if (!byte(hi) || !byte(lo) || !byte(n)) return nullptr;
                // Distances continue where the 0x90 range stops: that one reaches 15 * 256 + 255 +
                // 2 = 4097, this one starts at 4098.
                count = n + 1, distance = (c & 0x0F) * 65536 + hi * 256 + lo + 4098;
            } else if (c < 0xB8) {
                distance = (c & 0x07) + 2;
            } else if (c < 0xC0) {
                if (!byte(lo)) return nullptr;
                distance = (c & 0x07) * 256 + lo + 10;
            } else if (c < 0xCC) {
                if (!byte(lo)) return nullptr;
                const int64_t k = (c & 0x03) * 256 + lo + 16;
                distance = k * w + (c < 0xC4 ? 0 : c < 0xC8 ? 1 : -1);
            } else if (c < 0xD0) {
                if (!byte(lo)) return nullptr;
                distance = (c & 0x03) * 256 + lo + 2058;
            } else {
                const int64_t k = (c & 0x0F) + 1;
                // Refers to the pixel k rows above, the one to its left or the one to its right.
                // With width 100, 0xD0 goes back 100 units, 0xE0 101 and 0xF0 99.
                distance = k * w + (c < 0xE0 ? 0 : c < 0xF0 ? 1 : -1);
            }
            // Row copies need a width; without one they are invalid.
            if (distance <= 0) return nullptr;
        }
        // Literals consume a source unit for each unit produced, runs a single one and copies
        // none; a copy is limited only by what was produced before it.
        if (c < 0x40) {
            if (!take(count * unit)) return nullptr;
        } else if (c < 0x80) {
            if (!take(unit)) return nullptr;
        } else if (static_cast<uint64_t>(distance) > total) {
            return nullptr;  // refers before the first unit
        }
        total += count;
    }
    *units = total;
    return src;
}

// The streams lie back to back with no stored length, so the end of one, found by walking it, is
// the start of the next.
bool MeasureOzgStreams(const uint8_t* data, size_t size, const OzgHeader& h, const uint8_t** first,
                       const uint8_t** second) {
    const uint8_t* end = data + size;
    const uint64_t units = uint64_t(h.width) * uint64_t(h.height);
    // Each stream must yield exactly the units it stands for.
    auto expect = [end](const uint8_t* src, bool pixelScheme, int32_t width, uint64_t want) -> const uint8_t* {
        uint64_t produced = 0;
        const uint8_t* next = MeasureOzgStream(src, end, pixelScheme, width, &produced);
        // Equality matters in both directions: the unpackers refuse surplus units but accept an
        // early end marker, which would leave pixels unwritten.
        return next && produced == want ? next : nullptr;
    };
    *first = data + h.pixelsAt;
    *second = nullptr;
    // The palette uses the byte scheme, which does not look at the width, so the 4 passed has no
    // effect.
    if (h.depth == 8) {
        *second = expect(*first, false, 4, kPaletteBytes);
        return *second && expect(*second, false, h.width, units);
    }
    const uint8_t* next = expect(*first, true, h.width, units);
    if (!next) return false;
    if (h.depth != 32) return true;
    *second = next;
    return expect(next, false, h.width, units) != nullptr;
}

OzgDecoder::~OzgDecoder() { FreeRecords(); }

bool OzgDecoder::IsSupported(const void* data, uint32_t size, const char*) {
    return data != nullptr && size >= 4 && HasSignature(data, size);
}

void OzgDecoder::FreeRecords() {
    extraData_.reset();
    extraDataSize_ = 0;
}

void OzgDecoder::FreeImage() {
    FreeRecords();
    FreeKeptBlocks();
}

// On takeover the size falls to 0 together with the pointer, and the destructor no longer frees
// the block.
void* OzgDecoder::GetExtraData(bool takeOver) {
    if (!takeOver) return extraData_.get();
    extraDataSize_ = 0;
    return extraData_.release();
}

// Expects the old records to be freed beforehand: when the new picture has none, extraData_ is
// left alone, and a stale block would outlast the picture it belongs to.
int OzgDecoder::ReadHeader(const uint8_t* data, uint32_t size, OzgHeader* h) {
    const int code = ParseOzgHeader(data, size, h);
    if (code != 0) return code;
    offsetX_ = h->offsetX;
    offsetY_ = h->offsetY;
    if (h->recordsSize != 0) {
        extraData_.reset(new uint8_t[h->recordsSize]);
        std::memcpy(extraData_.get(), data + h->recordsAt, h->recordsSize);
        extraDataSize_ = static_cast<int32_t>(h->recordsSize);
    }
    return 0;
}

int OzgDecoder::Decode(const void* data, uint32_t size, void** infoOut, void** pixelsOut, ImageProgressFunc progress,
                       void* progressContext) {
    if (!data) return kGllNoData;
    if ((infoOut == nullptr) != (pixelsOut == nullptr)) return kGllMissingOutput;
    if (!HasSignature(data, size)) return kGllNotThisFormat;
    FreeImage();
    DecoderProgress end{progress, progressContext};
    const int code = CatchDecoderCode([&] {
        const auto* bytes = static_cast<const uint8_t*>(data);
        OzgHeader h;
        if (const int bad = ReadHeader(bytes, size, &h)) throw static_cast<EGllErrorCode>(bad);
        const size_t infoSize = h.depth == 8 ? 40 + kPaletteBytes : 44;
        const int32_t pitch = static_cast<int32_t>(RowPitch(h.width, h.depth));
        const uint32_t imageSize = static_cast<uint32_t>(int64_t{pitch} * h.height);
        end.Start(h.height);
        // Measuring comes before both allocations, so a short or damaged input that claims a large
        // picture costs no pixel memory.
        const Streams streams = MeasureStreams(bytes, size, h);

        info_ = platform::GlobalAlloc(platform::GPTR, infoSize);
        if (!info_) throw kGllNoMemory;
        BitmapInfoHeader header;
        header.width = h.width;
        header.height = h.height;
        header.bitCount = h.depth;
        header.sizeImage = imageSize;
        header.clrUsed = h.depth == 8 ? 256 : 0;
        WriteBitmapInfoHeader(info_, header);
        // GMEM_FIXED memory is not cleared; the exact unit counts checked above ensure that every
        // pixel gets a value.
        pixels_ = platform::GlobalAlloc(platform::GMEM_FIXED, imageSize);
        if (!pixels_) throw kGllNoMemory;
        memorySize_ = static_cast<uint32_t>(infoSize) + imageSize;
        pitch_ = pitch;

        const uint8_t* stop = bytes + size;
        auto* rows = static_cast<uint8_t*>(pixels_);
        if (h.depth == 8) {
            Check(OzgUnpackBytes(streams.first, stop, static_cast<uint8_t*>(info_) + 40, kPaletteBytes));
            Check(OzgUnpackBytesBottomUp(streams.second, stop, rows, h.width, h.height, pitch));
        } else if (h.depth == 24) {
            Check(OzgUnpackRgb24BottomUp(streams.first, stop, rows, h.width, h.height, pitch));
        } else {
            Check(OzgUnpackRgbTo32BottomUp(streams.first, stop, rows, h.width, h.height));
            Check(OzgUnpackAlphaTo32BottomUp(streams.second, stop, rows, h.width, h.height));
        }
        HandOverKeptBlocks(infoOut, pixelsOut);
    });
    if (code != 0) FreeImage();
    return code;
}

int OzgDecoder::Load(const void* data, uint32_t size, ImageTargetRequestFunc target, void* context, bool want8Bit,
                     ImageProgressFunc progress, void* progressContext) {
    if (!data) return kGllNoData;
    if (!target) return kGllMissingOutput;
    if (!HasSignature(data, size)) return kGllNotThisFormat;
    // Only the records go; blocks kept from an earlier Decode are untouched, since Load writes
    // into the caller's memory.
    FreeRecords();
    DecoderProgress end{progress, progressContext};
    const int code = CatchDecoderCode([&] {
        const auto* bytes = static_cast<const uint8_t*>(data);
        const uint8_t* stop = bytes + size;
        OzgHeader h;
        if (const int bad = ReadHeader(bytes, size, &h)) throw static_cast<EGllErrorCode>(bad);
        end.Start(h.height);
        const Streams streams = MeasureStreams(bytes, size, h);
        const size_t units = size_t(h.width) * size_t(h.height);

        int32_t pitch = 0;
        uint32_t* palette = nullptr;
        // The target is asked only after the streams have been measured successfully. It is
        // offered a palette slot just when an 8-bit picture is wanted as 8-bit, and the code below
        // copes with a slot left null.
        uint8_t* bits = target(h.width, h.height, want8Bit ? 8 : 32, h.depth == 32, &pitch,
                               want8Bit && h.depth == 8 ? &palette : nullptr, context);
        if (!bits) throw kGllNoMemory;
        if (!want8Bit) {
            // Written as one contiguous run of rows.
            if (pitch != h.width * 4) throw kGllNoMemory;
            if (h.depth == 8) {
                uint32_t table[256];
                Check(OzgUnpackBytes(streams.first, stop, reinterpret_cast<uint8_t*>(table), kPaletteBytes));
                Check(OzgUnpackIndexTo32(streams.second, stop, bits, table, 0, units));
            } else {
                Check(OzgUnpackRgbTo32(streams.first, stop, bits, h.width, units));
                // Alpha has to follow colour, because the colour pass writes 0 into the fourth
                // byte of each pixel.
                if (h.depth == 32) Check(OzgUnpackAlphaTo32(streams.second, stop, bits, units));
            }
        } else {
            if (pitch < h.width) throw kGllNoMemory;
            const bool contiguous = pitch == h.width;
            if (h.depth == 8) {
                uint32_t scratch[256];
                uint8_t* table = reinterpret_cast<uint8_t*>(palette ? palette : scratch);
                Check(OzgUnpackBytes(streams.first, stop, table, kPaletteBytes));
                Check(contiguous ? OzgUnpackBytes(streams.second, stop, bits, units)
                                 : OzgUnpackBytesPitched(streams.second, stop, bits, h.width, pitch, units));
            } else {
                // Depths 24 and 32 both become grey; the alpha stream is measured but not unpacked
                // here.
                Check(contiguous ? OzgUnpackRgbToGray(streams.first, stop, bits, h.width, units)
                                 : OzgUnpackRgbToGrayPitched(streams.first, stop, bits, h.width, pitch, units));
            }
        }
    });
    if (code != 0) FreeRecords();
    return code;
}

int OzgDecoder::Save(int32_t, const void*, int32_t, int32_t, int32_t, int32_t, ImageWriteFunc, void*, const uint32_t*,
                     ImageProgressFunc, void*) {
    return kGllNotSupported;
}

}  // namespace pmk
