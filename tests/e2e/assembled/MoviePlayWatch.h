#pragma once
// What every movie play's watcher does at each frame before it reads the picture: the movie's
// thread runs beside the game, which moves the play clock on its own, so each frame waits for the
// thread to act on the clock as it stands and on what the sound device has played; the movie then
// moves with the play clock however the threads are scheduled.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "display/movie/DShowSpriteMovie.h"
#include "media/movie/DShowMovieObject.h"
#include "platform/backend/headless/HeadlessAudio.h"
#include "script/natives/MovieNatives.h"
#include "tests/support/PlayClock.h"

namespace pmk::e2e {

// Waits (on the wall clock, boundedly) until the open movie's thread has acted on the clock now;
// counts a wait that ran out in unsettled.
inline void WaitForMovieThread(int* unsettled) {
    const auto settled = [] {
        if (DShowSpriteMovie* sprite = SpriteMovie(); sprite && sprite->GetControl())
            return sprite->GetControl()->IsSettled();
        if (DShowMovieObject* window = WindowMovie(); window && window->GetMovieObject())
            return window->GetMovieObject()->IsSettled();
        return true;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!settled()) {
        if (std::chrono::steady_clock::now() > until) {
            ++*unsettled;
            return;
        }
        std::this_thread::yield();
    }
}

// The clock held while the movie's thread catches up, the sound played meanwhile taken; its
// loudest sample.
inline int32_t SettleMovie(testsupport::PlayClock& clock, platform::HeadlessAudio& audio, int* unsettled) {
    clock.holdReads = true;
    WaitForMovieThread(unsettled);
    audio.Pump();
    WaitForMovieThread(unsettled);
    clock.holdReads = false;
    int32_t loudest = 0;
    for (int16_t s : audio.TakeCaptured()) loudest = std::max<int32_t>(loudest, std::abs(s));
    return loudest;
}

}  // namespace pmk::e2e
