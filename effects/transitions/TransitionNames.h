#pragma once
// The transition keywords: the texts the registry compares against and the
// objects hand back from GetName.

namespace pmk {

inline constexpr const char* kTransitionCross = "cross";
inline constexpr const char* kTransitionRule = "rule";
inline constexpr const char* kTransitionScroll = "scroll";
inline constexpr const char* kTransitionWave = "wave";
inline constexpr const char* kTransitionMosaic = "mosaic";
inline constexpr const char* kTransitionRotAxis = "rotaxis";
inline constexpr const char* kTransitionTrans = "trans";
inline constexpr const char* kTransitionTone = "tone";
inline constexpr const char* kTransitionQuake = "quake";
inline constexpr const char* kTransitionZoomFlip = "zoomflip";
inline constexpr const char* kTransitionRotCenter = "rotcenter";
inline constexpr const char* kTransitionAddSub = "addsub";
inline constexpr const char* kTransitionHBlur = "hblur";
inline constexpr const char* kTransitionRipple = "ripple";

}  // namespace pmk
