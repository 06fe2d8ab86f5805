/*
 * Holds the state of each virtual key as three flag bits in one atomic byte, with no lock.
 * SetKeyDown and SetKeyToggle write the bits; GetAsyncKeyState reads and consumes the pressed bit,
 * while GetKeyState only reads. MakeKeyLParam is separate and just packs its arguments.
 */
#include "platform/win/KeyState.h"

#include <array>
#include <atomic>

#include "platform/backend/HostEvents.h"

namespace platform {
namespace {

constexpr uint8_t kDown = 0x80;
constexpr uint8_t kPressedSinceQuery = 0x01;
constexpr uint8_t kToggle = 0x02;

// One atomic byte per key, so the window thread's writes and the game
// thread's reads never tear and a press is never lost between them.
std::array<std::atomic<uint8_t>, 256> gKeys{};

// The cast keeps the index within the 256 entries; a vk above 255 wraps.
std::atomic<uint8_t>& Key(int vk) { return gKeys[static_cast<uint8_t>(vk)]; }

}  // namespace

int16_t GetAsyncKeyState(int vk) {
    // Reading and clearing in one atomic step means a press arriving in between is reported by
    // this call or the next.
    uint8_t old = Key(vk).fetch_and(static_cast<uint8_t>(~kPressedSinceQuery), std::memory_order_acq_rel);
    uint16_t result = 0;
    if (old & kDown) result |= 0x8000;
    if (old & kPressedSinceQuery) result |= 0x0001;
    return static_cast<int16_t>(result);
}

int16_t GetKeyState(int vk) {
    uint8_t s = Key(vk).load(std::memory_order_acquire);
    uint16_t result = 0;
    if (s & kDown) result |= 0x8000;
    if (s & kToggle) result |= 0x0001;
    return static_cast<int16_t>(result);
}

void SetKeyDown(int vk, bool down) {
    std::atomic<uint8_t>& k = Key(vk);
    uint8_t old = k.load(std::memory_order_relaxed);
    uint8_t next;
    do {
        if (down) {
            next = old | kDown | kPressedSinceQuery;
            // Only the change from up to down flips the toggle, so auto-repeat leaves it alone.
            // From 0x00: press 0x83, release 0x03, press again 0x81.
            if (!(old & kDown)) next ^= kToggle;
        } else {
            next = old & static_cast<uint8_t>(~kDown);
        }
    } while (!k.compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_relaxed));
}

void SetKeyToggle(int vk, bool on) {
    if (on) {
        Key(vk).fetch_or(kToggle, std::memory_order_acq_rel);
    } else {
        Key(vk).fetch_and(static_cast<uint8_t>(~kToggle), std::memory_order_acq_rel);
    }
}

void ResetKeyState() {
    for (auto& k : gKeys) k.store(0, std::memory_order_release);
}

intptr_t MakeKeyLParam(uint16_t repeatCount, uint8_t scanCode, bool extended, bool previousDown, bool released) {
    // Releasing a key with scan code 0x1E, repeat count 1 and previousDown set gives 0xC01E0001.
    uint32_t v = repeatCount | (static_cast<uint32_t>(scanCode) << 16);
    if (extended) v |= 1u << 24;
    if (previousDown) v |= 1u << 30;
    if (released) v |= 1u << 31;
    return static_cast<intptr_t>(v);
}

}  // namespace platform
