/*
 * Runs a message loop of its own around a DialogPanel and draws the panel straight into the owner
 * window's pixels. Run keeps a copy of the window's picture, opens and places the panel, then
 * repeats: wait, drain the message queue through Route, redraw if something changed. Route turns
 * messages into panel calls, with ToPanel shifting points by the origin_ that Place worked out.
 * Redraw and Restore both paint from the kept picture, so it has to be read before the first
 * drawing.
 */
#include "adv/app/WindowDialog.h"

#include <algorithm>
#include <utility>

#include "adv/app/DialogPanelPainter.h"
#include "platform/core/Clock.h"
#include "platform/gdi/Screen.h"
#include "platform/text/ShiftJis.h"
#include "platform/win/Cursor.h"
#include "platform/win/KeyState.h"
#include "platform/win/WindowGeometry.h"

namespace pmk {

using namespace platform;

namespace {

constexpr uint32_t kTickMs = 16;
constexpr int kVkF10 = 0x79;

// One hook shared by all dialogs, created on first use. An empty one makes Run sleep or wait as
// usual.
WindowDialog::Step& StepHook() {
    static WindowDialog::Step step;
    return step;
}

// The range also takes in WM_CHAR and WM_SYSKEYDOWN, which Route tells apart after this test.
bool IsKeyMessage(UINT m) { return m >= WM_KEYDOWN && m <= 0x0109; }
bool IsMouseMessage(UINT m) { return m >= WM_MOUSEMOVE && m <= 0x020E; }

// Where the pointer is in the window's client pixels: the button messages of every host carry
// no point, the cursor position is the same everywhere.
POINT PointerInClient(HWND window) {
    int x = 0, y = 0;
    GetCursorPos(&x, &y);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return {x - origin.x, y - origin.y};
}

}  // namespace

void WindowDialog::SetStepForTesting(Step step) { StepHook() = std::move(step); }

WindowDialog::WindowDialog(HWND window, DialogPanel& panel, bool centre)
    : window_(window), panel_(panel), centre_(centre) {}

// Panel point 0,0 lies inside the border and under the caption, so points on the caption come out
// with a negative y. ScreenRectOf adds the same offsets the other way.
POINT WindowDialog::ToPanel(int x, int y) const {
    return {x - origin_.x - kDialogBorder, y - origin_.y - kDialogBorder - kDialogCaption};
}

// Only the corner is converted; the size is carried over, so a control from 8,290 to 108,312 stays
// 100 by 22 on the screen.
RECT WindowDialog::ScreenRectOf(int id) const {
    const PanelItem* item = panel_.Find(id);
    if (!item) return {};
    POINT at{origin_.x + kDialogBorder + item->rect.left, origin_.y + kDialogBorder + kDialogCaption + item->rect.top};
    ClientToScreen(window_, &at);
    return {at.x, at.y, at.x + item->rect.right - item->rect.left, at.y + item->rect.bottom - item->rect.top};
}

void WindowDialog::Place() {
    RECT client{};
    GetClientRect(window_, &client);
    const RECT& r = panel_.Rect();
    const int w = r.right - r.left + 2 * kDialogBorder;
    const int h = r.bottom - r.top + kDialogCaption + 2 * kDialogBorder;
    const int cw = client.right - client.left, ch = client.bottom - client.top;
    int x = centre_ ? (cw - w) / 2 : r.left;
    int y = centre_ ? (ch - h) / 2 : r.top;
    // A dialog larger than the window keeps its caption and top-left in view.
    x = std::max(0, std::min(x, cw - w));
    // The max with 0 comes last, so it wins when the dialog is too large: 700 high in 640 centres
    // at -30, the min makes it -60, the max 0. A dialog that fits but starts too low is moved up
    // until its bottom edge meets the window's.
    y = std::max(0, std::min(y, ch - h));
    origin_ = {x, y};
}

void WindowDialog::Redraw() {
    const PanelPixels face = PaintDialogWindow(panel_);
    DrawOnScreen(window_, [&](uint32_t* pixels, int width, int height) {
        for (int y = 0; y < height; ++y) {
            uint32_t* row = pixels + static_cast<size_t>(y) * width;
            for (int x = 0; x < width; ++x) {
                // The window may be larger now than when its picture was kept, or the picture may
                // not have been read at all; pixels outside it become 0.
                const bool kept = x < pictureW_ && y < pictureH_;
                row[x] = kept ? picture_[static_cast<size_t>(y) * pictureW_ + x] : 0;
            }
            const int fy = y - origin_.y;
            if (fy < 0 || fy >= face.height) continue;
            for (int fx = std::max(0, -origin_.x); fx < face.width && origin_.x + fx < width; ++fx) {
                row[origin_.x + fx] = face.pixels[static_cast<size_t>(fy) * face.width + fx];
            }
        }
    });
}

void WindowDialog::Restore() {
    DrawOnScreen(window_, [&](uint32_t* pixels, int width, int height) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool kept = x < pictureW_ && y < pictureH_;
                pixels[static_cast<size_t>(y) * width + x] = kept ? picture_[static_cast<size_t>(y) * pictureW_ + x] : 0;
            }
        }
    });
}

// Tests run from the close box to the mouse to the keys, and what fits none returns false for Run
// to dispatch. Wheel deltas are cut to whole notches: a high word of 0xFF88 is -120 and gives -1,
// while 60 gives 0.
bool WindowDialog::Route(const MSG& msg) {
    const UINT m = msg.message;
    if (m == WM_CLOSE && msg.hwnd == window_) {
        // The window's close box stands for the dialog's.
        panel_.Close();
        return true;
    }
    if (IsMouseMessage(m)) {
        const POINT at = PointerInClient(window_);
        const POINT p = ToPanel(at.x, at.y);
        if (m == WM_LBUTTONDOWN) {
            panel_.Press(p.x, p.y);
        } else if (m == WM_MOUSEMOVE) {
            panel_.Drag(p.x, p.y);
            Hover(p);
        } else if (m == WM_MOUSEWHEEL) {
            // The delta is the high word's signed 120ths.
            panel_.Wheel(p.x, p.y, static_cast<int16_t>((msg.wParam >> 16) & 0xFFFF) / 120);
        } else if (m == WM_LBUTTONUP) {
            panel_.Release(p.x, p.y);
        }
        return true;
    }
    if (!IsKeyMessage(m)) return false;
    if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
        const int vk = static_cast<int>(msg.wParam);
        // The panel's hook sees plain keys first. A key it takes skips both KeyDown and
        // TranslateMessage, so it types no character either.
        if (m == WM_KEYDOWN && panel_.HookKey(vk, msg.lParam)) return true;
        const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        // A system key is one pressed with Alt held, or F10.
        const bool alt = m == WM_SYSKEYDOWN && vk != kVkF10;
        // Keys the panel leaves alone come back as WM_CHAR when they type something.
        if (!panel_.KeyDown(vk, shift, alt) && m == WM_KEYDOWN) TranslateMessage(&msg);
        return true;
    }
    if (m == WM_CHAR) {
        const char c = static_cast<char>(msg.wParam & 0xFF);
        // This test must come first, since a second byte can look like a plain letter or a lead
        // byte. For 0x83 0x62 the first message only stores 0x83; the second joins 0x62 to it
        // instead of typing a b.
        if (pendingLead_ != 0) {
            const char pair[2] = {std::exchange(pendingLead_, 0), c};
            panel_.Type(std::string_view(pair, 2));
        } else if (IsDBCSLeadByte(c)) {
            pendingLead_ = c;
        } else if (static_cast<uint8_t>(c) >= 0x20 && c != 0x7F) {
            // Control codes such as Return and Backspace stop at the test above; the panel gets
            // those keys through KeyDown. The cast to unsigned lets single bytes from 0x80 up pass
            // where char is signed.
            panel_.Type(std::string_view(&c, 1));
        }
    }
    return true;
}

void WindowDialog::Hover(const POINT& p) {
    if (!hoverCursor_) return;
    const bool over = panel_.HitTest(p.x, p.y) == hoverId_ && panel_.Dropped() == 0;
    // Only a change of state goes on. Saving the shape on each move would overwrite leftCursor_
    // with the hover shape and lose the old one.
    if (over == hovering_) return;
    hovering_ = over;
    if (over) {
        leftCursor_ = SetCursor(hoverCursor_);
    } else {
        SetCursor(leftCursor_);
    }
}

void WindowDialog::EndHover() {
    if (std::exchange(hovering_, false)) SetCursor(leftCursor_);
}

int WindowDialog::Run() {
    if (!IsWindow(window_)) return -1;
    ScreenFrame kept;
    if (ReadScreen(window_, &kept)) {
        picture_ = std::move(kept.pixels);
        pictureW_ = kept.width;
        pictureH_ = kept.height;
    }
    panel_.SetMeasure(DialogTextWidth);
    panel_.Open();
    // Place needs the panel's rectangle, and Redraw needs the origin_ that Place sets.
    Place();
    Redraw();
    if (onShown_) onShown_(*this);
    bool quit = false;
    bool caret = panel_.CaretShown();
    while (!panel_.Ended() && !quit) {
        const PanelItem* focused = panel_.Find(panel_.Focused());
        // A blinking caret, a held trackbar or a poll wants the loop to come round without a message.
        const bool ticking = ticker_ || panel_.Ticking() || (focused && focused->kind == PanelItemKind::Edit);
        if (const Step& step = StepHook()) {
            step(*this);
        } else if (ticking) {
            Sleep(kTickMs);
        } else {
            WaitMessage();
        }
        bool dirty = false;
        MSG msg{};
        // Draining the queue first means a burst of messages costs one redraw. Once the panel
        // ends, the messages still queued are left for the caller's loop.
        while (!panel_.Ended() && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                quit = true;
                // Without leaving here the loop would meet the quit message it has just posted
                // again.
                break;
            }
            if (Route(msg)) {
                dirty = true;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            // The window may have painted its picture over the dialog.
            if (msg.message == WM_PAINT) dirty = true;
        }
        // A dispatched message may have destroyed the window. The pointer shape is still put back,
        // but there is nothing left to restore the picture on.
        if (!IsWindow(window_)) {
            EndHover();
            return -1;
        }
        if (panel_.Tick()) dirty = true;
        if (ticker_ && !panel_.Ended() && ticker_(panel_)) dirty = true;
        // The caret is compared with its last seen state, so blinking redraws only when it turns
        // on or off.
        if (const bool shown = panel_.CaretShown(); shown != caret) {
            caret = shown;
            dirty = true;
        }
        // An ended panel is not drawn again, as Restore is about to paint over it.
        if (dirty && !panel_.Ended()) Redraw();
    }
    EndHover();
    Restore();
    return quit ? -1 : panel_.Result();
}

}  // namespace pmk
