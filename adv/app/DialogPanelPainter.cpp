#include "adv/app/DialogPanelPainter.h"

#include <cstring>

#include "adv/app/GameMessages.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"

namespace pmk {

using namespace platform;

namespace {

constexpr int kFontPixels = 12;

COLORREF Ref(uint32_t rgb) { return RGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)); }

class Canvas {
public:
    Canvas(HDC dc) : dc_(dc) {}
    void Fill(const RECT& r, uint32_t rgb) {
        HBRUSH brush = CreateSolidBrush(Ref(rgb));
        FillRect(dc_, &r, brush);
        DeleteObject(static_cast<HGDIOBJ>(brush));
    }
    void Frame(const RECT& r, uint32_t rgb) {
        Fill({r.left, r.top, r.right, r.top + 1}, rgb);
        Fill({r.left, r.bottom - 1, r.right, r.bottom}, rgb);
        Fill({r.left, r.top, r.left + 1, r.bottom}, rgb);
        Fill({r.right - 1, r.top, r.right, r.bottom}, rgb);
    }
    void Text(int x, int y, const std::string& text, uint32_t rgb) {
        if (text.empty()) return;
        SetTextColor(dc_, Ref(rgb));
        TextOutA(dc_, x, y, text.c_str(), static_cast<int>(text.size()));
    }
    int TextWidth(const std::string& text) {
        SIZE size{};
        GetTextExtentPoint32A(dc_, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }

private:
    HDC dc_;
};

void PaintItem(Canvas& c, const PanelItem& item, bool focused) {
    const RECT& r = item.rect;
    const uint32_t ink = item.enabled ? kPanelText : kPanelGreyText;
    const int middle = (r.top + r.bottom - kFontPixels) / 2;
    switch (item.kind) {
    case PanelItemKind::Frame: c.Frame(r, kPanelShadow); break;
    case PanelItemKind::Text: {
        // Lines break at "\n" (and "\r\n"), as the message boxes give them.
        int y = r.top;
        size_t start = 0;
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
        c.Fill(r, kPanelFace);
        c.Frame(r, focused ? kPanelText : kPanelShadow);
        c.Text((r.left + r.right - c.TextWidth(item.text)) / 2, middle, item.text, ink);
        break;
    case PanelItemKind::CheckBox:
    case PanelItemKind::RadioButton: {
        const RECT box{r.left, middle, r.left + kFontPixels, middle + kFontPixels};
        c.Fill(box, kPanelWindow);
        c.Frame(box, kPanelShadow);
        if (item.checked) c.Fill({box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, ink);
        c.Text(box.right + 4, middle, item.text, ink);
        if (focused) c.Frame({box.right + 2, middle - 1, r.right, middle + kFontPixels + 1}, kPanelShadow);
        break;
    }
    case PanelItemKind::Edit:
        c.Fill(r, item.enabled ? kPanelWindow : kPanelFace);
        c.Frame(r, focused ? kPanelText : kPanelShadow);
        c.Text(r.left + 3, middle, item.text, ink);
        break;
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
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        DeleteDC(dc);
        return out;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    LOGFONTA face{};
    face.lfHeight = -kFontPixels;
    face.lfCharSet = SHIFTJIS_CHARSET;
    std::strncpy(face.lfFaceName, gamemsg::kDialogFace, sizeof face.lfFaceName - 1);
    HFONT font = CreateFontIndirectA(&face);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);

    Canvas c(dc);
    draw(c);
    GdiFlush();
    out.width = width;
    out.height = height;
    const auto* pixels = static_cast<const uint32_t*>(bits);
    out.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
    for (uint32_t& p : out.pixels) p &= 0xFFFFFF;

    if (font) {
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return out;
}

void PaintItems(Canvas& c, const DialogPanel& panel, int dx, int dy) {
    for (PanelItem item : panel.Items()) {
        item.rect = {item.rect.left + dx, item.rect.top + dy, item.rect.right + dx, item.rect.bottom + dy};
        PaintItem(c, item, item.id == panel.Focused());
    }
}

}  // namespace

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
    if (width <= 0 || height <= 0) return {};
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

}  // namespace pmk
