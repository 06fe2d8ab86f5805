#pragma once
// Font and text natives (166-195): fonts made by the display's factory and
// styled by handle, text measured with them and drawn into the image of any
// object that has one, and the list of installed fonts a settings screen
// offers. Font handles live in the FontBase family, so a destroyed font's
// handle goes stale and an image or sprite handle is no font.
#include <cstdint>

#include "script/natives/NativeArgs.h"

namespace pmk {

struct FontList;

// The installed fonts natives 193-195 fill and read.
FontList& ScriptFontList();
// Forgets the list (the host frees the face-name copies with its memory).
void ClearScriptFontList();

// The script handle of a font (0 for none).
int32_t FontHandleOf(class DisplayFont* font);

int32_t Native_DestroyAllFonts(NativeArgs& args);
int32_t Native_CreateGdiFont(NativeArgs& args);
int32_t Native_CreateGlyphFont(NativeArgs& args);
int32_t Native_DestroyFont(NativeArgs& args);
int32_t Native_SetDefaultFont(NativeArgs& args);
int32_t Native_SetFontFace(NativeArgs& args);
int32_t Native_SetFontHeight(NativeArgs& args);
int32_t Native_SetFontBold(NativeArgs& args);
int32_t Native_SetFontAngle(NativeArgs& args);
int32_t Native_SetFontAntialias(NativeArgs& args);
int32_t Native_SetFontColor(NativeArgs& args);
int32_t Native_SetFontEffect(NativeArgs& args);
int32_t Native_SetFontEffectColor(NativeArgs& args);
int32_t Native_SetFontBackground(NativeArgs& args);
int32_t Native_SetFontLineSpacing(NativeArgs& args);
int32_t Native_SetFontUnderline(NativeArgs& args);
int32_t Native_SetFontQuality(NativeArgs& args);
int32_t Native_SetGlyphCacheLimit(NativeArgs& args);
int32_t Native_LoadGlyphImages(NativeArgs& args);
int32_t Native_SetGlyphGradient(NativeArgs& args);
int32_t Native_SetGlyphEdge(NativeArgs& args);
int32_t Native_MeasureText(NativeArgs& args);
int32_t Native_MeasureRotatedText(NativeArgs& args);
int32_t Native_DrawTextFormat(NativeArgs& args);
int32_t Native_DrawTextGdi(NativeArgs& args);
int32_t Native_DrawText(NativeArgs& args);
int32_t Native_DrawTextBlended(NativeArgs& args);
int32_t Native_EnumerateFonts(NativeArgs& args);
int32_t Native_GetFontName(NativeArgs& args);
int32_t Native_GetFontNamePointer(NativeArgs& args);

}  // namespace pmk
