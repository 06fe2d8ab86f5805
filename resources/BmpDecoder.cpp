/*
 * Reads bitmap files with a 40-byte info header into pixels and writes pixels out as such files.
 * Decode and Load both start with ReadBmp, which fills a BmpFile with sizes and offsets checked
 * against the data; later steps index uncompressed rows by those without checking again. Decode
 * builds its own info and pixel blocks, while Load fills a target that the caller supplies on
 * request. Run-length data goes through WalkRle on each path, with a callback deciding what
 * happens to a pixel. Inside Decode, Load and Save a failure is thrown as a code, which
 * CatchDecoderCode turns into the return value.
 */
#include "resources/BmpDecoder.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "framework/core/ByteReader.h"
#include "platform/files/GlobalMemory.h"
#include "resources/DecoderProgress.h"
#include "resources/DibRowConvert.h"
#include "resources/ImageBase.h"

namespace pmk {
namespace {

constexpr size_t kFileHeader = 14;
// The info header starts at byte 14 and takes 40 bytes, so a colour table or the bit-field masks
// start at 54.
constexpr size_t kHeaders = 54;

int64_t Align4(int64_t n) { return (n + 3) & ~int64_t{3}; }

// The facts of a file, every size and offset checked against it.
struct BmpFile {
    BitmapInfoHeader header;
    uint32_t dataOffset = 0;
    int64_t rows = 0;           // |height|
    uint32_t tableEntries = 0;  // bit counts up to 8
    bool bitfields = false;
    uint32_t masks[3] = {};
    // Differs from sourcePitch only for bit fields, which are decoded to 3 bytes a pixel: 5 pixels
    // of 16 bits take 12 bytes in the file and 16 decoded.
    int64_t pitch = 0;        // of the decoded rows
    int64_t sourcePitch = 0;  // of the file's rows (uncompressed and bit fields)
};

bool IsBmp(const void* data, size_t size) {
    // 18 bytes cover the file header and the 4-byte header size read below.
    if (!data || size < 18) return false;
    const auto* b = static_cast<const uint8_t*>(data);
    if (b[0] != 'B' || b[1] != 'M') return false;
    ByteReader r(b + kFileHeader, 4);
    return r.U32() == 40;
}

// 0, or the code for a file this decoder does not take.
int ReadBmp(const uint8_t* data, size_t size, BmpFile* f) {
    if (!IsBmp(data, size)) return kGllNotThisFormat;
    if (size < kHeaders) return kGllNoData;
    ByteReader r(data, size);
    r.Seek(10);
    f->dataOffset = r.U32();
    std::memcpy(&f->header, data + kFileHeader, sizeof f->header);
    const BitmapInfoHeader& h = f->header;
    // INT32_MIN has no positive int32_t counterpart, and Load casts the row count back to int32_t.
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) return kGllNoData;
    f->rows = h.height < 0 ? -int64_t{h.height} : h.height;
    const uint32_t c = h.compression;
    switch (h.bitCount) {
    case 1:
        if (c != kBiRgb) return kGllNoData;
        break;
    case 4:
        if (c != kBiRgb && c != kBiRle4) return kGllNoData;
        break;
    case 8:
        if (c != kBiRgb && c != kBiRle8) return kGllNoData;
        break;
    case 16:
    case 24:
    case 32:
        if (c != kBiRgb && c != kBiBitfields) return kGllNoData;
        break;
    default: return kGllNoData;
    }
    // Run-length rows are bottom-up only.
    if ((c == kBiRle8 || c == kBiRle4) && h.height < 0) return kGllNoData;
    if (h.bitCount <= 8) {
        // A count of 0 means the full table: 2, 16 or 256 entries. A larger count than that is
        // refused, which also keeps DecodeRleInto's copy inside its 256-entry table.
        const uint32_t full = 1u << h.bitCount;
        if (h.clrUsed > full) return kGllNoData;
        f->tableEntries = h.clrUsed != 0 ? h.clrUsed : full;
        if (kHeaders + size_t{f->tableEntries} * 4 > size) return kGllNoData;
    }
    f->bitfields = c == kBiBitfields;
    if (f->bitfields) {
        // The masks stand right after the header in the order red, green, blue, where a colour
        // table would be.
        if (kHeaders + 12 > size) return kGllNoData;
        std::memcpy(f->masks, data + kHeaders, 12);
    }
    const int64_t width = h.width;
    // Bits are rounded up to whole bytes, then to 4: 10 pixels of 4 bits are 40 bits, 5 bytes,
    // pitch 8.
    if (h.bitCount <= 8)
        f->pitch = Align4((h.bitCount * width + 7) / 8);
    else if (f->bitfields)
        f->pitch = Align4(width * 3);
    else
        f->pitch = Align4(h.bitCount / 8 * width);
    f->sourcePitch = h.bitCount <= 8 ? f->pitch : Align4(h.bitCount / 8 * width);
    // Each factor first: a product of two over-long ones passes 63 bits.
    if (f->pitch > kMaxImageBytes || f->sourcePitch > kMaxImageBytes) return kGllNoData;
    if (f->pitch * f->rows > kMaxImageBytes || f->sourcePitch * f->rows > kMaxImageBytes) return kGllNoData;
    if (c == kBiRgb || f->bitfields) {
        // Comparing the offset first keeps the subtraction from wrapping. A run-length stream has
        // no length known beforehand, so WalkRle checks its bounds instead.
        if (f->dataOffset > size || uint64_t(f->sourcePitch * f->rows) > size - f->dataOffset) return kGllNoData;
    }
    return 0;
}

struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int width = 0;
    // Finds the lowest set bit and the length of the run of ones from there: 0x07E0 gives shift 5
    // and width 6. An empty mask has to return early, since the first loop would never meet a set
    // bit; such a channel reads as 0.
    explicit Channel(uint32_t m) : mask(m) {
        if (!m) return;
        while (!(m & 1)) m >>= 1, ++shift;
        while (m & 1) m >>= 1, ++width;
    }
    uint8_t operator()(uint32_t v) const {
        const uint32_t raw = (v & mask) >> shift;
        // Scales to 8 bits by shifting alone, so the low bits stay 0: a 5-bit 31 becomes 248.
        // Wider channels keep their top 8 bits.
        return static_cast<uint8_t>(width <= 8 ? raw << (8 - width) : raw >> (width - 8));
    }
};

// Bit-field pixels of one file row as B, G, R.
template <class Put>
void ForEachBitfieldPixel(const uint8_t* row, const BmpFile& f, Put put) {
    const Channel red(f.masks[0]), green(f.masks[1]), blue(f.masks[2]);
    const int bytes = f.header.bitCount / 8;
    for (int32_t x = 0; x < f.header.width; ++x) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint32_t{row[x * bytes + i]} << (8 * i);
        put(x, blue(v), green(v), red(v));
    }
}

// Walks a run-length stream, calling put(offset, lowHalf, value) for each
// pixel, where offset is the pixel's byte in a block of pitch x rows bytes and
// lowHalf says which half of that byte a 4-bit pixel takes. False for a broken
// stream or a pixel outside the block; a run is checked whole before any of it
// is put, so a pass with an empty put checks a stream in time of its length.
template <class Put>
bool WalkRle(const uint8_t* src, const uint8_t* end, int64_t pitch, int64_t rows, bool fourBit, Put put) {
    const uint8_t* const start = src;
    const int64_t size = pitch * rows;
    int64_t rowStart = 0;
    int64_t pos = 0;  // pixels into the current line
    // Tests the byte of the run's last pixel: in 4-bit data at pos 3, a count of 4 ends at pixel
    // 6, byte 3 of the line. The bound is the end of the block, not of the line, so a long run
    // goes on into the next row.
    auto fits = [&](uint32_t count) { return rowStart + ((fourBit ? (pos + count - 1) / 2 : pos + count - 1)) < size; };
    auto emit = [&](uint32_t v) {
        put(rowStart + (fourBit ? pos / 2 : pos), fourBit && (pos & 1), v);
        ++pos;
    };
    for (;;) {
        if (end - src < 2) return false;
        const uint32_t count = src[0];
        const uint32_t value = src[1];
        src += 2;
        if (count > 0) {
            if (!fits(count)) return false;
            // A 4-bit run alternates the halves of its value byte, high half first: count 3 with
            // 0x5A puts 5, 10, 5.
            for (uint32_t i = 0; i < count; ++i) emit(fourBit ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            // End of line: the rest of the row is skipped without a put. rowStart may pass the
            // block here; fits then refuses the next pixel.
            rowStart += pitch;
            pos = 0;
        } else if (value == 1) {
            // The end code is the one way to succeed; data that runs out before it is refused at
            // the top of the loop.
            return true;
        } else if (value == 2) {
            return false;  // delta
        } else {
            // Here value is a count of 3 to 255 literal pixels. Five 4-bit pixels take 3 bytes.
            const int64_t bytes = fourBit ? (value + 1) / 2 : value;
            if (end - src < bytes || !fits(value)) return false;
            for (uint32_t i = 0; i < value; ++i) {
                const uint8_t b = fourBit ? src[i / 2] : src[i];
                emit(fourBit ? ((i & 1) ? b & 0x0F : b >> 4) : b);
            }
            src += bytes;
            // Literals are padded to an even offset from the stream's start: after a 2-byte code,
            // 3 literal bytes end at an odd offset, so one more byte is skipped and must be
            // present.
            if ((src - start) & 1) {
                if (src == end) return false;
                ++src;
            }
        }
    }
}

// The run-length stream of a file: right after the colour table.
bool WalkFileRle(const uint8_t* bytes, size_t size, const BmpFile& f, auto put) {
    const uint8_t* stream = bytes + kHeaders + size_t{f.tableEntries} * 4;
    return WalkRle(stream, bytes + size, f.pitch, f.rows, f.header.compression == kBiRle4, put);
}

// Decodes a checked stream straight into a target of the image's size, as
// indices (8-bit) or colour-table entries (32-bit); the bottom-up stream fills
// the target's last row first. Pixels the stream skips keep the target's own
// content: a file that claims a huge picture costs only what it fills.
void DecodeRleInto(const uint8_t* bytes, size_t size, const BmpFile& f, uint8_t* target, int32_t targetPitch,
                   bool want8Bit) {
    // Zeroed first, so an index past the file's own entries gives a pixel of 0.
    uint32_t table[256] = {};
    std::memcpy(table, bytes + kHeaders, size_t{f.tableEntries} * 4);
    const int64_t pixelsPerByte = f.header.compression == kBiRle4 ? 2 : 1;
    const int64_t width = f.header.width;
    // The result can be ignored because Load has already walked this stream to its end code.
    WalkFileRle(bytes, size, f, [&](int64_t at, bool low, uint32_t index) {
        // Turns an offset in the bottom-up block into a target position: for 4-bit data with pitch
        // 8, offset 11 and the low half give x = 3 * 2 + 1 = 7 in the second row from the bottom.
        const int64_t x = at % f.pitch * pixelsPerByte + (low ? 1 : 0);
        if (x >= width) return;  // the fill bytes of a decoded row
        uint8_t* line = target + (f.rows - 1 - at / f.pitch) * targetPitch;
        if (want8Bit) {
            line[x] = static_cast<uint8_t>(index);
        } else {
            std::memcpy(line + x * 4, &table[index], 4);
        }
    });
}

// ReadBmp caps only the file's and the decoded rows. A 1-bit picture grows about 32 times in a
// 32-bit target, so the target needs a check of its own.
bool TargetOverCap(int64_t width, int64_t rows, int64_t bytesPerPixel) {
    return width * rows * bytesPerPixel > kMaxImageBytes;
}

// The weights add up to 256, so white stays 255; pure red gives 19635 >> 8 = 76.
uint8_t Gray(uint32_t r, uint32_t g, uint32_t b) { return static_cast<uint8_t>((r * 77 + g * 150 + b * 29) >> 8); }

void PutU16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// Looks at the two signature bytes only. Data accepted here can still be turned down by Decode and
// Load, which also want the 40-byte header.
bool BmpDecoder::IsSupported(const void* data, uint32_t size, const char*) {
    if (!data || size < 2) return false;
    const auto* b = static_cast<const uint8_t*>(data);
    return b[0] == 'B' && b[1] == 'M';
}

int BmpDecoder::Decode(const void* data, uint32_t size, void** infoOut, void** pixelsOut, ImageProgressFunc progress,
                       void* progressContext) {
    if (!data) return kGllNoData;
    // Takes both outputs or neither. The argument checks stand before FreeImage, so a call refused
    // by them leaves the blocks of an earlier decode in place.
    if ((infoOut == nullptr) != (pixelsOut == nullptr)) return kGllMissingOutput;
    if (!IsBmp(data, size)) return kGllNotThisFormat;
    FreeImage();
    DecoderProgress end{progress, progressContext};
    const int code = CatchDecoderCode([&] {
        const auto* bytes = static_cast<const uint8_t*>(data);
        BmpFile f;
        if (const int bad = ReadBmp(bytes, size, &f)) throw static_cast<EGllErrorCode>(bad);
        end.Start(f.header.height);
        const size_t tableBytes = size_t{f.tableEntries} * 4;
        const size_t infoSize = f.header.bitCount <= 8 ? 40 + tableBytes : 44;
        const size_t imageSize = static_cast<size_t>(f.pitch * f.rows);
        info_ = platform::GlobalAlloc(platform::GPTR, infoSize);
        if (!info_) throw kGllNoMemory;
        BitmapInfoHeader header = f.header;
        if (header.bitCount <= 8) {
            // A 0 in the file is spelled out as the number of entries copied behind the header.
            header.clrUsed = f.tableEntries;
            std::memcpy(static_cast<uint8_t*>(info_) + 40, bytes + kHeaders, tableBytes);
        }
        // GPTR memory is zeroed, so pixels that a run-length stream skips read as index 0.
        pixels_ = platform::GlobalAlloc(platform::GPTR, imageSize);
        if (!pixels_) throw kGllNoMemory;
        memorySize_ = static_cast<uint32_t>(infoSize + imageSize);
        pitch_ = static_cast<int32_t>(f.pitch);
        auto* rows = static_cast<uint8_t*>(pixels_);
        if (f.bitfields) {
            // Rows stay in file order; the header keeps the sign of the height, which tells which
            // way up they are.
            for (int64_t y = 0; y < f.rows; ++y) {
                uint8_t* out = rows + y * f.pitch;
                ForEachBitfieldPixel(bytes + f.dataOffset + y * f.sourcePitch, f,
                                     [out](int32_t x, uint8_t b, uint8_t g, uint8_t r) {
                                         out[x * 3] = b;
                                         out[x * 3 + 1] = g;
                                         out[x * 3 + 2] = r;
                                     });
            }
            header.bitCount = 24;
        } else if (f.header.compression == kBiRgb) {
            // For uncompressed files pitch equals sourcePitch, so the rows can be copied as one
            // block.
            std::memcpy(rows, bytes + f.dataOffset, imageSize);
        } else {
            // The stream follows the colour table; the data offset is not consulted.
            const bool fourBit = f.header.compression == kBiRle4;
            const bool ok = WalkFileRle(bytes, size, f, [rows, fourBit](int64_t at, bool low, uint32_t v) {
                if (!fourBit) {
                    rows[at] = static_cast<uint8_t>(v);
                } else if (low) {
                    // Two 4-bit pixels share a byte, so each store keeps the other half: 5 and
                    // then 9 make 0x59.
                    rows[at] = static_cast<uint8_t>((rows[at] & 0xF0) | v);
                } else {
                    rows[at] = static_cast<uint8_t>((rows[at] & 0x0F) | v << 4);
                }
            });
            if (!ok) throw kGllBadCompressedData;
        }
        // The pixels are plain rows by now. The header is written last because bit fields have
        // changed its bitCount to 24.
        header.compression = kBiRgb;
        header.sizeImage = static_cast<uint32_t>(imageSize);
        WriteBitmapInfoHeader(info_, header);
        HandOverKeptBlocks(infoOut, pixelsOut);
    });
    if (code != 0) FreeImage();
    return code;
}

int BmpDecoder::MeasureRunLength(const void* data, uint32_t size, int64_t* writtenRows) {
    if (!data || !IsBmp(data, size)) return 1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    BmpFile f;
    if (ReadBmp(bytes, size, &f) != 0) return 1;
    if (f.header.compression != kBiRle8 && f.header.compression != kBiRle4) return 1;
    // Measured at 4 bytes a pixel, even if the caller later loads into an 8-bit target.
    if (TargetOverCap(f.header.width, f.rows, 4)) return 2;
    int64_t end = 0;
    const int64_t pitch = f.pitch;
    // Keeps the row of the last pixel put, plus one: offset 17 with pitch 8 gives 17 / 8 + 1 = 3.
    // A valid stream without pixels gives 0. writtenRows is set on success only.
    if (!WalkFileRle(bytes, size, f, [&end, pitch](int64_t at, bool, uint32_t) { end = at / pitch + 1; })) return 2;
    if (writtenRows) *writtenRows = end;
    return 0;
}

// Unlike Decode, this leaves info_ and pixels_ alone and writes straight into the memory that the
// target callback returns.
int BmpDecoder::Load(const void* data, uint32_t size, ImageTargetRequestFunc target, void* context, bool want8Bit,
                     ImageProgressFunc progress, void* progressContext) {
    if (!data) return kGllNoData;
    if (!target) return kGllMissingOutput;
    if (!IsBmp(data, size)) return kGllNotThisFormat;
    DecoderProgress end{progress, progressContext};
    return CatchDecoderCode([&] {
        const auto* bytes = static_cast<const uint8_t*>(data);
        BmpFile f;
        if (const int bad = ReadBmp(bytes, size, &f)) throw static_cast<EGllErrorCode>(bad);
        const int32_t width = f.header.width;
        const int32_t rows = static_cast<int32_t>(f.rows);
        const bool rle = f.header.compression == kBiRle8 || f.header.compression == kBiRle4;
        end.Start(rows);
        // A target no surface could hold is refused before anything is decoded.
        if (TargetOverCap(width, rows, want8Bit ? 1 : 4)) throw kGllNoMemory;
        // The stream is checked before a target is asked for.
        if (rle && !WalkFileRle(bytes, size, f, [](int64_t, bool, uint32_t) {})) throw kGllBadCompressedData;
        // Only an 8-bit target can take the file's indices along with its table; otherwise the
        // callback gets a null palette pointer.
        const bool copyTable = want8Bit && f.header.bitCount <= 8;
        int32_t pitch = 0;
        uint32_t* palette = nullptr;
        uint8_t* bits = target(width, rows, want8Bit ? 8 : 32, !f.bitfields && f.header.bitCount == 32, &pitch,
                               copyTable ? &palette : nullptr, context);
        if (!bits) throw kGllNoMemory;
        if (copyTable && palette) std::memcpy(palette, bytes + kHeaders, size_t{f.tableEntries} * 4);
        if (f.bitfields) {
            const bool topDown = f.header.height < 0;
            for (int32_t y = 0; y < rows; ++y) {
                // Target rows count from the top: in a bottom-up file of 3 rows, file row 0 goes
                // to target row 2.
                const int32_t targetRow = topDown ? y : rows - 1 - y;
                uint8_t* out = bits + static_cast<ptrdiff_t>(targetRow) * pitch;
                ForEachBitfieldPixel(bytes + f.dataOffset + y * f.sourcePitch, f,
                                     [out, want8Bit](int32_t x, uint8_t b, uint8_t g, uint8_t r) {
                                         if (want8Bit) {
                                             out[x] = Gray(r, g, b);
                                         } else {
                                             const uint32_t p = uint32_t{r} << 16 | uint32_t{g} << 8 | b;
                                             std::memcpy(out + x * 4, &p, 4);
                                         }
                                     });
            }
        } else if (rle) {
            DecodeRleInto(bytes, size, f, bits, pitch, want8Bit);
        } else {
            const Rect rect{0, 0, width, rows};
            // In the file the colour table follows the info header just as in a BITMAPINFO, so the
            // converters get it in place, with the height's sign.
            const void* info = bytes + kFileHeader;
            const uint8_t* dib = bytes + f.dataOffset;
            const int32_t dibPitch = static_cast<int32_t>(f.pitch);
            bool converted;
            if (want8Bit)
                converted = ConvertDibRows8(bits, &rect, pitch, info, dib, dibPitch, &rect);
            else if (f.header.bitCount == 32)
                converted = ConvertDibRowsOpaque32(bits, &rect, pitch, info, dib, dibPitch, &rect);
            else
                converted = ConvertDibRows32(bits, &rect, pitch, info, dib, dibPitch, &rect);
            if (!converted) throw kGllRowConversionFailed;
        }
    });
}

// Sends the headers, the table and then the rows to write, piece by piece, so a failure part way
// leaves the earlier pieces already written.
int BmpDecoder::Save(int32_t mode, const void* pixels, int32_t width, int32_t height, int32_t bitDepth, int32_t pitch,
                     ImageWriteFunc write, void* writeContext, const uint32_t* palette, ImageProgressFunc progress,
                     void* progressContext) {
    if (!pixels) return kGllNoData;
    if (bitDepth < 8 || bitDepth > 32 || bitDepth == 16) return kGllNoData;
    if (!write) return kGllMissingOutput;
    if (mode != kSaveAsIs && bitDepth != 32) return kGllBadCompressedData;
    const int64_t rows = height < 0 ? -int64_t{height} : height;
    DecoderProgress end{progress, progressContext};
    return CatchDecoderCode([&] {
        end.Start(static_cast<int32_t>(rows));
        if (mode < 0 || mode > kSaveAlpha) throw kGllBadCompressedData;
        if (width <= 0 || pitch < 0) throw kGllNoData;
        int writtenDepth;
        int64_t rowSize;
        bool converted;
        if (mode == kSaveAsIs && bitDepth == 8) {
            writtenDepth = 8, rowSize = Align4(width), converted = false;
        } else if (mode == kSaveAsIs) {
            // Depths other than 24 and 32 have no written form.
            if (bitDepth != 24 && bitDepth != 32) throw kGllNoData;
            writtenDepth = 24, rowSize = Align4(int64_t{width} * 3), converted = bitDepth == 32;
        } else if (mode == kSave32) {
            writtenDepth = 32, rowSize = int64_t{width} * 4, converted = false;
        } else {
            writtenDepth = 8, rowSize = Align4(width), converted = true;
        }
        const int64_t imageBytes = rowSize * rows;
        if (imageBytes > kMaxImageBytes) throw kGllNoData;
        // Unconverted rows go out straight from the caller's memory: pitch bytes, then zeros from
        // an 8-byte buffer, hence the limit of 8. An 8-bit row of width 10 has rowSize 12, so
        // pitch 10 adds 2 zeros.
        if (!converted && (pitch > rowSize || rowSize - pitch > 8)) throw kGllNoData;
        const uint32_t tableEntries = writtenDepth == 8 ? 256 : 0;
        const uint32_t dataOffset = 54 + 4 * tableEntries;

        uint8_t head[54] = {};
        head[0] = 'B';
        head[1] = 'M';
        PutU32(head + 2, static_cast<uint32_t>(dataOffset + imageBytes));
        PutU32(head + 10, dataOffset);
        PutU32(head + 14, 40);
        PutU32(head + 18, static_cast<uint32_t>(width));
        // A positive height marks the file as bottom-up. Fields not set here stay 0, among them
        // the compression, where 0 means uncompressed.
        PutU32(head + 22, static_cast<uint32_t>(rows));
        PutU16(head + 26, 1);
        PutU16(head + 28, static_cast<uint32_t>(writtenDepth));
        PutU32(head + 34, static_cast<uint32_t>(imageBytes));
        PutU32(head + 46, tableEntries);
        auto put = [&](const void* p, size_t n) {
            if (n && write(p, static_cast<uint32_t>(n), writeContext) != 0) throw kGllCannotRead;
        };
        put(head, sizeof head);
        if (tableEntries) {
            uint32_t table[256];
            // Without a palette the table is a gray ramp: entry 128 is 0x808080.
            for (uint32_t i = 0; i < 256; ++i) table[i] = palette ? palette[i] : i * 0x010101u;
            put(table, sizeof table);
        }
        // Holds either a converted row or just the padding zeros. Conversion overwrites the pixel
        // bytes only, so the alignment bytes at a row's end stay 0.
        std::vector<uint8_t> buffer(static_cast<size_t>(converted ? rowSize : 8), 0);
        const auto* base = static_cast<const uint8_t*>(pixels);
        for (int64_t i = 0; i < rows; ++i) {
            // A height of 0 or more means the first row in memory is the top one.
            const int64_t memoryRow = height >= 0 ? rows - 1 - i : i;
            // The file wants the bottom row first: height 3 reads memory rows 2, 1, 0, and height
            // -3 reads 0, 1, 2.
            const uint8_t* row = base + memoryRow * pitch;
            if (converted) {
                for (int32_t x = 0; x < width; ++x) {
                    if (mode == kSaveAlpha) {
                        buffer[static_cast<size_t>(x)] = row[x * 4 + 3];
                    } else {
                        std::memcpy(&buffer[static_cast<size_t>(x) * 3], row + x * 4, 3);
                    }
                }
                put(buffer.data(), buffer.size());
            } else {
                put(row, static_cast<size_t>(pitch));
                put(buffer.data(), static_cast<size_t>(rowSize - pitch));
            }
            end.Step(static_cast<int32_t>(i));
        }
    });
}

}  // namespace pmk
