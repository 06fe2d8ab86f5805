/*
 * Unpacks two schemes of literals, runs and back references, one working on bytes and one on
 * three-byte pixels, straight into the caller's buffer. Each public function picks a Layout, which
 * says where units land, and an Out functor, which says how a unit is converted; UnpackByteScheme
 * or UnpackPixelScheme then reads the codes and lets an Unpacker write. Back references read the
 * converted output again, so that buffer doubles as the history and must stay unchanged during a
 * call. The result is the address after the end marker, where a following stream begins, or null
 * on failure.
 */
#include "resources/OzgStreams.h"

#include <cstring>

namespace pmk {
namespace {

// Where unit number i of the raster lands: rows of `width` units `rowStep`
// bytes apart, units `stride` bytes apart inside a row. Contiguous outputs are
// one endless row.
struct Layout {
    uint8_t* base;
    ptrdiff_t rowStep;
    size_t width;
    size_t stride;
};

// A position that walks the raster one unit at a time without dividing.
struct Cursor {
    const Layout* layout;
    uint8_t* row;
    size_t column;

    // Dividing happens only here, once for each copy. With width 5, index 12 is row 2, column 2; a
    // contiguous layout has a width that no index reaches, so its row stays at base.
    Cursor(const Layout& l, size_t index)
        : layout(&l), row(l.base + static_cast<ptrdiff_t>(index / l.width) * l.rowStep), column(index % l.width) {}
    uint8_t* Ptr() const { return row + column * layout->stride; }
    void Step() {
        if (++column == layout->width) {
            column = 0;
            row += layout->rowStep;
        }
    }
};

constexpr size_t kEndless = ~size_t{0};

Layout Contiguous(uint8_t* dst, size_t stride) { return {dst, 0, kEndless, stride}; }
Layout Pitched(uint8_t* dst, int32_t width, ptrdiff_t pitch, size_t stride) {
    return {dst, pitch, static_cast<size_t>(width), stride};
}
// The base is the last row in memory and the step is negative: height 3 and pitch 8 put the rows
// at dst + 16, dst + 8 and dst.
Layout BottomUp(uint8_t* dst, int32_t width, int32_t height, ptrdiff_t pitch, size_t stride) {
    return {dst + static_cast<ptrdiff_t>(height - 1) * pitch, -pitch, static_cast<size_t>(width), stride};
}

// Converts one decoded unit (1 or 3 bytes) into the bytes the output keeps.
struct ByteOut {
    // Runs and copies move kOut bytes for a unit, so it must match what operator() writes; the
    // rest of the stride is left alone.
    static constexpr size_t kOut = 1;
    void operator()(uint8_t* d, const uint8_t* u) const { *d = *u; }
};
struct IndexOut {
    static constexpr size_t kOut = 4;
    const uint32_t* colours;
    void operator()(uint8_t* d, const uint8_t* u) const { std::memcpy(d, &colours[*u], 4); }
};
struct Rgb0Out {
    static constexpr size_t kOut = 4;
    void operator()(uint8_t* d, const uint8_t* u) const {
        d[0] = u[0];
        d[1] = u[1];
        d[2] = u[2];
        d[3] = 0;
    }
};
struct RgbOut {
    static constexpr size_t kOut = 3;
    void operator()(uint8_t* d, const uint8_t* u) const { std::memcpy(d, u, 3); }
};
struct GrayOut {
    static constexpr size_t kOut = 1;
    // The weights add up to 256, so the shift keeps the range: three bytes of 255 give 255, and
    // 10, 20, 30 give 5600 >> 8 = 21.
    void operator()(uint8_t* d, const uint8_t* u) const {
        *d = static_cast<uint8_t>((u[2] * 77 + u[1] * 150 + u[0] * 29) >> 8);
    }
};

// The decode loop shared by both schemes; every read and write is checked.
template <size_t UnitIn, class Out>
class Unpacker {
public:
    // The caller's buffer must have room for all the units in this layout, as the checks count
    // units and know nothing of its size. produced_ never exceeds units_, which keeps units_ -
    // produced_ from wrapping.
    Unpacker(const uint8_t* src, const uint8_t* end, const Layout& layout, size_t units, Out out)
        : s_(src), end_(end), layout_(layout), units_(units), out_(out), cursor_(layout, 0) {}

    bool Byte(uint32_t& v) {
        if (s_ >= end_) return false;
        v = *s_++;
        return true;
    }
    bool Literal(size_t count) {
        // Dividing the bytes left avoids multiplying count: with 7 bytes left, the three-byte
        // scheme allows two pixels.
        if (count > units_ - produced_ || count > static_cast<size_t>(end_ - s_) / UnitIn) return false;
        for (size_t i = 0; i < count; ++i, s_ += UnitIn) Emit(s_);
        return true;
    }
    // Expects count to be at least 1, as the first unit is written unconditionally; the codes give
    // 2 or more. That unit is converted once and its finished bytes are repeated, and first has
    // room for the largest kOut, 4.
    bool Run(size_t count) {
        if (count > units_ - produced_ || static_cast<size_t>(end_ - s_) < UnitIn) return false;
        const uint8_t* unit = s_;
        s_ += UnitIn;
        uint8_t first[4];
        uint8_t* at = cursor_.Ptr();
        out_(at, unit);
        std::memcpy(first, at, Out::kOut);
        Advance();
        for (size_t i = 1; i < count; ++i) {
            std::memcpy(cursor_.Ptr(), first, Out::kOut);
            Advance();
        }
        return true;
    }
    // Repeats units already produced, one at a time, so short distances repeat a pattern.
    bool Copy(size_t count, size_t distance) {
        if (distance == 0 || distance > produced_ || count > units_ - produced_) return false;
        // The source walks the same layout, so it crosses row ends and skips padding just as the
        // output does. After A B, distance 2 and count 4 append A B A B.
        Cursor from(layout_, produced_ - distance);
        for (size_t i = 0; i < count; ++i) {
            std::memmove(cursor_.Ptr(), from.Ptr(), Out::kOut);
            from.Step();
            Advance();
        }
        return true;
    }
    const uint8_t* Position() const { return s_; }
    size_t Width() const { return layout_.width; }

private:
    void Emit(const uint8_t* unit) {
        out_(cursor_.Ptr(), unit);
        Advance();
    }
    void Advance() {
        cursor_.Step();
        ++produced_;
    }

    const uint8_t* s_;
    const uint8_t* end_;
    Layout layout_;
    size_t units_;
    Out out_;
    Cursor cursor_;
    size_t produced_ = 0;
};

// Succeeds at the end marker even if fewer than the given units were written; a caller that needs
// a full picture has to measure the stream first, as OzgDecoder does.
template <class Out>
const uint8_t* UnpackByteScheme(const uint8_t* src, const uint8_t* end, const Layout& layout, size_t units, Out out) {
    if (!src || !end) return nullptr;
    Unpacker<1, Out> u(src, end, layout, units, out);
    for (;;) {
        uint32_t c, n, lo;
        if (!u.Byte(c)) return nullptr;
        bool ok;
        if (c == 0xFF) return u.Position();
        // Each && reads the extra bytes of a code before the arguments that use them are computed,
        // so n and lo are set in time and their order in the stream is fixed. The bytes 0x91, 2, 5
        // copy 9 units from 256 + 2 + 3 = 261 back.
        if (c < 0x20)
            ok = u.Literal((c & 0x1F) + 1);
        else if (c < 0x40)
            ok = u.Byte(n) && u.Literal((c & 0x1F) * 256 + n + 33);
        else if (c < 0x60)
            ok = u.Run((c & 0x1F) + 3);
        else if (c < 0x80)
            ok = u.Byte(n) && u.Run((c & 0x1F) * 256 + n + 35);
        else if (c < 0x90)
            ok = u.Byte(n) && u.Copy((c & 0x0F) + 2, n + 2);
        else if (c < 0xA0)
            ok = u.Byte(lo) && u.Byte(n) && u.Copy(n + 4, (c & 0x0F) * 256 + lo + 3);
        else if (c < 0xB0)
            ok = u.Byte(lo) && u.Copy(3, (c & 0x0F) * 256 + lo + 3);
        else if (c < 0xC0)
            ok = u.Byte(lo) && u.Copy(4, (c & 0x0F) * 256 + lo + 3);
        else if (c < 0xE0)
            ok = u.Copy(1, (c & 0x1F) + 1);
        else
            ok = u.Copy(2, (c & 0x1F) + 2);
        if (!ok) return nullptr;
    }
}

// The width is passed apart from the layout because a contiguous layout has no real row width, yet
// row copies need the picture's.
template <class Out>
const uint8_t* UnpackPixelScheme(const uint8_t* src, const uint8_t* end, const Layout& layout, int32_t width,
                                 size_t units, Out out) {
    if (!src || !end) return nullptr;
    Unpacker<3, Out> u(src, end, layout, units, out);
    // Rows above, in raster distance; a non-positive width makes every row copy invalid.
    const int64_t w = width;
    // 0xC4 followed by 0 means 16 rows up and one pixel further back: at width 100, 1601 units. A
    // distance of 0, as with width 1 and 0xF0, is refused by Copy.
    auto rows = [&](int64_t k, int64_t shift) {
        const int64_t d = k * w + shift;
        return u.Copy(1, d > 0 ? static_cast<size_t>(d) : 0);
    };
    for (;;) {
        uint32_t c, n, lo, hi;
        if (!u.Byte(c)) return nullptr;
        bool ok;
        if (c == 0xFF) return u.Position();
        if (c < 0x20)
            ok = u.Literal((c & 0x1F) + 1);
        else if (c < 0x40)
            ok = u.Byte(n) && u.Literal((c & 0x1F) * 256 + n + 33);
        else if (c < 0x60)
            ok = u.Run((c & 0x1F) + 2);
        else if (c < 0x80)
            ok = u.Byte(n) && u.Run((c & 0x1F) * 256 + n + 34);
        else if (c < 0x90)
            ok = u.Byte(n) && u.Copy((c & 0x0F) + 1, n + 2);
        else if (c < 0xA0)
            ok = u.Byte(lo) && u.Byte(n) && u.Copy(n + 1, (c & 0x0F) * 256 + lo + 2);
        else if (c < 0xB0)
            ok = u.Byte(hi) && u.Byte(lo) && u.Byte(n) && u.Copy(n + 1, (c & 0x0F) * 65536 + hi * 256 + lo + 4098);
        else if (c < 0xB8)
            ok = u.Copy(1, (c & 0x07) + 2);
        else if (c < 0xC0)
            ok = u.Byte(lo) && u.Copy(1, (c & 0x07) * 256 + lo + 10);
        else if (c < 0xC4)
            ok = u.Byte(lo) && rows((c & 0x03) * 256 + lo + 16, 0);
        else if (c < 0xC8)
            ok = u.Byte(lo) && rows((c & 0x03) * 256 + lo + 16, 1);
        else if (c < 0xCC)
            ok = u.Byte(lo) && rows((c & 0x03) * 256 + lo + 16, -1);
        else if (c < 0xD0)
            ok = u.Byte(lo) && u.Copy(1, (c & 0x03) * 256 + lo + 2058);
        else if (c < 0xE0)
            ok = rows((c & 0x0F) + 1, 0);
        else if (c < 0xF0)
            ok = rows((c & 0x0F) + 1, 1);
        else
            ok = rows((c & 0x0F) + 1, -1);
        if (!ok) return nullptr;
    }
}

size_t Area(int32_t width, int32_t height) {
    return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
}

// Bottom-up and pitched layouts need a row width; without one nothing can be written.
bool Rows(int32_t width) { return width > 0; }

}  // namespace

const uint8_t* OzgUnpackBytes(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, size_t units) {
    return UnpackByteScheme(src, srcEnd, Contiguous(dst, 1), units, ByteOut{});
}

const uint8_t* OzgUnpackBytesPitched(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, int32_t width,
                                     ptrdiff_t pitch, size_t units) {
    // With no units, only a stream that starts with its end marker succeeds. The width of 1 keeps
    // Cursor from dividing by zero.
    if (!Rows(width)) units = 0;
    return UnpackByteScheme(src, srcEnd, Pitched(dst, Rows(width) ? width : 1, pitch, 1), units, ByteOut{});
}

const uint8_t* OzgUnpackBytesBottomUp(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, int32_t width,
                                      int32_t height, ptrdiff_t pitch) {
    const size_t units = Area(width, height);
    // BottomUp would place its base a row before dst for height 0, so an empty picture goes
    // through a contiguous layout that is never written.
    if (units == 0) return UnpackByteScheme(src, srcEnd, Contiguous(dst, 1), 0, ByteOut{});
    return UnpackByteScheme(src, srcEnd, BottomUp(dst, width, height, pitch, 1), units, ByteOut{});
}

const uint8_t* OzgUnpackIndexTo32(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, const uint32_t* palette,
                                  uint8_t alpha, size_t units) {
    // The 256 converted colours are built once before decoding.
    uint32_t colours[256];
    // The palette's own top byte is replaced: 0xFF112233 with alpha 0 becomes 0x00112233.
    for (int i = 0; i < 256; ++i) colours[i] = uint32_t{alpha} << 24 | (palette[i] & 0x00FFFFFF);
    return UnpackByteScheme(src, srcEnd, Contiguous(dst, 4), units, IndexOut{colours});
}

const uint8_t* OzgUnpackAlphaTo32(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, size_t units) {
    // Starts at the fourth byte of the first pixel and steps by four, so colours already there are
    // kept.
    return UnpackByteScheme(src, srcEnd, Contiguous(dst + 3, 4), units, ByteOut{});
}

const uint8_t* OzgUnpackAlphaTo32BottomUp(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, int32_t width,
                                          int32_t height) {
    const size_t units = Area(width, height);
    if (units == 0) return UnpackByteScheme(src, srcEnd, Contiguous(dst, 1), 0, ByteOut{});
    return UnpackByteScheme(src, srcEnd, BottomUp(dst + 3, width, height, static_cast<ptrdiff_t>(width) * 4, 4), units,
                            ByteOut{});
}

const uint8_t* OzgUnpackRgbTo32(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, int32_t width, size_t units) {
    return UnpackPixelScheme(src, srcEnd, Contiguous(dst, 4), width, units, Rgb0Out{});
}

const uint8_t* OzgUnpackRgbTo32BottomUp(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, int32_t width,
                                        int32_t height) {
    const size_t units = Area(width, height);
    if (units == 0) return UnpackPixelScheme(src, srcEnd, Contiguous(dst, 3), width, 0, RgbOut{});
    // Three bytes are written into a four-byte stride, which leaves the alpha byte to its own
    // pass, in either order.
    return UnpackPixelScheme(src, srcEnd, BottomUp(dst, width, height, static_cast<ptrdiff_t>(width) * 4, 4), width,
                             units, RgbOut{});
}

const uint8_t* OzgUnpackRgb24BottomUp(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, int32_t width,
                                      int32_t height, ptrdiff_t pitch) {
    const size_t units = Area(width, height);
    if (units == 0) return UnpackPixelScheme(src, srcEnd, Contiguous(dst, 3), width, 0, RgbOut{});
    return UnpackPixelScheme(src, srcEnd, BottomUp(dst, width, height, pitch, 3), width, units, RgbOut{});
}

const uint8_t* OzgUnpackRgbToGray(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, int32_t width,
                                  size_t units) {
    // Copies repeat grey bytes instead of converting again; the result is the same because the
    // conversion depends on the one unit alone.
    return UnpackPixelScheme(src, srcEnd, Contiguous(dst, 1), width, units, GrayOut{});
}

const uint8_t* OzgUnpackRgbToGrayPitched(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst, int32_t width,
                                         ptrdiff_t pitch, size_t units) {
    if (!Rows(width)) units = 0;
    return UnpackPixelScheme(src, srcEnd, Pitched(dst, Rows(width) ? width : 1, pitch, 1), width, units, GrayOut{});
}

}  // namespace pmk
