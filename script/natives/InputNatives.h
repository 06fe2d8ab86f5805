/*
 * Declares the natives through which scripts poll and configure input, and the fast-forward test
 * that the message printing shares with them. Arguments come from the slots of NativeArgs, and the
 * result goes back as an int32_t, mostly 1 or 0 for a query.
 */
#pragma once
// Natives 551-595: virtual buttons, the keyboard, the mouse and
// cursor, and the first joystick, as the frame loop polled them last.
// Without a device every query answers 0.
#include "script/natives/NativeArgs.h"

namespace pmk {

// The private message the main window hides or shows the system cursor on.
inline constexpr uint32_t kSystemCursorMessage = 0x9000;

// The fast-forward key of the settings (either side) is down; what native 571 answers.
bool FastForwardKeyDown();

int32_t Native_IsActionTriggered(NativeArgs& args);    // 551
int32_t Native_IsActionHeld(NativeArgs& args);         // 552
// Slots: first button, count. Answers -1 when there is no action map.
int32_t Native_FindTriggeredAction(NativeArgs& args);  // 553
int32_t Native_FindHeldAction(NativeArgs& args);       // 554
// Slots: button, device, key. 1 also means that there is no action map; the same holds for the
// next two.
int32_t Native_BindAction(NativeArgs& args);           // 555
int32_t Native_UnbindAction(NativeArgs& args);         // 556
// Takes the old key in a fourth slot.
int32_t Native_RebindAction(NativeArgs& args);         // 557
// The digit in the name is the button asked for, not an offset from the native number: 558 asks
// for button 4, 560 for button 0.
int32_t Native_IsAction4Triggered(NativeArgs& args);   // 558
int32_t Native_IsAction5Triggered(NativeArgs& args);   // 559
int32_t Native_IsAction0Triggered(NativeArgs& args);   // 560
int32_t Native_IsAction1Triggered(NativeArgs& args);   // 561
int32_t Native_IsAction2Triggered(NativeArgs& args);   // 562
int32_t Native_IsAction3Triggered(NativeArgs& args);   // 563
int32_t Native_IsAction4Held(NativeArgs& args);        // 564
int32_t Native_IsAction5Held(NativeArgs& args);        // 565
int32_t Native_IsAction0Held(NativeArgs& args);        // 566
int32_t Native_IsAction1Held(NativeArgs& args);        // 567
int32_t Native_IsAction2Held(NativeArgs& args);        // 568
int32_t Native_IsAction3Held(NativeArgs& args);        // 569
int32_t Native_IsFastForwardKeyPressed(NativeArgs& args);  // 570
int32_t Native_IsFastForwardKeyDown(NativeArgs& args);     // 571
int32_t Native_IsKeyPressed(NativeArgs& args);         // 572
int32_t Native_IsKeyDown(NativeArgs& args);            // 573
int32_t Native_GetScrollLock(NativeArgs& args);        // 574
int32_t Native_GetCapsLock(NativeArgs& args);          // 575
int32_t Native_GetNumLock(NativeArgs& args);           // 576
// Slot 0 is a flag, on when its low byte is not zero; the result is 0 either way.
int32_t Native_SetKeyRepeat(NativeArgs& args);         // 577
int32_t Native_IsKeyRepeated(NativeArgs& args);        // 578
int32_t Native_SetCursorShape(NativeArgs& args);       // 579
// Slots: item handle, frame count, frame time, ping-pong flag, hot spot x and y. Handle 0 takes
// the animated cursor off; 0 is success.
int32_t Native_SetAnimatedCursor(NativeArgs& args);    // 580
int32_t Native_SetMouseCursor(NativeArgs& args);       // 581
// Both reference slots are required; leaving one out faults the call.
int32_t Native_GetCursorPosition(NativeArgs& args);    // 582
int32_t Native_SetCursorPosition(NativeArgs& args);    // 583
int32_t Native_GetCursorEdge(NativeArgs& args);        // 584
int32_t Native_IsMouseButton0Pressed(NativeArgs& args);  // 585
int32_t Native_IsMouseButton1Pressed(NativeArgs& args);  // 586
int32_t Native_IsMouseButton2Pressed(NativeArgs& args);  // 587
int32_t Native_IsMouseButton0Down(NativeArgs& args);   // 588
int32_t Native_IsMouseButton1Down(NativeArgs& args);   // 589
int32_t Native_IsMouseButton2Down(NativeArgs& args);   // 590
// Slot 0 may be a reference that receives the wheel delta; this one and the next differ just in
// the direction they test.
int32_t Native_IsWheelUp(NativeArgs& args);            // 591
int32_t Native_IsWheelDown(NativeArgs& args);          // 592
int32_t Native_GetJoystickButtonCount(NativeArgs& args);  // 593
int32_t Native_IsJoystickPressed(NativeArgs& args);    // 594
int32_t Native_IsJoystickDown(NativeArgs& args);       // 595

}  // namespace pmk
