#pragma once
// A clickable area with the push-button behaviour whose look per state is a
// colour (ImagePartBase), and its concrete form: a filled rectangle in a draw
// list, used as a highlight bar or a coloured hot spot (BarControl).
#include <cstdint>
#include <memory>

#include "display/scene/RectItem.h"
#include "text_ui/controls/ControlActionRecord.h"
#include "text_ui/controls/UiElement.h"

namespace pmk {

class DrawList;

class ImagePartBase : public UiElement {
public:
    static constexpr uint32_t kDefaultHover = 0x400080FF;
    static constexpr uint32_t kDefaultPressed = 0x40FF8000;

    ImagePartBase() = default;
    ~ImagePartBase() override = default;

    int GetKind() const override { return kUiKindImagePart; }
    int GetWidth() const override { return width_; }
    int GetHeight() const override { return height_; }
    // A disabled part has no look of its own: the normal colour.
    bool SetEnabled(bool enable) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    bool OnMouseButton(int32_t x, int32_t y, MouseDevice* mouse) override;
    void OnSetFocus(UiElement* previous, int32_t direction) override;
    void OnKillFocus(UiElement* next) override;
    bool OnKey(ActionMap* actions) override;

    virtual void Release() = 0;
    virtual int SetState(uint8_t state) = 0;
    virtual void ClearNotify() { record_.reset(); }
    virtual void SetNotify(const char* argument, int32_t value, const char* command, int32_t* clickedFlag,
                           int32_t* hoverFlag, int32_t* leaveFlag, const char* clickSound, const char* enterSound,
                           const char* leaveSound, int32_t clickNumber, int32_t enterNumber, int32_t leaveNumber);
    virtual bool Click();

    uint8_t GetState() const { return state_; }

protected:
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint8_t state_ = 0;  // 0 normal, 1 hover, 2 pressed
    uint32_t normalColor_ = 0;
    uint32_t hoverColor_ = kDefaultHover;
    uint32_t pressedColor_ = kDefaultPressed;
    std::unique_ptr<ControlActionRecord> record_;
    DecideKeyTimer keyTimer_;
};

class BarControl : public ImagePartBase {
public:
    static constexpr uint32_t kKeepColor = 0xFFFFFFFFu;

    BarControl() = default;
    ~BarControl() override;

    int GetX() const override { return rect_.GetX(); }
    int GetY() const override { return rect_.GetY(); }
    void SetPosition(int32_t x, int32_t y) override { rect_.SetPosition(x, y); }
    void SetVisible(bool visible) override;
    bool IsVisible() const override { return rect_.IsVisible(); }
    // 1 when not created.
    int SetPriority(int32_t priority, int32_t group, bool keepIfSame) override;
    int GetPriority() const override { return priority_; }
    void SetAlpha(int32_t alpha) override { rect_.SetAlpha(static_cast<uint8_t>(alpha)); }
    int GetAlpha() const override { return rect_.GetAlpha(); }

    void Release() override;
    int SetState(uint8_t state) override;

    // 0; 1 not created, no list or the rectangle in none.
    virtual int SetDrawList(DrawList* list);
    // 0; 1 no list or a side not positive; 2 the rectangle cannot be set up;
    // -1 other failure. A colour of kKeepColor (-1) keeps the stored one.
    virtual int Create(DrawList* list, int32_t priority, int32_t x, int32_t y, int32_t width, int32_t height,
                       uint32_t colour, uint32_t hoverColour, uint32_t pressedColour, int32_t group);
    // 1 when not created; a side <= 0 keeps the current one.
    virtual int SetSize(int32_t width, int32_t height);

    const RectItem& GetRect() const { return rect_; }
    bool IsCreated() const { return drawList_ != nullptr; }

private:
    DrawList* drawList_ = nullptr;
    int32_t priority_ = 0;
    RectItem rect_;
};

}  // namespace pmk
