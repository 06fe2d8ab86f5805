#pragma once
// The text-input dialog (resource 110) of menu command 40026: its texts and
// switches as the scripts set them, where it goes on the screen, and what OK
// makes of the text typed. Drawing it is the window's business.
#include <cstdint>
#include <string>
#include <string_view>

#include "adv/app/DialogPanel.h"
#include "platform/win/Window.h"

namespace pmk {

inline constexpr int kInputOk = 1;
inline constexpr int kInputEdit = 1012;
inline constexpr int kInputPrompt = 1014;

struct TextInputLayout {
    platform::RECT dialog{};  // screen pixels
    platform::RECT prompt{};  // dialog pixels
    platform::RECT edit{};
    platform::RECT ok{};
    bool topmost = false;  // no parent window
};

class TextInputDialog {
public:
    // A null title or prompt keeps the one set before; an empty one empties it. Width 0 (or one
    // too narrow for the side margins) keeps the template's; x or y negative centres the dialog.
    void SetTexts(const char* title, const char* prompt, uint8_t fullWidthOnly, uint8_t maxLength, uint8_t openIme,
                  int32_t width, int32_t x, int32_t y);

    // The caption: the title, or the template's "データ入力" when it is empty.
    std::string Caption() const;
    const std::string& Prompt() const { return prompt_; }
    bool OpensInputMethod() const { return openIme_ != 0; }

    // Placed over the parent's client area (screen pixels; null without a parent, then over the
    // full-screen area from the screen origin).
    TextInputLayout Place(const platform::RECT* parentClient, int32_t fullScreenWidth,
                          int32_t fullScreenHeight) const;

    // The dialog as a panel placed as Place says, the default text (null: none) in the edit: OK
    // takes the edit's text and ends it with 1; Escape and the close box do not end it. The panel
    // must not outlive this.
    DialogPanel MakePanel(const char* defaultText, const platform::RECT* parentClient, int32_t fullScreenWidth,
                          int32_t fullScreenHeight);
    // OK with the edit's text as typed (UTF-8): the result as the scripts get it (Shift-JIS).
    void Ok(std::string_view typedUtf8);
    // The result: the default text until OK, then what was entered.
    const std::string& Text() const { return result_; }
    void SetText(const char* text) { result_ = text ? text : ""; }
    // The result into a script's buffer of room bytes, cut to whole characters before its NUL;
    // false when it is empty there.
    bool CopyText(char* buffer, size_t room) const;

private:
    std::string title_, prompt_, result_;
    uint8_t fullWidthOnly_ = 0;
    uint8_t maxLength_ = 0;
    uint8_t openIme_ = 0;
    int32_t width_ = 0;
    int32_t x_ = -1, y_ = -1;
};

}  // namespace pmk
