#include "platform/win/Menu.h"

#include <map>
#include <mutex>
#include <set>

#include "platform/win/WindowInternal.h"

namespace platform {

struct MenuObject {
    std::vector<MenuItem> items;
};

namespace {

std::mutex gMutex;
std::set<HMENU> gMenus;
std::map<std::pair<HINSTANCE, uint16_t>, std::vector<MenuItem>> gResources;

bool LiveLocked(HMENU m) { return m && gMenus.count(m) != 0; }

void DestroyLocked(HMENU m) {
    if (!LiveLocked(m)) return;
    for (auto& item : m->items) DestroyLocked(item.popup);
    gMenus.erase(m);
    delete m;
}

HMENU CopyLocked(const std::vector<MenuItem>& items) {
    auto* m = new MenuObject;
    gMenus.insert(m);
    for (const MenuItem& i : items) {
        HMENU popup = nullptr;
        if (LiveLocked(i.popup)) popup = CopyLocked(i.popup->items);
        m->items.push_back({i.id, i.text, popup});
    }
    return m;
}

// Index of the item, or -1.
int FindLocked(HMENU menu, UINT position, UINT flags) {
    if (flags & MF_BYPOSITION) return position < menu->items.size() ? static_cast<int>(position) : -1;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        if (!menu->items[i].popup && menu->items[i].id == position) return static_cast<int>(i);
    }
    return -1;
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
    if ((flags & MF_POPUP) && !LiveLocked(popup)) return false;
    menu->items.push_back({popup ? 0u : static_cast<UINT>(idOrPopup), text ? text : "", popup});
    return true;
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
    gResources[{module, id}] = items;
}

HMENU LoadMenuA(HINSTANCE module, uintptr_t id) {
    if (id > 0xFFFF) return nullptr;
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gResources.find({module, static_cast<uint16_t>(id)});
    return it == gResources.end() ? nullptr : CopyLocked(it->second);
}

bool SetMenu(HWND hwnd, HMENU menu) {
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.Live(hwnd)) return false;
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
    std::lock_guard<std::mutex> lock(gMutex);
    if (revert) {
        DestroyLocked(hwnd->systemMenu);
        hwnd->systemMenu = nullptr;
        return nullptr;
    }
    if (!LiveLocked(hwnd->systemMenu)) hwnd->systemMenu = CopyLocked(StandardSystemMenu());
    return hwnd->systemMenu;
}

}  // namespace platform
