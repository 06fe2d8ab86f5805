// The real movie modules over movies FFmpeg encodes here, played headless:
// the frame shown is the one due by the injected clock, the sound reaches
// the mixer, the end loops, seeks land, bad files are refused.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "display/movie/DShowPrimMovie.h"
#include "display/movie/DShowSpriteMovie.h"
#include "media/SoundDevice.h"
#include "media/movie/DShowMovieObject.h"
#include "platform/backend/headless/HeadlessAudio.h"
#include "platform/core/Clock.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/dsound/SoftwareMixer.h"
#include "platform/win/Message.h"
#include "tests/movie/MovieTestSupport.h"
#include "tests/support/FakeMovieResourceDisplay.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/MovieFixtures.h"
#include "tests/support/PlainWindow.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::MovieFrameIndexOf;

// Plays short movies, encoded once per process on first use and shared by reference, through the
// real modules under a hand-moved clock. The pictures last 100 ms each and there are ten, so the
// frame due at time t is t / 100. Decoding runs on its own thread: Advance moves the clock in
// small steps, mixes sound if there is any, and calls Settle to wait for that thread, after which
// Shown reads the frame number back from a pixel. Tests with sound call WithSound before opening a
// movie, and TearDown puts the global sound device back.
const std::vector<uint8_t>& Movie(bool withSound) {
    static const std::vector<uint8_t> sound = testsupport::EncodeTestMovie(true);
    static const std::vector<uint8_t> silent = testsupport::EncodeTestMovie(false);
    return withSound ? sound : silent;
}

// Waits (on the wall clock, bounded) until the decode thread has acted on the
// injected clock as it stands.
template <class Object>
void Settle(Object* object) {
    // Measured on the real clock, because the injected one stands still during the wait and a
    // limit based on it would never run out.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!object->IsSettled()) {
        // A failed ASSERT leaves just this function; the failure is recorded, but the calling test
        // goes on.
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the decode thread never settled";
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

class MovieDecodingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Movie(true).empty());
        ASSERT_FALSE(Movie(false).empty());
        ASSERT_TRUE(tvpgl.Installed());
        ASSERT_NE(sprites.loader.module(), nullptr) << "movie-sprite.so did not load";
        folder.Write("MOVIE.MPG", Movie(true));
        folder.Write("SILENT.MPG", Movie(false));
        folder.Write("EMPTY.MPG", std::vector<uint8_t>{});
        // The first 16 bytes of a real movie: a genuine beginning with nothing usable after it,
        // unlike the empty and the text file.
        folder.Write("SHORT.MPG", std::vector<uint8_t>(Movie(true).begin(), Movie(true).begin() + 16));
        folder.dir.WriteHostFile("TEXT.MPG", std::string("This is a text file, not a movie.\n"));
        // The same whole and cut contents again as archive entries, so opening and refusing are
        // tried on both kinds of source.
        folder.MountArchive("MOVIES.QVK", {{"clip.mpg", Movie(true)},
                                           {"cut.mpg", std::vector<uint8_t>(Movie(true).begin(),
                                                                            Movie(true).begin() + 16)}});
        platform::ResetDirectSoundFaults();
        // The mixer is shared by the whole process, so its rate is fixed here; the tone test
        // counts 44100 frames to the second.
        platform::SoftwareMixer::Instance().SetOutputRate(44100);
        savedDevice_ = gSoundDevice;
    }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so the global no longer points at
        // device when device goes away.
        gSoundDevice = savedDevice_;
        platform::SetMovieSoundDevice(nullptr);
    }
    // Call it before opening the movie. A test may call it again, as the frame test does for its
    // second movie with sound, so creating the device twice has to succeed.
    void WithSound() {
        ASSERT_EQ(device.Create(nullptr, false, false, nullptr), 0);
        gSoundDevice = &device;
        audio = std::make_unique<platform::HeadlessAudio>();
    }
    // Moves the clock in 10 ms steps, mixing, and lets the thread catch up each step.
    template <class Object>
    void Advance(Object* object, uint32_t ms) {
        // Settling first makes Advance(object, 0) a plain wait for work already asked for, such as
        // a seek or a restart.
        Settle(object);
        while (ms > 0) {
            // Takes the remainder as a last, shorter step: 25 ms becomes 10, 10 and 5.
            const uint32_t n = std::min<uint32_t>(ms, 10);
            clock.AdvanceMs(n);
            // Mix before settling: with sound the picture follows what the device has played, so
            // without this the new time would not reach it.
            if (audio) audio->Pump();
            Settle(object);
            ms -= n;
        }
    }
    int Shown(DShowSpriteMovie& movie) {
        // Asking the control for its current buffer may wait for the decoder, so this comes before
        // the lock is taken.
        PixelBuffer& buffer = movie.GetFrameBuffer(movie.GetControl()->GetCurrentBuffer());
        LockGuard guard(buffer.Lock());
        // The centre of the 64x48 picture; the frame number is encoded in the colour.
        return MovieFrameIndexOf(buffer.GetPixel(32, 24));
    }

    // Starts at 5000 rather than 0, so a movie that used the clock's reading instead of the time
    // since Play would show the wrong frame. It is declared before scopedClock, which is therefore
    // taken down first.
    platform::ManualClock clock{5000};
    platform::ScopedClock scopedClock{&clock};
    testsupport::RecordingTvpgl tvpgl;
    testsupport::ImageFolder folder;
    testsupport::LoadedMovieModule<DShowSpriteDll> sprites{PMK_MOVIE_MODULE_DIR, "movie-sprite.so"};
    SoundDevice device;
    // Stays null in silent tests, and Advance then skips the mixing.
    std::unique_ptr<platform::HeadlessAudio> audio;

private:
    SoundDevice* savedDevice_ = nullptr;
};

TEST_F(MovieDecodingTest, ShowsTheFrameDueByTheClock) {
    struct Case {
        const char* name;
        bool sound;
    };
    const Case cases[] = {{"SILENT.MPG", false}, {"MOVIE.MPG", true}, {"CLIP.MPG", true}};
    for (const Case& c : cases) {
        if (c.sound) WithSound();
        DShowSpriteMovie movie;
        ASSERT_EQ(movie.Open(c.name, 0, 0, &folder.files), 0) << c.name;
        EXPECT_EQ(movie.GetWidth(), 64);
        EXPECT_EQ(movie.GetHeight(), 48);
        ASSERT_EQ(movie.Play(), 0);
        uint32_t at = 0;
        for (uint32_t t : {0u, 50u, 100u, 250u, 530u, 990u}) {
            // The list holds absolute times, while Advance takes a difference: going from 250 to
            // 530 moves 280 ms and lands on frame 5.
            Advance(movie.GetControl(), t - at);
            at = t;
            EXPECT_EQ(Shown(movie), static_cast<int>(t / 100)) << c.name << " at " << t << " ms";
            int32_t status = 0;
            movie.QueryState(&status);
            EXPECT_EQ(status, 1);
        }
        int64_t position = 0;
        movie.GetPlayPosition(&position);
        // Positions count 100 ns units, 10000 to the millisecond.
        EXPECT_EQ(position, 990 * 10000);
        // Once the last picture is decoded the duration is the movie's own.
        Advance(movie.GetControl(), 100);
        int64_t duration = 0;
        movie.QueryTimeValue(&duration);
        EXPECT_EQ(duration, 1000 * 10000) << c.name;
        movie.GetPlayPosition(&position);
        // The clock is now at 1090 ms, yet the position stays at the 1000 ms end.
        EXPECT_EQ(position, 1000 * 10000) << "the end holds the position";
    }
}

// The game draws when it draws, however far the decode thread has got: a draw straight after the
// clock moves shows the frame due then, waiting for the decoder rather than showing an older one.
TEST_F(MovieDecodingTest, ADrawRightAfterTheClockMovesShowsTheFrameDueThen) {
    DShowSpriteMovie movie;
    ASSERT_EQ(movie.Open("SILENT.MPG", 0, 0, &folder.files), 0);
    ASSERT_EQ(movie.Play(), 0);
    EXPECT_EQ(Shown(movie), 0);
    for (int frame = 1; frame < 10; ++frame) {
        // Moves the clock directly instead of through Advance, so nothing has waited for the
        // decoder when Shown asks for the frame.
        clock.AdvanceMs(100);
        EXPECT_EQ(Shown(movie), frame) << "at " << frame * 100 << " ms";
    }
}

TEST_F(MovieDecodingTest, EndThenLoopRestartsAtFrameZero) {
    DShowSpriteMovie movie;
    ASSERT_EQ(movie.Open("SILENT.MPG", 0, 0, &folder.files), 0);
    ImageSurface target;
    ASSERT_EQ(target.Create(64, 48, 32, 0), 0);
    movie.SetLoop(true);
    ASSERT_EQ(movie.Play(), 0);
    // Goes 100 ms past the end; the movie stays on its last frame, since it does not loop by
    // itself.
    Advance(movie.GetControl(), 1100);
    EXPECT_NE(movie.GetControl()->IsAtEnd(), 0);
    int32_t status = 0;
    movie.QueryState(&status);
    EXPECT_EQ(status, 1) << "running, also at the end";
    EXPECT_EQ(Shown(movie), 9);
    // The draw finds the end and, with looping on, starts the movie over. The following Advance by
    // 0 waits until the decode thread has done so.
    movie.DrawClipped(&target, Rect{0, 0, 64, 48});
    Advance(movie.GetControl(), 0);
    EXPECT_EQ(movie.GetControl()->IsAtEnd(), 0);
    EXPECT_EQ(Shown(movie), 0);
    Advance(movie.GetControl(), 320);
    // Counted from the restart: 320 ms in is frame 3.
    EXPECT_EQ(Shown(movie), 3);
}

// The game acts on the end when it draws the sprite; a last frame drawn before the end leaves nothing
// else to ask for that draw, so reaching the end marks the sprite dirty itself.
TEST_F(MovieDecodingTest, ReachingTheEndMarksTheSpriteDirty) {
    DShowSpriteMovie movie;
    ASSERT_EQ(movie.Open("SILENT.MPG", 0, 0, &folder.files), 0);
    ImageSurface target;
    ASSERT_EQ(target.Create(64, 48, 32, 0), 0);
    ASSERT_EQ(movie.Play(), 0);
    // Inside the last picture, which lasts from 900 to 1000 ms, so that no further frame is due
    // before the end.
    Advance(movie.GetControl(), 950);
    ASSERT_EQ(Shown(movie), 9);
    ASSERT_EQ(movie.GetControl()->IsAtEnd(), 0);
    movie.DrawClipped(&target, Rect{0, 0, 64, 48});
    // Clears the dirty mark left by the frames so far; what sets it again below can only be the
    // end.
    movie.TakeDirty();
    Advance(movie.GetControl(), 100);
    ASSERT_NE(movie.GetControl()->IsAtEnd(), 0);
    EXPECT_TRUE(movie.IsDirty()) << "the end asked for no draw";
    // Looping was not asked for, so this draw stops the movie.
    movie.DrawClipped(&target, Rect{0, 0, 64, 48});
    int32_t status = -1;
    movie.QueryState(&status);
    EXPECT_EQ(status, 0) << "the draw after the end stops the movie";
}

TEST_F(MovieDecodingTest, SeekPauseAndStop) {
    DShowSpriteMovie movie;
    ASSERT_EQ(movie.Open("SILENT.MPG", 0, 0, &folder.files), 0);
    ASSERT_EQ(movie.SetPlayPosition(500 * 10000), 0);
    Advance(movie.GetControl(), 0);
    EXPECT_EQ(Shown(movie), 5) << "a seek shows its frame before Play";
    ASSERT_EQ(movie.Play(), 0);
    Advance(movie.GetControl(), 200);
    EXPECT_EQ(Shown(movie), 7);
    ASSERT_EQ(movie.Pause(), 0);
    // The clock runs for 400 ms that must not count: the position stays at 700 ms, and 100 ms
    // after Resume the frame is 8, not 12.
    Advance(movie.GetControl(), 400);
    EXPECT_EQ(Shown(movie), 7) << "paused";
    int64_t position = 0;
    movie.GetPlayPosition(&position);
    EXPECT_EQ(position, 700 * 10000);
    int32_t status = 0;
    movie.QueryState(&status);
    EXPECT_EQ(status, 2);
    ASSERT_EQ(movie.Resume(), 0);
    Advance(movie.GetControl(), 100);
    EXPECT_EQ(Shown(movie), 8);
    ASSERT_EQ(movie.Stop(), 0);
    // Time passes after Stop as well, so a movie still running would have left position 0.
    Advance(movie.GetControl(), 50);
    movie.QueryState(&status);
    EXPECT_EQ(status, 0);
    movie.GetPlayPosition(&position);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(Shown(movie), 0) << "Stop rewinds";
    EXPECT_EQ(movie.SetScalarA(2.0), 0);
    EXPECT_EQ(movie.SetScalarB(2.0), 0);
}

TEST_F(MovieDecodingTest, TheMixerPlaysTheTone) {
    WithSound();
    DShowSpriteMovie movie;
    ASSERT_EQ(movie.Open("MOVIE.MPG", 0, 0, &folder.files), 0);
    ASSERT_EQ(movie.Play(), 0);
    Advance(movie.GetControl(), 200);
    // Throws away the first 200 ms, so the start of playback does not enter the measurement.
    audio->TakeCaptured();
    Advance(movie.GetControl(), 500);
    const std::vector<int16_t> out = audio->TakeCaptured();
    // 500 ms of stereo sound is 44100 samples; the bound of 35280 accepts 400 ms, leaving room for
    // buffering.
    ASSERT_GE(out.size(), 2u * 44100 * 4 / 10);
    int crossings = 0;
    int32_t peak = 0;
    // Samples of the two channels alternate, so a step of 2 stays on one channel and compares
    // neighbouring frames.
    for (size_t i = 2; i < out.size(); i += 2) {
        if ((out[i - 2] < 0) != (out[i] < 0)) ++crossings;
        peak = std::max<int32_t>(peak, std::abs(out[i]));
    }
    const double seconds = static_cast<double>(out.size() / 2) / 44100.0;
    EXPECT_NEAR(crossings / seconds, 880, 60) << "a 440 Hz tone crosses zero 880 times a second";
    EXPECT_GT(peak, 6000);

    // Silenced by the volume curve.
    ASSERT_EQ(movie.SetVolume(0), 0);
    Advance(movie.GetControl(), 100);
    // What was captured around the volume change may still hold the old level, so it is dropped
    // and the next 100 ms are judged.
    audio->TakeCaptured();
    Advance(movie.GetControl(), 100);
    int32_t quiet = 0;
    for (int16_t s : audio->TakeCaptured()) quiet = std::max<int32_t>(quiet, std::abs(s));
    EXPECT_LT(quiet, 100);
}

TEST_F(MovieDecodingTest, WithSoundThePictureFollowsTheDevice) {
    WithSound();
    DShowSpriteMovie movie;
    ASSERT_EQ(movie.Open("MOVIE.MPG", 0, 0, &folder.files), 0);
    ASSERT_EQ(movie.Play(), 0);
    Advance(movie.GetControl(), 150);
    EXPECT_EQ(Shown(movie), 1);
    // The clock runs on while the device plays nothing: the picture waits.
    for (int i = 0; i < 30; ++i) {
        // Not done through Advance, which would pump the device. The clock goes from 150 to 450 ms
        // while the sound stands at 150, so frame 1 must stay.
        clock.AdvanceMs(10);
        Settle(movie.GetControl());
    }
    EXPECT_EQ(Shown(movie), 1);
    // The device catches up, and so does the picture.
    audio->Pump();
    Settle(movie.GetControl());
    // One Pump makes up the whole 300 ms, and 450 ms is frame 4.
    EXPECT_EQ(Shown(movie), 4);
}

TEST_F(MovieDecodingTest, TheModuleKeepsTheArchiveStreamUntilClose) {
    testsupport::CountingFiles files("MOVIES.QVK");
    DShowSpriteMovie movie;
    ASSERT_EQ(movie.Open("CLIP.MPG", 0, 0, &files), 0);
    ASSERT_NE(files.opened, nullptr);
    // One reference remains after Open, the one needed for reading during playback; Close has to
    // give it back.
    EXPECT_EQ(files.opened->RefCount(), 1);
    movie.Close();
    EXPECT_EQ(files.opened->RefCount(), 0);
}

TEST_F(MovieDecodingTest, BadFilesAreRefused) {
    WithSound();
    for (const char* name : {"EMPTY.MPG", "SHORT.MPG", "TEXT.MPG", "CUT.MPG"}) {
        DShowSpriteMovie movie;
        EXPECT_EQ(movie.Open(name, 0, 0, &folder.files), 6) << name;
        // A refused file must not leave a half-made control behind.
        EXPECT_EQ(movie.GetControl(), nullptr) << name;
    }
    // Opened through counting files this time, because a refusal after the archive stream was
    // opened must also release it.
    testsupport::CountingFiles files("MOVIES.QVK");
    DShowSpriteMovie movie;
    EXPECT_EQ(movie.Open("CUT.MPG", 0, 0, &files), 6);
    ASSERT_NE(files.opened, nullptr);
    EXPECT_EQ(files.opened->RefCount(), 0) << "the cut entry's stream was given back";
}

TEST_F(MovieDecodingTest, WindowMoviePaintsIntoADcOverASurface) {
    testsupport::LoadedMovieModule<DShowMovieDll> windows{PMK_MOVIE_MODULE_DIR, "movie-window.so"};
    ASSERT_NE(windows.loader.module(), nullptr) << "movie-window.so did not load";
    platform::HWND window = testsupport::OpenPlainWindow("Movie Paint Test", "", 0, 0, 0, 320, 240);
    ASSERT_NE(window, nullptr);
    {
        // The inner scope destroys the movie while its window and its module still exist.
        DShowMovieObject movie;
        ASSERT_EQ(movie.Open(window, "SILENT.MPG", &folder.files, nullptr), 0);
        platform::MoviePlayerObject* player = movie.GetMovieObject();
        EXPECT_EQ(player->PaintsByEngine(), 1);
        EXPECT_EQ(movie.GetMovieWidth(), 64);
        // 128x96, twice the frame's size, so the painting has to stretch. The refused empty
        // rectangle below must leave this one in force, as the pixel checks show.
        ASSERT_EQ(movie.SetDisplayRect(Rect{10, 10, 138, 106}), 0);
        EXPECT_NE(movie.SetDisplayRect(Rect{5, 5, 5, 50}), 0) << "an empty rect is refused";
        ASSERT_EQ(movie.Play(), 0);
        Advance(player, 420);

        platform::DirectDraw* dd = nullptr;
        ASSERT_EQ(platform::DirectDrawCreateEx(nullptr, &dd, nullptr), platform::DD_OK);
        platform::DDSURFACEDESC2 desc{};
        desc.dwFlags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT;
        desc.dwWidth = 160;
        desc.dwHeight = 120;
        desc.ddsCaps.dwCaps = platform::DDSCAPS_OFFSCREENPLAIN;
        platform::DirectDrawSurface* surface = nullptr;
        ASSERT_EQ(dd->CreateSurface(&desc, &surface, nullptr), platform::DD_OK);
        platform::HDC dc = nullptr;
        ASSERT_EQ(surface->GetDC(&dc), platform::DD_OK);
        player->Paint(dc);
        // The DC has to go back before Lock, since a DirectDraw surface cannot be locked while its
        // DC is out.
        surface->ReleaseDC(dc);
        platform::DDSURFACEDESC2 locked{};
        ASSERT_EQ(surface->Lock(nullptr, &locked, platform::DDLOCK_WAIT, nullptr), platform::DD_OK);
        // Reads through the locked memory, so it may be called only until Unlock. Rows are lPitch
        // bytes apart, which may be more than the width times 4.
        auto pixel = [&](int x, int y) {
            return *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.lpSurface) + y * locked.lPitch +
                                                      x * 4);
        };
        EXPECT_EQ(MovieFrameIndexOf(pixel(70, 60)), 4) << "inside the display rect";
        // The rectangle ends at (138, 106) exclusive, so (137, 105) is the last pixel it covers.
        EXPECT_EQ(MovieFrameIndexOf(pixel(137, 105)), 4) << "its last pixel";
        EXPECT_EQ(pixel(5, 5) & 0xFFFFFF, 0u) << "outside it";
        EXPECT_EQ(pixel(140, 60) & 0xFFFFFF, 0u) << "outside it";
        surface->Unlock(nullptr);
        surface->Release();
        dd->Release();

        // The end queues event 1 and posts the notification.
        Advance(player, 700);
        platform::MSG msg{};
        // The final 1 removes the message from the window's queue.
        EXPECT_TRUE(platform::PeekMessageA(&msg, window, platform::kMovieNotifyMessage,
                                           platform::kMovieNotifyMessage, 1));
        int32_t code = 0, p1 = 0, p2 = 0;
        uint8_t got = 0;
        player->NextEvent(&code, &p1, &p2, &got);
        // got tells whether an event was waiting; the second read below finds none.
        EXPECT_EQ(got, 1);
        EXPECT_EQ(code, 1);
        movie.SetLoop(true);
        player->NextEvent(&code, &p1, &p2, &got);
        EXPECT_EQ(got, 0);
    }
    testsupport::ClosePlainWindow(window, "Movie Paint Test");
}

TEST_F(MovieDecodingTest, PrimitiveMovieBlitsTheDueFrame) {
    testsupport::LoadedMovieModule<DShowPrimDll> prims{PMK_MOVIE_MODULE_DIR, "movie-prim.so"};
    ASSERT_NE(prims.loader.module(), nullptr) << "movie-prim.so did not load";
    testsupport::FakeMovieResourceDisplay display;
    ASSERT_TRUE(display.opened);
    DShowPrimMovie movie;
    ASSERT_EQ(movie.Open(&display, "CLIP.MPG", 8, 8, &folder.files), 0);
    platform::DDSURFACEDESC2 desc;
    desc.dwFlags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT;
    desc.dwWidth = 100;
    desc.dwHeight = 80;
    desc.ddsCaps.dwCaps = platform::DDSCAPS_OFFSCREENPLAIN;
    platform::DirectDrawSurface* back = nullptr;
    ASSERT_EQ(display.display.GetDirectDraw()->CreateSurface(&desc, &back, nullptr), platform::DD_OK);
    const Rect screen{0, 0, 100, 80};
    ASSERT_EQ(movie.Play(), 0);
    // 640 ms makes frame 6 due, and Render has to bring that one onto the surface.
    Advance(movie.GetControl(), 640);
    ASSERT_EQ(movie.Render(back, &screen, nullptr), 0);
    platform::DDSURFACEDESC2 locked;
    ASSERT_EQ(back->Lock(nullptr, &locked, platform::DDLOCK_WAIT, nullptr), platform::DD_OK);
    uint32_t pixel = 0;
    // The point (40, 30) lies well inside the movie, which covers 8 to 72 across and 8 to 56 down.
    std::memcpy(&pixel, static_cast<const uint8_t*>(locked.lpSurface) + 30 * locked.lPitch + 40 * 4, 4);
    back->Unlock(nullptr);
    EXPECT_EQ(MovieFrameIndexOf(pixel), 6);
    back->Release();
}

}  // namespace
}  // namespace pmk
