#pragma once
// Drives a dialog drawn by the game as a player would: controls found by id,
// clicked at their centre, text typed into the focus, Tab and the other keys
// pressed. Every step goes through the panel's own input entry points.
#include <string>
#include <string_view>

#include "adv/app/DialogPanel.h"
#include "platform/win/KeyState.h"

namespace pmk::testsupport {

class DialogDriver {
public:
    explicit DialogDriver(DialogPanel& panel) : panel_(panel) {}

    // The control with the id, null for none.
    const PanelItem* Control(int id) const { return panel_.Find(id); }
    // A left click at the control's centre; false when it is missing or the click did nothing.
    bool Click(int id) {
        const PanelItem* item = panel_.Find(id);
        if (!item) return false;
        return panel_.ClickAt((item->rect.left + item->rect.right) / 2, (item->rect.top + item->rect.bottom) / 2);
    }
    // A drop-down list opened by a click and one of its entries clicked.
    bool Choose(int id, int entry) {
        if (!Click(id) || panel_.Dropped() != id) return false;
        const platform::RECT list = DropListRect(*panel_.Find(id));
        return panel_.ClickAt(list.left + 4, list.top + 1 + entry * kListEntryHeight + kListEntryHeight / 2);
    }
    // A trackbar's thumb held and moved to a dialog x, then let go.
    bool DragThumb(int id, int toX) {
        const PanelItem* item = panel_.Find(id);
        if (!item) return false;
        const platform::RECT thumb = TrackbarThumb(*item);
        const int y = (thumb.top + thumb.bottom) / 2;
        if (!panel_.Press((thumb.left + thumb.right) / 2, y)) return false;
        panel_.Drag(toX, y);
        return panel_.Release(toX, y);
    }
    // The wheel turned over the control's centre (notches, up positive).
    bool Wheel(int id, int notches) {
        const PanelItem* item = panel_.Find(id);
        if (!item) return false;
        return panel_.Wheel((item->rect.left + item->rect.right) / 2, (item->rect.top + item->rect.bottom) / 2,
                            notches);
    }
    // The left button held down on a trackbar's track at a dialog x (let go by Release).
    bool HoldTrack(int id, int x) {
        const PanelItem* item = panel_.Find(id);
        return item && panel_.Press(x, (item->rect.top + item->rect.bottom) / 2);
    }
    bool Release(int x, int y) { return panel_.Release(x, y); }
    bool Type(std::string_view cp932) { return panel_.Type(cp932); }
    bool Key(int virtualKey, bool shift = false, bool alt = false) { return panel_.KeyDown(virtualKey, shift, alt); }
    void Tab(int times = 1, bool shift = false) {
        for (int n = 0; n < times; ++n) panel_.KeyDown(platform::VK_TAB, shift);
    }
    bool Enter() { return panel_.KeyDown(platform::VK_RETURN); }
    bool Escape() { return panel_.KeyDown(platform::VK_ESCAPE); }
    void CloseBox() { panel_.Close(); }
    int Focused() const { return panel_.Focused(); }
    bool Ended() const { return panel_.Ended(); }
    int Result() const { return panel_.Result(); }

private:
    DialogPanel& panel_;
};

}  // namespace pmk::testsupport
