/*
 * Holds the effect keywords as character arrays that live for the whole run, so GetName can return
 * a pointer that needs no freeing. Being inline, each array is one object shared by all the source
 * files that include it.
 */
#pragma once
// The keywords of the built-in effects; registration and GetName hand out
// these same texts.
namespace pmk {

// Changing a text here changes the keyword itself, while the constant's own name matters only to
// C++ code.
inline constexpr char kBgZoomName[] = "bg_zoom";
inline constexpr char kBgRotName[] = "bg_rot";
inline constexpr char kBgBlurName[] = "bg_blur";
inline constexpr char kBgRastName[] = "bg_rast";
inline constexpr char kBgHazeName[] = "bg_haze";
inline constexpr char kBgLoopName[] = "bg_loop";
inline constexpr char kBgCrossName[] = "bg_cross";
inline constexpr char kQuakeName[] = "quake";
inline constexpr char kNoiseName[] = "noise";
inline constexpr char kPaperName[] = "paper";
inline constexpr char kLightName[] = "light";
inline constexpr char kSnowName[] = "snow";
inline constexpr char kRainName[] = "rain";
inline constexpr char kSpFadeName[] = "sp_fade";
inline constexpr char kSpCfadeName[] = "sp_cfade";
inline constexpr char kSpGfadeName[] = "sp_gfade";
inline constexpr char kSpLoopName[] = "sp_loop";
inline constexpr char kSpChangeName[] = "sp_change";
inline constexpr char kSpPartsName[] = "sp_parts";
inline constexpr char kStaffName[] = "staff";

}  // namespace pmk
