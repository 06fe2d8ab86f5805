/*
 * Hands the system bar's layout parts their hints and keeps one state per button beside a plain
 * pointer to its part. The two arrays are independent: a state is recorded even when no part
 * stands behind it, and taking or clearing parts leaves the states as they were.
 */
#include "adv/tgs/SystemButtons.h"

#include <algorithm>

namespace pmk {

const char* const SystemButtons::kHints[kCount] = {
    "\x83\x4e\x83\x43\x83\x62\x83\x4e\x83\x5a\x81\x5b\x83\x75",                  // quick save
    "\x83\x4e\x83\x43\x83\x62\x83\x4e\x83\x8d\x81\x5b\x83\x68",                  // quick load
    "\x91\x4f\x82\xcc\x91\x49\x91\xf0\x8e\x88\x82\xc9\x96\xdf\x82\xe9",          // back to the previous choice
    "\x83\x5a\x81\x5b\x83\x75",                                                  // save
    "\x83\x8d\x81\x5b\x83\x68",                                                  // load
    "\x8e\x9f\x82\xcc\x91\x49\x91\xf0\x8e\x88\x82\xdc\x82\xc5\x83\x58\x83\x4c\x83\x62\x83\x76",  // skip
    "\x83\x49\x81\x5b\x83\x67\x83\x76\x83\x8c\x83\x43",                          // auto play
    "\x83\x65\x83\x4c\x83\x58\x83\x67\x97\x9a\x97\xf0",                          // text history
    "\x8a\xc2\x8b\xab\x90\xdd\x92\xe8",                                          // settings
    "\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x82\xf0\x8f\xc1\x8b\x8e",          // erase the window
};

// The slots are emptied first, so a layout of 7 parts taken after one of 10 leaves buttons 7-9
// null instead of pointing at the old parts. A null entry still counts in the returned number.
int SystemButtons::Take(const std::vector<SystemButton*>& parts) {
    Clear();
    const int n = static_cast<int>(std::min<size_t>(parts.size(), kCount));
    for (int i = 0; i < n; ++i) {
        buttons_[static_cast<size_t>(i)] = parts[static_cast<size_t>(i)];
        if (parts[static_cast<size_t>(i)]) parts[static_cast<size_t>(i)]->SetHint(kHints[i]);
    }
    return n;
}

void SystemButtons::Clear() { buttons_.fill(nullptr); }

int SystemButtons::SetState(int32_t button, int32_t state) {
    if (button < 0 || button >= kCount) return 1;
    const auto i = static_cast<size_t>(button);
    SystemButton* b = buttons_[i];
    if (b) {
        if (state < 2) {
            if (b->IsToggle()) b->SetChecked(false);
            b->SetEnabled(state != 0);
        } else {
            // The old state is read here, before the last step overwrites it: going from 0 to 2
            // has to enable the part as well, while going from 1 to 2 finds it enabled already.
            if (states_[i] == 0) b->SetEnabled(true);
            if (b->IsToggle()) b->SetChecked(true);
        }
    }
    states_[i] = static_cast<uint8_t>(std::clamp(state, 0, 2));
    return 0;
}

void SystemButtons::SetVisible(bool visible) {
    for (SystemButton* b : buttons_) {
        if (b) b->SetVisible(visible);
    }
}

bool SystemButtons::AnyUnderPointer() const {
    return std::any_of(buttons_.begin(), buttons_.end(),
                       [](const SystemButton* b) { return b && b->IsUnderPointer(); });
}

}  // namespace pmk
