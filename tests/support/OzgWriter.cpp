/*
 * Serialises pictures into OZG bytes and generates pictures to feed it. BuildOzg joins a header
 * from OzgHeaderBytes with the streams from OzgStreamsOf, which splits a picture into palette and
 * indices, or colour and alpha. Each stream then goes either through Literals alone or through
 * Pack, which falls back on Literals for whatever neither a run nor a copy covers. Both ways close
 * the stream with 0xFF, which no code written here can equal.
 */
#include "tests/support/OzgWriter.h"

#include <algorithm>
#include <cstring>

namespace pmk::testsupport {
namespace {

// Low byte first; bits above 16 are dropped.
void U16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void U32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Literal codes: short (up to 32 units) and long (33 up to 8224 units).
void Literals(std::vector<uint8_t>& out, const uint8_t* units, size_t count, size_t unitSize) {
    while (count > 0) {
        size_t n;
        if (count <= 32) {
            n = count;
            out.push_back(static_cast<uint8_t>(n - 1));
        } else {
            // The largest long literal is 31 * 256 + 255 + 33 = 8224 units, so that v fits in 13
            // bits: five in the code byte, eight in the next. 40 units give v = 7, written 0x20
            // 0x07; 8300 units are split into 8224 and 76.
            n = std::min<size_t>(count, 31 * 256 + 255 + 33);
            const size_t v = n - 33;
            out.push_back(static_cast<uint8_t>(0x20 | (v >> 8)));
            out.push_back(static_cast<uint8_t>(v & 0xFF));
        }
        out.insert(out.end(), units, units + n * unitSize);
        units += n * unitSize;
        count -= n;
    }
}

bool Same(const uint8_t* a, const uint8_t* b, size_t unitSize) { return std::memcmp(a, b, unitSize) == 0; }

// Packs with runs of one unit and copies from one row above; pixel is the
// scheme (its run and copy codes count differently from the byte scheme's).
std::vector<uint8_t> Pack(const std::vector<uint8_t>& data, int width, size_t unitSize, bool pixel) {
    std::vector<uint8_t> out;
    const size_t count = data.size() / unitSize;
    const uint8_t* d = data.data();
    const size_t above = static_cast<size_t>(width);
    // These limits follow from the code layout. Long runs have 13 bits, distances 12 bits and copy
    // lengths 8 bits, each with a bias that depends on the scheme. A limit changed without its
    // bias would spill into the opcode bits or underflow.
    const size_t minRun = pixel ? 2 : 3;
    const size_t maxRun = pixel ? 31 * 256 + 255 + 34 : 31 * 256 + 255 + 35;
    const size_t maxCopy = pixel ? 256 : 259;
    const size_t minCopy = pixel ? 2 : 4;
    const size_t maxDistance = pixel ? 15 * 256 + 255 + 2 : 15 * 256 + 255 + 3;
    size_t literalStart = 0;
    size_t i = 0;
    // Emits the units from literalStart up to i that no code covers yet. It must run before a run
    // or copy code is written and before i advances, or the order of the output breaks.
    auto flush = [&] { Literals(out, d + literalStart * unitSize, i - literalStart, unitSize); };
    while (i < count) {
        size_t run = 1;
        while (i + run < count && run < maxRun && Same(d + (i + run) * unitSize, d + i * unitSize, unitSize)) ++run;
        size_t copy = 0;
        // Copies start with the second row and are skipped when the width cannot be encoded as a
        // distance. A copy may be longer than a row, since a decoder working in order has already
        // produced the units it reads.
        if (above >= (pixel ? 2u : 3u) && above <= maxDistance && i >= above) {
            while (i + copy < count && copy < maxCopy &&
                   Same(d + (i + copy) * unitSize, d + (i + copy - above) * unitSize, unitSize))
                ++copy;
        }
        // A run wins a tie with a copy.
        if (run >= minRun && run >= copy) {
            flush();
            if (pixel) {
                // Short runs fit their length into one code byte: 10 pixels give 0x48, while 10
                // bytes give 0x47 because the byte scheme starts at 3.
                if (run <= 33)
                    out.push_back(static_cast<uint8_t>(0x40 | (run - 2)));
                else {
                    // 100 pixels give v = 66, written 0x60 0x42; in the byte scheme below, the
                    // same length gives 0x60 0x41.
                    const size_t v = run - 34;
                    out.push_back(static_cast<uint8_t>(0x60 | (v >> 8)));
                    out.push_back(static_cast<uint8_t>(v & 0xFF));
                }
            } else {
                if (run <= 34)
                    out.push_back(static_cast<uint8_t>(0x40 | (run - 3)));
                else {
                    const size_t v = run - 35;
                    out.push_back(static_cast<uint8_t>(0x60 | (v >> 8)));
                    out.push_back(static_cast<uint8_t>(v & 0xFF));
                }
            }
            // The repeated unit is stored once, after the length.
            out.insert(out.end(), d + i * unitSize, d + (i + 1) * unitSize);
            i += run;
            literalStart = i;
        } else if (copy >= minCopy) {
            flush();
            // For a pixel width of 640, dist is 638 = 0x27E, written 0x92 0x7E; a copy of 20
            // pixels then adds 19. The byte scheme would store 637 and 16.
            const size_t dist = above - (pixel ? 2 : 3);
            out.push_back(static_cast<uint8_t>(0x90 | (dist >> 8)));
            out.push_back(static_cast<uint8_t>(dist & 0xFF));
            out.push_back(static_cast<uint8_t>(copy - (pixel ? 1 : 4)));
            i += copy;
            literalStart = i;
        } else {
            // The unit stays pending and joins the next literal flush.
            ++i;
        }
    }
    // Writes the literals left at the end; with none pending, nothing is added.
    flush();
    out.push_back(0xFF);
    return out;
}

}  // namespace

std::vector<uint8_t> OzgRecordBlock(const std::vector<OzgRecord>& records) {
    std::vector<uint8_t> out;
    for (const OzgRecord& r : records) {
        out.push_back(r.tag);
        // The stored size is the payload plus 4, so a payload of 6 bytes is recorded as 10.
        U32(out, static_cast<uint32_t>(r.payload.size() + 4));
        out.insert(out.end(), r.payload.begin(), r.payload.end());
    }
    return out;
}

// The forms differ in field order: form 1 puts the offsets before the size, form 2 after it. Any
// other form value gives the plain header, which has no form byte and ignores offsets and records.
// Dimensions keep only their low 16 bits.
std::vector<uint8_t> OzgHeaderBytes(const OzgLayout& layout, int depth, int width, int height) {
    std::vector<uint8_t> out = {'O', 'Z', 'G'};
    // The cast keeps the two's complement pattern, so an offset of -5 becomes 0xFFFB and is stored
    // as FB FF.
    const auto ox = static_cast<uint16_t>(layout.offsetX);
    const auto oy = static_cast<uint16_t>(layout.offsetY);
    if (layout.form == 1) {
        out.push_back(1);
        out.push_back(static_cast<uint8_t>(depth));
        U16(out, ox);
        U16(out, oy);
        U16(out, static_cast<uint32_t>(width));
        U16(out, static_cast<uint32_t>(height));
    } else if (layout.form == 2) {
        out.push_back(2);
        out.push_back(static_cast<uint8_t>(depth));
        U16(out, static_cast<uint32_t>(width));
        U16(out, static_cast<uint32_t>(height));
        U16(out, ox);
        U16(out, oy);
        const std::vector<uint8_t> block = OzgRecordBlock(layout.records);
        out.insert(out.end(), block.begin(), block.end());
        // This zero sits where the next tag would be, so a record with tag 0 would look like the
        // end of the list.
        out.push_back(0);
    } else {
        out.push_back(static_cast<uint8_t>(depth));
        U16(out, static_cast<uint32_t>(width));
        U16(out, static_cast<uint32_t>(height));
    }
    return out;
}

std::vector<uint8_t> OzgByteStream(const std::vector<uint8_t>& units, int width, OzgPacking packing) {
    if (packing == OzgPacking::Packed) return Pack(units, width, 1, false);
    std::vector<uint8_t> out;
    Literals(out, units.data(), units.size(), 1);
    out.push_back(0xFF);
    return out;
}

std::vector<uint8_t> OzgPixelStream(const std::vector<uint8_t>& bgr, int width, OzgPacking packing) {
    if (packing == OzgPacking::Packed) return Pack(bgr, width, 3, true);
    std::vector<uint8_t> out;
    // The unit count is in triples; leftover bytes that do not fill a pixel are not written.
    Literals(out, bgr.data(), bgr.size() / 3, 3);
    out.push_back(0xFF);
    return out;
}

std::vector<uint8_t> OzgStreamsOf(const OzgPicture& p, OzgPacking packing) {
    std::vector<uint8_t> out;
    auto append = [&out](const std::vector<uint8_t>& s) { out.insert(out.end(), s.begin(), s.end()); };
    if (p.depth == 8) {
        // The table is 1024 bytes whatever the palette size: missing entries stay zero and extra
        // ones are ignored. Copying whole words gives the B, G, R, reserved order on a
        // little-endian machine.
        std::vector<uint8_t> table(1024);
        for (size_t i = 0; i < 256 && i < p.palette.size(); ++i) std::memcpy(&table[i * 4], &p.palette[i], 4);
        // A width of 4 makes the row above the previous palette entry.
        append(OzgByteStream(table, 4, packing));
        append(OzgByteStream(p.indices, p.width, packing));
        return out;
    }
    // Any depth other than 8 takes this path. Alpha is split off in each case but written only for
    // depth 32, as a separate byte stream after the colours.
    std::vector<uint8_t> bgr(p.argb.size() * 3);
    std::vector<uint8_t> alpha(p.argb.size());
    for (size_t i = 0; i < p.argb.size(); ++i) {
        const uint32_t px = p.argb[i];
        bgr[i * 3] = static_cast<uint8_t>(px);
        bgr[i * 3 + 1] = static_cast<uint8_t>(px >> 8);
        bgr[i * 3 + 2] = static_cast<uint8_t>(px >> 16);
        alpha[i] = static_cast<uint8_t>(px >> 24);
    }
    append(OzgPixelStream(bgr, p.width, packing));
    if (p.depth == 32) append(OzgByteStream(alpha, p.width, packing));
    return out;
}

std::vector<uint8_t> BuildOzg(const OzgPicture& picture, const OzgLayout& layout) {
    std::vector<uint8_t> out = OzgHeaderBytes(layout, picture.depth, picture.width, picture.height);
    const std::vector<uint8_t> streams = OzgStreamsOf(picture, layout.packing);
    out.insert(out.end(), streams.begin(), streams.end());
    return out;
}

OzgPicture MakeOzgPicture(int depth, int width, int height, uint32_t seed) {
    OzgPicture p;
    p.depth = depth;
    p.width = width;
    p.height = height;
    // Advances the local copy of seed, so equal arguments give equal pictures. The low 8 bits, the
    // least random ones, are dropped. The order of calls matters: an added or removed draw changes
    // the noise that follows.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < n; ++i) {
        const int x = static_cast<int>(i % static_cast<size_t>(width));
        const int y = static_cast<int>(i / static_cast<size_t>(width));
        uint32_t v;
        // Three horizontal bands exercise the packer: the flat one favours runs, the gradient
        // repeats from row to row and favours copies, and the noise mostly ends up as literals.
        if (y < height / 3)
            v = 0x336699;  // flat
        else if (y < 2 * height / 3)
            v = static_cast<uint32_t>(x * 255 / std::max(1, width - 1)) * 0x010101u;
        else
            v = next() & 0xFFFFFF;  // noise
        // A noisy pixel in every seventh column interrupts the flat runs and the row copies, so
        // literals mix with the other codes.
        if (x % 7 == 3) v = next() & 0xFFFFFF;
        // For depth 8 the three colour bytes are folded by XOR: flat 0x336699 becomes index 0xCC,
        // and a grey keeps its own level. For depth 32, alpha is (x + y) * 5 modulo 256, so it
        // reaches 255 at a sum of 51 and wraps to 4 at 52.
        if (depth == 8)
            p.indices.push_back(static_cast<uint8_t>(v ^ (v >> 8) ^ (v >> 16)));
        else
            p.argb.push_back((depth == 32 ? (static_cast<uint32_t>((x + y) * 5) & 0xFFu) << 24 : 0u) | v);
    }
    if (depth == 8) {
        // The low byte is the index itself, so the 256 entries are distinct, while the
        // multiplication scatters the upper three bytes.
        for (uint32_t i = 0; i < 256; ++i) p.palette.push_back(((i * 0x9E3779B1u) & 0xFFFFFF00u) | i);
    }
    return p;
}

}  // namespace pmk::testsupport
