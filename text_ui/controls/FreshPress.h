#pragma once
// Tells the left press a player makes on items that have just come up from the
// press that was already made when they came: a button still held then, or a
// press the device reported in the same poll, belongs to what was on the
// screen before. The items ask once they appear and at each hit test after.
namespace pmk {

class MouseDevice;

class FreshPress {
public:
    // The items came up now.
    void Arm(const MouseDevice* mouse);
    // True when the left button went down in this poll, after the items came.
    bool Take(const MouseDevice* mouse);

private:
    bool stale_ = false;  // a press from before is not yet let go
};

}  // namespace pmk
