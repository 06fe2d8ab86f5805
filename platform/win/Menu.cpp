/*
 * Stores menus as item lists behind handles, and runs the modal loops that let the user pick a
 * command. Each live menu is in gMenus, and handles are checked against that set before they are
 * read, so a destroyed popup still named by an item does no harm. Functions ending in Locked
 * expect gMutex to be held. The host is shown a snapshot without handles, its answer is checked
 * against that snapshot, and messages go out with no lock held because handlers may call back into
 * the menu functions. Where both locks are needed, the window mutex is taken before gMutex.
 */
#include "platform/win/Menu.h"

#include <map>
#include <mutex>
#include <set>

#include "platform/backend/Backend.h"
#include "platform/win/MenuNavigator.h"
#include "platform/win/WindowInternal.h"

namespace platform {

struct MenuObject {
    std::vector<MenuItem> items;
};

namespace {

std::mutex gMutex;
// Every live menu. Never destroyed: windows may still destroy their menus
// while the program's statics go, and what is alive at the end stays reachable.
std::set<HMENU>& gMenus = *new std::set<HMENU>;
// Menu templates by module and id. The top-level items are a plain list without a handle; their
// popups are menu handles that the template owns.
std::map<std::pair<HINSTANCE, uint16_t>, std::vector<MenuItem>> gResources;

bool LiveLocked(HMENU m) { return m && gMenus.count(m) != 0; }

void DestroyLocked(HMENU m) {
    if (!LiveLocked(m)) return;
    // Popups go first, while the item list can still be read. A command's null popup, or one
    // already destroyed, is turned away by the check above.
    for (auto& item : m->items) DestroyLocked(item.popup);
    gMenus.erase(m);
    delete m;
}

HMENU CopyLocked(const std::vector<MenuItem>& items) {
    auto* m = new MenuObject;
    gMenus.insert(m);
    for (const MenuItem& i : items) {
        HMENU popup = nullptr;
        // The copy is deep, so changing or destroying it leaves the source alone. An item whose
        // popup is dead is copied with a null popup.
        if (LiveLocked(i.popup)) popup = CopyLocked(i.popup->items);
        m->items.push_back({i.id, i.text, popup, i.state});
    }
    return m;
}

// Index of the item, or -1.
int FindLocked(HMENU menu, UINT position, UINT flags) {
    // Unlike FindItemLocked this looks at one level only, since the caller erases the item by its
    // index in this menu.
    if (flags & MF_BYPOSITION) return position < menu->items.size() ? static_cast<int>(position) : -1;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        if (!menu->items[i].popup && menu->items[i].id == position) return static_cast<int>(i);
    }
    return -1;
}

// The item by command anywhere below menu (popups searched depth first), or by position.
MenuItem* FindItemLocked(HMENU menu, UINT item, UINT flags) {
    if (!LiveLocked(menu)) return nullptr;
    if (flags & MF_BYPOSITION) return item < menu->items.size() ? &menu->items[item] : nullptr;
    for (MenuItem& i : menu->items) {
        // Popup items are passed over because their id is not a command. With duplicate ids the
        // first in depth-first order wins.
        if (!i.popup && i.id == item && !(i.state & MF_SEPARATOR)) return &i;
        if (i.popup) {
            if (MenuItem* found = FindItemLocked(i.popup, item, flags)) return found;
        }
    }
    return nullptr;
}

bool IsSeparator(const MenuItem& i) {
    return (i.state & MF_SEPARATOR) || (i.id == 0 && i.text.empty() && !i.popup);
}

std::vector<MenuView> SnapshotLocked(HMENU menu) {
    std::vector<MenuView> out;
    if (!LiveLocked(menu)) return out;
    for (const MenuItem& i : menu->items) {
        MenuView v;
        // A popup has no command to report, so its id is hidden from the host.
        v.id = i.popup ? 0 : i.id;
        v.text = i.text;
        // Both forms of separator come out as MF_SEPARATOR, so users of the view test a single
        // bit.
        v.state = (i.state & (MF_GRAYED | MF_DISABLED)) | (IsSeparator(i) ? MF_SEPARATOR : 0);
        v.popup = i.popup != nullptr;
        if (i.popup) v.items = SnapshotLocked(i.popup);
        out.push_back(std::move(v));
    }
    return out;
}

// The command of a choice when it names a live, enabled command item of the view.
bool Choosable(const std::vector<MenuView>& items, UINT id) {
    // Checks the snapshot the host was shown, not the live menu, which may have changed meanwhile.
    // With duplicate ids one selectable match is enough.
    for (const MenuView& v : items) {
        if (v.popup) {
            if (Choosable(v.items, id)) return true;
        } else if (v.id == id && v.Selectable()) {
            return true;
        }
    }
    return false;
}

std::vector<MenuItem> StandardSystemMenu() {
    return {{SC_RESTORE, "Restore", nullptr},   {SC_MOVE, "Move", nullptr},         {SC_SIZE, "Size", nullptr},
            {SC_MINIMIZE, "Minimize", nullptr}, {SC_MAXIMIZE, "Maximize", nullptr}, {SC_CLOSE, "Close", nullptr}};
}

bool Remove(HMENU menu, UINT position, UINT flags, bool destroyPopup) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!LiveLocked(menu)) return false;
    int i = FindLocked(menu, position, flags);
    if (i < 0) return false;
    // Must come before the erase, which drops the item holding the handle. RemoveMenu skips this,
    // and the popup stays live for its caller to reuse or destroy.
    if (destroyPopup) DestroyLocked(menu->items[static_cast<size_t>(i)].popup);
    menu->items.erase(menu->items.begin() + i);
    return true;
}

}  // namespace

HMENU CreateMenu() {
    std::lock_guard<std::mutex> lock(gMutex);
    return CopyLocked({});
}

bool DestroyMenu(HMENU menu) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!LiveLocked(menu)) return false;
    DestroyLocked(menu);
    return true;
}

bool AppendMenuA(HMENU menu, UINT flags, uintptr_t idOrPopup, const char* text) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!LiveLocked(menu)) return false;
    HMENU popup = (flags & MF_POPUP) ? reinterpret_cast<HMENU>(idOrPopup) : nullptr;
    // A popup must be live when it is attached; from then on destroying this menu destroys it too.
    if ((flags & MF_POPUP) && !LiveLocked(popup)) return false;
    menu->items.push_back({popup ? 0u : static_cast<UINT>(idOrPopup), text ? text : "", popup,
                           flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)});
    return true;
}

int EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    std::lock_guard<std::mutex> lock(gMutex);
    MenuItem* i = FindItemLocked(menu, item, flags);
    if (!i) return -1;
    const UINT previous = i->state & (MF_GRAYED | MF_DISABLED);
    // The mask keeps lookup flags out of the state: flags 0x0401 (by position, greyed) stores
    // 0x0001 and leaves a separator bit untouched.
    i->state = (i->state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return static_cast<int>(previous);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    std::lock_guard<std::mutex> lock(gMutex);
    MenuItem* i = FindItemLocked(menu, item, flags);
    if (!i) return kNoMenuItem;
    UINT state = i->state & (MF_GRAYED | MF_DISABLED);
    if (IsSeparator(*i)) state |= MF_SEPARATOR;
    // A popup with 3 items and no other bits gives 0x0310. The count is cut to eight bits, so 256
    // items read as 0.
    if (LiveLocked(i->popup)) state |= MF_POPUP | (static_cast<UINT>(i->popup->items.size() & 0xFF) << 8);
    return state;
}

std::vector<MenuView> SnapshotMenu(HMENU menu) {
    std::lock_guard<std::mutex> lock(gMutex);
    return SnapshotLocked(menu);
}

bool DrawMenuBar(HWND hwnd) {
    if (!IsWindow(hwnd)) return false;
    SyncHostWindow(hwnd);
    return true;
}

int TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    if (!IsWindow(owner)) return 0;
    MenuTrack track;
    track.hwnd = owner;
    track.items = SnapshotMenu(menu);
    // An empty or dead menu ends here, before the owner has been sent a message.
    if (track.items.empty()) return 0;
    track.x = x;
    track.y = y;
    const bool notify = !(flags & TPM_NONOTIFY);
    if (notify) {
        SendMessageA(owner, WM_ENTERMENULOOP, 1, 0);
        SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        // The owner may have greyed items on WM_INITMENUPOPUP.
        track.items = SnapshotMenu(menu);
    }
    UINT chosen = GetBackend().TrackMenu(track);
    // An id that is unknown, greyed or a separator in the snapshot counts as no choice.
    if (!Choosable(track.items, chosen)) chosen = 0;
    // Sent whether or not something was chosen, so it pairs with WM_ENTERMENULOOP, and before the
    // command is posted.
    if (notify) SendMessageA(owner, WM_EXITMENULOOP, 1, 0);
    if (flags & TPM_RETURNCMD) return static_cast<int>(chosen);
    if (chosen == 0) return 0;
    PostMessageA(owner, WM_COMMAND, chosen, 0);
    return 1;
}

void RunMenuBarLoop(HWND hwnd, char mnemonic, bool byMouse) {
    HMENU bar = GetMenu(hwnd);
    if (!bar) return;
    if (mnemonic != 0) {
        // Alt with a letter no item of the bar answers to opens nothing.
        const char wanted = ParseMenuText(std::string("&") + mnemonic).mnemonic;
        bool found = false;
        for (const MenuView& v : SnapshotMenu(bar)) found = found || (!v.Separator() && ParseMenuText(v.text).mnemonic == wanted);
        if (!found) return;
    }
    SendMessageA(hwnd, WM_ENTERMENULOOP, 0, 0);
    SendMessageA(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    MenuTrack track;
    track.hwnd = hwnd;
    track.bar = true;
    track.byMouse = byMouse;
    track.mnemonic = mnemonic;
    // Taken after WM_INITMENU, so items the window enables or greys there are shown that way.
    track.items = SnapshotMenu(bar);
    // A bar that turns out empty skips the tracking, but WM_EXITMENULOOP still follows.
    UINT chosen = track.items.empty() ? 0 : GetBackend().TrackMenu(track);
    if (!Choosable(track.items, chosen)) chosen = 0;
    SendMessageA(hwnd, WM_EXITMENULOOP, 0, 0);
    if (chosen != 0) PostMessageA(hwnd, WM_COMMAND, chosen, 0);
}

bool DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, true); }

bool RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, false); }

int GetMenuItemCount(HMENU menu) {
    std::lock_guard<std::mutex> lock(gMutex);
    return LiveLocked(menu) ? static_cast<int>(menu->items.size()) : -1;
}

std::vector<UINT> GetMenuItemIds(HMENU menu) {
    std::lock_guard<std::mutex> lock(gMutex);
    std::vector<UINT> ids;
    if (LiveLocked(menu)) {
        for (auto& i : menu->items) ids.push_back(i.id);
    }
    return ids;
}

void RegisterMenuResource(HINSTANCE module, uint16_t id, const std::vector<MenuItem>& items) {
    std::lock_guard<std::mutex> lock(gMutex);
    std::vector<MenuItem>& slot = gResources[{module, id}];
    // A template owns its popups: the ones a new registration no longer names go.
    for (const MenuItem& old : slot) {
        bool kept = false;
        // Popups are compared by handle, so one named again by the new items survives. This has to
        // run before slot is overwritten, as the old handles are read from it.
        for (const MenuItem& item : items) kept = kept || item.popup == old.popup;
        if (!kept) DestroyLocked(old.popup);
    }
    slot = items;
}

HMENU LoadMenuA(HINSTANCE module, uintptr_t id) {
    // Larger values would be cut by the 16-bit key: 0x10001 would find the menu with id 1.
    if (id > 0xFFFF) return nullptr;
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gResources.find({module, static_cast<uint16_t>(id)});
    return it == gResources.end() ? nullptr : CopyLocked(it->second);
}

bool SetMenu(HWND hwnd, HMENU menu) {
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.Live(hwnd)) return false;
    // The handle is stored unchecked and the window does not take ownership; a dead menu later
    // shows as an empty snapshot.
    hwnd->menu = menu;
    return true;
}

HMENU GetMenu(HWND hwnd) {
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.Live(hwnd) ? hwnd->menu : nullptr;
}

HMENU GetSystemMenu(HWND hwnd, bool revert) {
    WindowState& s = State();
    std::lock_guard<std::mutex> windows(s.mutex);
    if (!s.Live(hwnd)) return nullptr;
    // Window mutex first, then gMutex. Code that took them the other way round could deadlock with
    // this.
    std::lock_guard<std::mutex> lock(gMutex);
    if (revert) {
        DestroyLocked(hwnd->systemMenu);
        // The standard menu is not rebuilt here; the next call without revert makes a new copy.
        hwnd->systemMenu = nullptr;
        return nullptr;
    }
    // Testing for a live menu, not just for null, also covers a system menu the program has
    // destroyed itself.
    if (!LiveLocked(hwnd->systemMenu)) hwnd->systemMenu = CopyLocked(StandardSystemMenu());
    return hwnd->systemMenu;
}

}  // namespace platform
