#pragma once
// Text printer natives (466-509): the script host's one text printer, its
// message text, backlog and choices, without a TGS frame. When a program-wide
// choice list is registered, the natives keep its result binding on the
// choice-taken bits of the current choice record.
#include <cstdint>

#include "script/natives/NativeArgs.h"

namespace pmk {

// Points the registered list template's result binding at the choice-taken bits of the
// printer's choice record (kind 0 the current name entry's, 1 the last one's).
void BindChoiceBitsToList();

int32_t Native_SetBacklogCapacity(NativeArgs& args);
int32_t Native_SetBacklogEnabled(NativeArgs& args);
int32_t Native_SetMessageText(NativeArgs& args);
int32_t Native_SetPrinterEnabled(NativeArgs& args);
int32_t Native_SetupTextPrinter(NativeArgs& args);
int32_t Native_GetTextPart(NativeArgs& args);
int32_t Native_DrawTextPart(NativeArgs& args);
int32_t Native_DrawNextText(NativeArgs& args);
int32_t Native_RewindText(NativeArgs& args);
int32_t Native_RewindTextBy(NativeArgs& args);
int32_t Native_DrawAllText(NativeArgs& args);
int32_t Native_GetTextPen(NativeArgs& args);
int32_t Native_GetQuotedText(NativeArgs& args);
int32_t Native_GetCommandNumber(NativeArgs& args);
int32_t Native_HasOlderBacklogPage(NativeArgs& args);
int32_t Native_HasNewerBacklogPage(NativeArgs& args);
int32_t Native_CountTextChars(NativeArgs& args);
int32_t Native_GetBacklogPageCount(NativeArgs& args);
int32_t Native_GetBacklogPageIndex(NativeArgs& args);
int32_t Native_ShowPreviousBacklogPage(NativeArgs& args);
int32_t Native_ShowNextBacklogPage(NativeArgs& args);
int32_t Native_ShowOldestBacklogPage(NativeArgs& args);
int32_t Native_ShowNewestBacklogPage(NativeArgs& args);
int32_t Native_ShowBacklogPage(NativeArgs& args);
int32_t Native_ScrollBacklog(NativeArgs& args);
int32_t Native_SaveTextPosition(NativeArgs& args);
int32_t Native_RestoreTextPosition(NativeArgs& args);
int32_t Native_ClearMessageText(NativeArgs& args);
int32_t Native_IsMessageRead(NativeArgs& args);
int32_t Native_SetReadLogFileName(NativeArgs& args);
int32_t Native_LoadReadLog(NativeArgs& args);
int32_t Native_SetChoices(NativeArgs& args);
int32_t Native_SetChoicesEnabled(NativeArgs& args);
int32_t Native_SetChoiceCapacity(NativeArgs& args);
int32_t Native_ResetChoiceRecord(NativeArgs& args);
int32_t Native_AddChoice(NativeArgs& args);
int32_t Native_ClearChoices(NativeArgs& args);
int32_t Native_GetChoiceCount(NativeArgs& args);
int32_t Native_DrawChoiceText(NativeArgs& args);
int32_t Native_CopyChoice(NativeArgs& args);
int32_t Native_GetChoiceText(NativeArgs& args);
int32_t Native_SelectChoice(NativeArgs& args);
int32_t Native_GetChoiceState(NativeArgs& args);
int32_t Native_IsChoiceTaken(NativeArgs& args);

}  // namespace pmk
