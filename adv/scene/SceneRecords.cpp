/*
 * Turns the scene's slot records into fixed-size byte blocks and back. Each writer sends its
 * fields through FieldOut and the matching reader takes them through ByteReader in the same order,
 * with the same gaps. No offsets are written down, so a field added, dropped or moved on one side
 * alone shifts all that follow it. The field sizes and gaps of a record must add up to its kBytes.
 */
#include "adv/scene/SceneRecords.h"

#include <cstring>

#include "framework/core/ByteReader.h"
#include "resources/EffectObject.h"

namespace pmk {

// Defined here because the cast needs the full EffectObject type, which the header only declares.
// It is unchecked, so task must really be an EffectObject; null stays null.
EffectObject* EffectSlot::Get() const { return static_cast<EffectObject*>(task); }

namespace {

// Writes at a moving offset; the callers' spans are exactly the record's size.
class FieldOut {
public:
    // Clearing the whole block first makes the skipped gaps 0 instead of whatever the buffer held.
    explicit FieldOut(std::span<uint8_t> out) : out_(out) { std::memset(out_.data(), 0, out_.size()); }
    void U8(uint8_t v) { out_[pos_++] = v; }
    void U32(uint32_t v) {
        // Lowest byte first, whatever the machine's own order: 0x01020304 is written as 04 03 02
        // 01.
        for (int i = 0; i < 4; ++i) out_[pos_++] = static_cast<uint8_t>(v >> (8 * i));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v) {
        uint32_t bits = 0;
        // Copies the float's bit pattern without converting its value: 1.0F becomes 0x3F800000,
        // stored as 00 00 80 3F.
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    // Copies n bytes without stopping at a terminator, so n must not exceed the field's size.
    void Text(const char* field, size_t n) {
        std::memcpy(out_.data() + pos_, field, n);
        pos_ += n;
    }
    void Skip(size_t n) { pos_ += n; }

private:
    std::span<uint8_t> out_;
    size_t pos_ = 0;
};

float F32(ByteReader& in) {
    const uint32_t bits = in.U32();
    float v = 0;
    std::memcpy(&v, &bits, 4);
    return v;
}

template <size_t N>
void Text(ByteReader& in, char (&field)[N]) {
    in.Bytes(field, N);
    // A saved field filled to the end has no terminator, so its last byte is given up for one: 32
    // stored characters come back as 31.
    field[N - 1] = 0;
}

}  // namespace

// The two names, variant and colour fill 72 bytes, frozen and tone bring it to 74, and the gap of
// 2 puts mirror1 at 76. The last field ends at 124.
void WriteBgSlot(const BgSlotSaved& r, std::span<uint8_t, BgSlotSaved::kBytes> out) {
    FieldOut w(out);
    w.Text(r.name, 32);
    w.Text(r.animeName, 32);
    w.I32(r.variant);
    w.U32(r.colour);
    w.U8(r.frozen);
    w.U8(r.tone);
    w.Skip(2);
    w.U8(r.mirror1);
    w.U8(r.mirror2);
    w.U8(r.letterbox);
    w.U8(r.filterLevel);
    w.I32(r.offsetX);
    w.I32(r.offsetY);
    for (int32_t v : r.view) w.I32(v);
    w.F32(r.zoom);
    w.I32(r.angle);
    w.I32(r.animeMode);
    w.I32(r.animeSection);
    w.I32(r.animeRecord);
}

bool ReadBgSlot(std::span<const uint8_t> in, BgSlotSaved* r) {
    // Bytes beyond kBytes are allowed and ignored.
    if (in.size() < BgSlotSaved::kBytes) return false;
    ByteReader b(in.data(), BgSlotSaved::kBytes);
    BgSlotSaved v;
    Text(b, v.name);
    Text(b, v.animeName);
    v.variant = b.I32();
    v.colour = b.U32();
    v.frozen = b.U8();
    v.tone = b.U8();
    b.Skip(2);
    v.mirror1 = b.U8();
    v.mirror2 = b.U8();
    v.letterbox = b.U8();
    v.filterLevel = b.U8();
    v.offsetX = b.I32();
    v.offsetY = b.I32();
    for (int32_t& x : v.view) x = b.I32();
    v.zoom = F32(b);
    v.angle = b.I32();
    v.animeMode = b.I32();
    v.animeSection = b.I32();
    v.animeRecord = b.I32();
    *r = v;
    return true;
}

// priority ends at byte 56. The gaps after tone, filterLevel and alpha put mirror1 at 60, alpha at
// 64 and zoom at 68; the 48 bytes of text run from 92 to 140.
void WriteSpriteSlot(const SpriteSlotSaved& r, std::span<uint8_t, SpriteSlotSaved::kBytes> out) {
    FieldOut w(out);
    w.Text(r.name, 32);
    w.I32(r.character);
    w.I32(r.x);
    w.I32(r.y);
    w.I32(r.originX);
    w.I32(r.originY);
    w.U32(r.priority);
    w.U8(r.tone);
    w.Skip(3);
    w.U8(r.mirror1);
    w.U8(r.mirror2);
    w.U8(r.filterLevel);
    w.Skip(1);
    w.U8(r.alpha);
    w.Skip(3);
    w.F32(r.zoom);
    w.I32(r.angle);
    w.I32(r.pivotX);
    w.I32(r.pivotY);
    w.I32(r.pendingKind);
    w.I32(r.pendingArgument);
    w.Text(r.pendingText, 48);
}

bool ReadSpriteSlot(std::span<const uint8_t> in, SpriteSlotSaved* r) {
    if (in.size() < SpriteSlotSaved::kBytes) return false;
    ByteReader b(in.data(), SpriteSlotSaved::kBytes);
    SpriteSlotSaved v;
    Text(b, v.name);
    v.character = b.I32();
    v.x = b.I32();
    v.y = b.I32();
    v.originX = b.I32();
    v.originY = b.I32();
    v.priority = b.U32();
    v.tone = b.U8();
    b.Skip(3);
    v.mirror1 = b.U8();
    v.mirror2 = b.U8();
    v.filterLevel = b.U8();
    b.Skip(1);
    v.alpha = b.U8();
    b.Skip(3);
    v.zoom = F32(b);
    v.angle = b.I32();
    v.pivotX = b.I32();
    v.pivotY = b.I32();
    v.pendingKind = b.I32();
    v.pendingArgument = b.I32();
    Text(b, v.pendingText);
    *r = v;
    return true;
}

// 4 bytes of kind, 24 of arguments and 48 of text make the 76.
void WriteScreenEffect(const ScreenEffectRecord& r, std::span<uint8_t, ScreenEffectRecord::kBytes> out) {
    FieldOut w(out);
    w.I32(r.kind);
    for (int32_t v : r.args) w.I32(v);
    w.Text(r.text, 48);
}

bool ReadScreenEffect(std::span<const uint8_t> in, ScreenEffectRecord* r) {
    if (in.size() < ScreenEffectRecord::kBytes) return false;
    ByteReader b(in.data(), ScreenEffectRecord::kBytes);
    ScreenEffectRecord v;
    v.kind = b.I32();
    for (int32_t& x : v.args) x = b.I32();
    Text(b, v.text);
    *r = v;
    return true;
}

// Six four-byte fields without gaps make the 24 bytes.
void WriteScreenQuake(const ScreenQuakeRecord& r, std::span<uint8_t, ScreenQuakeRecord::kBytes> out) {
    FieldOut w(out);
    w.I32(r.active);
    w.I32(r.q0);
    w.I32(r.q1);
    w.I32(r.q2);
    w.I32(r.q5);
    w.I32(r.typeFlag);
}

bool ReadScreenQuake(std::span<const uint8_t> in, ScreenQuakeRecord* r) {
    if (in.size() < ScreenQuakeRecord::kBytes) return false;
    ByteReader b(in.data(), ScreenQuakeRecord::kBytes);
    ScreenQuakeRecord v;
    v.active = b.I32();
    v.q0 = b.I32();
    v.q1 = b.I32();
    v.q2 = b.I32();
    v.q5 = b.I32();
    v.typeFlag = b.I32();
    *r = v;
    return true;
}

}  // namespace pmk
