#include "tests/support/FrameStateWriter.h"

#include <algorithm>
#include <cstring>

namespace pmk::testsupport {

namespace {

// A text in a fixed field, NUL-padded.
std::vector<uint8_t> Field(const std::string& text, size_t size) {
    std::vector<uint8_t> out(size, 0);
    std::memcpy(out.data(), text.data(), std::min(text.size(), size - 1));
    return out;
}

uint32_t Bits(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return bits;
}

// A byte n = length + 1, then the text and its NUL; a lone 0 when empty.
void Counted(FieldWriter& w, const std::string& name, const std::string& text) {
    if (text.empty()) {
        w.U8(name, 0);
        return;
    }
    w.U8(name + " length", static_cast<uint8_t>(text.size() + 1));
    w.Bytes(name, Field(text, text.size() + 1));
}

void Bg(FieldWriter& w, const std::string& p, const FrameStateBg& b) {
    w.Bytes(p + ".name", Field(b.name, 32));
    w.Bytes(p + ".anime name", Field(b.animeName, 32));
    w.I32(p + ".variant", b.variant);
    w.U32(p + ".colour", b.colour);
    w.U8(p + ".frozen", b.frozen);
    w.U8(p + ".tone", b.tone);
    w.U16(p + ".padding", 0);
    w.U8(p + ".mirror 1", b.mirror1);
    w.U8(p + ".mirror 2", b.mirror2);
    w.U8(p + ".letterbox", b.letterbox);
    w.U8(p + ".filter", b.filter);
    w.I32(p + ".offset x", b.offsetX);
    w.I32(p + ".offset y", b.offsetY);
    for (size_t i = 0; i < 4; ++i) w.I32(p + ".view" + std::to_string(i), b.view[i]);
    w.U32(p + ".zoom", Bits(b.zoom));
    w.I32(p + ".angle", b.angle);
    w.I32(p + ".anime mode", b.animeMode);
    w.I32(p + ".anime section", b.animeSection);
    w.I32(p + ".anime record", b.animeRecord);
}

void Sprite(FieldWriter& w, const std::string& p, const FrameStateSprite& s) {
    w.Bytes(p + ".name", Field(s.name, 32));
    w.I32(p + ".character", s.character);
    w.I32(p + ".x", s.x);
    w.I32(p + ".y", s.y);
    w.I32(p + ".origin x", s.originX);
    w.I32(p + ".origin y", s.originY);
    w.U32(p + ".priority", s.priority);
    w.U8(p + ".tone", s.tone);
    w.Bytes(p + ".padding", std::vector<uint8_t>(3, 0));
    w.U8(p + ".mirror 1", s.mirror1);
    w.U8(p + ".mirror 2", s.mirror2);
    w.U8(p + ".filter", s.filter);
    w.U8(p + ".reserved", 0);
    w.U8(p + ".alpha", s.alpha);
    w.Bytes(p + ".padding2", std::vector<uint8_t>(3, 0));
    w.U32(p + ".zoom", Bits(s.zoom));
    w.I32(p + ".angle", s.angle);
    w.I32(p + ".pivot x", s.pivotX);
    w.I32(p + ".pivot y", s.pivotY);
    w.I32(p + ".pending kind", s.pendingKind);
    w.I32(p + ".pending argument", s.pendingArgument);
    w.Bytes(p + ".pending text", Field(s.pendingText, 48));
}

void Window(FieldWriter& w, const std::string& p, const FrameStateWindow& r) {
    w.I32(p + ".anchor x", r.anchorX);
    w.I32(p + ".anchor y", r.anchorY);
    w.U8(p + ".visible", r.visible);
    w.U8(p + ".anchor mode", r.anchorMode);
    w.U16(p + ".padding", 0);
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

}  // namespace

size_t FrameStateRecords::SpriteIndex(int group, int scene, int slot) {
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
    w.U8("run.padding", 0);
    w.I32("run.quake state", r.quakeState);
    for (size_t i = 0; i < r.quake.size(); ++i) w.I32("run.quake" + std::to_string(i), r.quake[i]);
    w.I32("run.window", r.windowIndex);
    w.I32("run.bgm", r.bgmNumber);
    w.I32("run.se counter", r.seCounter);
    for (size_t i = 0; i < 5; ++i) w.U8("run.choice mark" + std::to_string(i), r.choiceMarks[i]);
    w.U8("run.choice pending", r.choicePending);
    w.U8("run.page waiting", r.pageWaiting);
    w.U8("run.padding2", 0);
    w.I32("run.voiced window", r.voicedWindow);
    for (size_t i = 0; i < 3; ++i) {
        const FrameStateEffect& e = r.effects[i];
        const std::string p = "effect" + std::to_string(i);
        w.I32(p + ".kind", e.kind);
        for (size_t k = 0; k < 6; ++k) w.I32(p + ".arg" + std::to_string(k + 1), e.args[k]);
        w.Bytes(p + ".text", Field(e.text, 48));
    }

    for (size_t i = 0; i < 2; ++i) Bg(w, "bg" + std::to_string(i), r.bg[i]);
    for (size_t i = 0; i < r.sprites.size(); ++i) Sprite(w, "sprite" + std::to_string(i), r.sprites[i]);
    for (size_t i = 0; i < r.windows.size(); ++i) Window(w, "window" + std::to_string(i), r.windows[i]);

    w.U8("history flag", r.history ? 1 : 0);
    if (r.history) w.Bytes("history", *r.history);
    for (size_t c = 0; c < r.loops.size(); ++c) {
        const auto& [name, loop] = r.loops[c];
        const std::string p = "loop" + std::to_string(c);
        if (name.empty()) {
            w.U8(p, 0);
            continue;
        }
        w.U8(p + " length", static_cast<uint8_t>(name.size() + 2));
        w.Bytes(p + ".name", Field(name, name.size() + 1));
        w.U8(p + ".loop", loop);
    }
    Counted(w, "title", r.title);

    const size_t tailAt = w.Size();
    w.U32("tail length", 0);
    if (r.choice && !r.choice->second.empty()) {
        w.U8("choice count", static_cast<uint8_t>(r.choice->second.size()));
        w.U32("choice list value", r.choice->first);
        for (const FrameStateChoice& c : r.choice->second) {
            w.U32("choice value", c.value);
            w.U8("choice flag", c.flag);
            w.U8("choice text length", static_cast<uint8_t>(c.text.size() + 1));
            w.Bytes("choice text", Field(c.text, c.text.size() + 1));
        }
    } else {
        w.U8("choice count", 0);
    }
    for (size_t i = 0; i < r.texts.size(); ++i) {
        const FrameStateText& t = r.texts[i];
        const std::string p = "text" + std::to_string(i);
        w.U32(p + " length", static_cast<uint32_t>(t.blob.size()));
        if (t.blob.empty()) continue;
        w.Bytes(p, t.blob);
        Counted(w, p + ".speaker", t.speaker);
        Counted(w, p + ".voice", t.voice);
    }
    w.PatchU32(tailAt, static_cast<uint32_t>(w.Size() - tailAt - 4));
    return w.Finish();
}

}  // namespace pmk::testsupport
