/*
 * Declares entry points that share one signature: the call's arguments come in through a
 * NativeArgs reader and a single int32_t goes back as the result. That one number may be a handle,
 * a status or a plain value, so its meaning has to be looked up per function. PartHandleOf stands
 * apart as an ordinary C++ helper. It turns a part pointer into the number a script can hold, and
 * the natives that work on existing parts use it too, for example to hand out the arrows of a
 * scroll bar or to remember the list template.
 */
#pragma once
// Natives that create UI parts through the part factory, set the factory's
// defaults and target, and run the script UI container (685-722, 742,
// 745-748). Parts reach scripts as handles in the UiElement family, so a
// deleted part reads as none; a creation refused by the factory gives 0 and
// drops the factory's code.
#include <cstdint>

#include "script/natives/NativeArgs.h"

namespace pmk {

// A forward declaration is enough here because the header handles UiElement only through a
// pointer. Code that calls a part's methods or casts it must include the full class itself.
class UiElement;

// The part's handle, 0 for null.
int32_t PartHandleOf(UiElement* part);

// The numbers at the line ends are comments and nothing in this header binds a function to one, so
// changing a number here does not move the function.
int32_t Native_CreateTextButton(NativeArgs& args);            // 685
int32_t Native_CreateImageButtonFromFile(NativeArgs& args);   // 686
int32_t Native_CreateImageButtonFromImage(NativeArgs& args);  // 687
int32_t Native_CreateCheckButtonFromFile(NativeArgs& args);   // 688
int32_t Native_CreateCheckButtonFromImage(NativeArgs& args);  // 689
int32_t Native_CreateBar(NativeArgs& args);                   // 690
int32_t Native_CreateEditBox(NativeArgs& args);               // 691
int32_t Native_CreateEditBoxEx(NativeArgs& args);             // 692
int32_t Native_CreateScrollBar(NativeArgs& args);             // 693
int32_t Native_CreateScrollBarFromImages(NativeArgs& args);   // 694
int32_t Native_CreateTextWindow(NativeArgs& args);            // 696
int32_t Native_CreateMessageWindowPart(NativeArgs& args);
int32_t Native_CreateTextView(NativeArgs& args);              // 698
int32_t Native_CreateButtonItem(NativeArgs& args);            // 699
int32_t Native_CreateWidget(NativeArgs& args);                // 700
int32_t Native_CreateRegionButtonGroup(NativeArgs& args);     // 701
int32_t Native_SetUiTarget(NativeArgs& args);                 // 702
int32_t Native_SetHintMode(NativeArgs& args);                 // 703
int32_t Native_SetUiCursorShape(NativeArgs& args);            // 704 (its name at 579 too)
int32_t Native_ResetUiInput(NativeArgs& args);                // 705
int32_t Native_UpdateUi(NativeArgs& args);                    // 706
int32_t Native_TakeClickedValue(NativeArgs& args);            // 707
int32_t Native_SetUiFocus(NativeArgs& args);                  // 708
int32_t Native_GetFocusedPart(NativeArgs& args);              // 709
int32_t Native_GetHoveredPart(NativeArgs& args);              // 710
int32_t Native_DeleteAllParts(NativeArgs& args);              // 711
int32_t Native_SetUseSecondDrawList(NativeArgs& args);        // 712
int32_t Native_SetPartGroupId(NativeArgs& args);              // 713
int32_t Native_DeletePartsByGroup(NativeArgs& args);          // 714
int32_t Native_DeletePart(NativeArgs& args);                  // 715
int32_t Native_AddPartToUi(NativeArgs& args);                 // 716
int32_t Native_RemovePartFromUi(NativeArgs& args);            // 717
int32_t Native_RemoveAllPartsFromUi(NativeArgs& args);        // 718
int32_t Native_AttachTextInput(NativeArgs& args);             // 719
int32_t Native_SetImeIndicator(NativeArgs& args);             // 720
int32_t Native_PushUiChildren(NativeArgs& args);              // 721
int32_t Native_PopUiChildren(NativeArgs& args);               // 722
int32_t Native_SetButtonColours(NativeArgs& args);            // 742
int32_t Native_SetEditBoxDefaults(NativeArgs& args);          // 745
int32_t Native_SetEditBoxMetrics(NativeArgs& args);           // 746
int32_t Native_SetScrollOptions(NativeArgs& args);            // 747
int32_t Native_SetWidgetDefaults(NativeArgs& args);           // 748

}  // namespace pmk
