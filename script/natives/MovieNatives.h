#pragma once
// Movie natives (632-651): one movie at a time, in one of three players:
// the window movie (shown in the main window, reached only under the
// application's movie lock, since the window thread uses it too), the sprite
// movie (a drawable in the screen canvas's layer) and the primitive movie (a
// render item of the display). Times cross in ms and reach the players in
// 100 ns units as signed 64-bit values.
#include <cstdint>

#include "script/natives/NativeArgs.h"

namespace pmk {

class DShowMovieObject;
class DShowPrimMovie;
class DShowSpriteMovie;

// Destroys the window movie (under the movie lock) and clears the presentation state.
void CloseWindowMovie();
// Destroys the three players (the native 633's work); also run when the program ends.
void CloseMovies();
// The players, for the frame loop and the window thread (the window movie under the movie lock).
DShowMovieObject* WindowMovie();
DShowSpriteMovie* SpriteMovie();
DShowPrimMovie* PrimMovie();

int32_t Native_OpenMovie(NativeArgs& args);
int32_t Native_CloseMovie(NativeArgs& args);
int32_t Native_SetMovieLoop(NativeArgs& args);
int32_t Native_PlayMovie(NativeArgs& args);
int32_t Native_StopMovie(NativeArgs& args);
int32_t Native_PauseMovie(NativeArgs& args);
int32_t Native_ResumeMovie(NativeArgs& args);
int32_t Native_SetMovieRect(NativeArgs& args);
int32_t Native_GetMoviePosition(NativeArgs& args);
int32_t Native_GetMovieWidth(NativeArgs& args);
int32_t Native_GetMovieHeight(NativeArgs& args);
int32_t Native_SetMoviePosition(NativeArgs& args);
int32_t Native_GetMovieTimeValue(NativeArgs& args);
int32_t Native_GetMovieState(NativeArgs& args);
int32_t Native_SetMovieVolume(NativeArgs& args);
int32_t Native_SendMovieCommand(NativeArgs& args);
int32_t Native_SetMovieOption(NativeArgs& args);
int32_t Native_SetMovieScalarA(NativeArgs& args);
int32_t Native_SetMovieScalarB(NativeArgs& args);
int32_t Native_GetMovieSprite(NativeArgs& args);

}  // namespace pmk
