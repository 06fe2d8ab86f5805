/*
 * Collects keyboard, mouse and joystick events into one shared, locked state and hands it to
 * pollers. The feeding functions store an event under the lock, pass keys and the first three
 * mouse buttons on to the virtual key state, and then call NoteHostInput with the lock released.
 * Readers get copies, and mouse movement, wheel and short presses are consumed by the take that
 * reads them. Button presses and focus gains draw numbers from one counter, so a reader can tell
 * which presses came after the window got the focus.
 */
#include "platform/input/InputSource.h"

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/backend/HostEvents.h"
#include "platform/win/Cursor.h"
#include "platform/win/KeyState.h"
#include "platform/win/Message.h"
#include "platform/win/ScanCodeMap.h"

namespace platform {
namespace {

// Each field is read and written with lock held. The focus flag, loss count and press modifiers
// are separate atomics, so they can be read without it.
struct Source {
    std::mutex lock;
    std::array<uint8_t, 256> scan{};
    MouseSample mouse;
    // When each button last went down since the previous take (0: not since), in input serials:
    // a tap between two takes reads down once.
    uint64_t pressedSinceTake[4] = {};
    uint64_t serial64 = 0;       // bumped by every press and every focus gain
    uint64_t focusGainedAt = 0;
    // Where the pointer was at the first press the position has not taken yet.
    bool pressPointPending = false;
    int pressX = 0;
    int pressY = 0;
    std::array<std::optional<JoystickSnapshot>, kMaxJoysticks> joysticks;
    // Last number given to an attached joystick; unrelated to serial64, which orders presses and
    // focus gains.
    uint32_t serial = 0;
};

// Built on first use, so it is ready even if called during another file's static initialisation.
Source& S() {
    static Source s;
    return s;
}

// The modifiers each virtual key's last press came with; written before the press shows in the
// key state, so a reader that sees the press sees them.
std::array<std::atomic<uint8_t>, 256> gPressModifiers{};

// The high bit of GetKeyState (0x8000) means the key is down.
uint8_t ModifiersDown() {
    uint8_t m = 0;
    if (GetKeyState(VK_SHIFT) & 0x8000) m |= kPressShift;
    if (GetKeyState(VK_CONTROL) & 0x8000) m |= kPressControl;
    if (GetKeyState(VK_MENU) & 0x8000) m |= kPressAlt;
    return m;
}

std::atomic<bool> gFocused{true};
std::atomic<uint32_t> gFocusLosses{0};

// Indexed by button number; button 3 has no entry, so it shows up only in the mouse sample.
constexpr int kButtonVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};

}  // namespace

// Records the scan code, then derives the virtual key's state from it. A scan code that maps to no
// virtual key (0) still shows in GetScanCodeState.
void SetScanCodeDown(uint8_t scanCode, bool down) {
    Source& s = S();
    bool otherHolds = false;
    uint8_t vk = static_cast<uint8_t>(MapVirtualKeyA(scanCode, MAPVK_VSC_TO_VK));
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.scan[scanCode] = down ? 0x80 : 0;
        if (!down && vk != 0) {
            // The released key's own entry is already 0 here, so a hit means a different key with
            // the same virtual key is still held.
            for (const KeyTableRow& row : kKeyTable) {
                if (row.virtualKey == vk && s.scan[row.scanCode]) otherHolds = true;
            }
        }
    }
    // Auto-repeat finds the key already down and leaves the first press's modifiers alone. A Shift
    // press does not count itself, because SetKeyDown runs only afterwards.
    if (vk != 0 && down && !(GetKeyState(vk) & 0x8000))
        gPressModifiers[vk].store(ModifiersDown(), std::memory_order_release);
    // Releasing one of two keys that share the virtual key leaves it down, and is no press.
    if (vk != 0 && !otherHolds) SetKeyDown(vk, down);
    NoteHostInput();
}

// The cast keeps the index within the 256 entries. The acquire load pairs with the release store
// in SetScanCodeDown.
uint8_t PressModifiers(int vk) { return gPressModifiers[static_cast<uint8_t>(vk)].load(std::memory_order_acquire); }

void GetScanCodeState(uint8_t state[256]) {
    Source& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    for (size_t i = 0; i < 256; ++i) state[i] = s.scan[i];
}

// dx and dy are emptied by each take, while x and y keep summing: moves of 5 and -2 give dx 3
// once, and x stays 3 higher.
void AddMouseMotion(int32_t dx, int32_t dy) {
    {
        Source& s = S();
        std::lock_guard<std::mutex> guard(s.lock);
        s.mouse.dx += dx;
        s.mouse.dy += dy;
        s.mouse.x += dx;
        s.mouse.y += dy;
    }
    NoteHostInput();
}

void SetMouseButton(int button, bool down) {
    if (button < 0 || button > 3) return;
    int x = 0;
    int y = 0;
    // Read before the lock is taken, so the cursor code does not run with it held.
    if (down) GetCursorPos(&x, &y);
    {
        Source& s = S();
        std::lock_guard<std::mutex> guard(s.lock);
        s.mouse.buttons[button] = down;
        // Later presses do not move the point; the first one stands until TakePressPoint collects
        // it.
        if (down && !s.pressPointPending) {
            s.pressPointPending = true;
            s.pressX = x;
            s.pressY = y;
        }
        // A press while another application holds the input is not the game's to read.
        if (down && gFocused.load(std::memory_order_acquire)) s.pressedSinceTake[button] = ++s.serial64;
    }
    if (button < 3) SetKeyDown(kButtonVk[button], down);
    NoteHostInput();
}

void AddMouseWheel(int32_t delta) {
    {
        Source& s = S();
        std::lock_guard<std::mutex> guard(s.lock);
        s.mouse.wheel += delta;
    }
    NoteHostInput();
}

// Copies the sample and empties its relative parts under one lock, so motion arriving meanwhile
// lands wholly in this take or the next.
MouseSample TakeMouseSample() {
    Source& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    MouseSample out = s.mouse;
    for (int b = 0; b < 4; ++b) {
        // A button pressed and released between takes has buttons[b] false but a nonzero serial,
        // say 7: this take reports it down, the next one up.
        out.buttons[b] = out.buttons[b] || s.pressedSinceTake[b] != 0;
        s.pressedSinceTake[b] = 0;
    }
    s.mouse.dx = 0;
    s.mouse.dy = 0;
    s.mouse.wheel = 0;
    return out;
}

bool TakePressPoint(int* x, int* y) {
    Source& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    // Tests and clears the flag in one step, so a press point is handed out once; x and y stay
    // untouched when there is none.
    if (!std::exchange(s.pressPointPending, false)) return false;
    *x = s.pressX;
    *y = s.pressY;
    return true;
}

// With keepPressesAfter 5, a press numbered 4 is dropped and one numbered 6 stays. Passing
// FocusGainSerial() keeps just the presses made since the focus came. Held buttons and the summed
// x and y are not changed.
void RestartMouseSample(uint64_t keepPressesAfter) {
    Source& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    for (uint64_t& pressed : s.pressedSinceTake) {
        if (pressed <= keepPressesAfter) pressed = 0;
    }
    s.mouse.dx = 0;
    s.mouse.dy = 0;
    s.mouse.wheel = 0;
}

// Mouse presses made without the focus do not advance it, nor do releases, movement or keyboard
// keys.
uint64_t InputSerial() {
    Source& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.serial64;
}

uint64_t FocusGainSerial() {
    Source& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.focusGainedAt;
}

// Takes the lowest free index and returns it, or -1 when all 16 are occupied. The new serial lets
// a reader notice that a different stick now sits at an index it knew.
int AttachJoystick(const JoystickSpec& spec) {
    Source& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    for (int i = 0; i < kMaxJoysticks; ++i) {
        if (s.joysticks[i]) continue;
        JoystickSnapshot j;
        j.spec = spec;
        j.serial = ++s.serial;
        // A stick at rest sits in the middle of its range.
        j.x = static_cast<int32_t>((static_cast<int64_t>(spec.xMin) + spec.xMax) / 2);
        // Summed in 64 bits because two large 32-bit limits could overflow; limits 0 and 65535
        // give 32767.
        j.y = static_cast<int32_t>((static_cast<int64_t>(spec.yMin) + spec.yMax) / 2);
        s.joysticks[i] = j;
        return i;
    }
    return -1;
}

void DetachJoystick(int index) {
    if (index < 0 || index >= kMaxJoysticks) return;
    Source& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.joysticks[index].reset();
}

// Values are stored as given, without clamping to the spec's range; an empty index is ignored.
void SetJoystickAxes(int index, int32_t x, int32_t y) {
    if (index < 0 || index >= kMaxJoysticks) return;
    {
        Source& s = S();
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.joysticks[index]) return;
        s.joysticks[index]->x = x;
        s.joysticks[index]->y = y;
    }
    NoteHostInput();
}

void SetJoystickButton(int index, int button, bool down) {
    if (index < 0 || index >= kMaxJoysticks || button < 0 || button >= kMaxJoystickButtons) return;
    {
        Source& s = S();
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.joysticks[index]) return;
        s.joysticks[index]->buttons.set(static_cast<size_t>(button), down);
    }
    NoteHostInput();
}

void SetJoystickPov(int index, uint32_t pov) {
    // Accepts 0 to 35999 or the centred value; 36000, a full turn, is refused and the old position
    // stays.
    if (index < 0 || index >= kMaxJoysticks || (pov != kPovCentred && pov >= 36000)) return;
    {
        Source& s = S();
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.joysticks[index]) return;
        s.joysticks[index]->pov = pov;
    }
    NoteHostInput();
}

// The snapshot is copied whole under the lock, so axes and buttons belong together. A null out
// just asks whether a stick is attached.
bool GetJoystick(int index, JoystickSnapshot* out) {
    if (index < 0 || index >= kMaxJoysticks) return false;
    Source& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.joysticks[index]) return false;
    if (out) *out = *s.joysticks[index];
    return true;
}

void SetInputFocus(bool focused) {
    bool was = false;
    {
        // Under the lock with the presses: none is kept from before a loss, each is ordered against a gain.
        Source& s = S();
        std::lock_guard<std::mutex> guard(s.lock);
        // The exchange yields the previous state, so repeating the same state neither counts
        // another loss nor takes a new serial.
        was = gFocused.exchange(focused, std::memory_order_acq_rel);
        if (was && !focused) {
            for (uint64_t& pressed : s.pressedSinceTake) pressed = 0;
        } else if (!was && focused) {
            // Takes its own number: if the gain is 8, the next press is 9 and compares as later.
            s.focusGainedAt = ++s.serial64;
        }
    }
    if (was && !focused) gFocusLosses.fetch_add(1, std::memory_order_acq_rel);
    if (was != focused) NoteHostInput();
}

bool HasInputFocus() { return gFocused.load(std::memory_order_acquire); }
uint32_t GetFocusLossCount() { return gFocusLosses.load(std::memory_order_acquire); }

// Returns input to its starting state, with the focus held. The joystick serial and the focus loss
// count keep running, so a stick attached afterwards still differs from earlier ones.
void ResetInputSource() {
    Source& s = S();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.scan.fill(0);
        s.mouse = MouseSample{};
        for (uint64_t& pressed : s.pressedSinceTake) pressed = 0;
        s.serial64 = 0;
        s.focusGainedAt = 0;
        s.pressPointPending = false;
        for (auto& j : s.joysticks) j.reset();
    }
    gFocused.store(true);
    for (auto& m : gPressModifiers) m.store(0, std::memory_order_release);
    ResetKeyState();
}

}  // namespace platform
