/*
 * Declares the functions through which a script call reaches sprites and rectangle items. Every
 * one takes the call's NativeArgs by reference and returns a single int32_t, so one function
 * pointer type, int32_t (*)(NativeArgs&), can hold any of them. Nothing here exposes a drawable
 * class or pointer, so code that includes this header depends on NativeArgs alone and not on how
 * drawables are stored or drawn.
 */
#pragma once
// Sprite and drawable natives (402-408, 433-465, 622): the display's sprites
// and rectangle items, made, destroyed and changed by handle, and the timed
// path motions started on them.
#include <cstdint>

#include "script/natives/NativeArgs.h"

namespace pmk {

// The signatures say nothing about which argument slot holds what. Changing the slots a native
// reads, or what its result means, still compiles everywhere, so such a change has to be matched
// by hand in the scripts that call it.
int32_t Native_CreateSprite(NativeArgs& args);
int32_t Native_CreateSpriteCopy(NativeArgs& args);
int32_t Native_CreateRectItem(NativeArgs& args);
int32_t Native_DestroyAllDrawables(NativeArgs& args);
int32_t Native_SetDrawableOwnerTag(NativeArgs& args);
int32_t Native_DestroyDrawablesByOwnerTag(NativeArgs& args);
int32_t Native_DestroyDrawable(NativeArgs& args);
int32_t Native_SetDrawableVisible(NativeArgs& args);
int32_t Native_GetDrawableState(NativeArgs& args);
int32_t Native_MarkDrawableDirty(NativeArgs& args);
int32_t Native_InvalidateDrawableRect(NativeArgs& args);
int32_t Native_SetDrawableBlendMode(NativeArgs& args);
int32_t Native_SetDrawableAlpha(NativeArgs& args);
int32_t Native_SetDrawablePosition(NativeArgs& args);
int32_t Native_SetDrawableTag(NativeArgs& args);
int32_t Native_MoveDrawable(NativeArgs& args);
int32_t Native_HitTestDrawable(NativeArgs& args);
int32_t Native_DrawablesIntersect(NativeArgs& args);
int32_t Native_GetDrawableBounds(NativeArgs& args);
int32_t Native_DrawDrawableTo(NativeArgs& args);
int32_t Native_StartSpriteMotionText(NativeArgs& args);
int32_t Native_StartSpriteMotion(NativeArgs& args);
int32_t Native_StartSpriteSizeMotionText(NativeArgs& args);
int32_t Native_StartSpriteSizeMotion(NativeArgs& args);
int32_t Native_StartSpriteRotateZoom(NativeArgs& args);
int32_t Native_SetDrawableStretch(NativeArgs& args);
int32_t Native_SetDrawableStretchPosition(NativeArgs& args);
int32_t Native_PrepareSpriteWorkImage(NativeArgs& args);
int32_t Native_SetSpriteSourceRect(NativeArgs& args);
int32_t Native_SetSpriteSourceOffset(NativeArgs& args);
int32_t Native_SetSpriteFilter(NativeArgs& args);
int32_t Native_SetSpritePivot(NativeArgs& args);
int32_t Native_SetSpriteRotation(NativeArgs& args);
int32_t Native_ReserveSpriteRotation(NativeArgs& args);
int32_t Native_FreeSpriteWorkImage(NativeArgs& args);
int32_t Native_SetSpriteImage(NativeArgs& args);
int32_t Native_InvalidateSpriteFromImage(NativeArgs& args);
int32_t Native_SetRectItemColor(NativeArgs& args);
int32_t Native_SetRectItemSize(NativeArgs& args);
int32_t Native_SetRectItemSizePosition(NativeArgs& args);

}  // namespace pmk
