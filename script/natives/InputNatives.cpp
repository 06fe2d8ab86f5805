/*
 * Answers script calls about actions, keys, the mouse, the cursor and joystick 0 by asking the
 * input objects that gAppNativeServices hands out. Small lookup helpers fetch the device anew for
 * a call and give null when the services or the input manager are missing, so a native falls back
 * to a fixed answer instead of failing. Natives with several arguments read their slots first and
 * test Faulted() afterwards, before anything is changed. The one state kept here is the adapter of
 * the animated cursor, which must outlive its use by the mouse. Settings decide which key counts
 * as fast-forward.
 */
#include "script/natives/InputNatives.h"

#include <memory>

#include "display/items/RenderItemCursor.h"
#include "framework/input/ActionMap.h"
#include "framework/input/InputManager.h"
#include "framework/input/JoystickDevice.h"
#include "framework/input/KeyboardDevice.h"
#include "framework/input/MouseDevice.h"
#include "script/natives/AppNativeServices.h"
#include "script/natives/ScriptHandleTable.h"
#include "script/natives/SystemNatives.h"

namespace pmk {

namespace {

// Keyboard key numbers of the fast-forward keys, either side.
constexpr uint8_t kLeftCtrl = 29, kRightCtrl = 157, kLeftShift = 42, kRightShift = 54;
// The settings byte choosing the fast-forward key (group 4 item 0): 0 Shift, 1 Ctrl.
constexpr int32_t kFastForwardGroup = 4, kFastForwardItem = 0;

// The lookups below build on one another: no services means no input manager, and that means no
// device. A caller holding a non-null device may therefore use gAppNativeServices without testing
// it again.
ActionMap* Actions() { return gAppNativeServices ? gAppNativeServices->Actions() : nullptr; }
InputManager* Input() { return gAppNativeServices ? gAppNativeServices->Input() : nullptr; }
KeyboardDevice* Keyboard() { return Input() ? Input()->GetKeyboard() : nullptr; }
MouseDevice* Mouse() { return Input() ? Input()->GetMouse() : nullptr; }
JoystickDevice* Joystick() { return Input() ? Input()->GetJoystick(0) : nullptr; }

// The && binds tighter than the ?:, so a missing action map gives 0 just as an idle button does.
int32_t Triggered(uint32_t button) { return Actions() && Actions()->IsTriggered(button) ? 1 : 0; }
int32_t Held(uint32_t button) { return Actions() && Actions()->IsHeld(button) ? 1 : 0; }

// Without a settings block this answers false, which leaves Shift as the fast-forward key. The
// byte is read on every call, so a changed setting counts from the next query on.
bool FastForwardIsCtrl() {
    uint8_t* block = gAppNativeServices ? gAppNativeServices->SettingsBlock() : nullptr;
    const SettingField f = FindSettingField(kFastForwardGroup, kFastForwardItem);
    return block && block[f.offset] != 0;
}

// Runs one key test on the left and the right key of the chosen pair; either is enough. With Ctrl
// chosen the keys are 29 and 157, otherwise 42 and 54. The test is a parameter so that the pressed
// and the down query share the choice of keys.
template <class Test>
int32_t FastForward(Test test) {
    KeyboardDevice* k = Keyboard();
    if (!k) return 0;
    const bool ctrl = FastForwardIsCtrl();
    const uint8_t a = ctrl ? kLeftCtrl : kLeftShift, b = ctrl ? kRightCtrl : kRightShift;
    return test(*k, a) || test(*k, b) ? 1 : 0;
}

// Only the low byte of slot 0 counts: 285 (0x11D) is taken as key 29. The joystick, key repeat and
// cursor shape natives read their argument through this too.
uint8_t Key(NativeArgs& args) { return static_cast<uint8_t>(args.i32(0)); }

int32_t MousePressed(uint8_t button) { return Mouse() && Mouse()->IsPressed(button) ? 1 : 0; }
int32_t MouseDown(uint8_t button) { return Mouse() && Mouse()->IsDown(button) ? 1 : 0; }

// The wheel directions are polled as mouse buttons, 3 and 4. Slot 0 may hold a reference that
// receives the wheel delta; it is written even when the answer is 0, but left alone when there is
// no mouse.
int32_t Wheel(NativeArgs& args, uint8_t button) {
    ScriptRef delta = args.ref(0);
    if (args.Faulted()) return 0;
    MouseDevice* m = Mouse();
    if (!m) return 0;
    if (delta) delta.Set(m->GetWheelDelta());
    return m->IsDown(button) ? 1 : 0;
}

}  // namespace

int32_t Native_IsActionTriggered(NativeArgs& args) { return Triggered(args.u32(0)); }
int32_t Native_IsActionHeld(NativeArgs& args) { return Held(args.u32(0)); }

// Searches the buttons described by a first number and a count. The answer for no map or
// unreadable arguments is -1 rather than 0, because 0 is itself a button number.
int32_t Native_FindTriggeredAction(NativeArgs& args) {
    const uint32_t first = args.u32(0), count = args.u32(1);
    return Actions() && !args.Faulted() ? Actions()->FindTriggeredButton(first, count) : -1;
}

int32_t Native_FindHeldAction(NativeArgs& args) {
    const uint32_t first = args.u32(0), count = args.u32(1);
    return Actions() && !args.Faulted() ? Actions()->FindHeldButton(first, count) : -1;
}

// Answers 1 when there is no action map or an argument could not be read; otherwise the map's own
// result is passed on unchanged. The key is cut to its low byte, while button and device keep
// their full width.
int32_t Native_BindAction(NativeArgs& args) {
    const uint32_t button = args.u32(0);
    const int32_t device = args.i32(1);
    const uint8_t key = static_cast<uint8_t>(args.i32(2));
    if (!Actions() || args.Faulted()) return 1;
    return Actions()->Bind(button, device, key);
}

int32_t Native_UnbindAction(NativeArgs& args) {
    const uint32_t button = args.u32(0);
    const int32_t device = args.i32(1);
    const uint8_t key = static_cast<uint8_t>(args.i32(2));
    if (!Actions() || args.Faulted()) return 1;
    return Actions()->Unbind(button, device, key);
}

// The new key is cut to a byte, but the old key stays a full 32-bit value, so values outside the
// byte range reach the map as the script gave them.
int32_t Native_RebindAction(NativeArgs& args) {
    const uint32_t button = args.u32(0);
    const int32_t device = args.i32(1);
    const uint8_t key = static_cast<uint8_t>(args.i32(2));
    const int32_t oldKey = args.i32(3);
    if (!Actions() || args.Faulted()) return 1;
    return Actions()->Rebind(button, device, key, oldKey);
}

// These twelve take no arguments and have the button number built in. They follow the order of the
// native numbers, which begins with buttons 4 and 5 before going on to 0 to 3.
int32_t Native_IsAction4Triggered(NativeArgs&) { return Triggered(4); }
int32_t Native_IsAction5Triggered(NativeArgs&) { return Triggered(5); }
int32_t Native_IsAction0Triggered(NativeArgs&) { return Triggered(0); }
int32_t Native_IsAction1Triggered(NativeArgs&) { return Triggered(1); }
int32_t Native_IsAction2Triggered(NativeArgs&) { return Triggered(2); }
int32_t Native_IsAction3Triggered(NativeArgs&) { return Triggered(3); }
int32_t Native_IsAction4Held(NativeArgs&) { return Held(4); }
int32_t Native_IsAction5Held(NativeArgs&) { return Held(5); }
int32_t Native_IsAction0Held(NativeArgs&) { return Held(0); }
int32_t Native_IsAction1Held(NativeArgs&) { return Held(1); }
int32_t Native_IsAction2Held(NativeArgs&) { return Held(2); }
int32_t Native_IsAction3Held(NativeArgs&) { return Held(3); }

int32_t Native_IsFastForwardKeyPressed(NativeArgs&) {
    return FastForward([](KeyboardDevice& k, uint8_t key) { return k.IsPressed(key); });
}

// Kept apart from the native so that C++ code, such as the message printing, can ask without
// building a NativeArgs.
bool FastForwardKeyDown() {
    return FastForward([](KeyboardDevice& k, uint8_t key) { return k.IsDown(key); }) != 0;
}

int32_t Native_IsFastForwardKeyDown(NativeArgs&) { return FastForwardKeyDown() ? 1 : 0; }

int32_t Native_IsKeyPressed(NativeArgs& args) { return Keyboard() && Keyboard()->IsPressed(Key(args)) ? 1 : 0; }
int32_t Native_IsKeyDown(NativeArgs& args) { return Keyboard() && Keyboard()->IsDown(Key(args)) ? 1 : 0; }
int32_t Native_GetScrollLock(NativeArgs&) { return Keyboard() && Keyboard()->ScrollLock() ? 1 : 0; }
int32_t Native_GetCapsLock(NativeArgs&) { return Keyboard() && Keyboard()->CapsLock() ? 1 : 0; }
int32_t Native_GetNumLock(NativeArgs&) { return Keyboard() && Keyboard()->NumLock() ? 1 : 0; }

int32_t Native_SetKeyRepeat(NativeArgs& args) {
    // The flag goes through the byte cut as well, so 256 switches the repeat setting off.
    const bool on = Key(args) != 0;
    if (KeyboardDevice* k = Keyboard()) k->SetRepeatCountsAsPress(on);
    return 0;
}

int32_t Native_IsKeyRepeated(NativeArgs& args) { return Keyboard() && Keyboard()->IsRepeat(Key(args)) ? 1 : 0; }

int32_t Native_SetCursorShape(NativeArgs& args) {
    const uint8_t shape = Key(args);
    // The program's cursors start at shape 13, and 13 + 107 gives resource 120. The program module
    // is fetched without a null test because a mouse can only have come from the services.
    MouseDevice* m = Mouse();
    if (!m) return 0;
    // Shapes 0-12 are the standard cursors; from 13 on the program's own, numbered from 120.
    if (shape < 13)
        m->SetCursorShape(shape, nullptr, 0);
    else
        m->SetCursorShape(shape, gAppNativeServices->ProgramModule(), uint32_t{shape} + 107);
    // The animated cursor is taken off after the shape is set, with the same null adapter that
    // handle 0 leads to in Native_SetAnimatedCursor.
    m->SetAnimatedCursor(nullptr, 0, 0, false, 0, 0);
    return 0;
}

int32_t Native_SetAnimatedCursor(NativeArgs& args) {
    const int32_t handle = args.i32(0);
    const int32_t frames = args.i32(1);
    const uint32_t frameTime = args.u32(2);
    const bool pingPong = (args.i32(3) & 0xFF) != 0;
    const int32_t hotX = args.i32(4), hotY = args.i32(5);
    MouseDevice* m = Mouse();
    // 3 stands for no mouse, an unreadable argument or a handle that names no render item; the
    // mouse is not touched in these cases.
    if (args.Faulted() || !m) return 3;
    RenderItem* item = ScriptHandles().Resolve<RenderItem>(handle);
    if (handle != 0 && !item) return 3;
    // The mouse keeps the adapter it was given: a refused item (1, 2) leaves the old one in use.
    static std::unique_ptr<RenderItemCursor> current;
    // Handle 0 gives a null adapter. The new adapter is offered while the old one still exists,
    // since the mouse may go on using the old one if it refuses.
    auto next = item ? std::make_unique<RenderItemCursor>(item) : nullptr;
    const int result = m->SetAnimatedCursor(next.get(), frames, frameTime, pingPong, hotX, hotY);
    // Ownership follows the mouse's answer: 0 stores the new adapter and frees the old one, 3
    // frees the old one and keeps none. With any other result the new adapter dies at the end of
    // this call.
    if (result == 0)
        current = std::move(next);
    else if (result == 3)
        current.reset();
    // An accepted item replaces the system cursor, which is hidden only if it is still shown. The
    // main window is passed along with the message it handles this on.
    if (result == 0 && item && m->SystemCursorShown())
        m->SetSystemCursorVisible(false, static_cast<platform::HWND>(gAppNativeServices->MainWindow()),
                                  kSystemCursorMessage);
    return result;
}

int32_t Native_SetMouseCursor(NativeArgs& args) {
    const int32_t flag = args.i32(0);
    if (gAppNativeServices && !args.Faulted()) gAppNativeServices->SetMouseCursor(flag);
    return 0;
}

int32_t Native_GetCursorPosition(NativeArgs& args) {
    ScriptRef x = args.ref(0), y = args.ref(1);
    if (args.Faulted()) return 0;
    // A missing reference is a script fault here, unlike the optional one of the wheel natives.
    // Without services both references are set to 0.
    if (!x || !y) {
        args.Fault();  // both references must be given
        return 0;
    }
    int32_t px = 0, py = 0;
    if (gAppNativeServices) gAppNativeServices->GetCursorPosition(&px, &py);
    x.Set(px);
    y.Set(py);
    return 0;
}

int32_t Native_SetCursorPosition(NativeArgs& args) {
    const int32_t x = args.i32(0), y = args.i32(1);
    if (gAppNativeServices && !args.Faulted()) gAppNativeServices->SetCursorPosition(x, y);
    return 0;
}

int32_t Native_GetCursorEdge(NativeArgs&) { return gAppNativeServices ? gAppNativeServices->CursorEdge() : 0; }

int32_t Native_IsMouseButton0Pressed(NativeArgs&) { return MousePressed(0); }
int32_t Native_IsMouseButton1Pressed(NativeArgs&) { return MousePressed(1); }
int32_t Native_IsMouseButton2Pressed(NativeArgs&) { return MousePressed(2); }
int32_t Native_IsMouseButton0Down(NativeArgs&) { return MouseDown(0); }
int32_t Native_IsMouseButton1Down(NativeArgs&) { return MouseDown(1); }
int32_t Native_IsMouseButton2Down(NativeArgs&) { return MouseDown(2); }
int32_t Native_IsWheelUp(NativeArgs& args) { return Wheel(args, 3); }
int32_t Native_IsWheelDown(NativeArgs& args) { return Wheel(args, 4); }

int32_t Native_GetJoystickButtonCount(NativeArgs&) {
    JoystickDevice* j = Joystick();
    return j ? static_cast<int32_t>(j->ReportedButtonCount()) : 0;
}

int32_t Native_IsJoystickPressed(NativeArgs& args) { return Joystick() && Joystick()->IsPressed(Key(args)) ? 1 : 0; }
int32_t Native_IsJoystickDown(NativeArgs& args) { return Joystick() && Joystick()->IsDown(Key(args)) ? 1 : 0; }

}  // namespace pmk
