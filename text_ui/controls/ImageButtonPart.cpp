/*
 * Keeps a button's looks as frames side by side in one strip image and shows one of them through a
 * sprite. The strip is a caller's surface, a loaded file or a drawing made here from a caption.
 * The three creation paths start with BeginCreate, which drops the old image, and fall back to
 * Release on failure, leaving an empty button. After that a state change just moves the sprite's
 * source window along the strip, in steps of frameWidth_.
 */
#include "text_ui/controls/ImageButtonPart.h"

#include "display/scene/DrawList.h"
#include "graphics/Kernels.h"
#include "text_ui/controls/ColorKey.h"
#include "text_ui/controls/UiContainer.h"
#include "text_ui/fonts/FontBase.h"

namespace pmk {

namespace {

int Red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int Green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(uint32_t c) { return static_cast<int>(c & 0xFF); }

}  // namespace

ImageButtonPart::~ImageButtonPart() {
    // Leave the container first, while OnKillFocus still reaches this class.
    if (GetOwner()) GetOwner()->RemoveChild(this);
    Release();
}

void ImageButtonPart::SetVisible(bool visible) {
    // Done while the sprite is still visible, so a hidden button keeps neither focus nor hover.
    if (!visible) DropOwnerFocusAndHover();
    sprite_.SetVisible(visible ? 1 : 0);
}

int ImageButtonPart::SetPriority(int32_t priority, int32_t group, bool keepIfSame) {
    if (!drawList_) return 1;
    // A sprite already in this list is only given its new priority; the group and owner tag are
    // set on insertion alone.
    if (sprite_.GetOwnerList() == drawList_) {
        drawList_->SetPriority(&sprite_, static_cast<uint32_t>(priority), keepIfSame);
    } else {
        drawList_->Insert(&sprite_, static_cast<uint32_t>(priority), group);
        sprite_.SetOwnerTag(group);
        SetGroupId(group);
    }
    priority_ = priority;
    return 0;
}

int ImageButtonPart::SetDrawList(DrawList* list) {
    // Only a button that already sits in a list can move; it keeps its priority and group.
    if (!drawList_ || !list || !sprite_.GetOwnerList()) return 1;
    sprite_.GetOwnerList()->Remove(&sprite_);
    drawList_ = list;
    list->Insert(&sprite_, static_cast<uint32_t>(priority_), GetGroupId());
    return 0;
}

void ImageButtonPart::Release() {
    // The sprite leaves the list and lets go of its image before the image is destroyed. A
    // borrowed surface is forgotten, not freed. state_ survives, so a new strip opens on the frame
    // for the current state.
    if (drawList_ && sprite_.GetOwnerList()) sprite_.GetOwnerList()->Remove(&sprite_);
    drawList_ = nullptr;
    sprite_.Reset();
    image_.Destroy();
    borrowed_ = nullptr;
    caption_.clear();
    imageName_.clear();
    font_ = nullptr;
    frameWidth_ = 0;
}

int ImageButtonPart::SetState(uint8_t state) {
    if (state == state_) return 0;
    state_ = state;
    // Frame 2 of a strip with 40 pixel frames starts at 80.
    sprite_.SetSourceOffset(FrameForState(state) * frameWidth_, 0);
    return 0;
}

void ImageButtonPart::BeginCreate(DrawList* list) {
    // With an unchanged list this makes Release skip the removal. SetPriority later copes with
    // both cases, a sprite still listed or one that has to be inserted.
    if (list == drawList_) drawList_ = nullptr;
    Release();
    drawList_ = list;
}

int ImageButtonPart::ShowStrip(ImageSurface* image, bool hasDisabledFrame, bool hasHoverFrame, int32_t x, int32_t y,
                               int blendMode, int32_t alpha, int32_t priority, int32_t group) {
    // Two frames are the minimum and each flag adds one. A 130 pixel strip with both flags has
    // four frames of 32, and its last 2 columns go unused.
    int32_t frames = 2 + (hasHoverFrame ? 1 : 0) + (hasDisabledFrame ? 1 : 0);
    int32_t frameWidth = image->GetWidth() / frames;
    if (frameWidth <= 0) return -1;  // narrower than its frames
    hasDisabledFrame_ = hasDisabledFrame;
    hasHoverFrame_ = hasHoverFrame;
    frameWidth_ = frameWidth;
    height_ = image->GetHeight();
    Rect frame{0, 0, frameWidth, height_};
    if (sprite_.SetImage(image, &frame, x, y) != 0) return -1;
    sprite_.SetBlendMode(blendMode);
    sprite_.SetAlpha(static_cast<uint8_t>(alpha));
    // SetState returns early when the state is unchanged, so a new strip has to set its offset
    // itself.
    sprite_.SetSourceOffset(FrameForState(state_) * frameWidth_, 0);
    SetPriority(priority, group, true);
    return 0;
}

int ImageButtonPart::CreateFromSurface(DrawList* list, int32_t priority, ImageSurface* surface, bool hasDisabledFrame,
                                       bool hasHoverFrame, int32_t x, int32_t y, int blendMode, int32_t alpha,
                                       int32_t group) {
    BeginCreate(list);
    if (!list || !surface || !surface->GetBits()) {
        Release();
        return 1;
    }
    if (surface->GetColorKey() == kNoColorKey && blendMode == 0) rectangleHit_ = true;
    int result = ShowStrip(surface, hasDisabledFrame, hasHoverFrame, x, y, blendMode, alpha, priority, group);
    if (result != 0) {
        Release();
        return result;
    }
    // The sprite draws straight from the caller's surface, which must stay alive until the next
    // creation or Release.
    borrowed_ = surface;
    return 0;
}

int ImageButtonPart::CreateFromFile(DrawList* list, int32_t priority, const char* fileName, bool hasDisabledFrame,
                                    bool hasHoverFrame, int32_t x, int32_t y, int blendMode, int32_t alpha,
                                    int32_t keyX, int32_t keyY, int32_t group) {
    BeginCreate(list);
    if (!list || !fileName) {
        Release();
        return 1;
    }
    if (image_.LoadImage(fileName, nullptr, 0, 0) != 0) {
        Release();
        return 2;
    }
    if (!ApplyColorKey(image_, keyX, keyY) && blendMode == 0) rectangleHit_ = true;
    // Here faceColor_ stores keyX. SetImageFile passes it back with keyY_, so the next file gets
    // the same colour key.
    faceColor_ = static_cast<uint32_t>(keyX);
    keyY_ = keyY;
    int result = ShowStrip(&image_, hasDisabledFrame, hasHoverFrame, x, y, blendMode, alpha, priority, group);
    if (result != 0) {
        Release();
        return result;
    }
    imageName_ = fileName;
    return 0;
}

int ImageButtonPart::SetText(const char* text) {
    if (!text) return 1;
    std::string caption(text);  // text may be our own caption, which creation frees
    // The old font, size and position are read as arguments before creation clears them, so the
    // button keeps its size whatever the new caption's length. Any failure becomes 2 and leaves
    // the button empty.
    return CreateFromText(drawList_, priority_, caption.c_str(), font_, GetX(), GetY(), frameWidth_, height_,
                          hasDisabledFrame_, GetGroupId()) == 0
               ? 0
               : 2;
}

int ImageButtonPart::SetImageFile(const char* fileName) {
    if (!fileName) return 1;
    // Copied because fileName may point into imageName_, which Release clears.
    std::string name(fileName);
    return CreateFromFile(drawList_, priority_, name.c_str(), hasDisabledFrame_, hasHoverFrame_, GetX(), GetY(),
                          sprite_.GetBlendMode(), sprite_.GetAlpha(), static_cast<int32_t>(faceColor_), keyY_,
                          GetGroupId()) == 0
               ? 0
               : 2;
}

int ImageButtonPart::CreateFromText(DrawList* list, int32_t priority, const char* text, FontBase* font, int32_t x,
                                    int32_t y, int32_t width, int32_t height, bool hasDisabledFrame, int32_t group) {
    BeginCreate(list);
    if (!list) {
        Release();
        return 1;
    }
    const char* caption = text ? text : "";
    Rect box{};
    if (font) {
        platform::SIZE size{};
        int32_t offsetX = 0;
        int32_t offsetY = 0;
        int32_t count = 0;
        font->MeasureText(caption, &size, &offsetX, &offsetY, true, &count);
        font->GetRotatedRect(&box, 0, 0, size.cx, size.cy);
        // A size of 0 means fit the caption with 4 pixels on each side: a 40 by 16 box gives 48 by
        // 24. Without a font the size stays 0 and the check below refuses it.
        if (width == 0) width = box.Width() + 8;
        if (height == 0) height = box.Height() + 8;
    }
    if (width < 8 || height < 8) {
        Release();
        return 1;
    }
    int32_t originX = (width - box.Width()) >> 1;
    int32_t originY = (height - box.Height()) >> 1;
    // A rotated caption's box need not start at 0, so its corner is subtracted: with width 48 and
    // a 40 wide box whose left is -16, the text goes to 4 + 16 = 20.
    int result = DrawTextStrip(caption, font, width, height, hasDisabledFrame, originX - box.left, originY - box.top);
    if (result != 0) {
        Release();
        return result;
    }
    hasHoverFrame_ = true;
    hasDisabledFrame_ = hasDisabledFrame;
    Rect frame{0, 0, width, height};
    if (sprite_.SetImage(&image_, &frame, x, y) != 0) {
        Release();
        return -1;
    }
    // Only a partial alpha is handed on: 0x80C0C0C0 gives 128, while 0 and 255 leave the sprite's
    // alpha as it is.
    uint32_t faceAlpha = faceColor_ >> 24;
    if (faceAlpha != 0 && faceAlpha != 255) sprite_.SetAlpha(static_cast<uint8_t>(faceAlpha));
    caption_ = caption;
    frameWidth_ = width;
    height_ = height;
    sprite_.SetSourceOffset(FrameForState(state_) * frameWidth_, 0);
    SetPriority(priority, group, true);
    font_ = font;
    rectangleHit_ = true;
    return 0;
}

// Paints the strip from left to right: plain, highlighted, pushed and, if asked for, disabled. The
// coordinates are those of the text within one frame.
int ImageButtonPart::DrawTextStrip(const char* text, FontBase* font, int32_t width, int32_t height,
                                   bool hasDisabledFrame, int32_t textX, int32_t textY) {
    int32_t frames = hasDisabledFrame ? 4 : 3;
    if (image_.Create(frames * width, height, 32, 0) != 0) return 2;
    const uint32_t face = faceColor_;
    // The edge shades are worked out from the colour without its alpha.
    const uint32_t rgb = face & 0x00FFFFFF;
    const uint32_t light = ShadeColorFactor(rgb, 3);
    const uint32_t dark1 = ShadeColorShift(rgb, -1);
    const uint32_t dark2 = ShadeColorShift(rgb, -2);
    const uint32_t hi = highlightColor_;
    const int hiOpacity = static_cast<int>(hi >> 24);
    auto fill = [this](uint32_t colour, int32_t l, int32_t t, int32_t r, int32_t b) {
        Rect rect{l, t, r, b};
        image_.FillArgbRect(colour, &rect);
    };
    auto highlight = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
        Rect rect{l, t, r, b};
        image_.FillBlendRect(Red(hi), Green(hi), Blue(hi), hiOpacity, &rect);
    };

    // Frame 0 holds the face and the caption the others are built from.
    Rect interior{1, 1, width - 2, height - 2};
    // The interior leaves one pixel free at the top and left and two at the bottom and right for
    // the edges. In a 48 wide frame it covers columns 1 to 45.
    image_.FillArgbRect(face, &interior);
    if (font) {
        font->DrawToSurface(image_, textX, textY, text, nullptr, nullptr);
    } else {
        DrawCaption(&image_, interior, false);
    }
    for (int32_t m = 0; m < frames; ++m) {
        const int32_t x0 = m * width;
        uint32_t a = light;
        uint32_t b = dark2;
        if (m == 1) {
            // Copies the finished frame 0, then blends the highlight over it one pixel further in,
            // as strongly as the top byte of highlightColor_ says.
            image_.Blt(&image_, x0 + 1, 1, &interior, 0);
            highlight(x0 + 2, 2, x0 + width - 3, height - 3);
        } else if (m == 2) {
            // One pixel right and down: the caption looks pushed in.
            Rect shrunk{1, 1, width - 3, height - 3};
            // The source is one column and one row smaller, so the shifted copy stays inside the
            // edges: 44 columns land on 2 to 45 of a 48 wide frame.
            image_.Blt(&image_, x0 + 2, 2, &shrunk, 0);
            fill(dark1, x0 + 1, 1, x0 + width - 1, 2);
            fill(dark1, x0 + 1, 2, x0 + 2, height - 1);
            highlight(x0 + 3, 3, x0 + width - 3, height - 3);
            // The outer edge is filled with 0 on all four sides, in place of the raised light and
            // dark pair.
            a = 0;
            b = 0;
        } else if (m == 3) {
            Rect disabled{x0 + 1, 1, x0 + width - 2, height - 2};
            // Painted afresh and not copied, since frame 0 already carries the caption in its
            // normal colours.
            image_.FillArgbRect(face, &disabled);
            DrawCaption(&image_, disabled, true);
            if (font) {
                // Grey text with a white shadow one pixel right and down looks engraved. The font
                // is shared with the caller, so the five fields changed here are put back
                // afterwards.
                Rgb text0 = font->textColor;
                Rgb effect0 = font->effectColor;
                TextEffect kind0 = font->effect;
                int32_t sx = font->shadowX;
                int32_t sy = font->shadowY;
                font->textColor = {128, 128, 128};
                font->effectColor = {255, 255, 255};
                font->effect = TextEffect::Shadow;
                font->shadowX = 1;
                font->shadowY = 1;
                font->DrawToSurface(image_, x0 + textX, textY, text, nullptr, nullptr);
                font->textColor = text0;
                font->effectColor = effect0;
                font->effect = kind0;
                font->shadowX = sx;
                font->shadowY = sy;
            }
        }
        // The top and left lines stop one pixel short, which gives the shared corners to the
        // bottom and right colour. The dark1 lines lie just inside those two, at column 46 of a 48
        // wide frame.
        fill(a, x0, 0, x0 + width - 1, 1);
        fill(a, x0, 1, x0 + 1, height - 1);
        fill(b, x0, height - 1, x0 + width, height);
        fill(b, x0 + width - 1, 0, x0 + width, height - 1);
        fill(dark1, x0 + 1, height - 2, x0 + width - 1, height - 1);
        fill(dark1, x0 + width - 2, 1, x0 + width - 1, height - 2);
    }
    return 0;
}

}  // namespace pmk
