#pragma once
// What a clickable control tells the outside world: a clicked value through
// its container, sounds for enter, leave and click, flags the script watches,
// and a command hook. Push buttons, toggle buttons, bars and button items
// share it, and the decide-key timer of the push behaviour.
#include <cstdint>
#include <memory>
#include <string>

namespace pmk {

class UiContainer;
class UiElement;

struct ControlActionRecord {
    std::string argument;  // "" = none
    int32_t value = 0;
    std::string command;
    // Cells owned by the caller (the script), or null.
    int32_t* clickedFlag = nullptr;
    int32_t* hoverFlag = nullptr;
    int32_t* leaveFlag = nullptr;
    std::string clickSound;
    std::string enterSound;
    std::string leaveSound;
    int32_t clickNumber = -1;  // -1 none
    int32_t enterNumber = -1;
    int32_t leaveNumber = -1;
};

// Builds a record from SetNotify's arguments: strings copied (empty or null =
// none); a sound given by name plays as number 0. Null when out of memory.
std::unique_ptr<ControlActionRecord> MakeActionRecord(const char* argument, int32_t value, const char* command,
                                                      int32_t* clickedFlag, int32_t* hoverFlag, int32_t* leaveFlag,
                                                      const char* clickSound, const char* enterSound,
                                                      const char* leaveSound, int32_t clickNumber, int32_t enterNumber,
                                                      int32_t leaveNumber);

// Hover flag 1, leave flag 0, the enter sound (or the container's -3).
void NotifyEnter(UiContainer* owner, ControlActionRecord* record);
// Hover flag 0, leave flag 1, and with sound the leave sound (or -2).
void NotifyLeave(UiContainer* owner, ControlActionRecord* record, bool withSound);
// The click of every button: false without an owner. A user word >= 0 becomes
// the clicked value; the click sound (or -4), the clicked flag and the command.
bool NotifyClick(UiElement& element, ControlActionRecord* record);

// A decide-key press that ends 100 ms later: pending is a flag of its own so
// that any tick, 0 and the 2^32 wrap included, is a valid press time.
class DecideKeyTimer {
public:
    static constexpr uint32_t kHoldMs = 100;
    void Start(uint32_t now) {
        pending_ = true;
        releaseAt_ = now + kHoldMs;
    }
    void Clear() { pending_ = false; }
    bool Pending() const { return pending_; }
    // Pending and strictly past the release time.
    bool Due(uint32_t now) const { return pending_ && static_cast<int32_t>(now - releaseAt_) > 0; }

private:
    bool pending_ = false;
    uint32_t releaseAt_ = 0;
};

}  // namespace pmk
