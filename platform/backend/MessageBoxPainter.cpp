/*
 * Turns a caption, a text and a list of buttons into a box and paints it. Layout wraps the text
 * with Wrap, sizes the box around its widest part and records where everything goes; Paint draws
 * from that record and takes the button labels and the focus from the navigator. ButtonAt and
 * InCloseBox test points against the same rectangles. The buttons given to Layout and those in the
 * navigator must be in the same order, since they are matched by index.
 */
#include "platform/backend/MessageBoxPainter.h"

#include <algorithm>

#include "platform/text/CodePage.h"

namespace platform {

namespace {

constexpr int kPad = 14;
constexpr int kCaptionHeight = 22;
constexpr int kCloseSize = 16;
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 10;
constexpr int kMinWidth = 240;

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// A mark that must not begin a line: it is kept at the end of the line before.
bool Closes(uint32_t cp) {
    switch (cp) {
    case '.': case ',': case ')': case '!': case '?': case ':': case ';':
    case 0x3001: case 0x3002: case 0xFF0C: case 0xFF0E: case 0x300D: case 0x300F: case 0xFF09: case 0xFF01:
    case 0xFF1F: case 0x30FC: return true;
    default: return false;
    }
}

// Printable ASCII without the space, so punctuation and digits join the word they touch.
bool InWord(uint32_t cp) { return cp > ' ' && cp < 0x7F; }

// The edges lie inside r, so a thicker frame does not enlarge the box.
void Frame(MenuPixels& out, const RECT& r, int thickness, uint32_t color) {
    FillRect(out, {r.left, r.top, r.right, r.top + thickness}, color);
    FillRect(out, {r.left, r.bottom - thickness, r.right, r.bottom}, color);
    FillRect(out, {r.left, r.top, r.left + thickness, r.bottom}, color);
    FillRect(out, {r.right - thickness, r.top, r.right, r.bottom}, color);
}

}  // namespace

int MessageBoxLayout::ButtonAt(int x, int y) const {
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (Inside(buttons[i], x, y)) return static_cast<int>(i);
    }
    return -1;
}

bool MessageBoxLayout::InCloseBox(int x, int y) const { return Inside(closeBox, x, y); }

std::vector<std::string> MessageBoxPainter::Wrap(const std::string& text, int width) const {
    std::vector<std::string> lines;
    std::string line;
    // A byte offset into line, npos when the line does not end in such a word.
    size_t word = std::string::npos;  // where the ASCII word the line ends in starts
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        size_t n = Cp932DecodeChar(text.data() + i, text.size() - i, &cp);
        if (n == 0) {
            // A byte that is no character is left out rather than ending the text.
            ++i;
            continue;
        }
        const std::string ch = text.substr(i, n);
        i += n;
        // Dropping the carriage return makes a CR LF pair a single line end.
        if (cp == '\r') continue;
        if (cp == '\n') {
            lines.push_back(line);
            line.clear();
            word = std::string::npos;
            continue;
        }
        // An empty line takes its first character whatever the width, so the loop cannot produce
        // endless empty lines. Closing marks are exempt and may stick out past width.
        if (!line.empty() && !Closes(cp) && text_.TextWidth(line + ch) > width) {
            // A word starting at 0 already fills the line and has to be broken here. Otherwise, if
            // "e" passes the width after "ab cd", word is 3: "ab" is stored and the next line goes
            // on as "cde".
            if (InWord(cp) && word != std::string::npos && word > 0) {
                // The word moves down whole; the space before it goes.
                std::string rest = line.substr(word);
                line.erase(word);
                while (!line.empty() && line.back() == ' ') line.pop_back();
                lines.push_back(line);
                line = rest;
                word = 0;
            } else {
                lines.push_back(line);
                line.clear();
                word = std::string::npos;
            }
            // A space that caused the break would only indent the next line, so it is dropped.
            if (cp == ' ') continue;
        }
        if (InWord(cp)) {
            if (word == std::string::npos) word = line.size();
        } else {
            word = std::string::npos;
        }
        line += ch;
    }
    // Stored even when empty, so an empty text gives one line and a final line end adds an empty
    // one.
    lines.push_back(line);
    return lines;
}

MessageBoxLayout MessageBoxPainter::Layout(const std::string& caption, const std::string& text,
                                           const std::vector<MessageBoxButton>& buttons) const {
    MessageBoxLayout l;
    l.lines = Wrap(text, kMaxTextWidth);
    int textWidth = 0;
    for (const std::string& line : l.lines) textWidth = std::max(textWidth, text_.TextWidth(line));
    int buttonWidth = kButtonWidth;
    // The buttons share one width, raised to fit the longest label with 24 pixels to spare.
    for (const MessageBoxButton& b : buttons) buttonWidth = std::max(buttonWidth, text_.TextWidth(b.label) + 24);
    // One gap fewer than there are buttons: two of the usual width take 2 * 94 - 10 = 178. With no
    // buttons this is -10, which kMinWidth outweighs below.
    const int row = static_cast<int>(buttons.size()) * (buttonWidth + kButtonGap) - kButtonGap;
    const int captionWidth = 8 + text_.TextWidth(caption) + 8 + kCloseSize + 6;
    l.width = std::max({kMinWidth, textWidth + 2 * kPad, row + 2 * kPad, captionWidth});
    l.caption = {1, 1, l.width - 1, 1 + kCaptionHeight};
    // This comes to 5, and the box is 14 high, so it spans 5 to 19 in a caption spanning 1 to 23,
    // with 4 pixels free above and below.
    const int closeTop = 1 + (kCaptionHeight - kCloseSize + 2) / 2;
    l.closeBox = {l.width - 4 - kCloseSize, closeTop, l.width - 4, closeTop + kCloseSize - 2};
    l.textLeft = kPad;
    l.textTop = l.caption.bottom + kPad;
    const int buttonsTop = l.textTop + static_cast<int>(l.lines.size()) * kLineHeight + kPad;
    int x = (l.width - row) / 2;
    for (size_t i = 0; i < buttons.size(); ++i) {
        l.buttons.push_back({x, buttonsTop, x + buttonWidth, buttonsTop + kButtonHeight});
        x += buttonWidth + kButtonGap;
    }
    // With one line of text, textTop is 37, the buttons start at 37 + 17 + 14 = 68 and the height
    // is 68 + 24 + 14 - 2 = 104.
    l.height = buttonsTop + kButtonHeight + kPad - 2;
    return l;
}

void MessageBoxPainter::Paint(MenuPixels& out, const MessageBoxLayout& l, const std::string& caption,
                              const MessageBoxNavigator& nav) const {
    const int textHeight = MenuPainter::kTextHeight;
    // Background and border follow the size of out while the parts follow the layout, so out needs
    // the layout's width and height for them to agree.
    FillRect(out, {0, 0, out.width, out.height}, MenuPainter::kFace);
    Frame(out, {0, 0, out.width, out.height}, 1, kBorder);
    FillRect(out, l.caption, kCaption);
    text_.Text(out, l.caption.left + 8, l.caption.top + (kCaptionHeight - textHeight) / 2, caption, kCaptionText,
               std::string::npos);
    // The close box: a cross.
    const RECT& c = l.closeBox;
    // For the 16 by 14 box this gives 8 rows; each row adds a two-pixel dash to both strokes of
    // the cross.
    const int side = std::min(c.right - c.left, c.bottom - c.top) - 6;
    const int x0 = (c.left + c.right - side) / 2, y0 = (c.top + c.bottom - side) / 2;
    for (int d = 0; d < side; ++d) {
        FillRect(out, {x0 + d, y0 + d, x0 + d + 2, y0 + d + 1}, kCaptionText);
        FillRect(out, {x0 + side - d - 2, y0 + d, x0 + side - d, y0 + d + 1}, kCaptionText);
    }
    for (size_t i = 0; i < l.lines.size(); ++i) {
        text_.Text(out, l.textLeft, l.textTop + static_cast<int>(i) * kLineHeight, l.lines[i], MenuPainter::kText,
                   std::string::npos);
    }
    const std::vector<MessageBoxButton>& buttons = nav.Buttons();
    for (size_t i = 0; i < buttons.size() && i < l.buttons.size(); ++i) {
        const RECT& r = l.buttons[i];
        FillRect(out, r, kButtonFace);
        const bool focused = i == nav.Focused();
        // Drawn after the face, which would otherwise cover it, as the frame lies within the same
        // rectangle.
        Frame(out, r, focused ? 2 : 1, focused ? kFocusEdge : kButtonEdge);
        const int w = text_.TextWidth(buttons[i].label);
        text_.Text(out, (r.left + r.right - w) / 2, r.top + (r.bottom - r.top - textHeight) / 2, buttons[i].label,
                   MenuPainter::kText, std::string::npos);
    }
}

}  // namespace platform
