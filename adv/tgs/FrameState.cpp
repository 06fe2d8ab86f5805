/*
 * Turns the saved parts of a frame into a little-endian byte stream and reads them back. The run
 * block, backgrounds, sprites and windows come first at fixed sizes, then the optional history,
 * the sound loops and the title, and last a tail with its own length that holds the pending choice
 * and the window texts. Sizing, writing and parsing each spell out this layout, so a change to one
 * must be made in all three. Parsing also checks ranges and hands over its result only when
 * everything was read.
 */
#include "adv/tgs/FrameState.h"

#include <algorithm>
#include <cstring>

#include "adv/text/MessageHistoryLog.h"

namespace pmk {

namespace {

void U8(std::vector<uint8_t>* out, uint8_t v) { out->push_back(v); }
// Low byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
void U32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void I32(std::vector<uint8_t>* out, int32_t v) { U32(out, static_cast<uint32_t>(v)); }
void F32(std::vector<uint8_t>* out, float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    U32(out, bits);
}
// A slot record in its saved form at the end of out.
template <typename Record, typename Write>
void PutRecord(std::vector<uint8_t>* out, const Record& r, Write write) {
    const size_t at = out->size();
    // The span is made after the resize, which may move the buffer. New bytes start at zero, so
    // any the record's writer leaves alone are saved as 0.
    out->resize(at + Record::kBytes);
    write(r, std::span<uint8_t, Record::kBytes>(out->data() + at, Record::kBytes));
}
// A byte n, then n bytes with the NUL; 0 for an empty text.
void Counted(std::vector<uint8_t>* out, const std::string& s, size_t max) {
    const size_t n = std::min(s.size(), max);
    if (n == 0) {
        U8(out, 0);
        return;
    }
    // The count includes the NUL: "abc" is stored as 4, the three letters and 0. It must fit a
    // byte, so max may be 254 at most.
    U8(out, static_cast<uint8_t>(n + 1));
    out->insert(out->end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    U8(out, 0);
}
// Must match Counted: count byte, text and NUL, or the single 0 of an empty text.
uint32_t CountedSize(const std::string& s, size_t max) {
    const size_t n = std::min(s.size(), max);
    return n == 0 ? 1 : static_cast<uint32_t>(n + 2);
}

// n stored bytes as text: up to the first NUL, else all of them.
std::string TextOf(const uint8_t* p, size_t n) {
    // A span the reader could not supply gives an empty text here; the failure itself shows in the
    // reader's Ok.
    if (!p) return {};
    const void* nul = std::memchr(p, 0, n);
    return std::string(reinterpret_cast<const char*>(p), nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : n);
}
std::string ReadCounted(ByteReader& in) {
    const uint8_t n = in.U8();
    return TextOf(in.Span(n), n);
}

// The count byte of a sound covers the name, its NUL and the loop flag, so 253 is the longest name
// that keeps it within 255.
constexpr size_t kSoundName = 253;
// One more than for sounds, as only the NUL is counted with the text.
constexpr size_t kName = 254;

uint32_t TailSize(const FrameStateParts& p) {
    uint32_t size = 1;
    if (p.choice) {
        // One byte of item count and four of list value. Each item then adds 7 bytes to its text:
        // value 4, flag 1, count 1 and NUL 1, so "Yes" takes 10.
        size = 5;
        for (const auto& item : p.choice->items) size += static_cast<uint32_t>(std::min<size_t>(item.text.size(), kName)) + 7;
    }
    for (const FrameWindowText& t : p.texts) {
        size += 4;
        // An empty blob is only its zero length; speaker and voice are not stored for it.
        if (t.blob.empty()) continue;
        size += static_cast<uint32_t>(t.blob.size()) + CountedSize(t.speaker, kName) + CountedSize(t.voice, kName);
    }
    return size;
}

bool InRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

}  // namespace

// Writes 48 bytes, the figure FrameStatePartsSize uses for each of the five windows.
void WriteWindowSlot(const WindowSlotRecord& r, std::vector<uint8_t>* out) {
    I32(out, r.anchorX);
    I32(out, r.anchorY);
    U8(out, r.visible);
    U8(out, r.anchorMode);
    // Two filler bytes bring the four flag bytes to a full word; ReadWindowSlot skips them.
    U8(out, 0);
    U8(out, 0);
    I32(out, r.layoutX);
    I32(out, r.layoutY);
    I32(out, r.frameChoice);
    I32(out, r.opacity);
    I32(out, r.drawnFrame);
    F32(out, r.endZoom);
    I32(out, r.endAngle);
    I32(out, r.pivotX);
    I32(out, r.pivotY);
}

WindowSlotRecord ReadWindowSlot(ByteReader& in) {
    WindowSlotRecord r;
    r.anchorX = in.I32();
    r.anchorY = in.I32();
    r.visible = in.U8();
    r.anchorMode = in.U8();
    in.Skip(2);
    r.layoutX = in.I32();
    r.layoutY = in.I32();
    r.frameChoice = in.I32();
    r.opacity = in.I32();
    r.drawnFrame = in.I32();
    const uint32_t bits = in.U32();
    std::memcpy(&r.endZoom, &bits, 4);
    r.endAngle = in.I32();
    r.pivotX = in.I32();
    r.pivotY = in.I32();
    return r;
}

uint32_t FrameStatePartsSize(const FrameStateParts& p) {
    // The 22 sprites are groups of 6, 10 and 6; the last 1 is the history flag.
    uint32_t size = FrameRunBlock::kBytes + 2 * BgSlotSaved::kBytes + 22 * SpriteSlotSaved::kBytes + 5 * 48 + 1;
    if (p.hasHistory) size += static_cast<uint32_t>(p.history.size());
    // A named loop takes its count byte, the name, the NUL and the loop flag; an unnamed one is a
    // single 0.
    for (const FrameSoundLoop& s : p.sounds) size += s.name.empty() ? 1 : static_cast<uint32_t>(std::min(s.name.size(), kSoundName)) + 3;
    size += CountedSize(p.title, 40);
    // The 4 is the length word in front of the tail.
    return size + 4 + TailSize(p);
}

void WriteFrameStateParts(const FrameStateParts& p, std::vector<uint8_t>* out) {
    const FrameRunBlock& r = p.run;
    I32(out, r.messageNumber);
    U8(out, r.ruleMirrorH);
    U8(out, r.ruleMirrorV);
    U8(out, r.tintSwitch);
    // Filler that puts the quake record at byte 8, where the parser looks for it.
    U8(out, 0);
    PutRecord(out, r.quake, &WriteScreenQuake);
    I32(out, r.windowIndex);
    I32(out, r.bgmNumber);
    I32(out, r.seRotor);
    for (uint8_t m : r.choiceMarks) U8(out, m);
    U8(out, r.choicePending);
    U8(out, r.pageWaiting);
    U8(out, r.bgmOnce);
    I32(out, r.voicedWindow);
    // The effects must start at byte 56 of the block, an offset the parser has written in; a field
    // added before them moves it.
    for (const ScreenEffectRecord& e : r.effects) PutRecord(out, e, &WriteScreenEffect);

    for (const BgSlotSaved& bg : p.bg) PutRecord(out, bg, &WriteBgSlot);
    for (const auto* group : {p.group10000.data(), p.group20000.data(), p.group30000.data()}) {
        // The groups differ in length, so the middle one is told by its address.
        const size_t n = group == p.group20000.data() ? 10 : 6;
        for (size_t i = 0; i < n; ++i) PutRecord(out, group[i], &WriteSpriteSlot);
    }
    for (const WindowSlotRecord& w : p.windows) WriteWindowSlot(w, out);

    U8(out, p.hasHistory ? 1 : 0);
    if (p.hasHistory) out->insert(out->end(), p.history.begin(), p.history.end());
    for (const FrameSoundLoop& s : p.sounds) {
        if (s.name.empty()) {
            U8(out, 0);
            continue;
        }
        const size_t n = std::min(s.name.size(), kSoundName);
        U8(out, static_cast<uint8_t>(n + 2));
        out->insert(out->end(), s.name.begin(), s.name.begin() + static_cast<std::ptrdiff_t>(n));
        U8(out, 0);
        U8(out, s.loop);
    }
    Counted(out, p.title, 40);

    // The length is computed ahead, not measured, so TailSize must agree exactly with the bytes
    // written below.
    U32(out, TailSize(p));
    if (p.choice) {
        // A count of 0 stands for no choice and has no list value after it, so a choice present
        // here needs at least one item.
        U8(out, static_cast<uint8_t>(p.choice->items.size()));
        U32(out, p.choice->listValue);
        for (const auto& item : p.choice->items) {
            U32(out, item.value);
            U8(out, item.flag);
            const size_t n = std::min<size_t>(item.text.size(), kName);
            U8(out, static_cast<uint8_t>(n + 1));
            out->insert(out->end(), item.text.begin(), item.text.begin() + static_cast<std::ptrdiff_t>(n));
            U8(out, 0);
        }
    } else {
        U8(out, 0);
    }
    for (const FrameWindowText& t : p.texts) {
        U32(out, static_cast<uint32_t>(t.blob.size()));
        if (t.blob.empty()) continue;
        out->insert(out->end(), t.blob.begin(), t.blob.end());
        Counted(out, t.speaker, kName);
        Counted(out, t.voice, kName);
    }
}

// Returns 0 on success, 2 when the history does not restore and 3 for other bad data. On failure
// *out is untouched, though the reader has moved on.
int ParseFrameStateParts(ByteReader& in, FrameStateParts* out) {
    FrameStateParts p;
    FrameRunBlock& r = p.run;
    // Taking the whole block first means the inner reader has all its bytes, so its reads need no
    // checks.
    const uint8_t* block = in.Span(FrameRunBlock::kBytes);
    if (!block) return 3;
    {
        ByteReader b(block, FrameRunBlock::kBytes);
        r.messageNumber = b.I32();
        r.ruleMirrorH = b.U8();
        r.ruleMirrorV = b.U8();
        r.tintSwitch = b.U8();
        b.Skip(1);
        ReadScreenQuake({block + 8, ScreenQuakeRecord::kBytes}, &r.quake);
        // The quake was read by address, so the reader has to be moved past it separately.
        b.Skip(ScreenQuakeRecord::kBytes);
        r.windowIndex = b.I32();
        r.bgmNumber = b.I32();
        r.seRotor = b.I32();
        for (uint8_t& m : r.choiceMarks) m = b.U8();
        r.choicePending = b.U8();
        r.pageWaiting = b.U8();
        r.bgmOnce = b.U8() != 0 ? 1 : 0;
        r.voicedWindow = b.I32();
        for (size_t i = 0; i < r.effects.size(); ++i) {
            ReadScreenEffect({block + 56 + i * ScreenEffectRecord::kBytes, ScreenEffectRecord::kBytes}, &r.effects[i]);
        }
    }
    // A value out of range refuses the whole state and is not clamped.
    if (!InRange(r.windowIndex, 0, 4) || !InRange(r.seRotor, 0, 3) || !InRange(r.voicedWindow, -1, 4)) return 3;
    for (const ScreenEffectRecord& e : r.effects) {
        if (!InRange(e.kind, 0, 13)) return 3;
    }

    for (BgSlotSaved& bg : p.bg) {
        const uint8_t* bytes = in.Span(BgSlotSaved::kBytes);
        if (!bytes) return 3;
        ReadBgSlot({bytes, BgSlotSaved::kBytes}, &bg);
    }
    for (auto* group : {p.group10000.data(), p.group20000.data(), p.group30000.data()}) {
        const size_t n = group == p.group20000.data() ? 10 : 6;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* bytes = in.Span(SpriteSlotSaved::kBytes);
            if (!bytes) return 3;
            ReadSpriteSlot({bytes, SpriteSlotSaved::kBytes}, &group[i]);
            if (!InRange(group[i].character, -1, 8)) return 3;
        }
    }
    for (WindowSlotRecord& w : p.windows) {
        w = ReadWindowSlot(in);
        if (!InRange(w.frameChoice, -1, 7)) return 3;
    }
    // ReadWindowSlot reports no shortage itself; this catches data that ended within the windows.
    if (!in.Ok()) return 3;

    const uint8_t history = in.U8();
    if (!in.Ok() || history > 1) return 3;
    if (history == 1) {
        // Walked through once to find its end and check its entries.
        const size_t start = in.Position();
        // The log is used only for its checks and to move the reader to the end of the history.
        // What is kept is the raw bytes, so writing them again gives the same history.
        MessageHistoryLog scratch;
        if (scratch.Restore(in, false) != 0) return 2;
        p.hasHistory = true;
        p.history.assign(in.Data() + start, in.Data() + in.Position());
    }
    for (FrameSoundLoop& s : p.sounds) {
        const uint8_t n = in.U8();
        if (n == 0) continue;
        // Takes the name and its NUL and leaves the loop flag for the next read: "wind" has count
        // 6, so 5 bytes go here.
        s.name = TextOf(in.Span(n - 1u), n - 1u);
        s.loop = in.U8() != 0 ? 1 : 0;
    }
    p.title = ReadCounted(in);
    // The same limit as in the writer; a longer stored title is shortened, not refused.
    if (p.title.size() > 40) p.title.resize(40);
    const uint32_t tail = in.U32();
    const uint8_t* tailBytes = in.Span(tail);
    if (!tailBytes) return 3;
    // A reader of its own keeps the tail's reads inside its stated length. Bytes left over at its
    // end are ignored.
    ByteReader t(tailBytes, tail);
    const uint8_t count = t.U8();
    if (count > FramePendingChoice::kMaxChoices) return 3;
    if (count > 0) {
        FramePendingChoice c;
        c.listValue = t.U32();
        for (uint8_t i = 0; i < count; ++i) {
            FramePendingChoice::Item item;
            item.value = t.U32();
            item.flag = t.U8();
            item.text = ReadCounted(t);
            c.items.push_back(std::move(item));
        }
        p.choice = std::move(c);
    }
    for (FrameWindowText& w : p.texts) {
        const uint32_t length = t.U32();
        // The window keeps its empty blob, speaker and voice, as the writer stored nothing more
        // for it.
        if (length == 0) continue;
        const uint8_t* blob = t.Span(length);
        if (!blob) return 3;
        w.blob.assign(blob, blob + length);
        w.speaker = ReadCounted(t);
        w.voice = ReadCounted(t);
    }
    // Covers the reads above that were not checked one by one, such as the sounds, the title and
    // the item texts.
    if (!t.Ok() || !in.Ok()) return 3;
    *out = std::move(p);
    return 0;
}

}  // namespace pmk
