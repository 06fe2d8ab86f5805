#pragma once
// A scrolling list of text rows drawn into its own image, with an embedded
// vertical scroll bar. Rows come from a first list of strings; a second list
// gives each row a font face (or supplies the rows itself); an optional icon
// strip of four cells turns every row into a two-state check item. It has a
// selection, a hover moved by mouse or keys, page keys, Home and End.
#include <cstdint>
#include <deque>
#include <memory>

#include "display/scene/Sprite.h"
#include "framework/core/StringList.h"
#include "graphics/ImageSurface.h"
#include "text_ui/controls/ScrollBarControl.h"
#include "text_ui/controls/UiElement.h"

namespace pmk {

class DrawList;
class FontBase;
class Widget;

// Holds the image and sprite a list draws into.
class WidgetBase : public UiElement {
public:
    int GetKind() const override { return 8; }
    int GetWidth() const override { return sprite_.GetWidth(); }
    int GetHeight() const override { return sprite_.GetHeight(); }
    bool IsVisible() const override { return sprite_.IsVisible(); }
    // 1 without draw list.
    int SetPriority(int32_t priority, int32_t group, bool keepIfSame) override;
    int GetPriority() const override { return priority_; }
    int GetAlpha() const override { return sprite_.GetAlpha(); }

    const ImageSurface& GetImage() const { return image_; }
    const Sprite& GetSprite() const { return sprite_; }

protected:
    DrawList* drawList_ = nullptr;
    int32_t priority_ = 0;
    ImageSurface image_;
    Sprite sprite_;
};

// Redraws its widget when the bar scrolls.
class WidgetListener : public ScrollListener {
public:
    explicit WidgetListener(Widget* widget) : widget_(widget) {}
    void OnActivated(ImageControlBase* bar, int32_t position) override;
    void OnLimit(ImageControlBase*) override {}

private:
    Widget* widget_;
};

// The widget's bar never keeps the keyboard focus.
class WidgetScrollBar : public ScrollBarControl {
public:
    void OnSetFocus(UiElement* previous, int32_t direction) override;
};

class Widget : public WidgetBase {
public:
    Widget();
    ~Widget() override;

    int GetKind() const override { return kUiKindWidget; }
    int GetX() const override { return sprite_.GetX(); }
    int GetY() const override { return sprite_.GetY(); }
    void SetPosition(int32_t x, int32_t y) override;
    void SetVisible(bool visible) override;
    bool SetEnabled(bool enable) override;
    void SetAlpha(int32_t alpha) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnMouseEnter() override;
    bool OnMouseButton(int32_t x, int32_t y, MouseDevice* mouse) override;
    void OnSetFocus(UiElement* previous, int32_t direction) override;
    void OnKillFocus(UiElement* next) override;
    bool OnKey(ActionMap* actions) override;

    // 0; 1 no list, font or thumb image, width <= 0 or a bar too short for its caps; 2 the
    // icon image; 3 the widget image; -1 other failure (the bar included).
    virtual int Create(DrawList* list, int32_t priority, FontBase* font, int32_t height, int32_t width, int32_t x,
                       int32_t y, const char* thumbFile, int32_t thumbStartCap, int32_t thumbEndCap, int32_t barLength,
                       int32_t barX, int32_t barY, int barBlend, const char* iconFile, int32_t rowGap, int32_t group);
    virtual void Release();
    // 0; 1 without font.
    virtual int AddItem(const char* first, const char* second, bool update);
    virtual void UpdateScrollRange();
    virtual int SelectItem(int32_t n);
    // 0; 1 without font, first list or flags; 2 out of range.
    virtual int SetItemFlag(int32_t n, uint8_t value, bool redraw);
    virtual uint8_t GetItemFlag(int32_t n) const;
    virtual void Activate(int32_t n);
    virtual void SetHover(int32_t n);
    virtual bool EnsureVisible(int32_t n);
    virtual void Redraw();
    // 0; 1 null container; -1 already owned.
    virtual int AddToContainer(UiContainer* container, int32_t position);
    virtual bool RemoveFromContainer();

    // Defaults the factory sets before Create, and after it.
    void SetColours(uint32_t background, uint32_t hoverFrame, uint32_t selection) {
        background_ = background;
        hoverFrame_ = hoverFrame;
        selection_ = selection;
    }
    void SetDefaultFlag(uint8_t flag) { defaultFlag_ = flag; }
    void SetPageActions(uint8_t up, uint8_t down) {
        pageUp_ = up;
        pageDown_ = down;
    }
    WidgetScrollBar& GetScrollBar() { return bar_; }
    int32_t RowCount() const;
    int32_t Selected() const { return selected_; }
    int32_t Hover() const { return hover_; }
    int32_t IconCellWidth() const { return iconCellWidth_; }
    int32_t ScrollTotal() const { return total_; }

private:
    const StringList* Rows() const { return first_ ? first_ : second_; }
    int32_t Pitch() const { return rowHeight_ + rowGap_; }

    FontBase* font_ = nullptr;
    StringList* first_ = nullptr;
    StringList* second_ = nullptr;
    std::unique_ptr<StringList> firstStorage_;
    std::unique_ptr<StringList> secondStorage_;
    int32_t rowHeight_ = 0;
    int32_t rowGap_ = 0;
    int32_t selected_ = -1;
    int32_t hover_ = -1;
    int32_t savedHover_ = -1;
    WidgetScrollBar bar_;
    WidgetListener listener_;
    int32_t barLength_ = 0;
    int32_t total_ = 0;
    std::unique_ptr<ImageSurface> icons_;
    std::unique_ptr<std::deque<uint8_t>> flags_;
    int32_t iconCellWidth_ = 0;
    uint8_t defaultFlag_ = 1;
    uint32_t background_ = 0xC0C0DCC0;
    uint32_t hoverFrame_ = 0xFFFF9CBF;
    uint32_t selection_ = 0xC00B2BD7;
    uint8_t pageUp_ = 0;
    uint8_t pageDown_ = 0;
    UiContainer* container_ = nullptr;
};

}  // namespace pmk
