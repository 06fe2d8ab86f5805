#pragma once
// The label that shows the input method's state while an edit box has the
// focus: "英数" when it is closed, otherwise roman input, full or half width,
// katakana, hiragana or alphanumeric, and the conversion mode, drawn edged
// into an image shown by a sprite.
#include <cstdint>
#include <string>

#include "display/scene/Sprite.h"
#include "graphics/ImageSurface.h"
#include "text_ui/controls/IndicatorBase.h"

namespace pmk {

class DrawList;

// Input-method modes the label reads.
inline constexpr uint32_t kImeModeNative = 0x01;
inline constexpr uint32_t kImeModeKatakana = 0x02;
inline constexpr uint32_t kImeModeFullShape = 0x08;
inline constexpr uint32_t kImeModeRoman = 0x10;
inline constexpr uint32_t kImeModeNoConversion = 0x100;
inline constexpr uint32_t kImeSentencePlural = 0x01;
inline constexpr uint32_t kImeSentenceSingle = 0x02;
inline constexpr uint32_t kImeSentenceAutomatic = 0x04;
inline constexpr uint32_t kImeSentencePredict = 0x08;

// The label's CP932 text for a state.
std::string ImeModeLabel(bool open, uint32_t conversion, uint32_t sentence);

class ImeModeIndicator : public IndicatorBase {
public:
    ImeModeIndicator() = default;
    ~ImeModeIndicator() override;

    void Destroy() override;
    int GetX() const override { return sprite_.GetX(); }
    int GetY() const override { return sprite_.GetY(); }
    int SetPosition(int32_t x, int32_t y) override;
    void SetVisible(bool visible) override { sprite_.SetVisible(visible ? 1 : 0); }
    bool IsVisible() const override { return sprite_.IsVisible(); }
    void Update() override;
    // 0; 1 no list, context or font (or a font that cannot draw blended); 2 the image;
    // -1 other failure.
    virtual int Create(DrawList* list, ImeContext* ime, FontBase* font, int32_t x, int32_t y, bool rightAligned,
                       int32_t group);

    const ImageSurface& GetImage() const { return image_; }
    const Sprite& GetSprite() const { return sprite_; }
    // The label drawn last.
    const std::string& GetLabel() const { return label_; }
    // How often the label was drawn.
    int32_t DrawCount() const { return draws_; }

private:
    int32_t Radius() const;

    DrawList* drawList_ = nullptr;
    ImageSurface image_;
    Sprite sprite_;
    std::string label_;
    int32_t draws_ = 0;
};

}  // namespace pmk
