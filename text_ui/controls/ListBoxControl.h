#pragma once
// The base of selectable vertical lists of text rows: the rows' records, the
// list's sounds, colours and metrics, hover and decision by mouse and keys,
// the pressed look with its delayed keyboard decision, dragging by the
// frame, and the report of a decision into bound bits, a result variable,
// the container's clicked value and a command. The look and the placement of
// rows belong to the concrete list.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "text_ui/controls/ControlActionRecord.h"
#include "text_ui/controls/FreshPress.h"
#include "text_ui/controls/UiElement.h"

namespace pmk {

class BitArray;
class FontBase;

// One row's record; strings empty for none, flags owned by the caller.
struct ListItem {
    std::string text;
    bool disabled = false;
    int32_t value = -1;  // negative: the row index
    std::string argument;
    int32_t commandNumber = -1;
    std::string command;
    int32_t* clickedFlag = nullptr;
    int32_t* hoverFlag = nullptr;
    int32_t* leaveFlag = nullptr;
    std::string hint;
};

class ListBoxControl : public UiElement {
public:
    ListBoxControl() = default;
    ~ListBoxControl() override;

    int GetKind() const override { return kUiKindListBox; }
    int GetWidth() const override { return width_; }
    int GetHeight() const override { return height_; }
    bool HitTest(int32_t x, int32_t y) override;
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    bool OnMouseButton(int32_t x, int32_t y, MouseDevice* mouse) override;
    void OnSetFocus(UiElement* previous, int32_t direction) override;
    void OnKillFocus(UiElement* next) override;
    bool OnKey(ActionMap* actions) override;
    bool OnChar(const char*, int32_t) override { return false; }
    const char* GetHintText() const override { return hoverHint_; }

    // What the concrete list supplies.
    virtual void RemoveAllRows() = 0;
    virtual int AddRow(const char* text, const char* hint, bool disabled, int32_t value, const char* argument,
                       int32_t commandNumber, const char* command, int32_t* clickedFlag, int32_t* hoverFlag,
                       int32_t* leaveFlag) = 0;
    virtual void FreeImages() = 0;
    virtual int CreatePlainImages(int32_t cellWidth, int32_t cellHeight, int32_t headerHeight,
                                  int32_t footerHeight) = 0;
    virtual int SetImagesFromFiles(int32_t cells, bool pressed, bool inactive, const char* rowPicture,
                                   const char* rowMask1, const char* rowMask0, const char* headerPicture,
                                   const char* headerMask1, const char* headerMask0, const char* footerPicture,
                                   const char* footerMask1, const char* footerMask0) = 0;
    virtual int SetBackground(uint8_t style, uint32_t colour, uint8_t alpha) = 0;
    virtual int SetRowState(int32_t row, uint8_t state) = 0;
    virtual bool GetItemCursorPoint(int32_t row, int32_t* x, int32_t* y) = 0;
    // A point a click on the row takes, near its cursor point (which lies beside the row): where
    // the pointer goes when the row is reached by keys or put there for the player. False for a bad row.
    virtual bool GetItemClickPoint(int32_t row, int32_t* x, int32_t* y) = 0;
    // List-relative points.
    virtual bool HitTestFrame(int32_t x, int32_t y) = 0;
    virtual int ItemAtPoint(int32_t x, int32_t y) = 0;

    virtual void ClearItems();
    virtual int BindResult(BitArray* bits, int32_t offset, int32_t* result);
    // 1 for null.
    virtual int CopyBinding(const ListBoxControl* other);
    // A sound given by name plays as number 0.
    virtual int SetSounds(const char* clickName, const char* enterName, const char* leaveName, int32_t clickNumber,
                          int32_t enterNumber, int32_t leaveNumber);
    virtual void SetTextColours(uint32_t normal, uint32_t bound, uint32_t hover, uint32_t disabled);
    virtual void SetGradientColours(uint32_t normalTop, uint32_t normalBottom, uint32_t boundTop, uint32_t boundBottom,
                                    uint32_t hoverTop, uint32_t hoverBottom, uint32_t disabledTop,
                                    uint32_t disabledBottom);
    virtual void SetHighlightInsets(int32_t left, int32_t top, int32_t right, int32_t bottom);
    virtual void CancelDrag() { dragging_ = false; }
    virtual void SetItemsLocked(bool locked) { itemsLocked_ = locked; }
    // 0. A row given nothing gets no record.
    virtual int AddItem(const char* text, bool disabled, int32_t value, const char* argument, int32_t commandNumber,
                        const char* command, const char* hint, int32_t* clickedFlag, int32_t* hoverFlag,
                        int32_t* leaveFlag);
    virtual bool DecideItem(int32_t n);
    virtual bool MoveToItem(int32_t n);
    virtual bool HighlightItem(int32_t n);
    virtual void UnhighlightItem(int32_t n);

    void SetFrameDragAlpha(uint8_t alpha) { frameDragAlpha_ = alpha; }
    // The font rows are drawn with from now on (not owned).
    void SetFont(FontBase* font) { font_ = font; }
    // Where a row's text starts inside its cell.
    void SetTextOffset(int32_t x, int32_t y) {
        textOffsetX_ = x;
        textOffsetY_ = y;
    }
    void SetShowBoundState(bool show) { showBound_ = show; }
    bool ShowBoundState() const { return showBound_; }
    void SetPressedOffset(int32_t x, int32_t y) {
        pressedOffsetX_ = x;
        pressedOffsetY_ = y;
    }
    void SetHighlightMode(uint8_t mode, uint32_t colour) {
        highlightMode_ = mode;
        highlightColour_ = colour;
    }
    int32_t ItemCount() const { return itemCount_; }
    const ListItem* Item(int32_t n) const;
    int32_t HoverIndex() const { return hoverIndex_; }
    uint8_t PressState() const { return pressState_; }
    bool ItemsLocked() const { return itemsLocked_; }
    bool IsSelectable(int32_t n) const;

protected:
    // Leaves the hover row: hint hidden, hover timer restarted, leave notice.
    void LeaveHover();
    // The rows light under the pointer once it moved off its place or pressed anew.
    void EndSuppression(int32_t x, int32_t y);
    int32_t FirstSelectable(int32_t from, int32_t step) const;

    FontBase* font_ = nullptr;
    int32_t leftX_ = 0;
    int32_t centreY_ = 0;
    int32_t rowGap_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool showBound_ = true;
    uint8_t frameDragAlpha_ = 0;
    uint32_t backgroundColour_ = 0;
    uint8_t backgroundAlpha_ = 128;
    uint8_t backgroundStyle_ = 1;
    int32_t insetLeft_ = 8;
    int32_t insetTop_ = 2;
    int32_t insetRight_ = 8;
    int32_t insetBottom_ = 2;
    int32_t textOffsetX_ = 2;
    int32_t textOffsetY_ = 2;
    int32_t pressedOffsetX_ = 0;
    int32_t pressedOffsetY_ = 0;
    bool hasPressedCell_ = false;
    bool hasInactiveCell_ = false;
    uint8_t highlightMode_ = 1;
    uint32_t highlightColour_ = 0x80000080;
    uint32_t normalColour_ = 0xFFFFFF;
    uint32_t boundColour_ = 0x8FDFDF;
    uint32_t hoverColour_ = 0xFFF000;
    uint32_t normalGradient_[2] = {0xFFEB00, 0xFF4646};
    uint32_t boundGradient_[2] = {0x00FFEB, 0x26DD26};
    uint32_t hoverGradient_[2] = {0xFFFF46, 0xFF9292};
    uint32_t disabledColour_ = 0x909090;
    uint32_t disabledGradient_[2] = {0xB0B0B0, 0x595959};
    int32_t itemCount_ = 0;
    std::deque<std::unique_ptr<ListItem>> items_;  // null: a row without record
    BitArray* bits_ = nullptr;
    int32_t bitOffset_ = 0;
    int32_t* result_ = nullptr;
    const char* hoverHint_ = nullptr;  // the hovered record's
    bool dragging_ = false;
    bool itemsLocked_ = false;
    bool hoverSuppressed_ = false;
    int32_t dragX_ = 0;
    int32_t dragY_ = 0;
    int32_t hoverIndex_ = -1;
    uint8_t pressState_ = 0;  // 0 none, 1 hovered, 2 pressed
    int32_t savedMouseX_ = 0;
    int32_t savedMouseY_ = 0;
    FreshPress freshPress_;
    DecideKeyTimer keyTimer_;
    std::string clickName_;
    std::string enterName_;
    std::string leaveName_;
    int32_t clickNumber_ = -1;
    int32_t enterNumber_ = -1;
    int32_t leaveNumber_ = -1;
};

}  // namespace pmk
