/*
 * Runs the script's movie on one of three players: a window movie, a sprite in the screen's draw
 * list, or a primitive on the display. Opening closes whatever was open, then picks the player, so
 * at most one exists and Dispatch can send each later call to it. The window movie is used under
 * MovieLock() and reports its showing state in a byte owned by the media services; the other two
 * are used without the lock. Scripts count time in milliseconds, the players in units of 100
 * nanoseconds.
 */
#include "script/natives/MovieNatives.h"

#include <algorithm>
#include <climits>
#include <new>

#include "display/device/Canvas.h"
#include "display/device/Display.h"
#include "display/movie/DShowPrimMovie.h"
#include "display/movie/DShowSpriteMovie.h"
#include "display/scene/DrawList.h"
#include "display/scene/Drawable.h"
#include "display/scene/Layer.h"
#include "framework/core/RecursiveLock.h"
#include "media/movie/DShowMovieObject.h"
#include "script/natives/MediaNativeServices.h"

namespace pmk {

namespace {

// The natives create, use and delete this one with MovieLock() held. The two below are touched
// without it.
DShowMovieObject* gWindowMovie = nullptr;
DShowSpriteMovie* gSpriteMovie = nullptr;
DShowPrimMovie* gPrimMovie = nullptr;

RecursiveLock& MovieLock() {
    static RecursiveLock fallback;
    // The services' lock is preferred, so that code sharing it is kept out too; the local one
    // serves when there are no services or they offer none.
    RecursiveLock* lock = gMediaNativeServices ? gMediaNativeServices->MovieLock() : nullptr;
    return lock ? *lock : fallback;
}

void SetMovieState(uint8_t state) {
    // Without services or without a byte to write, the state is simply not recorded.
    if (uint8_t* b = gMediaNativeServices ? gMediaNativeServices->MovieStateByte() : nullptr) *b = state;
}

// After a window movie starts or resumes: 2 when the application paints it, else 1.
void MarkWindowMovieShowing(DShowMovieObject& movie) {
    // A movie without a player object counts as not painted by the application and gives 1.
    platform::MoviePlayerObject* object = movie.GetMovieObject();
    SetMovieState(object && object->PaintsByEngine() ? 2 : 1);
}

// The dispatch rule: the primitive movie, else the sprite movie, else the
// window movie under the lock. Each call gets the one player that exists.
template <class Prim, class Sprite, class Window>
int32_t Dispatch(int32_t none, Prim prim, Sprite sprite, Window window) {
    // The first two branches return before the lock is taken. For the window movie the guard lives
    // until the callback has returned, so the movie cannot be deleted by another holder of the
    // lock during the call.
    if (gPrimMovie) return prim(*gPrimMovie);
    if (gSpriteMovie) return sprite(*gSpriteMovie);
    LockGuard guard(MovieLock());
    return gWindowMovie ? window(*gWindowMovie) : none;
}

// The same operation on whichever player exists.
template <class Op>
int32_t Each(int32_t none, Op op) {
    // The operation is compiled once per player class, so it must take its argument as auto& and
    // use only methods that all three classes have.
    return Dispatch(none, op, op, op);
}

// 10000 units make a millisecond and the remainder is dropped: 15999999 gives 1599.
int32_t Ms(int64_t time) { return static_cast<int32_t>(time / 10000); }

// 16.16 fixed point as the modules take it.
double Fixed(int32_t value) { return value / 65536.0; }

}  // namespace

DShowMovieObject* WindowMovie() { return gWindowMovie; }
DShowSpriteMovie* SpriteMovie() { return gSpriteMovie; }
DShowPrimMovie* PrimMovie() { return gPrimMovie; }

void CloseWindowMovie() {
    // Deletion, clearing the pointer and resetting the state happen under one hold of the lock, so
    // no other holder sees a pointer to a deleted movie.
    LockGuard guard(MovieLock());
    delete gWindowMovie;
    gWindowMovie = nullptr;
    SetMovieState(0);
}

void CloseMovies() {
    CloseWindowMovie();
    delete gPrimMovie;
    gPrimMovie = nullptr;
    // The handle is revoked before the delete, or a script could still reach the freed movie
    // through it. Drawable is the same type Native_GetMovieSprite makes the handle for.
    if (gSpriteMovie) {
        // The sprite natives may hold the movie as a drawable.
        ScriptHandles().Revoke(static_cast<Drawable*>(gSpriteMovie));
        delete gSpriteMovie;
        gSpriteMovie = nullptr;
    }
}

int32_t Native_OpenMovie(NativeArgs& args) {
    const char* name = args.str(0);
    const int32_t windowFlag = args.i32(1);
    const auto priority = static_cast<uint32_t>(args.i32(2));
    // Checked before CloseMovies, so a call with bad arguments leaves the current movie open.
    // Further on, 8 means no player could be made or no screen exists; other nonzero results come
    // from the player's Open.
    if (args.Faulted()) return 2;
    CloseMovies();
    MediaNativeServices* s = gMediaNativeServices;
    // The window flag wins over the services' sprite mode; with neither, the primitive player is
    // used.
    if (windowFlag != 0) {
        // Held until Open returns, so no other holder of the lock meets a movie that is only half
        // opened.
        LockGuard guard(MovieLock());
        gWindowMovie = new (std::nothrow) DShowMovieObject();
        if (!gWindowMovie) return 8;
        return gWindowMovie->Open(static_cast<platform::HWND>(s ? s->MainWindow() : nullptr), name, nullptr,
                                  s ? s->WindowMovieDisplay() : nullptr);
    }
    if (s && s->SpriteMovieMode()) {
        // Without a screen canvas there is no layer to show the movie in.
        Canvas* screen = gDisplay ? gDisplay->GetScreenCanvas() : nullptr;
        if (!screen) return 8;
        gSpriteMovie = new (std::nothrow) DShowSpriteMovie();
        if (!gSpriteMovie) return 8;
        // Opened before it is inserted, so a movie that failed to open never gets into the draw
        // list.
        if (const int r = gSpriteMovie->Open(name, 0, 0, nullptr); r != 0) return r;
        // Stays hidden until Native_PlayMovie or Native_ResumeMovie shows it.
        gSpriteMovie->SetVisible(0);
        if (Layer* layer = screen->GetLayer()) layer->GetDrawList()->Insert(gSpriteMovie, priority, 0);
        return 0;
    }
    gPrimMovie = new (std::nothrow) DShowPrimMovie();
    if (!gPrimMovie) return 8;
    if (const int r = gPrimMovie->Open(s ? s->PrimMovieDisplay() : nullptr, name, 0, 0, nullptr); r != 0) return r;
    gPrimMovie->SetVisible(false);
    // The script's priority is not used here; it orders sprite movies only.
    if (gDisplay) gDisplay->Insert(gPrimMovie, 0, 0);
    return 0;
}

int32_t Native_CloseMovie(NativeArgs&) {
    CloseMovies();
    return 0;
}

int32_t Native_SetMovieLoop(NativeArgs& args) {
    const bool loop = args.i32(0) != 0;
    if (args.Faulted()) return 0;
    // The callback returns 0 because Dispatch needs a number from every branch; the script gets 0
    // with or without a movie.
    Each(0, [&](auto& m) {
        m.SetLoop(loop);
        return 0;
    });
    return 0;
}

int32_t Native_PlayMovie(NativeArgs&) {
    return Dispatch(
        -1,
        [](DShowPrimMovie& m) {
            // Shown first and then started, and the result is that of Play alone: a movie that
            // fails to start has still been made visible.
            m.SetVisible(true);
            return m.Play();
        },
        [](DShowSpriteMovie& m) {
            m.SetVisible(1);
            return m.Play();
        },
        [](DShowMovieObject& m) {
            const int r = m.Play();
            // The state byte changes only after a successful start, so a failure leaves the
            // earlier state standing.
            if (r == 0) MarkWindowMovieShowing(m);
            return r;
        });
}

int32_t Native_StopMovie(NativeArgs&) {
    return Dispatch(
        -1,
        [](DShowPrimMovie& m) {
            m.SetVisible(false);
            return m.Stop();
        },
        [](DShowSpriteMovie& m) {
            m.SetVisible(0);
            return m.Stop();
        },
        [](DShowMovieObject& m) {
            const int r = m.Stop();
            // As with playing, the state is cleared only if the player really stopped.
            if (r == 0) SetMovieState(0);
            return r;
        });
}

int32_t Native_PauseMovie(NativeArgs&) {
    // Visibility and the state byte are left alone, so a paused movie remains on screen.
    return Each(-1, [](auto& m) { return m.Pause(); });
}

int32_t Native_ResumeMovie(NativeArgs&) {
    return Dispatch(
        -1,
        [](DShowPrimMovie& m) {
            m.SetVisible(true);
            return m.Resume();
        },
        [](DShowSpriteMovie& m) {
            m.SetVisible(1);
            return m.Resume();
        },
        [](DShowMovieObject& m) {
            const int r = m.Resume();
            // The state is worked out again on resuming, by the same rule as on playing.
            if (r == 0) MarkWindowMovieShowing(m);
            return r;
        });
}

int32_t Native_SetMovieRect(NativeArgs& args) {
    // The script gives edges: left, top, right, bottom. The sprite and primitive players want a
    // size and a position, so 100, 50, 420, 290 becomes 320 by 240 at 100, 50. The window movie
    // takes the edges unchanged.
    const int32_t l = args.i32(0), t = args.i32(1), r = args.i32(2), b = args.i32(3);
    if (args.Faulted()) return -1;
    // Any four numbers a script gives: the sizes are worked out wide and held to the int range.
    const auto span = [](int32_t from, int32_t to) {
        // Widening one side makes the subtraction 64-bit. From INT32_MIN to INT32_MAX is
        // 4294967295, which is held to 2147483647; a right edge left of the left one gives a
        // negative size.
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{to} - from, INT32_MIN, INT32_MAX));
    };
    const int32_t w = span(l, r), h = span(t, b);
    return Dispatch(
        -1,
        [&](DShowPrimMovie& m) {
            m.SetStretchSizeAndPosition(w, h, l, t);
            return 0;
        },
        [&](DShowSpriteMovie& m) {
            m.SetStretchSizeAndPosition(w, h, l, t);
            return 0;
        },
        [&](DShowMovieObject& m) {
            return m.SetDisplayRect(Rect{l, t, r, b});
        });
}

int32_t Native_GetMoviePosition(NativeArgs&) {
    return Each(0, [](auto& m) {
        // Starts at 0, which is what the script gets if the player writes no time.
        int64_t time = 0;
        m.GetPlayPosition(&time);
        return Ms(time);
    });
}

int32_t Native_GetMovieWidth(NativeArgs&) {
    // The sprite player names its size methods differently, so Each cannot be used here or for the
    // height.
    return Dispatch(
        0, [](DShowPrimMovie& m) { return m.GetMovieWidth(); }, [](DShowSpriteMovie& m) { return m.GetWidth(); },
        [](DShowMovieObject& m) { return m.GetMovieWidth(); });
}

int32_t Native_GetMovieHeight(NativeArgs&) {
    return Dispatch(
        0, [](DShowPrimMovie& m) { return m.GetMovieHeight(); }, [](DShowSpriteMovie& m) { return m.GetHeight(); },
        [](DShowMovieObject& m) { return m.GetMovieHeight(); });
}

int32_t Native_SetMoviePosition(NativeArgs& args) {
    // Widened before multiplying: 300000 ms is 3000000000 units, more than 32 bits can hold.
    const int64_t time = int64_t{args.i32(0)} * 10000;
    if (args.Faulted()) return -1;
    return Each(-1, [&](auto& m) { return m.SetPlayPosition(time); });
}

int32_t Native_GetMovieTimeValue(NativeArgs&) {
    int64_t time = 0;
    // The callbacks store the time outside and return 1 just to say that a player exists.
    const int32_t found = Dispatch(
        0,
        [&](DShowPrimMovie& m) {
            m.QueryTimeValue(&time);
            return 1;
        },
        [&](DShowSpriteMovie& m) {
            m.QueryTimeValue(&time);
            return 1;
        },
        [&](DShowMovieObject& m) {
            m.QueryTimeValue(&time);
            return 1;
        });
    return found ? Ms(time) : 0;
}

int32_t Native_GetMovieState(NativeArgs&) {
    // 3 is the answer when a player exists but its query writes nothing; without any movie the
    // answer is 0.
    int32_t state = 3;
    const int32_t found = Dispatch(
        0,
        [&](DShowPrimMovie& m) {
            m.QueryState(&state);
            return 1;
        },
        [&](DShowSpriteMovie& m) {
            m.QueryState(&state);
            return 1;
        },
        [&](DShowMovieObject& m) {
            m.QueryState(&state);
            return 1;
        });
    return found ? state : 0;
}

int32_t Native_SetMovieVolume(NativeArgs& args) {
    const int32_t volume = args.i32(0);
    if (args.Faulted()) return -1;
    return Each(-1, [&](auto& m) { return m.SetVolume(volume); });
}

int32_t Native_SendMovieCommand(NativeArgs&) {
    LockGuard guard(MovieLock());
    // Only the window movie takes commands. With a sprite or primitive movie open the answer is 2,
    // as with none.
    return gWindowMovie ? gWindowMovie->SendCommand() : 2;
}

int32_t Native_SetMovieOption(NativeArgs& args) {
    const int32_t value = args.i32(0);
    if (args.Faulted()) return 2;
    LockGuard guard(MovieLock());
    return gWindowMovie ? gWindowMovie->SetOption(value) : 2;
}

int32_t Native_SetMovieScalarA(NativeArgs& args) {
    // Scripts pass fractions as 16.16 fixed point: 98304 becomes 1.5. A faulted read is converted
    // as well, but the check below drops it before it reaches a player.
    const double v = Fixed(args.i32(0));
    if (args.Faulted()) return -1;
    return Dispatch(
        -1, [&](DShowPrimMovie& m) { return m.SetScalarA(v); }, [&](DShowSpriteMovie& m) { return m.SetScalarA(v); },
        [&](DShowMovieObject& m) { return m.SetScalarA(v); });
}

int32_t Native_SetMovieScalarB(NativeArgs& args) {
    const double v = Fixed(args.i32(0));
    if (args.Faulted()) return -1;
    return Dispatch(
        -1, [&](DShowPrimMovie& m) { return m.SetScalarB(v); }, [&](DShowSpriteMovie& m) { return m.SetScalarB(v); },
        [&](DShowMovieObject& m) { return m.SetScalarB(v); });
}

int32_t Native_GetMovieSprite(NativeArgs&) {
    // Makes the movie usable by natives that take a drawable. The handle lasts until CloseMovies
    // revokes it, so a script must ask again after opening another movie.
    return gSpriteMovie ? ScriptHandles().HandleOf<Drawable>(gSpriteMovie) : 0;
}

}  // namespace pmk
