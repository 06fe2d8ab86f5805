#pragma once
// Reading the words of an effect's argument block. A text word is a native
// pointer, or a script address (a sign-extended 32-bit word) reached only
// through the translator the script host installs, which checks it against
// script memory; an address that does not check out reads as absent.
#include <cstdint>

#include "framework/core/Saturate.h"
#include "resources/PluginModuleApi.h"

namespace pmk {

class Drawable;

// [address, address + size) in script memory, or null.
using ScriptAddressTranslator = void* (*)(ArgWord address, uint32_t size);
extern ScriptAddressTranslator gEffectAddressTranslator;
// A script's drawable handle to the drawable it stands for, or null when it
// stands for none. Scripts hold handles, never addresses.
using ScriptDrawableResolver = Drawable* (*)(ArgWord handle);
extern ScriptDrawableResolver gEffectDrawableResolver;

// The zero-terminated text of a word, or null when absent or unreadable.
const char* ArgText(const ArgWord* block, int index);
// The drawable of a word: a native pointer, or (a sign-extended 32-bit word)
// a script's handle through the resolver the script host installs; null when
// absent or when the handle stands for nothing.
Drawable* ArgDrawable(const ArgWord* block, int index);
// A double carried in two words, low half first.
double ArgDouble(const ArgWord* block, int index);
// Decimal text to double as the standard conversion reads it; fallback for null.
double TextToDouble(const char* text, double fallback);
// A zoom the layer views can use: finite and between 1/65536 and 65536 in
// size; any other value is refused as zoom 0 is.
bool UsableZoom(double zoom);
// The two words of a double, low half first.
void DoubleToWords(double value, ArgWord* low, ArgWord* high);

}  // namespace pmk
