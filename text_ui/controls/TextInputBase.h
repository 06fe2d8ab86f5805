#pragma once
// Keyboard-editable Shift-JIS text: a buffer of fixed maximum length, a caret
// in bytes that never splits a two-byte character, single-line editing with
// horizontal scrolling or multi-line editing on a fixed-pitch grid, in
// horizontal or vertical writing. Keys arrive as one virtual-key byte
// (OnKeyDown), typed text as whole CP932 characters (OnChar). The drawing of
// text, caret and input-method composition belongs to the derived box.
#include <cstdint>
#include <memory>
#include <vector>

#include "text_ui/controls/UiElement.h"

namespace pmk {

class FontBase;
class ImeContext;
class IndicatorBase;

class TextInputBase : public UiElement {
public:
    static constexpr int32_t kVerticalAngle = 2700;
    static constexpr uint32_t kKeepColour = 0xFFFFFFFFu;

    TextInputBase() = default;
    ~TextInputBase() override = default;

    int GetKind() const override { return kUiKindTextInput; }
    int GetWidth() const override { return width_; }
    int GetHeight() const override { return height_; }
    bool HitTest(int32_t x, int32_t y) override;
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    bool OnMouseButton(int32_t x, int32_t y, MouseDevice* mouse) override;
    void OnSetFocus(UiElement* previous, int32_t direction) override;
    void OnKillFocus(UiElement* next) override;
    bool OnKey(ActionMap* actions) override;
    bool OnKeyDown(uint8_t key) override;
    bool OnChar(const char* text, int32_t length) override;

    virtual void Destroy() = 0;
    virtual void Redraw() = 0;
    virtual void UpdateComposition() = 0;
    virtual void HideComposition() = 0;
    // 0, or 1 once the text buffer exists.
    virtual int SetMaxLength(int32_t n);
    // A length above 0 and colours other than kKeepColour are stored. 0.
    virtual int SetCompositionStyle(int32_t length, uint32_t colourA, uint32_t colourB);
    virtual void SetModeIndicator(IndicatorBase* indicator) { indicator_ = indicator; }
    // 0; 1 without caller's buffer or text. Locks the box and copies the text out.
    virtual int Commit();
    virtual void SetLocked(bool locked);
    // 0; 1 without buffer.
    virtual int ClearText();
    // 0; 1 without buffer or text. Cut to the maximum length on a character boundary.
    virtual int SetText(const char* text);
    virtual void PlaceCaret() = 0;
    virtual void ShowCaret() = 0;
    virtual void HideCaret() = 0;

    // Settings the factory copies in; colours ARGB and 0x00RRGGBB.
    void SetColours(uint32_t background, uint32_t text) {
        background_ = background;
        textColour_ = text;
    }
    void SetImeAllowed(bool allowed) { imeAllowed_ = allowed; }
    void SetFullWidthOnly(bool only) { fullWidthOnly_ = only; }
    void SetFocusOnHover(bool on) { focusOnHover_ = on; }

    const char* GetText() const { return text_.get(); }
    int32_t GetTextLength() const;
    int32_t GetCaret() const { return caret_; }
    int32_t GetCaretLine() const { return caretLine_; }
    int32_t GetColumn() const { return column_; }
    int32_t GetMaxLength() const { return maxLength_; }
    int32_t GetLineCount() const { return lineCount_; }
    int32_t GetLineWidth() const { return lineWidth_; }
    int32_t GetLinesUsed() const { return linesUsed_; }
    bool IsLocked() const { return locked_; }
    bool IsVertical() const { return vertical_ != 0; }
    IndicatorBase* GetModeIndicator() const { return indicator_; }
    uint32_t GetBackground() const { return background_; }
    uint32_t GetTextColour() const { return textColour_; }

    // Bytes passed walking n characters from pos (negative: back); stops at the NUL and the start.
    int32_t StepChars(int32_t pos, int32_t n) const;

protected:
    // The text pixel width of bytes [from, to) with the box font.
    int32_t Measure(int32_t from, int32_t to) const;
    int32_t FontSize() const;
    void InsertByte(uint8_t b);
    void DeleteBackward();
    void DeleteForward();
    void MoveCaret(bool forward);
    void MoveLine(bool down);
    // Multi-line: sets caret line and column for the target; the offset reached.
    int32_t LocateCaret(int32_t target);
    void ScrollToCaret(int32_t step);
    // Multi-line: the caret after an edit; single-line: ScrollToCaret(step).
    void ReplaceCaret(int32_t step);
    int32_t GetCaretOffset() const;
    void GetCaretCell(int32_t* x, int32_t* y) const;
    int32_t ByteAtPixel(int32_t p) const;
    int32_t ByteAtPoint(int32_t along, int32_t across) const;
    // The wrap rule: each line's start offset (at most lineCount) and the first byte no line holds.
    void WalkLines(std::vector<int32_t>* starts, int32_t* end) const;
    // Multi-line: rebuilds the line starts, cuts what no line holds.
    void LayOutLines();
    // After typing or a key: the mouse cursor and the hint leave a hovered box.
    void HideCursorForTyping();
    bool IsFocusedChild() const;
    bool IsMultiLine() const { return lineCount_ > 0; }
    // Frees the text and the line starts; every position back to 0.
    void ResetText();
    // Copies at most maxLength_ bytes of whole characters into the text buffer.
    void CopyText(const char* text);

    ImeContext* ime_ = nullptr;
    int32_t lastRange_[2] = {0, 0};
    int32_t compositionLength_ = 16;
    uint32_t compositionA_ = 255;
    uint32_t compositionB_ = 0xFFFFFF;
    IndicatorBase* indicator_ = nullptr;
    FontBase* font_ = nullptr;
    char* callerBuffer_ = nullptr;
    std::unique_ptr<char[]> text_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t margin_ = 0;
    int32_t originX_ = 0;
    int32_t originY_ = 0;
    int32_t lineCount_ = 0;
    int32_t lineSpacing_ = 0;
    int32_t lineWidth_ = 0;
    std::vector<int32_t> lineStarts_;  // offsets into the text
    int32_t linesUsed_ = 0;
    int32_t caretLine_ = 0;
    int32_t caret_ = 0;
    int32_t column_ = 0;  // multi-line: caret offset in its line; single-line: first visible byte
    uint32_t background_ = 0xC0C0DCC0;
    uint32_t textColour_ = 0;
    int32_t maxLength_ = 255;
    uint8_t border_ = 0;
    uint8_t vertical_ = 0;
    bool fullWidthOnly_ = false;
    bool focusOnHover_ = true;
    bool imeAllowed_ = false;
    bool locked_ = false;
    bool focusFromMouse_ = false;
    bool cursorHidden_ = false;
};

}  // namespace pmk
