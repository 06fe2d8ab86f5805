#pragma once
// Layer and draw-list natives (409-432): a canvas-like object's layer seen as
// one scene of two draw lists (its own, and the overlay drawn on top when the
// canvas has one), its background, its dirty state and its hide switches.
#include <cstdint>

#include "script/natives/NativeArgs.h"

namespace pmk {

class Layer;

// The layer of a canvas-like object (image kinds 7 to 10); null for any other
// object and for a handle that does not resolve.
Layer* GetObjectLayer(int32_t handle);

int32_t Native_InsertDrawable(NativeArgs& args);
int32_t Native_InsertDrawableAfter(NativeArgs& args);
int32_t Native_RemoveDrawable(NativeArgs& args);
int32_t Native_RemoveDrawablesByPriority(NativeArgs& args);
int32_t Native_RemoveDrawablesWhere(NativeArgs& args);
int32_t Native_SetDrawablePriority(NativeArgs& args);
int32_t Native_SetDrawablePriorityAfter(NativeArgs& args);
int32_t Native_ClearDrawLists(NativeArgs& args);
int32_t Native_SetDrawablesVisible(NativeArgs& args);
int32_t Native_SetLayerBackgroundImage(NativeArgs& args);
int32_t Native_SetLayerBackgroundColor(NativeArgs& args);
int32_t Native_SetLayerBackgroundOffset(NativeArgs& args);
int32_t Native_SetLayerBackgroundStretch(NativeArgs& args);
int32_t Native_SetLayerBackgroundPivot(NativeArgs& args);
int32_t Native_SetLayerBackgroundRotation(NativeArgs& args);
int32_t Native_GetLayerBackground(NativeArgs& args);
int32_t Native_InvalidateLayer(NativeArgs& args);
int32_t Native_InvalidateLayerRect(NativeArgs& args);
int32_t Native_SetCanvasLayerMode(NativeArgs& args);
int32_t Native_RedrawLayer(NativeArgs& args);
int32_t Native_RenderLayerTo(NativeArgs& args);
int32_t Native_SetLayerListsHidden(NativeArgs& args);
int32_t Native_SetLayerBackgroundHidden(NativeArgs& args);
int32_t Native_SetBandedRedraw(NativeArgs& args);

}  // namespace pmk
