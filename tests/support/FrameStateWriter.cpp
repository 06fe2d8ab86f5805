/*
 * Turns a FrameStateRecords into the bytes of a saved frame. WriteFrameState puts the machine's
 * bytes first, then the run block, the effects and the background, sprite and window records,
 * whose sizes do not change, then the parts whose length depends on their content. The helpers
 * append to one shared FieldWriter, so the order of the calls is the saved layout: moving a line
 * moves the bytes of what follows it. The last part starts with its own length, which is patched
 * in once the rest is written.
 */
#include "tests/support/FrameStateWriter.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace pmk::testsupport {

namespace {

// A text in a fixed field, NUL-padded.
std::vector<uint8_t> Field(const std::string& text, size_t size) {
    // The copy stops at size - 1, so the last byte stays NUL: a 40-byte name in a 32-byte field
    // keeps its first 31 bytes. size must be at least 1, or size - 1 wraps round.
    std::vector<uint8_t> out(size, 0);
    std::memcpy(out.data(), text.data(), std::min(text.size(), size - 1));
    return out;
}

// Copies the float's bit pattern, so 1.0F becomes 0x3F800000; a cast would convert the value and
// lose the fraction.
uint32_t Bits(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return bits;
}

void Padding(FieldWriter& w, const std::string& name, size_t size) { w.Bytes(name, std::vector<uint8_t>(size, 0)); }

// The text and its NUL.
void Text(FieldWriter& w, const std::string& name, const std::string& text) {
    // With one byte more than the text, Field cuts nothing off and its last zero is the closing
    // NUL.
    w.Bytes(name, Field(text, text.size() + 1));
}

// A byte n = length + 1, then the text and its NUL; a lone 0 for an empty
// text unless the format counts its NUL even then.
void Counted(FieldWriter& w, const std::string& name, const std::string& text, bool emptyAsZero = true) {
    // An empty text is the single byte 0 here, but the bytes 1, 0 when emptyAsZero is false.
    if (text.empty() && emptyAsZero) {
        w.U8(name, 0);
        return;
    }
    // "abc" gives 4, then its three letters and the NUL. The count is one byte, so a text may have
    // at most 254 bytes.
    w.U8(name + " length", static_cast<uint8_t>(text.size() + 1));
    Text(w, name, text);
}

// One field (or record) per element, named by its index counted from first.
template <typename Put, typename T, size_t N>
void Each(FieldWriter& w, Put put, const std::string& name, const std::array<T, N>& values, size_t first = 0) {
    // std::invoke takes both a member such as &FieldWriter::I32 and a free function such as Bg,
    // with w as the object or as the first argument. With first = 1 the six effect arguments are
    // named arg1 to arg6.
    for (size_t i = 0; i < N; ++i) std::invoke(put, w, name + std::to_string(first + i), values[i]);
}

void Bg(FieldWriter& w, const std::string& p, const FrameStateBg& b) {
    w.Bytes(p + ".name", Field(b.name, 32));
    w.Bytes(p + ".anime name", Field(b.animeName, 32));
    w.I32(p + ".variant", b.variant);
    w.U32(p + ".colour", b.colour);
    w.U8(p + ".frozen", b.frozen);
    w.U8(p + ".tone", b.tone);
    // frozen and tone stand at bytes 72 and 73 of the record; these two zeros bring the mirror
    // bytes to 76 and offset x to 80. The whole record takes 124 bytes.
    Padding(w, p + ".padding", 2);
    w.U8(p + ".mirror 1", b.mirror1);
    w.U8(p + ".mirror 2", b.mirror2);
    w.U8(p + ".letterbox", b.letterbox);
    w.U8(p + ".filter", b.filter);
    w.I32(p + ".offset x", b.offsetX);
    w.I32(p + ".offset y", b.offsetY);
    Each(w, &FieldWriter::I32, p + ".view", b.view);
    w.U32(p + ".zoom", Bits(b.zoom));
    w.I32(p + ".angle", b.angle);
    w.I32(p + ".anime mode", b.animeMode);
    w.I32(p + ".anime section", b.animeSection);
    w.I32(p + ".anime record", b.animeRecord);
}

// A record takes 140 bytes. The two paddings of 3 follow the single bytes tone and alpha, so that
// the four-byte values after them start at multiples of four.
void Sprite(FieldWriter& w, const std::string& p, const FrameStateSprite& s) {
    w.Bytes(p + ".name", Field(s.name, 32));
    w.I32(p + ".character", s.character);
    w.I32(p + ".x", s.x);
    w.I32(p + ".y", s.y);
    w.I32(p + ".origin x", s.originX);
    w.I32(p + ".origin y", s.originY);
    w.U32(p + ".priority", s.priority);
    w.U8(p + ".tone", s.tone);
    Padding(w, p + ".padding", 3);
    w.U8(p + ".mirror 1", s.mirror1);
    w.U8(p + ".mirror 2", s.mirror2);
    w.U8(p + ".filter", s.filter);
    w.U8(p + ".reserved", 0);
    w.U8(p + ".alpha", s.alpha);
    Padding(w, p + ".padding2", 3);
    w.U32(p + ".zoom", Bits(s.zoom));
    w.I32(p + ".angle", s.angle);
    w.I32(p + ".pivot x", s.pivotX);
    w.I32(p + ".pivot y", s.pivotY);
    w.I32(p + ".pending kind", s.pendingKind);
    w.I32(p + ".pending argument", s.pendingArgument);
    w.Bytes(p + ".pending text", Field(s.pendingText, 48));
}

// A record takes 48 bytes, with the padding after the two single bytes putting layout x at byte
// 12.
void Window(FieldWriter& w, const std::string& p, const FrameStateWindow& r) {
    w.I32(p + ".anchor x", r.anchorX);
    w.I32(p + ".anchor y", r.anchorY);
    w.U8(p + ".visible", r.visible);
    w.U8(p + ".anchor mode", r.anchorMode);
    Padding(w, p + ".padding", 2);
    w.I32(p + ".layout x", r.layoutX);
    w.I32(p + ".layout y", r.layoutY);
    w.I32(p + ".frame choice", r.frameChoice);
    w.I32(p + ".opacity", r.opacity);
    w.I32(p + ".drawn frame", r.drawnFrame);
    w.U32(p + ".end zoom", Bits(r.endZoom));
    w.I32(p + ".end angle", r.endAngle);
    w.I32(p + ".pivot x", r.pivotX);
    w.I32(p + ".pivot y", r.pivotY);
}

void Effect(FieldWriter& w, const std::string& p, const FrameStateEffect& e) {
    w.I32(p + ".kind", e.kind);
    Each(w, &FieldWriter::I32, p + ".arg", e.args, 1);
    w.Bytes(p + ".text", Field(e.text, 48));
}

// A looping channel: a byte n = name length + 2, the name and its NUL, the loop byte; else a lone 0.
void Loop(FieldWriter& w, const std::string& p, const std::pair<std::string, uint8_t>& channel) {
    const auto& [name, loop] = channel;
    if (name.empty()) {
        w.U8(p, 0);
        return;
    }
    // The count covers the name, its NUL and the loop byte, but not itself: "ab" gives 4, then
    // 'a', 'b', 0 and the loop byte.
    w.U8(p + " length", static_cast<uint8_t>(name.size() + 2));
    Text(w, p + ".name", name);
    w.U8(p + ".loop", loop);
}

}  // namespace

size_t FrameStateRecords::SpriteIndex(int group, int scene, int slot) {
    // half is the number of slots one scene has in the group, and start is the group's first
    // index. Group 0, scene 1, slot 2 gives 6 + 5 + 2 = 13; group 2, scene 1, slot 2 gives 16 + 3
    // + 2 = 21, the last of the 22 sprites. Nothing is range-checked, so a slot past half lands
    // among another scene's or group's sprites.
    const int half = group == 0 ? 5 : 3;
    const int start = group == 1 ? 0 : group == 0 ? 6 : 16;
    return static_cast<size_t>(start + scene * half + slot);
}

FieldFile WriteFrameState(const FrameStateRecords& r) {
    FieldWriter w;
    w.Bytes("machine", WriteTgsState(r.machine).bytes);

    w.I32("run.message", r.messageNumber);
    w.U8("run.rule flip h", r.ruleFlipH);
    w.U8("run.rule flip v", r.ruleFlipV);
    w.U8("run.tint", r.tint);
    Padding(w, "run.padding", 1);
    w.I32("run.quake state", r.quakeState);
    Each(w, &FieldWriter::I32, "run.quake", r.quake);
    w.I32("run.window", r.windowIndex);
    w.I32("run.bgm", r.bgmNumber);
    w.I32("run.se counter", r.seCounter);
    Each(w, &FieldWriter::U8, "run.choice mark", r.choiceMarks);
    w.U8("run.choice pending", r.choicePending);
    w.U8("run.page waiting", r.pageWaiting);
    Padding(w, "run.padding2", 1);
    w.I32("run.voiced window", r.voicedWindow);
    Each(w, Effect, "effect", r.effects);

    Each(w, Bg, "bg", r.bg);
    Each(w, Sprite, "sprite", r.sprites);
    Each(w, Window, "window", r.windows);

    // The flag tells whether the optional is set, so a set but empty history still writes 1.
    w.U8("history flag", r.history ? 1 : 0);
    if (r.history) w.Bytes("history", *r.history);
    Each(w, Loop, "loop", r.loops);
    Counted(w, "title", r.title);

    // The position is taken before the placeholder goes in, because PatchU32 later overwrites
    // these four bytes.
    const size_t tailAt = w.Size();
    w.U32("tail length", 0);
    // A choice without items is saved like no choice at all: a lone 0 count, and its list value is
    // dropped.
    if (r.choice && !r.choice->second.empty()) {
        w.U8("choice count", static_cast<uint8_t>(r.choice->second.size()));
        w.U32("choice list value", r.choice->first);
        for (const FrameStateChoice& c : r.choice->second) {
            w.U32("choice value", c.value);
            w.U8("choice flag", c.flag);
            Counted(w, "choice text", c.text, false);
        }
    } else {
        w.U8("choice count", 0);
    }
    for (size_t i = 0; i < r.texts.size(); ++i) {
        const FrameStateText& t = r.texts[i];
        const std::string p = "text" + std::to_string(i);
        w.U32(p + " length", static_cast<uint32_t>(t.blob.size()));
        // A text with no blob ends at its zero length; its speaker and voice are not written even
        // when they are set.
        if (t.blob.empty()) continue;
        w.Bytes(p, t.blob);
        Counted(w, p + ".speaker", t.speaker);
        Counted(w, p + ".voice", t.voice);
    }
    // The length leaves out its own four bytes. Without choices and texts the tail is one count
    // byte and five zero lengths, 1 + 5 * 4 = 21.
    w.PatchU32(tailAt, static_cast<uint32_t>(w.Size() - tailAt - 4));
    return w.Finish();
}

}  // namespace pmk::testsupport
