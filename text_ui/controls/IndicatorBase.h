#pragma once
// The shared state of the small label that shows the input method's mode
// while an edit box has the focus. Not a UI element: the edit boxes show,
// hide and update it themselves.
#include <cstdint>

namespace pmk {

class FontBase;
class ImeContext;

class IndicatorBase {
public:
    static constexpr uint32_t kKeepColour = 0xFFFFFFFFu;

    IndicatorBase() = default;
    virtual ~IndicatorBase() = default;
    IndicatorBase(const IndicatorBase&) = delete;
    IndicatorBase& operator=(const IndicatorBase&) = delete;

    virtual void Destroy() = 0;
    virtual int GetX() const = 0;
    virtual int GetY() const = 0;
    virtual int SetPosition(int32_t x, int32_t y) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;
    // Redraws when the input method's state changed or a redraw was asked for.
    virtual void Update() = 0;
    // 0; kKeepColour keeps a colour. The next Update redraws.
    virtual int SetColors(uint32_t text, uint32_t edge) {
        if (text != kKeepColour) textColour_ = text;
        if (edge != kKeepColour) edgeColour_ = edge;
        redraw_ = true;
        return 0;
    }
    virtual void SetRightAligned(bool rightAligned) {
        rightAligned_ = rightAligned;
        redraw_ = true;
    }

    FontBase* GetFont() const { return font_; }

protected:
    ImeContext* ime_ = nullptr;
    uint32_t conversion_ = 0;
    uint32_t sentence_ = 0;
    uint32_t textColour_ = 0xFFFFFF;
    uint32_t edgeColour_ = 0;
    FontBase* font_ = nullptr;
    int32_t x_ = 0;
    int32_t y_ = 0;
    bool rightAligned_ = false;
    bool open_ = false;
    bool redraw_ = false;
};

}  // namespace pmk
