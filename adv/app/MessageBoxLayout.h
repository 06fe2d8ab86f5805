#pragma once
// The four message-box dialogs as templates (OK, OK with "don't show again",
// Yes/No, Yes/No with it) and how their layout grows with the text.
#include <cstdint>
#include <vector>

#include "platform/win/Window.h"

namespace pmk {

inline constexpr int kBoxYes = 1;  // also OK
inline constexpr int kBoxNo = 2;
inline constexpr int kBoxFrame = 1011;
inline constexpr int kBoxText = 1012;
inline constexpr int kBoxCheck = 1013;

enum class DialogItemKind { PushButton, CheckBox, Frame, Text };

struct DialogItem {
    int id;
    DialogItemKind kind;
    platform::RECT rect;
    const char* text;  // Shift-JIS; null for none
};

struct MessageBoxLayout {
    platform::RECT dialog{};  // client pixels
    std::vector<DialogItem> items;
    DialogItem* Find(int id);
    const DialogItem* Find(int id) const;
};

// Kinds 0 OK, 1 OK with the check box, 2 Yes/No, 3 Yes/No with the check box (others: 0).
MessageBoxLayout MessageBoxTemplate(uint32_t kind);

// The text measured: lines, width and height in pixels.
struct MeasuredText {
    int lines = 0;
    int width = 0;
    int height = 0;
};
// Adapts the layout: a wider text widens the text and moves the buttons and check box right by
// half the extra width; three lines or more grow it downwards; one line is centred vertically.
void FitMessageBox(MessageBoxLayout& layout, const MeasuredText& text);
// The text measured with the dialogs' font, "ＭＳ Ｐゴシック" 9 points at 96 dpi (12 pixels).
MeasuredText MeasureMessageText(const char* text);

}  // namespace pmk
