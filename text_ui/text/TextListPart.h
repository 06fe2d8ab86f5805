#pragma once
// The base of every text window: an element that lays Shift-JIS text out
// character by character in a rectangular text area, horizontally or in
// vertical writing, and turns runs of printed text into clickable items. The
// window's surfaces, frame, drawing, item map and highlights are
// TextWindowPart's; the placement of characters is in TextPageLayout.cpp.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "text_ui/controls/FreshPress.h"
#include "text_ui/controls/UiElement.h"
#include "text_ui/fonts/FontBase.h"

namespace pmk {

struct TextItemSpan {
    int32_t x = 0;  // window coordinates
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// A clickable run of printed text. Empty strings stand for absent ones.
struct TextItem {
    std::string argument;
    int32_t value = 0;
    std::string command;
    // Owned by the caller, each may be null.
    int32_t* clickedFlag = nullptr;  // 1 when decided
    int32_t* hoverFlag = nullptr;    // 1 on highlight, 0 when left
    int32_t* leaveFlag = nullptr;    // 0 on highlight, 1 when left
    std::string clickSound;
    std::string enterSound;
    std::string leaveSound;
    int32_t clickSoundNumber = -1;
    int32_t enterSoundNumber = -1;
    int32_t leaveSoundNumber = -1;
    std::string hint;
    uint32_t highlight = 0;  // ARGB of the highlight rectangles
    bool completed = false;  // only completed items are hovered, moved to or decided
    std::deque<TextItemSpan> spans;
};

class TextListPart : public UiElement {
public:
    TextListPart();
    ~TextListPart() override;

    // Element operations.
    int GetKind() const override { return kUiKindTextList; }
    int GetWidth() const override { return width_; }
    int GetHeight() const override { return height_; }
    bool HitTest(int32_t x, int32_t y) override;
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnMouseEnter() override {}
    void OnMouseLeave() override;
    bool OnMouseButton(int32_t x, int32_t y, MouseDevice* mouse) override;
    void OnSetFocus(UiElement* previous, int32_t direction) override;
    void OnKillFocus(UiElement* next) override;
    bool OnKey(ActionMap* actions) override;
    bool OnKeyDown(uint8_t) override { return false; }
    bool OnChar(const char*, int32_t) override { return false; }
    int OnFrame(uint32_t) override { return 0; }
    const char* GetHintText() const override { return hoverHint_; }

    // The window's own operations.
    virtual void Release() = 0;
    // 0; 1 no main font; -1 the window is not created.
    virtual int SetFonts(FontBase* main, FontBase* annotation, bool repaint) = 0;
    virtual void FreeFrameImages(bool repaint) = 0;
    // Mask names may be kFrameNoFile: present, but no file.
    virtual int SetFrameImages(const char* picture, const char* mask1, const char* mask0, bool recreate) = 0;
    // -1 unchanged; -2 not created; 0.
    virtual int SetBackground(uint8_t style, uint32_t colour, uint8_t alpha, bool repaint) = 0;
    virtual void SetTextRect(int32_t left, int32_t top, int32_t right, int32_t bottom, bool repaint) = 0;
    virtual void SetSpacing(int32_t left, int32_t top, int32_t right, int32_t bottom, bool repaint) = 0;
    virtual int Recreate(int32_t width, int32_t height) = 0;
    virtual int EnableItemMap(bool on, bool repaint) = 0;
    // 0; 1 or 2 the main font's face cannot turn vertical or horizontal; 3 or 4 the annotation font's.
    virtual int SetVertical(bool on, bool repaint) = 0;
    // Relative to the text area; a negative coordinate stays as it is.
    virtual void SetCursor(int32_t x, int32_t y) = 0;
    virtual void GetCellOrigin(int32_t* x, int32_t* y, int32_t w, int32_t h) = 0;
    virtual void Redraw() = 0;
    virtual void ClearPage(bool repaint) = 0;
    virtual void HomeCursor(bool repaint) = 0;
    // True when the page is full (nothing moved).
    virtual bool NextLine() = 0;
    // 0 placed; -1 placed at the start of a new line; 1 page full, nothing consumed.
    virtual int PutChar(const char** text) = 0;
    virtual void PrintAt(const char* text, int32_t x, int32_t y, bool throughSetCursor) = 0;
    // As PutChar; 2 the image cannot be loaded.
    virtual int DrawImageAt(const char* file, int32_t keyX, int32_t keyY) = 0;
    // As PutChar; 2 not vertical; 3 no main font or text, or the face cannot change.
    virtual int PutHorizontalRun(const char* text) = 0;
    virtual bool HitTestFrame(int32_t x, int32_t y) = 0;
    virtual void MarkItemArea(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    virtual int ItemAtPoint(int32_t x, int32_t y) = 0;
    virtual void ShowItemHighlight(int32_t n, bool show) = 0;

    virtual void ClearItems();
    // 0; 1 the item map is off or an item is still open.
    virtual int AddItem(const char* argument, int32_t value, const char* command, const char* hint,
                        int32_t* clickedFlag, int32_t* hoverFlag, int32_t* leaveFlag, uint32_t highlight,
                        const char* clickSound, const char* enterSound, const char* leaveSound,
                        int32_t clickSoundNumber, int32_t enterSoundNumber, int32_t leaveSoundNumber);
    // 0 item map off; 1 a span is already open; else the item's span count.
    virtual int BeginItemSpan();
    virtual void EndItemSpan();
    virtual void FinishItem();
    virtual void CancelDrag() { dragging_ = false; }
    virtual void SetItemsLocked(bool locked) { itemsLocked_ = locked; }
    virtual void UpdateLineHeight();
    virtual int GetMarkOffset();
    virtual int GetCellOffsetX();
    virtual int GetCellOffsetY();
    virtual bool UpdateWrapThreshold();
    virtual void RefreshWrapThreshold();
    // True only when the page is full and wrapping is on.
    virtual bool LineFeed();
    virtual void SetIndentHere();
    virtual void ClearIndent() { indent_ = 0; }
    // False without an annotation font; the text is not copied.
    virtual bool SetAnnotationText(const char* text);
    virtual void PrintAligned(const char* text, int mode);
    virtual void PrintSpread(const char* text, const Rect* rect);
    virtual bool DecideItem(int32_t n);
    virtual bool MoveToItem(int32_t n);
    virtual bool HighlightItem(int32_t n);
    virtual void UnhighlightItem(int32_t n);
    virtual bool IsNoBreakSingleByte(uint8_t c);
    virtual bool IsNoBreakDoubleByte(uint8_t lead, uint8_t trail);

    // Fields scripts and the message windows set directly.
    FontBase* MainFont() const { return mainFont_; }
    FontBase* AnnotationFont() const { return annotationFont_; }
    int32_t CursorX() const { return cursorX_; }
    int32_t CursorY() const { return cursorY_; }
    int32_t LineHeight() const { return lineHeight_; }
    int32_t LinePitch() const { return linePitch_; }
    int32_t LineGap() const { return lineGap_; }
    int32_t WrapThreshold() const { return wrapThreshold_; }
    int32_t Indent() const { return indent_; }
    bool IsVertical() const { return vertical_; }
    bool IsLastLine() const { return lastLine_; }
    bool IsPageStart() const { return pageStart_; }
    bool IsItemMapEnabled() const { return itemMapEnabled_; }
    int32_t ItemCount() const { return static_cast<int32_t>(items_.size()); }
    const TextItem* Item(int32_t n) const;
    bool IsItemOpen() const { return itemOpen_; }
    int32_t HoverIndex() const { return hoverIndex_; }
    bool AreItemsLocked() const { return itemsLocked_; }
    bool IsHoverSuppressed() const { return hoverSuppressed_; }

    void SetWrap(bool on) { wrap_ = on; }
    void SetFixedWideCells(bool on) { fixedWideCells_ = on; }
    void SetLineGap(int32_t gap) { lineGap_ = HeldTextNumber(gap); }
    void SetCharacterSpacing(int32_t spacing) { characterSpacing_ = HeldTextNumber(spacing); }
    void SetAnnotationGap(int32_t gap) { annotationGap_ = HeldTextNumber(gap); }
    void SetHangCount(int32_t count) { hangCount_ = count; }
    void SetMinimumLineHeight(int32_t h) { minimumLineHeight_ = HeldTextNumber(h); }
    void SetReserveAnnotationSpace(bool on) { reserveAnnotationSpace_ = on; }
    void SetFrameDragAlpha(uint8_t alpha) { frameDragAlpha_ = alpha; }

protected:
    // Leaves the current hover: hint hidden through the owner and its timer restarted when the
    // item had a hint, then UnhighlightItem.
    void LeaveHover();
    // Items under a resting pointer stay dark until it moves or presses anew.
    void SuppressHover();
    int32_t CompletedCount() const { return ItemCount() - (itemOpen_ ? 1 : 0); }
    bool IsCompleted(int32_t n) const;
    // The along-line position and the end of the text area along the line.
    int32_t& AlongLine() { return vertical_ ? cursorY_ : cursorX_; }
    int32_t AreaEnd() const { return vertical_ ? height_ - marginBottom_ : width_ - marginRight_; }
    int32_t FontHeight(const FontBase* font) const;

    FontBase* mainFont_ = nullptr;        // not owned
    FontBase* annotationFont_ = nullptr;  // not owned, may be null
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint32_t backgroundColour_ = 0;
    uint8_t backgroundAlpha_ = 128;
    uint8_t backgroundStyle_ = 1;
    int32_t marginLeft_ = 8;
    int32_t marginTop_ = 8;
    int32_t marginRight_ = 8;
    int32_t marginBottom_ = 8;
    int32_t minimumLineHeight_ = 0;
    int32_t lineHeight_ = 0;
    int32_t linePitch_ = 0;
    int32_t spacingLeft_ = 2;
    int32_t spacingTop_ = 2;
    int32_t spacingRight_ = 2;
    int32_t spacingBottom_ = 2;
    int32_t cursorX_ = 0;
    int32_t cursorY_ = 0;
    bool itemMapEnabled_ = false;
    bool fixedWideCells_ = false;
    bool vertical_ = false;
    bool wrap_ = true;
    int32_t lineGap_ = 0;
    int32_t characterSpacing_ = 0;
    int32_t annotationGap_ = 0;
    int32_t hangCount_ = 2;
    int32_t wrapThreshold_ = 0;
    uint8_t frameDragAlpha_ = 0;
    int32_t indent_ = 0;
    const char* annotationText_ = nullptr;  // not owned
    bool lastLine_ = false;
    uint8_t previousChar_[2] = {0, 0};
    bool pageStart_ = false;
    bool reserveAnnotationSpace_ = true;
    bool dragging_ = false;
    bool itemsLocked_ = false;
    bool hoverSuppressed_ = false;
    int32_t dragAnchorX_ = 0;
    int32_t dragAnchorY_ = 0;
    int32_t savedMouseX_ = 0;
    int32_t savedMouseY_ = 0;
    FreshPress freshPress_;
    std::deque<std::unique_ptr<TextItem>> items_;
    bool itemOpen_ = false;
    int32_t hoverIndex_ = -1;
    bool spanOpen_ = false;
    const char* hoverHint_ = nullptr;  // borrowed from the hovered item
};

}  // namespace pmk
