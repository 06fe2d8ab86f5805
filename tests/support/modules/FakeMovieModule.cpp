// Stand-ins for the movie player modules. SPRITE, PRIM or WINDOW picks the
// factory; WRONG_VERSION, NO_FACTORY change the exports. The control records
// each call in the shared state, which also says what it answers.
#include <stdexcept>
#include <string>

#include "tests/support/FakeMovieState.h"

using pmk::testsupport::FakeMovieState;

namespace {

// Plays the part of a movie module whose answers a test sets beforehand and whose calls it reads
// afterwards, all through this one object. The test reaches it through PmkFakeMovieState; the
// factory then copies its arguments here, may refuse, and otherwise creates a control or player
// that answers from the same fields. Nothing here resets the state between objects, so calls,
// queued events and counters carry over from one movie to the next. The alive flag is also shared:
// releasing one object clears it even if another still exists.
FakeMovieState gState;

void Record(const std::string& call) { gState.calls.push_back(call); }

// The size, buffer, end and settled queries are not recorded, so polling them leaves the call list
// unchanged.
class FakeControl final : public platform::MovieControl {
public:
    // The object deletes itself, so the caller's pointer is dead on return. The alive flag lives
    // outside the object, which lets a test still check it afterwards. The private destructor
    // keeps outside code from deleting the object directly.
    void Release() override {
        Record("Release");
        gState.alive = false;
        delete this;
    }
    // The comma operator records the call first and then yields 0 as the result; the methods below
    // use the same form.
    int Play() override { return Record("Play"), 0; }
    int Pause() override { return Record("Pause"), 0; }
    int Resume() override { return Record("Resume"), 0; }
    int Stop() override { return Record("Stop"), 0; }
    // The position is fixed and does not follow SetPlayPosition: after SetPlayPosition(500) is
    // logged, this still gives 1230000.
    int GetPlayPosition(int64_t* t) override { return Record("GetPlayPosition"), *t = 1230000, 0; }
    int SetPlayPosition(int64_t t) override { return Record("SetPlayPosition " + std::to_string(t)), 0; }
    int GetDuration(int64_t* t) override { return Record("GetDuration"), *t = 10000000, 0; }
    int GetStatus(int32_t* s) override { return Record("GetStatus"), *s = gState.status, 0; }
    int SetVolume(int32_t a) override { return Record("SetVolume " + std::to_string(a)), 0; }
    // Only the name is logged, so a test can check that the call came and in what order, but not
    // its value.
    int SetRealValue1(double) override { return Record("SetRealValue1"), 0; }
    int SetRealValue2(double) override { return Record("SetRealValue2"), 0; }
    int GetWidth() override { return gState.width; }
    int GetHeight() override { return gState.height; }
    uint8_t GetCurrentBuffer() override { return gState.currentBuffer; }
    int IsAtEnd() override { return gState.atEnd; }
    bool IsSettled() override { return true; }

private:
    ~FakeControl() = default;
};

// Unlike FakeControl, this object lets the test choose the results of Resume, Stop,
// SetPlayPosition and SetDisplayRect, so failures of those calls can be played through.
class FakePlayer final : public platform::MoviePlayerObject {
public:
    void Release() override {
        Record("Release");
        gState.alive = false;
        delete this;
    }
    void SetWindow(platform::HWND) override { Record("SetWindow"); }
    void SetNotifyWindow(platform::HWND) override { Record("SetNotifyWindow"); }
    // The rect is logged as left, top, right, bottom: {0, 0, 640, 480} gives "SetDisplayRect
    // 0,0,640,480". It is read without a check, so it must not be null.
    int SetDisplayRect(const platform::RECT* r) override {
        Record("SetDisplayRect " + std::to_string(r->left) + "," + std::to_string(r->top) + "," +
               std::to_string(r->right) + "," + std::to_string(r->bottom));
        return gState.displayRectResult;
    }
    void ShowVideo(int show) override { Record("ShowVideo " + std::to_string(show)); }
    int Run() override { return Record("Run"), 0; }
    int Pause() override { return Record("Pause"), 0; }
    int Resume() override { return Record("Resume"), gState.resumeResult; }
    int Stop() override { return Record("Stop"), gState.stopResult; }
    int GetPlayPosition(int64_t* t) override { return Record("GetPlayPosition"), *t = 0, 0; }
    int SetPlayPosition(int64_t t) override { return Record("SetPlayPosition " + std::to_string(t)), gState.seekResult; }
    int GetDuration(int64_t* t) override { return Record("GetDuration"), *t = 0, 0; }
    int GetStatus(int32_t* s) override { return Record("GetStatus"), *s = gState.status, 0; }
    // Hands out one queued event per call, oldest first: with events {1, 2}, two calls give 1 and
    // 2, and the third sets got to 0. On an empty queue the code is left untouched, so callers
    // must look at got first. The two unnamed outputs are never written.
    void NextEvent(int32_t* code, int32_t*, int32_t*, uint8_t* got) override {
        *got = 0;
        if (gState.events.empty()) return;
        *code = gState.events.front();
        gState.events.erase(gState.events.begin());
        *got = 1;
    }
    int SetVolume(int32_t a) override { return Record("SetVolume " + std::to_string(a)), 0; }
    int Operation18() override { return 0; }
    int Operation19(int32_t) override { return 0; }
    int SetRealValue1(double) override { return 0; }
    int SetRealValue2(double) override { return 0; }
    int GetMode() override { return 0; }
    int PaintsByEngine() override { return gState.paintsByEngine; }
    int GetWidth() override { return gState.width; }
    int GetHeight() override { return gState.height; }
    // A missing device context is logged under its own text, so a test can tell the two cases
    // apart.
    void Paint(platform::HDC dc) override { Record(dc ? "Paint" : "Paint null"); }
    void DisplayChanged() override {}
    bool IsSettled() override { return true; }

private:
    ~FakePlayer() = default;
};

// Common to every factory: the refusals the state asks for.
[[maybe_unused]] int Refusal() {
    // Counted before the throw or refusal, so failed attempts count too.
    ++gState.factoryCalls;
    // Throwing wins over factoryResult when both are set.
    if (gState.throwOnCreate) throw std::runtime_error("factory failed");
    // Zero lets the factory go on; the factories return any other value unchanged.
    return gState.factoryResult;
}

}  // namespace

// C linkage keeps the plain function name for lookup by string, and default visibility exports it
// even in a build that hides symbols.
#define PMK_EXPORT extern "C" __attribute__((visibility("default")))

PMK_EXPORT FakeMovieState* PmkFakeMovieState() { return &gState; }

#if defined(SPRITE)
constexpr uint32_t kVersion = platform::kMovieSpriteVersion;
#elif defined(PRIM)
constexpr uint32_t kVersion = platform::kMoviePrimVersion;
#else
// Also taken when no kind is defined.
constexpr uint32_t kVersion = platform::kMovieWindowVersion;
#endif

PMK_EXPORT uint32_t GetDllVersion() {
#ifdef WRONG_VERSION
    // One off the right number, so an exact comparison with the expected version fails.
    return kVersion + 1;
#else
    return kVersion;
#endif
}

#ifndef NO_FACTORY
#if defined(SPRITE)
// The arguments are stored before Refusal, so a test can inspect them even when creation fails. On
// refusal or a throw, out is not written and the stream is not released. A null path is stored as
// an empty string.
PMK_EXPORT int GetDShowGdiSpriteCtrl(platform::MovieControl** out, platform::MovieFrameBuffer** frames,
                                     platform::MovieSprite* sprite, platform::MovieStream* stream, int32_t extension,
                                     const char* path, int32_t a, int32_t b, int32_t c) {
    gState.gotStream = stream != nullptr;
    gState.extension = extension;
    gState.path = path ? path : "";
    gState.frames[0] = frames[0];
    gState.frames[1] = frames[1];
    gState.sprite = sprite;
    gState.trailing[0] = a, gState.trailing[1] = b, gState.trailing[2] = c;
    if (const int r = Refusal(); r != 0) return r;
    // Both buffers get the size that the control's GetWidth and GetHeight report, as long as the
    // test leaves width and height alone.
    frames[0]->Create(gState.width, gState.height);
    frames[1]->Create(gState.width, gState.height);
    if (stream) stream->Release();  // the module keeps it; here it is done with it at once
    *out = new FakeControl;
    gState.alive = true;
    return 0;
}
#elif defined(PRIM)
// Follows the same order as the sprite factory, with surface holders in place of frame buffers and
// no sprite.
PMK_EXPORT int GetDShowPrimCtrl(platform::MovieControl** out, platform::MovieSurfaceHolder** surfaces,
                                platform::MovieStream* stream, int32_t extension, const char* path, int32_t a, int32_t b,
                                int32_t c) {
    gState.gotStream = stream != nullptr;
    gState.extension = extension;
    gState.path = path ? path : "";
    gState.trailing[0] = a, gState.trailing[1] = b, gState.trailing[2] = c;
    gState.holders[0] = surfaces[0];
    gState.holders[1] = surfaces[1];
    if (const int r = Refusal(); r != 0) return r;
    surfaces[0]->Create(gState.width, gState.height);
    surfaces[1]->Create(gState.width, gState.height);
    // Reached only on success, and a null stream is allowed.
    if (stream) stream->Release();
    *out = new FakeControl;
    gState.alive = true;
    return 0;
}
#elif defined(WINDOW)
// Creates no buffers or surfaces; the window and DirectDraw pointers are only noted for the test.
PMK_EXPORT int GetMovieObject(platform::MoviePlayerObject** out, platform::HWND window, platform::MovieStream* stream,
                              int32_t extension, const char* path, platform::DirectDraw* directDraw,
                              platform::DirectDrawSurface* primary, uint8_t flag) {
    gState.gotStream = stream != nullptr;
    gState.extension = extension;
    gState.path = path ? path : "";
    gState.window = window;
    gState.directDraw = directDraw;
    gState.primary = primary;
    gState.flag = flag;
    if (const int r = Refusal(); r != 0) return r;
    if (stream) stream->Release();
    *out = new FakePlayer;
    gState.alive = true;
    return 0;
}
#endif
#endif
