#pragma once
// Runs a dialog panel modally in the window it belongs to: drawn with its
// caption and border over the window's picture, it takes the window's clicks,
// keys and typed text while other messages run as usual; no other input
// reaches the window meanwhile. The picture comes back when the panel ends.
// Window thread only.
#include <functional>

#include "adv/app/DialogPanel.h"
#include "platform/win/Cursor.h"
#include "platform/win/Message.h"
#include "platform/win/Window.h"

namespace pmk {

class WindowDialog {
public:
    // centre: in the middle of the client area; else at the panel rectangle's left and top
    // (client pixels), kept inside the client area.
    WindowDialog(platform::HWND window, DialogPanel& panel, bool centre = true);

    // Opens the panel and runs it until it ends: its result. -1 when WM_QUIT came (it is posted
    // again for the caller's loop) or the window went away.
    int Run();

    // One message as the loop sees it: true when the panel took it. Input the panel does not
    // want is taken too, so that the window behind never sees it.
    bool Route(const platform::MSG& msg);
    DialogPanel& Panel() { return panel_; }
    // The dialog window's top-left corner in client pixels.
    platform::POINT Origin() const { return origin_; }
    // A control's rectangle in screen pixels (empty for none).
    platform::RECT ScreenRectOf(int id) const;
    // Runs once the dialog is first drawn (where it stands is known then).
    void SetOnShown(std::function<void(WindowDialog&)> shown) { onShown_ = std::move(shown); }
    // A client point in panel pixels.
    platform::POINT ToPanel(int x, int y) const;
    // Draws the panel over the picture kept at Run's start.
    void Redraw();

    // The pointer takes this shape over the control (and its own back elsewhere).
    void SetHoverCursor(int id, platform::HCURSOR cursor) {
        hoverId_ = id;
        hoverCursor_ = cursor;
    }

    // Runs on every pass of the loop, which then comes round every 16 ms of the engine's clock
    // without waiting for a message; true when the panel changed and wants drawing.
    using Ticker = std::function<bool(DialogPanel&)>;
    void SetTicker(Ticker ticker) { ticker_ = std::move(ticker); }

    // Called on every pass of the loop instead of waiting for a message; tests drive the dialog
    // through it. Null: the loop waits.
    using Step = std::function<void(WindowDialog&)>;
    static void SetStepForTesting(Step step);

private:
    void Place();
    void Restore();
    void Hover(const platform::POINT& p);
    // The shape the pointer had before it came over the hover control comes back.
    void EndHover();

    platform::HWND window_;
    DialogPanel& panel_;
    std::function<void(WindowDialog&)> onShown_;
    Ticker ticker_;
    int hoverId_ = 0;
    platform::HCURSOR hoverCursor_ = nullptr;
    platform::HCURSOR leftCursor_ = nullptr;  // the shape before the pointer came over the control
    bool hovering_ = false;
    bool centre_;
    platform::POINT origin_{};
    std::vector<uint32_t> picture_;
    int pictureW_ = 0, pictureH_ = 0;
    char pendingLead_ = 0;  // the first byte of a two-byte character typed
};

}  // namespace pmk
