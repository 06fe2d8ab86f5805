#pragma once
// Render item natives (260-316): the display's render list built by the main
// script. Items are made by the display's factory, listed by priority and
// group, and changed by setters that choose the operation by the item's kind;
// a setter given a kind it does not serve changes nothing and answers 0 (-1
// for 281, 309 and 311, whose 0 is a result of their own).
#include <cstdint>

#include "script/natives/NativeArgs.h"

namespace pmk {

class RenderItem;
class TaskBase;
class TimerTaskList;

// What natives 315 and 316 ask of a path move: built, given its keys and
// started on an item by the effects' motion actions, installed by the game.
class ItemMotionActions {
public:
    struct Settings {
        uint32_t interval = 0;
        uint32_t delay = 0;
        bool showWhileRunning = false;
        double easing = 0.0;
        uint8_t moveMode = 1;
        bool spline = false;
        bool loop = false;
        bool boost = true;
    };
    virtual ~ItemMotionActions() = default;
    // A new action, or null without memory.
    virtual TaskBase* Create(const Settings& settings) = 0;
    // 0 ok, else the action's refusal.
    virtual int SetKeysFromText(TaskBase* action, const char* text) = 0;
    virtual int SetKeys(TaskBase* action, int32_t count, const int32_t* triples) = 0;
    // 0 running on the list; -2 applied at once (interval 0); else refused.
    virtual int StartOnItem(TaskBase* action, TimerTaskList* list, RenderItem* item) = 0;
    // Deletes an action that never started.
    virtual void Discard(TaskBase* action) = 0;
};

extern ItemMotionActions* gItemMotionActions;
// The list item motions run on; the game sets it to its task list.
extern TimerTaskList* gItemMotionTaskList;

int32_t Native_CreateImageItem(NativeArgs& args);              // 260
int32_t Native_CreateTexturedQuadItem(NativeArgs& args);       // 261
int32_t Native_CreateRenderSurfaceItem(NativeArgs& args);
int32_t Native_CreateRenderTextureQuadItem(NativeArgs& args);
int32_t Native_CreateVertexListItem(NativeArgs& args);         // 262
int32_t Native_CreateGradientQuadItem(NativeArgs& args);       // 263
int32_t Native_CreateTriangleItem(NativeArgs& args);           // 264
int32_t Native_CreateRenderStateItem(NativeArgs& args);        // 265
int32_t Native_CreateBlendStageItem(NativeArgs& args);         // 266
int32_t Native_CreateEffectItem(NativeArgs& args);             // 269
int32_t Native_DestroyRenderItem(NativeArgs& args);            // 270
int32_t Native_InsertRenderItem(NativeArgs& args);             // 271
int32_t Native_InsertRenderItemBefore(NativeArgs& args);       // 272
int32_t Native_RemoveRenderItem(NativeArgs& args);             // 273
int32_t Native_RemoveRenderItemsByPriority(NativeArgs& args);  // 274
int32_t Native_RemoveRenderItemsByGroup(NativeArgs& args);     // 275
int32_t Native_SetRenderItemVisible(NativeArgs& args);         // 276
int32_t Native_IsRenderItemVisible(NativeArgs& args);          // 277
int32_t Native_SetRenderItemsVisible(NativeArgs& args);        // 278
int32_t Native_SetRenderItemPriority(NativeArgs& args);        // 279
int32_t Native_SetRenderItemPriorityBefore(NativeArgs& args);  // 280
int32_t Native_SetRenderItemSource(NativeArgs& args);          // 281
int32_t Native_SetRenderItemSourceRect(NativeArgs& args);      // 282
int32_t Native_SetRenderItemPosition(NativeArgs& args);        // 283
int32_t Native_SetRenderItemStretch(NativeArgs& args);         // 284
int32_t Native_SetRenderItemSizePosition(NativeArgs& args);    // 285
int32_t Native_MoveRenderItem(NativeArgs& args);               // 286
int32_t Native_HitTestRenderItem(NativeArgs& args);            // 287
int32_t Native_RenderItemsOverlap(NativeArgs& args);           // 288
int32_t Native_SetRenderItemRotation(NativeArgs& args);        // 289
int32_t Native_SetRenderItemBlendStates(NativeArgs& args);     // 290
int32_t Native_SetRenderItemBlendMode(NativeArgs& args);       // 291
int32_t Native_SetRenderItemColor(NativeArgs& args);           // 292
int32_t Native_SetRenderItemCornerColor(NativeArgs& args);     // 293
int32_t Native_SetRenderItemCornerColors(NativeArgs& args);    // 294
int32_t Native_SetTriangleColors(NativeArgs& args);            // 295
int32_t Native_SetRenderItemAlpha(NativeArgs& args);           // 296
int32_t Native_SetRenderItemCornerAlpha(NativeArgs& args);     // 297
int32_t Native_SetRenderItemCornerAlphas(NativeArgs& args);    // 298
int32_t Native_SetTriangleAlphas(NativeArgs& args);            // 299
int32_t Native_SetQuadColorStage(NativeArgs& args);            // 300
int32_t Native_SetQuadAlphaStage(NativeArgs& args);            // 301
int32_t Native_SetQuadCorners(NativeArgs& args);               // 302
int32_t Native_SetGradientSize(NativeArgs& args);              // 303
int32_t Native_SetGradientSizePosition(NativeArgs& args);      // 304
int32_t Native_SetVertexPrimitive(NativeArgs& args);           // 305
int32_t Native_SetRenderItemVertex(NativeArgs& args);          // 306
int32_t Native_SetVertexLine(NativeArgs& args);                // 307
int32_t Native_SetTriangleVertices(NativeArgs& args);          // 308
int32_t Native_SetEffectItemProgress(NativeArgs& args);        // 309
int32_t Native_SetEffectItemPattern(NativeArgs& args);         // 310
int32_t Native_SetEffectItemTarget(NativeArgs& args);          // 311
int32_t Native_SetEffectItemDrawOffset(NativeArgs& args);      // 312
int32_t Native_MoveEffectItemDrawOffset(NativeArgs& args);     // 313
int32_t Native_GetRenderItemRect(NativeArgs& args);            // 314
int32_t Native_StartItemMotionText(NativeArgs& args);          // 315
int32_t Native_StartItemMotion(NativeArgs& args);              // 316

}  // namespace pmk
