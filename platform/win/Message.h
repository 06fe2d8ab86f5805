#pragma once
// Per-thread message queues. Posted messages (and WM_QUIT, in order after
// what was posted before it) wait in the queue of the window's thread. A
// message sent from another thread blocks the sender until the window's
// thread has run the handler inside its next get, peek or modal wait; a
// sender runs messages sent to itself while it waits. Gets, peeks and waits
// pump the backend's host events first.
#include <cstdint>
#include <functional>

#include "platform/win/Window.h"

namespace platform {

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    uint32_t time;
    POINT pt;
};

inline constexpr UINT PM_NOREMOVE = 0;
inline constexpr UINT PM_REMOVE = 1;

// Queues to the window's thread (hwnd null: to the calling thread); false for a dead window.
bool PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues a message with no window to the thread; false when that thread has no queue.
bool PostThreadMessageA(uint32_t threadId, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs the window's procedure on its thread and returns its result; 0 for a dead window.
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues WM_QUIT (wParam = code) behind the calling thread's posted messages.
void PostQuitMessage(int exitCode);
// Runs pending sends, then takes (or looks at) the first posted message matching the filter.
bool PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Blocks until a matching message: 0 for WM_QUIT, -1 for a bad argument, a dead filter window or a
// failed host event source, else 1.
int GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Turns key presses into character messages posted behind them; true when one was posted.
bool TranslateMessage(const MSG* msg);
// Runs the message's window procedure; 0 without a live window.
LRESULT DispatchMessageA(const MSG* msg);
// Blocks until the calling thread has a posted or sent message (sends are run).
bool WaitMessage();
constexpr uint32_t QS_ALLINPUT = 0x04FF;
// With no handles (count 0, the only form offered): blocks in the host's event wait until host
// input comes (pumped on any thread), the calling thread has a message or is alerted
// (WAIT_OBJECT_0), or ms pass (WAIT_TIMEOUT). Host events that are not input do not end it.
uint32_t MsgWaitForMultipleObjects(uint32_t count, const void* const* handles, bool waitAll, uint32_t ms,
                                   uint32_t wakeMask);
// The same wait, where host input counts once it is newer than inputSeen (a HostInputCount
// reading taken when the input was last read), so input that came before the wait ends it at once.
uint32_t MsgWaitForInput(uint64_t inputSeen, uint32_t ms);
// Host input fed in so far by any thread: keys, buttons, wheel turns, pointer moves, sticks, focus,
// typed text and drops.
uint64_t HostInputCount();
// Counts one piece of host input and wakes the threads waiting for it.
void NoteHostInput();
// Ends the thread's event wait now, or its next one, as a message would, without queueing one;
// false for an id no thread has (0, 0xFFFFFFFF).
bool AlertThread(uint32_t threadId);
// Runs the messages sent to the calling thread from other threads (for modal waits).
void ProcessSentMessages();
// Runs work on a thread of its own and, until it returns, the messages sent to the calling thread:
// a host call that blocks (a box of the desktop) must not keep a logout from asking this thread's
// windows. Posted messages wait. Returns work's result.
int RunServingSends(const std::function<int()>& work);

}  // namespace platform
