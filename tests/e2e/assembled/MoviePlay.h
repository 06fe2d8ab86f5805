#pragma once
// What the movie plays share: their game (the sample with a main script of the play's own and a
// movie FFmpeg encodes here, kept in its patch archive), and what the watcher does at each frame
// before it reads the picture: the movie's thread runs beside the game, which moves the play clock
// on its own, so each frame waits for the thread to act on the clock as it stands and on what the
// sound device has played; the movie then moves with the play clock however the threads are
// scheduled.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "display/movie/DShowSpriteMovie.h"
#include "media/movie/DShowMovieObject.h"
#include "platform/backend/headless/HeadlessAudio.h"
#include "script/natives/MovieNatives.h"
#include "tests/support/MovieFixtures.h"
#include "tests/support/PlayClock.h"
#include "tests/support/QvkWriter.h"
#include "tests/support/SettingsFiles.h"
#include "tests/support/sample_game/SampleGame.h"

namespace pmk::e2e {

// The movie's name in the game's scripts.
inline constexpr const char* kPlayedMovieName = "MOVIE/CLIP.MPG";

// The sample game in a window with main as its main script, its screen canvas as the screen
// canvas mode (engine byte 5) says; false when the movie cannot be encoded.
inline bool WriteMovieGame(const std::string& folder, const std::vector<uint8_t>& main, uint8_t screenCanvasMode) {
    using namespace testsupport;
    std::vector<SampleGameFile> files = SampleGameFiles();
    std::vector<uint8_t> engine(72, 0);
    engine[5] = screenCanvasMode;
    std::vector<uint8_t> screen = DefaultScreenStateBlock();
    screen[0] = 2;
    for (SampleGameFile& f : files) {
        if (f.path == "SCRIPT/MAIN.SOB") f.bytes = main;
        if (f.path == "USER.CFG") f.bytes = UserConfigFileOf(engine, screen, DefaultGameUserBlock());
    }
    const std::vector<uint8_t> movie = EncodeTestMovie(true);
    if (movie.empty()) return false;
    QvkOptions o;
    o.archiveName = "PATCH.QVK";
    files.push_back({"PATCH.QVK", BuildQvk(o, {{"movie\\clip.mpg", movie, false, false}}).bytes});
    return WriteGameFiles(folder, files);
}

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
