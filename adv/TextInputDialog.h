#pragma once
// The text-input dialog (resource 110) of menu command 40026: title, prompt,
// default text and placement, and the text entered.
#include <cstdint>
#include <string>

namespace pmk {

class TextInputDialog {
public:
    void SetTexts(const char* title, const char* prompt, const char* defaultText, int32_t x, int32_t y) {
        title_ = title ? title : "";
        prompt_ = prompt ? prompt : "";
        text_ = defaultText ? defaultText : "";
        x_ = x;
        y_ = y;
    }
    const std::string& Title() const { return title_; }
    const std::string& Prompt() const { return prompt_; }
    // The default text until the dialog runs, then what was entered.
    const std::string& Text() const { return text_; }
    void SetText(const char* text) { text_ = text ? text : ""; }

private:
    std::string title_, prompt_, text_;
    int32_t x_ = -1, y_ = -1;
};

}  // namespace pmk
