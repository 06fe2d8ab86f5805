#pragma once
// How a message box a host draws itself answers: its buttons for the box's
// type, which one Return starts on, what Escape and the close box mean, and
// the focus moved by the arrows and Tab. Kept apart from drawing so every
// host answers by the same rules.
#include <cstddef>
#include <vector>

#include "platform/win/Window.h"

namespace platform {

struct MessageBoxButton {
    int id;             // IDOK, IDCANCEL, ...
    const char* label;  // Shift-JIS
};

// The buttons of a box type (MB_OK ... MB_RETRYCANCEL) in their order; an unknown type has OK alone.
std::vector<MessageBoxButton> MessageBoxButtons(UINT type);

class MessageBoxNavigator {
public:
    // Focus starts on the default button: the second with MB_DEFBUTTON2, else the first.
    explicit MessageBoxNavigator(UINT type);

    // VK_RETURN and VK_SPACE answer with the focused button; VK_ESCAPE with Cancel, or the only
    // button; VK_LEFT/VK_UP and VK_RIGHT/VK_DOWN/VK_TAB (back with shift) move the focus round.
    void Key(int vk, bool shift = false);
    // A click on a button; an index out of range is outside them.
    void Click(int index);
    // The box's close box: as Escape. A box without Cancel (Yes/No, Abort/Retry/Ignore) stays up,
    // so a closed window never answers a question for the player.
    void Close();

    const std::vector<MessageBoxButton>& Buttons() const { return buttons_; }
    size_t DefaultIndex() const { return default_; }
    size_t Focused() const { return focused_; }
    bool Answered() const { return answer_ != 0; }
    // The chosen button's id once answered, else 0.
    int Answer() const { return answer_; }
    // What Escape and the close box answer; 0 where they answer nothing.
    int EscapeAnswer() const;

private:
    std::vector<MessageBoxButton> buttons_;
    size_t default_ = 0;
    size_t focused_ = 0;
    int answer_ = 0;
};

}  // namespace platform
