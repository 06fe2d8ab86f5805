#include "platform/win/Accelerator.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace platform {

struct AccelTable {
    std::vector<ACCEL> entries;
};

namespace {

std::mutex gMutex;
// Loaded tables live as long as the process, like a module's resources.
std::map<std::pair<HINSTANCE, uint16_t>, std::unique_ptr<AccelTable>> gResources;

bool Down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// Alt as it was at the key: a loop reading its queue late finds Alt+Enter's keys already up.
bool AltAt(const MSG* msg) { return (msg->lParam & kKeyAltContext) != 0 || Down(VK_MENU); }

// Space, the digits and letters, the keypad's digits and signs, and the punctuation keys.
bool PrintableKey(WPARAM vk) {
    return vk == ' ' || (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') || (vk >= 0x60 && vk <= 0x6F) ||
           (vk >= 0xBA && vk <= 0xC0) || (vk >= 0xDB && vk <= 0xDF) || vk == 0xE2;
}

}  // namespace

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count) {
    if (!entries || count <= 0) return nullptr;
    return new AccelTable{std::vector<ACCEL>(entries, entries + count)};
}

bool DestroyAcceleratorTable(HACCEL table) {
    if (!table) return false;
    std::lock_guard<std::mutex> lock(gMutex);
    for (auto& r : gResources) {
        if (r.second.get() == table) return true;  // loaded tables live for the process
    }
    delete table;
    return true;
}

void RegisterAcceleratorResource(HINSTANCE module, uint16_t id, const std::vector<ACCEL>& entries) {
    std::lock_guard<std::mutex> lock(gMutex);
    std::unique_ptr<AccelTable>& slot = gResources[{module, id}];
    if (!slot) slot = std::make_unique<AccelTable>();
    slot->entries = entries;
}

HACCEL LoadAcceleratorsA(HINSTANCE module, uintptr_t id) {
    if (id > 0xFFFF) return nullptr;  // named resources are not used
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gResources.find({module, static_cast<uint16_t>(id)});
    return it == gResources.end() ? nullptr : it->second.get();
}

int TranslateAcceleratorA(HWND hwnd, HACCEL table, const MSG* msg) {
    if (!table || !msg || !hwnd) return 0;
    bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    bool charMsg = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!keyDown && !charMsg) return 0;
    for (const ACCEL& a : table->entries) {
        if (a.key != static_cast<uint16_t>(msg->wParam)) continue;
        if (a.fVirt & FVIRTKEY) {
            if (!keyDown) continue;
            const bool alt = AltAt(msg);
            if (Down(VK_SHIFT) != ((a.fVirt & FSHIFT) != 0) || Down(VK_CONTROL) != ((a.fVirt & FCONTROL) != 0) ||
                alt != ((a.fVirt & FALT) != 0)) {
                continue;
            }
        } else if (!charMsg) {
            continue;
        }
        SendMessageA(hwnd, WM_COMMAND, static_cast<WPARAM>(a.cmd) | (static_cast<WPARAM>(1) << 16), 0);
        return 1;
    }
    return 0;
}

bool TypesCharacter(const MSG* msg) {
    if (!msg || Down(VK_CONTROL) || AltAt(msg)) return false;
    if (msg->message == WM_KEYDOWN) return PrintableKey(msg->wParam);
    return msg->message == WM_CHAR && msg->wParam >= 0x20 && msg->wParam != 0x7F;
}

}  // namespace platform
