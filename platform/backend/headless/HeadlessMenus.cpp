/*
 * Plays the user's part in menus from a queue of scripted answers. Tests queue commands or key
 * lists, and TrackHeadlessMenu records each menu and takes the oldest answer. One mutex guards
 * both the queue and the record.
 */
#include "platform/backend/headless/HeadlessMenus.h"

#include <deque>
#include <mutex>

#include "platform/win/KeyState.h"
#include "platform/win/MenuNavigator.h"

namespace platform {

namespace {

struct Answer {
    UINT command = 0;
    std::vector<int> keys;
    bool byKeys = false;
};

struct MenuScript {
    std::mutex mutex;
    std::deque<Answer> answers;
    std::vector<MenuTrack> tracked;
};

MenuScript& Script() {
    static MenuScript script;
    return script;
}

bool IsNavigationKey(int key) {
    constexpr int kF10 = 0x79;
    // The virtual key codes run left, up, right, down (0x25 to 0x28), so one range covers the four
    // arrows.
    return (key >= VK_LEFT && key <= VK_DOWN) || key == VK_RETURN || key == VK_ESCAPE || key == VK_MENU || key == kF10;
}

}  // namespace

void AnswerMenu(UINT command) {
    std::lock_guard<std::mutex> lock(Script().mutex);
    Script().answers.push_back({command, {}, false});
}

void AnswerMenuKeys(const std::vector<int>& keys) {
    std::lock_guard<std::mutex> lock(Script().mutex);
    Script().answers.push_back({0, keys, true});
}

std::vector<MenuTrack> TrackedMenus() {
    std::lock_guard<std::mutex> lock(Script().mutex);
    return Script().tracked;
}

void ResetMenus() {
    std::lock_guard<std::mutex> lock(Script().mutex);
    Script().answers.clear();
    Script().tracked.clear();
}

UINT TrackHeadlessMenu(const MenuTrack& track) {
    Answer answer;
    {
        // The lock covers only the shared script; the keys are played on a copy of the answer
        // after it is released.
        std::lock_guard<std::mutex> lock(Script().mutex);
        Script().tracked.push_back(track);
        // The menu is already recorded here, so unanswered menus also show up in TrackedMenus.
        if (Script().answers.empty()) return 0;
        answer = Script().answers.front();
        Script().answers.pop_front();
    }
    if (!answer.byKeys) return answer.command;
    MenuNavigator menu(track.items, track.bar, track.mnemonic);
    for (int key : answer.keys) {
        // Keys left over once the menu has chosen or closed are dropped.
        if (menu.Result() != MenuNavigator::Outcome::Open) break;
        if (IsNavigationKey(key)) {
            menu.Key(key);
        } else {
            menu.Char(static_cast<char>(key));
        }
    }
    return menu.Result() == MenuNavigator::Outcome::Chosen ? menu.Chosen() : 0;
}

}  // namespace platform
