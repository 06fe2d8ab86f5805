#pragma once
// Natives that act on one UI part a script holds by handle (695, 723-769,
// 781-790): element operations, operations whose meaning depends on the
// part's kind, and those of text windows, lists, widgets and region groups.
// A 0, stale, forged or foreign handle answers the native's no-part result.
// Objects handed back (drawables, images, arrows) go out as handles, and an
// edit box's text as a copy in script memory.
#include <cstdint>

#include "script/natives/NativeArgs.h"

namespace pmk {

class ListBoxControl;

// The program-wide template list of 789 and 790, kept as a handle so a
// deleted list reads as none; 0 when there is none.
int32_t ListTemplateHandle();
// The list box native 789 registered for choice results; null when none, or when it is gone.
ListBoxControl* ListTemplate();
// Null: none.
void SetListTemplate(ListBoxControl* list);

int32_t Native_SetScrollRange(NativeArgs& args);            // 695
int32_t Native_SetPartUserWord(NativeArgs& args);           // 723
int32_t Native_SetPartHint(NativeArgs& args);               // 724
int32_t Native_SetPartNeighbours(NativeArgs& args);         // 725
int32_t Native_SetPartSounds(NativeArgs& args);             // 726
int32_t Native_SetPartEnabled(NativeArgs& args);            // 727
int32_t Native_IsPartEnabled(NativeArgs& args);             // 728
int32_t Native_SetPartVisible(NativeArgs& args);            // 729
int32_t Native_IsPartVisible(NativeArgs& args);             // 730
int32_t Native_SetPartPosition(NativeArgs& args);           // 731
int32_t Native_SetPartPriority(NativeArgs& args);           // 732
int32_t Native_SetPartAlpha(NativeArgs& args);              // 733
int32_t Native_GetPartWidth(NativeArgs& args);              // 734
int32_t Native_GetPartHeight(NativeArgs& args);             // 735
int32_t Native_GetPartDrawable(NativeArgs& args);           // 736
int32_t Native_GetPartImage(NativeArgs& args);              // 737
int32_t Native_SetPartValue(NativeArgs& args);              // 738
int32_t Native_GetPartValue(NativeArgs& args);              // 739
int32_t Native_SetPartRectangleHitTest(NativeArgs& args);   // 740
int32_t Native_SetPartLocked(NativeArgs& args);             // 741
int32_t Native_SelectRadioButton(NativeArgs& args);         // 743
int32_t Native_GetRadioSelection(NativeArgs& args);         // 744
int32_t Native_GetScrollArrows(NativeArgs& args);           // 749
int32_t Native_SetButtonItemCursorPoint(NativeArgs& args);  // 750
int32_t Native_SetTextLayout(NativeArgs& args);             // 751
int32_t Native_SetTextFonts(NativeArgs& args);              // 752
int32_t Native_SetTextBackground(NativeArgs& args);         // 753
int32_t Native_SetFrameDragAlpha(NativeArgs& args);         // 754
int32_t Native_ClearPartText(NativeArgs& args);             // 755
int32_t Native_GetTextPosition(NativeArgs& args);           // 756
int32_t Native_AddWidgetItem(NativeArgs& args);             // 757
int32_t Native_RefreshWidget(NativeArgs& args);             // 758
int32_t Native_SetWidgetItemFlag(NativeArgs& args);         // 759
int32_t Native_GetWidgetItemFlag(NativeArgs& args);         // 760
int32_t Native_GetWidgetHoverItem(NativeArgs& args);        // 761
int32_t Native_SetRegionButton(NativeArgs& args);           // 762
int32_t Native_SetTextOptions(NativeArgs& args);            // 763
int32_t Native_SetMinLineHeight(NativeArgs& args);          // 764
int32_t Native_ResizeTextWindow(NativeArgs& args);          // 765
int32_t Native_SetFrameImages(NativeArgs& args);            // 766
int32_t Native_SetFrameImagesFromImages(NativeArgs& args);  // 767
int32_t Native_EnableItemMap(NativeArgs& args);             // 768
int32_t Native_SetVerticalText(NativeArgs& args);           // 769
int32_t Native_CreateListPlainImages(NativeArgs& args);     // 781
int32_t Native_SetListImages(NativeArgs& args);             // 782
int32_t Native_SetListHighlight(NativeArgs& args);          // 783
int32_t Native_SetListTextColours(NativeArgs& args);        // 784
int32_t Native_SetListGradientColours(NativeArgs& args);    // 785
int32_t Native_SetListPressedOffset(NativeArgs& args);      // 786
int32_t Native_AddListRow(NativeArgs& args);                // 787
int32_t Native_SetListRowState(NativeArgs& args);           // 788
int32_t Native_SetListTemplate(NativeArgs& args);           // 789
int32_t Native_CopyListTemplate(NativeArgs& args);          // 790

}  // namespace pmk
