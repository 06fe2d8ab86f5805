/*
 * Draws the input method's mode as a short edged text into an image and shows it through a sprite.
 * Create builds the image and sprite and forces a first drawing; after that Update polls the input
 * method and redraws when its state differs from the remembered one or redraw_ is set. The font is
 * borrowed and its effect settings are changed during drawing, then put back.
 */
#include "text_ui/controls/ImeModeIndicator.h"

#include <cstdlib>

#include "display/scene/DrawList.h"
#include "framework/input/ImeContext.h"
#include "text_ui/fonts/FontBase.h"
#include "text_ui/fonts/GlyphFont.h"
#include "text_ui/fonts/SurfaceText.h"

namespace pmk {

namespace {

// Takes 0xRRGGBB and drops the top byte: 0xFF8000 becomes 255, 128, 0.
Rgb ToRgb(uint32_t c) {
    return Rgb{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
}

int32_t Advance(FontBase* font, const char* unit) {
    platform::SIZE size{};
    int32_t ox = 0, oy = 0, count = 0;
    font->MeasureText(unit, &size, &ox, &oy, false, &count);
    return size.cx;
}

}  // namespace

// Each character is two CP932 bytes, which Update relies on when it splits the label. Open with
// conversion 0x19 and sentence 0x08 gives Ｒ全ひ連. Katakana is tested before native, so it wins when
// both bits are set; a sentence value with none of the four bits adds nothing.
std::string ImeModeLabel(bool open, uint32_t conversion, uint32_t sentence) {
    if (!open || (conversion & kImeModeNoConversion)) return "\x89\x70\x90\x94";  // 英数
    std::string label;
    if (conversion & kImeModeRoman) label += "\x82\x71";                  // Ｒ
    label += (conversion & kImeModeFullShape) ? "\x91\x53" : "\x94\xBC";  // 全 半
    if (conversion & kImeModeKatakana) {
        label += "\x83\x4A";  // カ
    } else if (conversion & kImeModeNative) {
        label += "\x82\xD0";  // ひ
    } else {
        label += "\x89\x70";  // 英
    }
    if (sentence & kImeSentencePredict) {
        label += "\x98\x41";  // 連
    } else if (sentence & kImeSentencePlural) {
        label += "\x95\xA1";  // 複
    } else if (sentence & kImeSentenceSingle) {
        label += "\x92\x50";  // 単
    } else if (sentence & kImeSentenceAutomatic) {
        label += "\x8E\xA9";  // 自
    }
    return label;
}

ImeModeIndicator::~ImeModeIndicator() { Destroy(); }

int32_t ImeModeIndicator::Radius() const {
    const auto* glyph = dynamic_cast<const GlyphFont*>(font_);
    return glyph ? glyph->EdgeRadius() : 0;
}

void ImeModeIndicator::Destroy() {
    // The sprite lets go of the image before the image is destroyed. Position, alignment and
    // colours are kept.
    sprite_.RemoveFromList();
    sprite_.Reset();
    image_.Destroy();
    drawList_ = nullptr;
    ime_ = nullptr;
    font_ = nullptr;
    conversion_ = sentence_ = 0;
    open_ = false;
    label_.clear();
}

int ImeModeIndicator::Create(DrawList* list, ImeContext* ime, FontBase* font, int32_t x, int32_t y, bool rightAligned,
                             int32_t group) {
    Destroy();
    if (!list || !ime || !font || !dynamic_cast<BlendedTextFont*>(font)) return 1;
    const int32_t a = std::abs(font->logFont.lfHeight);
    // Radius reads font_, so it must be set first. The image has room for four characters, the
    // longest label, plus edges: height 16 and radius 2 give 84 by 20.
    font_ = font;
    const int32_t r = Radius();
    if (image_.Create(4 * a + 10 * r, a + 2 * r, 32, 0) != 0) {
        Destroy();
        return 2;
    }
    const Rect all{0, 0, image_.GetWidth(), image_.GetHeight()};
    if (sprite_.SetImage(&image_, &all, x, y) != 0) {
        Destroy();
        return -1;
    }
    sprite_.SetBlendMode(2);
    list->Insert(&sprite_, 0, group);
    sprite_.SetOwnerTag(group);
    sprite_.SetVisible(0);
    drawList_ = list;
    ime_ = ime;
    x_ = x;
    y_ = y;
    rightAligned_ = rightAligned;
    // Destroy zeroed the remembered state, which may equal the real one; without this flag Update
    // could return with nothing drawn.
    redraw_ = true;
    Update();
    return 0;
}

int ImeModeIndicator::SetPosition(int32_t x, int32_t y) {
    // A right-aligned sprite sits left of x_ by the label's width, so it is shifted by the
    // difference: moving x_ from 200 to 210 takes a sprite at 134 to 144.
    if (rightAligned_) {
        sprite_.MoveBy(x - x_, y - y_);
    } else {
        sprite_.SetPosition(x, y);
    }
    x_ = x;
    y_ = y;
    return 0;
}

void ImeModeIndicator::Update() {
    if (!ime_ || !font_) return;
    uint32_t conversion = 0, sentence = 0;
    ime_->GetConversionStatus(&conversion, &sentence);
    const bool open = ime_->IsOpen();
    if (conversion == conversion_ && sentence == sentence_ && open == open_ && !redraw_) return;
    conversion_ = conversion;
    sentence_ = sentence;
    open_ = open;
    // The font's settings are saved here and restored at the end, so an early return added in
    // between would leave them changed for its other users.
    const TextEffect effect = font_->effect;
    const int32_t sx = font_->shadowX, sy = font_->shadowY;
    const Rgb text = font_->textColor, edge = font_->effectColor;
    font_->effect = TextEffect::Edge;
    font_->shadowX = font_->shadowY = 2;
    font_->textColor = ToRgb(textColour_);
    font_->effectColor = ToRgb(edgeColour_);
    image_.FillArgbRect(0, nullptr);
    label_ = ImeModeLabel(open, conversion, sentence);
    const int32_t r = Radius();
    auto* blended = dynamic_cast<BlendedTextFont*>(font_);
    // The pen starts one radius in, leaving room for the first character's left edge.
    int32_t pen = r;
    for (size_t i = 0; i + 1 < label_.size(); i += 2) {
        const std::string unit = label_.substr(i, 2);
        blended->DrawTextBlended(image_, pen, r, unit.c_str(), nullptr);
        pen += Advance(font_, unit.c_str());
    }
    const Rect shown{0, 0, pen, image_.GetHeight()};  // r + the pen's travel
    sprite_.SetSourceRect(&shown);
    // The width changes with the label, so the left side is recomputed: radius 2 and four advances
    // of 16 give pen 66, and x_ 200 puts the sprite at 134.
    if (rightAligned_) sprite_.SetPosition(x_ - pen, y_);
    image_.MarkWholeImage();
    sprite_.InvalidateFromImage(false);
    sprite_.SetDirty(true);
    font_->effect = effect;
    font_->shadowX = sx;
    font_->shadowY = sy;
    font_->textColor = text;
    font_->effectColor = edge;
    redraw_ = false;
    ++draws_;
}

}  // namespace pmk
