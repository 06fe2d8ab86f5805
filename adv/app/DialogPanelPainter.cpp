/*
 * Paints a dialog panel into a memory bitmap with GDI and hands back plain pixels. PaintOnDib sets
 * up the device context, the bitmap and the dialogs' font, runs a drawing callback on a Canvas and
 * copies the result out before it releases them. The callback fills the face and calls PaintItems,
 * which paints the controls in list order and the open drop-down list last. The Canvas carries the
 * selected font from call to call, so UseFont has to come before text is measured or drawn. The
 * panel is read through const references and is not changed.
 */
#include "adv/app/DialogPanelPainter.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "adv/app/GameMessages.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/text/ShiftJis.h"

namespace pmk {

using namespace platform;

namespace {

// Besides the default font height, this sizes the check box squares, centres text lines and, with
// 2 added, spaces the lines of static text.
constexpr int kFontPixels = 12;

// A COLORREF holds red in its low byte, the reverse of the panel's 0xRRGGBB: 0x0A246A becomes
// 0x006A240A.
COLORREF Ref(uint32_t rgb) { return RGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)); }

// The caller owns the font and must delete it, after selecting another into the DC.
HFONT MakeFont(const PanelLook& look) {
    LOGFONTA face{};
    // A negative height asks GDI for the character height; a positive one would count the internal
    // leading too and give smaller glyphs.
    face.lfHeight = -(look.pixels > 0 ? look.pixels : kFontPixels);
    face.lfItalic = look.italic ? 1 : 0;
    face.lfUnderline = look.underline ? 1 : 0;
    face.lfCharSet = SHIFTJIS_CHARSET;
    // Copying one byte less than the field leaves the zeroed last byte in place, so a longer name
    // is cut but still terminated.
    std::strncpy(face.lfFaceName, look.face.empty() ? gamemsg::kDialogFace : look.face.c_str(),
                 sizeof face.lfFaceName - 1);
    return CreateFontIndirectA(&face);
}

// The colours are left out on purpose: a look that changes just ink or back can use the dialogs'
// font and needs none made for it.
bool PlainLook(const PanelLook& look) {
    return look.face.empty() && look.pixels == 0 && !look.italic && !look.underline;
}

class Canvas {
public:
    // The DC, the dialog font and the bits belong to the caller and must outlive the canvas; the
    // canvas owns just the font in own_. Copies are deleted because two canvases would then delete
    // the same font.
    Canvas(HDC dc, HFONT dialogFont, uint32_t* bits, int width, int height)
        : dc_(dc), dialogFont_(dialogFont), bits_(bits), width_(width), height_(height) {}
    ~Canvas() { DropFont(); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    // The look's font until the next call; a plain look is the dialogs' own.
    void UseFont(const PanelLook& look) {
        underline_ = false;
        if (PlainLook(look)) {
            if (dialogFont_) SelectObject(dc_, dialogFont_);
            DropFont();
            return;
        }
        HFONT font = MakeFont(look);
        // When the font cannot be made, the one selected before stays in use and no underline is
        // drawn.
        if (!font) return;
        // The new font is selected before the old one is dropped, since a font must not be deleted
        // while a DC still has it selected.
        SelectObject(dc_, font);
        DropFont();
        own_ = font;
        underline_ = look.underline;
    }
    // The longest head of the text (whole characters) no wider than width.
    std::string_view Fit(std::string_view text, int width) {
        if (TextWidth(text) <= width) return text;
        std::vector<size_t> ends;
        for (size_t at = 0; at < text.size();) {
            // A lead byte takes its trail byte along, so a cut never splits a character; a lone
            // lead byte at the end counts as one. "A", a two-byte character and "B" give the ends
            // 1, 3 and 4.
            at += IsDBCSLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1;
            ends.push_back(at);
        }
        size_t lo = 0, hi = ends.size();  // ends[lo - 1] fits, ends[hi] does not
        // Binary search for the first end that is too wide, which relies on the width growing with
        // the length. With ends 1, 3, 4 and room for three bytes: mid 1 fits, so lo is 2; mid 2
        // does not, so hi is 2; ends[1] = 3 bytes are returned.
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (TextWidth(text.substr(0, ends[mid])) <= width) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        // lo stays 0 when not even the first character fits, and the result is empty.
        return text.substr(0, lo == 0 ? 0 : ends[lo - 1]);
    }
    // FillRect leaves out the right and bottom edges, so a rectangle from 0 to 10 covers pixels 0
    // to 9. Frame and the one-pixel lines drawn with Fill count on this.
    void Fill(const RECT& r, uint32_t rgb) {
        HBRUSH brush = CreateSolidBrush(Ref(rgb));
        FillRect(dc_, &r, brush);
        DeleteObject(static_cast<HGDIOBJ>(brush));
    }
    // The outline lies inside the rectangle, on its outermost pixels, so it has to be drawn after
    // the fill of the same rectangle.
    void Frame(const RECT& r, uint32_t rgb) {
        Fill({r.left, r.top, r.right, r.top + 1}, rgb);
        Fill({r.left, r.bottom - 1, r.right, r.bottom}, rgb);
        Fill({r.left, r.top, r.left + 1, r.bottom}, rgb);
        Fill({r.right - 1, r.top, r.right, r.bottom}, rgb);
    }
    // y is the top of the text, not its baseline. The background mode set in PaintOnDib keeps what
    // is already drawn between the glyphs.
    void Text(int x, int y, std::string_view text, uint32_t rgb) {
        if (text.empty()) return;
        SetTextColor(dc_, Ref(rgb));
        TextOutA(dc_, x, y, text.data(), static_cast<int>(text.size()));
        if (!underline_) return;
        // The font draws no underline of its own: a line just below the baseline.
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc_, &metrics);
        // With y 20 and an ascent of 10 the baseline is at 30 and the line fills row 31.
        const int below = y + metrics.tmAscent + 1;
        Fill({x, below, x + TextWidth(text), below + 1}, rgb);
    }
    // A picture's straight alpha over what is drawn, clipped to the canvas.
    void Picture(int x, int y, const IconImage& image) {
        // A picture with fewer pixels than its width and height call for is not drawn at all, so
        // the loops can index it without further checks.
        if (!bits_ || image.width <= 0 || image.height <= 0 ||
            image.pixels.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
            return;
        }
        GdiFlush();  // what GDI drew is in the bits before they are blended over
        for (int py = 0; py < image.height; ++py) {
            const int ty = y + py;
            if (ty < 0 || ty >= height_) continue;
            for (int px = 0; px < image.width; ++px) {
                const int tx = x + px;
                if (tx < 0 || tx >= width_) continue;
                const uint32_t src = image.pixels[static_cast<size_t>(py) * image.width + px];
                // Rows are packed and run from the top down, as PaintOnDib creates the bitmap; the
                // clipping above keeps this index inside it.
                uint32_t& dst = bits_[static_cast<size_t>(ty) * width_ + tx];
                const uint32_t a = src >> 24;
                uint32_t out = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
                    // Adding 127 rounds to the nearest value. Source 200 over 100 with alpha 128:
                    // (25600 + 12700 + 127) / 255 = 150. Alpha 0 keeps the old channel exactly and
                    // 255 replaces it.
                    out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
                }
                dst = out;
            }
        }
    }
    // Measures in the font selected at the moment, so the control's look must already be in use.
    // The size starts at zero, which is the answer if the call fails.
    int TextWidth(std::string_view text) {
        SIZE size{};
        GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(text.size()), &size);
        return size.cx;
    }

private:
    void DropFont() {
        if (own_) DeleteObject(own_);
        own_ = nullptr;
    }

    HDC dc_;
    HFONT dialogFont_;
    uint32_t* bits_;
    int width_, height_;
    HFONT own_ = nullptr;
    bool underline_ = false;
};

// Expects the view's own font to be selected already, because Fit measures the lines with it.
void PaintTextView(Canvas& c, const PanelItem& item, bool focused) {
    const RECT& r = item.rect;
    const uint32_t ink = item.look.ink >= 0 ? static_cast<uint32_t>(item.look.ink) : kPanelText;
    c.Fill(r, item.look.back >= 0 ? static_cast<uint32_t>(item.look.back) : kPanelWindow);
    c.Frame(r, focused ? kPanelText : kPanelShadow);
    const int lines = TextViewLines(item), rows = TextViewRows(item);
    const bool bar = lines > rows;
    const int textRight = r.right - 3 - (bar ? kScrollBarWidth : 0);
    const int step = (item.look.pixels > 0 ? item.look.pixels : kFontPixels) + 2;
    std::string_view text = item.text;
    // The text has no line index, so the lines scrolled off are skipped by looking for their "\n"
    // from the start; a firstLine past the end leaves nothing to draw.
    for (int n = 0; n < item.firstLine && !text.empty(); ++n) {
        const size_t end = text.find('\n');
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    for (int row = 0; row < rows && !text.empty(); ++row) {
        const size_t end = text.find('\n');
        // On a last line without "\n", end is npos and substr takes the rest of the text.
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        c.Text(r.left + 3, r.top + 2 + row * step, c.Fit(line, textRight - r.left - 3), ink);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    if (!bar) return;
    // The bar: its track, and a thumb as long as the part shown.
    const RECT track{r.right - kScrollBarWidth, r.top, r.right, r.bottom};
    c.Fill(track, kPanelFace);
    c.Frame(track, kPanelShadow);
    const int height = r.bottom - r.top;
    const int top = r.top + height * item.firstLine / lines;
    // At least 6 pixels, so that the thumb of a very long text can still be seen.
    const int bottom = std::max(top + 6, static_cast<int>(r.top) + height * (item.firstLine + rows) / lines);
    // The minimum length can push the thumb past the end when scrolled far down, so it is cut at
    // the view's bottom.
    c.Fill({track.left + 2, top + 1, track.right - 2, std::min(bottom, static_cast<int>(r.bottom)) - 1}, kPanelShadow);
}

// Selects the control's font first, since captions are centred by their measured width, and puts
// the dialogs' font back at the end for whatever is drawn next. The rectangle must already be in
// canvas coordinates.
void PaintItem(Canvas& c, const PanelItem& item, bool focused, bool caret) {
    const RECT& r = item.rect;
    if (item.kind == PanelItemKind::TextView) {
        c.UseFont(item.look);
        PaintTextView(c, item, focused);
        c.UseFont({});
        return;
    }
    c.UseFont(item.look);
    // Grey for a disabled control wins over the look's own ink.
    const uint32_t ink = !item.enabled ? kPanelGreyText
                         : item.look.ink >= 0 ? static_cast<uint32_t>(item.look.ink)
                                              : kPanelText;
    // The top of a 12-pixel line centred in the control: from 100 to 122 it is (222 - 12) / 2 =
    // 105, with 5 pixels above and below.
    const int middle = (r.top + r.bottom - kFontPixels) / 2;
    switch (item.kind) {
    case PanelItemKind::Frame: c.Frame(r, kPanelShadow); break;
    case PanelItemKind::TextView: break;
    case PanelItemKind::Text: {
        if (item.look.back >= 0) c.Fill(r, static_cast<uint32_t>(item.look.back));
        // Lines break at "\n" (and "\r\n"), as the message boxes give them.
        int y = r.top;
        size_t start = 0;
        // The comparison includes the size so that an empty piece after a final "\n" still counts
        // as a line. The last piece sets start to size + 1, which ends the loop.
        while (start <= item.text.size()) {
            size_t end = item.text.find('\n', start);
            if (end == std::string::npos) end = item.text.size();
            std::string line = item.text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            c.Text(r.left, y, line, ink);
            y += kFontPixels + 2;
            start = end + 1;
        }
        break;
    }
    case PanelItemKind::PushButton:
        // A picture replaces the face, the outline and the caption, so such a button shows no sign
        // of the focus.
        if (!item.picture.pixels.empty()) {
            const IconImage& p = item.picture;
            c.Picture((r.left + r.right - p.width) / 2, (r.top + r.bottom - p.height) / 2, p);
            break;
        }
        c.Fill(r, kPanelFace);
        c.Frame(r, focused ? kPanelText : kPanelShadow);
        c.Text((r.left + r.right - c.TextWidth(item.text)) / 2, middle, item.text, ink);
        break;
    case PanelItemKind::CheckBox:
    case PanelItemKind::RadioButton: {
        const RECT box{r.left, middle, r.left + kFontPixels, middle + kFontPixels};
        c.Fill(box, kPanelWindow);
        c.Frame(box, kPanelShadow);
        // The mark is a 6-pixel square inside the 12-pixel box, the same for check boxes and radio
        // buttons.
        if (item.checked) c.Fill({box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, ink);
        c.Text(box.right + 4, middle, item.text, ink);
        if (focused) c.Frame({box.right + 2, middle - 1, r.right, middle + kFontPixels + 1}, kPanelShadow);
        break;
    }
    case PanelItemKind::Tab: {
        // The chosen tab stands a little taller, open at the bottom onto its page.
        const RECT tab{r.left, item.checked ? r.top : r.top + 2, r.right, r.bottom};
        c.Fill(tab, kPanelFace);
        c.Frame(tab, focused ? kPanelText : kPanelShadow);
        // Wipes the bottom line of the outline between its two sides, so it must follow Frame.
        if (item.checked) c.Fill({tab.left + 1, tab.bottom - 1, tab.right - 1, tab.bottom}, kPanelFace);
        c.Text((r.left + r.right - c.TextWidth(item.text)) / 2, middle + (item.checked ? 0 : 1), item.text, ink);
        break;
    }
    case PanelItemKind::Edit: {
        c.Fill(r, item.enabled ? kPanelWindow : kPanelFace);
        c.Frame(r, focused ? kPanelText : kPanelShadow);
        c.Text(r.left + 3, middle, item.text, ink);
        if (caret) {
            // The caret stands after the width of the text before it, measured in the edit's own
            // font; the offset is capped at the text's length.
            const int x = r.left + 3 + c.TextWidth(item.text.substr(0, std::min(item.caret, item.text.size())));
            c.Fill({x, middle - 1, x + 1, middle + kFontPixels + 1}, kPanelText);
        }
        break;
    }
    case PanelItemKind::Trackbar: {
        // The channel across the middle, the thumb over it.
        const int mid = (r.top + r.bottom) / 2;
        c.Fill({r.left + kThumbWidth / 2, mid - 2, r.right - kThumbWidth / 2, mid + 2}, kPanelWindow);
        c.Frame({r.left + kThumbWidth / 2, mid - 2, r.right - kThumbWidth / 2, mid + 2}, kPanelShadow);
        // Tick marks under the channel, at each step of the frequency and at the ends.
        if (item.tickFrequency > 0 && item.maximum > item.minimum) {
            // A copy whose position can be moved from tick to tick, so that each mark is placed by
            // the same function as the thumb and lines up with its centre.
            PanelItem at = item;
            // The step is capped at the maximum, so the end gets a mark even when the frequency
            // does not divide the range: 0 to 10 by 4 marks 0, 4, 8 and 10. Landing exactly on the
            // maximum also ends the loop.
            for (int p = item.minimum;; p = std::min(p + item.tickFrequency, item.maximum)) {
                at.position = p;
                const int x = TrackbarThumb(at).left + kThumbWidth / 2;
                c.Fill({x, r.bottom - 3, x + 1, r.bottom}, ink);
                if (p == item.maximum) break;
            }
        }
        RECT thumb = TrackbarThumb(item);
        if (item.tickFrequency > 0) thumb.bottom -= 4;  // the ticks stay in view under it
        c.Fill(thumb, item.enabled ? kPanelFace : kPanelShadow);
        c.Frame(thumb, focused ? kPanelText : kPanelShadow);
        break;
    }
    case PanelItemKind::DropList: {
        c.Fill(r, item.enabled ? kPanelWindow : kPanelFace);
        c.Frame(r, focused ? kPanelText : kPanelShadow);
        // The arrow button at the right.
        const int bw = r.bottom - r.top;
        // The button is a square with the box's height as its side.
        const RECT button{r.right - bw, r.top, r.right, r.bottom};
        c.Fill({button.left + 1, button.top + 1, button.right - 1, button.bottom - 1}, kPanelFace);
        const int ax = (button.left + button.right) / 2, ay = (button.top + button.bottom) / 2 - 2;
        // Four rows of 7, 5, 3 and 1 pixels make an arrow pointing down, centred on ax.
        for (int i = 0; i < 4; ++i) c.Fill({ax - 3 + i, ay + i, ax + 4 - i, ay + i + 1}, ink);
        // With no choice, or an index outside the entries, the box stays empty.
        if (item.selected >= 0 && item.selected < static_cast<int>(item.entries.size())) {
            c.Text(r.left + 3, middle, item.entries[static_cast<size_t>(item.selected)], ink);
        }
        break;
    }
    }
    c.UseFont({});
}

// An open list lies over everything below its box.
void PaintOpenList(Canvas& c, const PanelItem& item, int highlighted) {
    const RECT list = DropListRect(item);
    c.Fill(list, kPanelWindow);
    c.Frame(list, kPanelText);
    for (size_t i = 0; i < item.entries.size(); ++i) {
        // One pixel is left for the frame: in a list with its top at 100, entry 2 starts at 100 +
        // 1 + 32 = 133.
        const int top = list.top + 1 + static_cast<int>(i) * kListEntryHeight;
        const bool lit = static_cast<int>(i) == highlighted;
        if (lit) c.Fill({list.left + 1, top, list.right - 1, top + kListEntryHeight}, kPanelCaption);
        c.Text(list.left + 3, top + (kListEntryHeight - kFontPixels) / 2, item.entries[i], lit ? kPanelWindow : kPanelText);
    }
}

// Runs draw on a width x height DIB with the dialogs' font selected; the pixels, empty when the
// picture cannot be made.
template <typename Draw>
PanelPixels PaintOnDib(int width, int height, Draw draw) {
    PanelPixels out;
    if (width <= 0 || height <= 0) return out;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return out;
    BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so row 0 is the top one, as Picture and the
    // copied pixels require.
    info.bmiHeader.biHeight = -height;
    // At 32 bits a row needs no padding, which lets the pixels be addressed as y * width + x.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        DeleteDC(dc);
        return out;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HFONT font = MakeFont({});
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    {
        // The inner block ends the canvas, and with it any font it made, while the DC still
        // exists.
        Canvas c(dc, font, static_cast<uint32_t*>(bits), width, height);
        draw(c);
    }
    // GDI may batch its drawing; flushing makes sure it has reached the bits before they are read.
    GdiFlush();
    out.width = width;
    out.height = height;
    const auto* pixels = static_cast<const uint32_t*>(bits);
    // The bits belong to the bitmap and go with it, so they are copied before the clean-up.
    out.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
    // Clears the unused top byte, so that equal colours are equal numbers whatever GDI left there.
    for (uint32_t& p : out.pixels) p &= 0xFFFFFF;

    if (font) {
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    // The bitmap has to leave the DC before it can be deleted, and the DC goes last.
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return out;
}

void PaintItems(Canvas& c, const DialogPanel& panel, int dx, int dy) {
    const bool caret = panel.CaretShown();
    // Taken by value: the rectangle is shifted by dx and dy in the copy, and the panel keeps its
    // own coordinates.
    for (PanelItem item : panel.Items()) {
        item.rect = {item.rect.left + dx, item.rect.top + dy, item.rect.right + dx, item.rect.bottom + dy};
        const bool focused = item.id == panel.Focused();
        PaintItem(c, item, focused, focused && caret);
    }
    // Painted after the loop, because controls later in the list would otherwise cover the open
    // entries.
    if (const PanelItem* open = panel.Find(panel.Dropped())) {
        PanelItem item = *open;
        item.rect = {item.rect.left + dx, item.rect.top + dy, item.rect.right + dx, item.rect.bottom + dy};
        PaintOpenList(c, item, panel.Highlighted());
    }
}

}  // namespace

// The controls' rectangles are relative to the panel, so just the size of Rect counts here and not
// its position.
PanelPixels PaintDialogPanel(const DialogPanel& panel) {
    const RECT& area = panel.Rect();
    const int width = area.right - area.left, height = area.bottom - area.top;
    return PaintOnDib(width, height, [&](Canvas& c) {
        c.Fill({0, 0, width, height}, kPanelFace);
        PaintItems(c, panel, 0, 0);
    });
}

PanelPixels PaintDialogWindow(const DialogPanel& panel) {
    const RECT& area = panel.Rect();
    const int width = area.right - area.left, height = area.bottom - area.top;
    // Checked here because the border and caption would give even an empty panel a positive outer
    // size, which PaintOnDib would accept.
    if (width <= 0 || height <= 0) return {};
    // A 300 x 200 panel becomes 302 x 220: one pixel of border on each side and 18 of caption.
    const int outerW = width + 2 * kDialogBorder, outerH = height + kDialogCaption + 2 * kDialogBorder;
    return PaintOnDib(outerW, outerH, [&](Canvas& c) {
        c.Fill({0, 0, outerW, outerH}, kPanelFace);
        c.Frame({0, 0, outerW, outerH}, kPanelText);
        const RECT caption{kDialogBorder, kDialogBorder, outerW - kDialogBorder, kDialogBorder + kDialogCaption};
        c.Fill(caption, kPanelCaption);
        c.Text(caption.left + 4, caption.top + (kDialogCaption - kFontPixels) / 2, panel.Caption(), kPanelWindow);
        PaintItems(c, panel, kDialogBorder, kDialogBorder + kDialogCaption);
    });
}

// Builds and releases a DC, a bitmap and a font on every call, which is costly in a loop. The
// result is 0 when they cannot be made.
int DialogTextWidth(std::string_view cp932) {
    int width = 0;
    // One pixel is enough to have the font selected in a DC.
    PaintOnDib(1, 1, [&](Canvas& c) { width = c.TextWidth(cp932); });
    return width;
}

}  // namespace pmk
