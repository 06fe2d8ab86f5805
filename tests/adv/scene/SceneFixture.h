#pragma once
// A scene on two layered canvases (the screen and its next scene) with an
// image folder, a recording effect and transition registry, an effect task
// list and a host whose frame pass presents the screen, runs the effects and
// counts itself.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdarg>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adv/scene/TgsScene.h"
#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "effects/base/EffectArgs.h"
#include "framework/core/TimerTaskList.h"
#include "platform/core/Clock.h"
#include "resources/DcpObjectManager.h"
#include "resources/TcpObjectManager.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/OzgWriter.h"
#include "tests/support/PartsAnchorBlock.h"
#include "tests/support/ReadLogWriter.h"
#include "tests/support/RecordingEffects.h"
#include "tests/support/ScriptTestRunner.h"

namespace pmk::testsupport {

class FakeSceneHost : public SceneHost {
public:
    bool IsSkipRequested(int flags) override { return (flags & 2 && fastForward) || (flags & 1 && click); }
    bool IsSkipMode() override { return skipMode; }
    bool IsFastForwardKeyDown() override { return fastForward; }
    int RunFramePass() override {
        ++passes;
        if (pass) pass();
        return passes > endAfter ? 0 : 1;
    }
    void SetLateFrameCounting(bool on) override { lateFrameCounting.push_back(on); }
    void PlayBgmTrack(int32_t track, uint32_t fadeMs, bool loop) override {
        bgmTracks.push_back({track, static_cast<int32_t>(fadeMs), loop ? 1 : 0});
    }
    bool fastForward = false, click = false, skipMode = false;
    std::vector<std::vector<int32_t>> bgmTracks;  // (track, fade, loop) per request
    std::vector<bool> lateFrameCounting;
    int passes = 0;
    int endAfter = 1000;  // passes before the game ends
    std::function<void()> pass;
};

// A wait started while the press that ended the page before is still the input's latest (it is
// until the next pass) must not take that press for its own: each runs to its end, which comes at
// its third pass.
struct WaitCase {
    const char* name;
    std::function<int()> start;
    std::function<void()> end;
    std::function<int()> wait;
};
inline void ExpectWaitsLeaveAPressFromBefore(FakeSceneHost& host, const std::vector<WaitCase>& cases) {
    for (const WaitCase& c : cases) {
        ASSERT_EQ(c.start(), 0) << c.name;
        host.click = true;
        const int first = host.passes;
        host.pass = [&] {
            host.click = false;
            if (host.passes - first == 3) c.end();
        };
        EXPECT_EQ(c.wait(), 0) << c.name << ": ran to its end, not cut short";
        EXPECT_EQ(host.passes - first, 3) << c.name;
    }
    host.pass = nullptr;
}

class SceneTest : public ::testing::Test {
protected:
    SceneTest() {
        assistCalls.clear();
        EffectLog::current = &effects;
        TransitionLog::current = &transitions;
        screen.Create(1024, 576, 32, 1);
        back.Create(1024, 576, 32, 1);
        output.Create(1024, 576, 32, 0);
        screen.SetNextScene(&back);
        RegisterRecordingEffects(
            effectRegistry,
            {"noise", "quake", "bg_rast", "bg_haze", "bg_loop", "bg_cross", "paper", "light", "snow", "rain", "bg_zoom",
             "bg_rot", "bg_panime", "bg_anime", "sp_cfade", "sp_panime", "sp_change", "sp_parts", "bg_blur"},
            &AssistFor);
        RegisterRecordingTransitions(transitionRegistry,
                                     {"cross", "rule", "trans", "zoomflip", "wave", "mosaic", "rotaxis", "rotcenter",
                                      "addsub", "hblur", "scroll", "ripple", "quake"});
        host.pass = [this] {
            clock.AdvanceMs(16);
            screen.PresentWithTransition(nullptr, output.GetDC(), nullptr, 0, true);
            tasks.RunDue(platform::timeGetTime());
        };
        MakeScene();
    }
    // The fixture's canvases, registries and effect task list, as a scene takes them.
    SceneDeps Deps() {
        SceneDeps deps;
        deps.screen = &screen;
        deps.back = &back;
        deps.effects = &effectRegistry;
        deps.transitions = &transitionRegistry;
        deps.effectTasks = &tasks;
        return deps;
    }
    // Builds the scene again over the members (after a test set windows or a voice table).
    void MakeScene() {
        scene.reset();
        SceneDeps deps = Deps();
        deps.host = &host;
        deps.windows = windows;
        deps.voiceInfo = voiceInfo;
        scene = std::make_unique<TgsScene>(deps);
    }
    ~SceneTest() override {
        scene.reset();
        EffectLog::current = nullptr;
        TransitionLog::current = nullptr;
    }

    // The assists the apply-at-once operations call, recording what they were given.
    static inline std::vector<std::string> assistCalls;
    static PluginAssistFunc AssistFor(const std::string& keyword) {
        if (keyword == "bg_zoom") return &ZoomAssist;
        if (keyword == "sp_panime") return &PathAssist;
        if (keyword == "bg_blur") return &BlurAssist;
        return nullptr;
    }
    // bg_zoom: (owner, x, y, zoom text, out x, out y, out w, out h): a 200 x 100 view about the point.
    static int ZoomAssist(ArgWord owner, ...) {
        va_list ap;
        va_start(ap, owner);
        const auto x = static_cast<int32_t>(va_arg(ap, ArgWord));
        const auto y = static_cast<int32_t>(va_arg(ap, ArgWord));
        const char* zoom = reinterpret_cast<const char*>(va_arg(ap, ArgWord));
        int32_t* out[4];
        for (auto& o : out) o = reinterpret_cast<int32_t*>(va_arg(ap, ArgWord));
        va_end(ap);
        assistCalls.push_back(std::string("bg_zoom ") + (zoom ? zoom : "null"));
        *out[0] = x - 100;
        *out[1] = y - 50;
        *out[2] = 200;
        *out[3] = 100;
        return 0;
    }
    // bg_blur: (owner, x, y, zoom as two words, angle as two words, out x, out y, out w, out h): a 100 x 50
    // view about the point, recorded with the zoom.
    static int BlurAssist(ArgWord owner, ...) {
        va_list ap;
        va_start(ap, owner);
        const auto x = static_cast<int32_t>(va_arg(ap, ArgWord));
        const auto y = static_cast<int32_t>(va_arg(ap, ArgWord));
        ArgWord zoom[2] = {va_arg(ap, ArgWord), va_arg(ap, ArgWord)};
        ArgWord angle[2] = {va_arg(ap, ArgWord), va_arg(ap, ArgWord)};
        int32_t* out[4];
        for (auto& o : out) o = reinterpret_cast<int32_t*>(va_arg(ap, ArgWord));
        va_end(ap);
        assistCalls.push_back("bg_blur " + std::to_string(x) + "," + std::to_string(y) + " zoom " +
                              std::to_string(ArgDouble(zoom, 0)) + " angle " + std::to_string(ArgDouble(angle, 0)));
        *out[0] = x - 50;
        *out[1] = y - 25;
        *out[2] = 100;
        *out[3] = 50;
        return 0;
    }
    // sp_panime: (1, drawable, path, out x, out y, out alpha, out order, out zoom, out angle, out pivot x, out
    // pivot y): ends at (40, 30) with alpha 200 and no transformation; absent outputs are skipped.
    static int PathAssist(ArgWord mode, ...) {
        va_list ap;
        va_start(ap, mode);
        (void)va_arg(ap, ArgWord);
        const char* path = reinterpret_cast<const char*>(va_arg(ap, ArgWord));
        ArgWord out[8];
        for (auto& o : out) o = va_arg(ap, ArgWord);
        va_end(ap);
        assistCalls.push_back(std::string("sp_panime ") + (path ? path : "null"));
        const int32_t values[4] = {40, 30, 200, 0};
        for (int i = 0; i < 4; ++i)
            if (out[i] != 0) *reinterpret_cast<int32_t*>(out[i]) = values[i];
        return 0;
    }

    // A 32-bit picture written as "<name>.ozg" (lower case) with the stored origin and extra records given.
    std::string Picture(const std::string& name, int w = 8, int h = 8, int16_t ox = 0, int16_t oy = 0,
                        std::vector<OzgRecord> records = {}) {
        OzgPicture p = MakeOzgPicture(32, w, h, 7);
        OzgLayout l;
        l.form = 2;
        l.offsetX = ox;
        l.offsetY = oy;
        l.records = std::move(records);
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        folder.Write(lower + ".ozg", BuildOzg(p, l));
        return name + ".OZG";
    }

    // A voice table whose name entries give the character indexes, then the scene again over it.
    void LoadVoices(const std::vector<VoiceCharacterSpec>& characters) {
        VoiceInfoSpec spec;
        spec.characters = characters;
        runner.Add("SCRIPT\\VOICEINF.DAT", WriteVoiceInfo(spec).bytes);
        ASSERT_EQ(runner.Host().LoadVoiceInfo("SCRIPT\\VOICEINF.DAT"), 0);
        voiceInfo = &runner.Host().Voices();
        MakeScene();
    }

    Layer* ScreenLayer() const { return scene->SceneLayer(0); }
    Layer* BackLayer() const { return scene->SceneLayer(1); }

    // The logs outlive everything that may still hold a fake.
    EffectLog effects;
    TransitionLog transitions;
    platform::ManualClock clock{0};
    platform::ScopedClock scopedClock{&clock};
    ImageFolder folder;
    DcCanvas screen, back, output;
    DcpObjectManager effectRegistry;
    TcpObjectManager transitionRegistry;
    TimerTaskList tasks;
    FakeSceneHost host;
    ScriptTestRunner runner;
    SceneWindows* windows = nullptr;
    const VoiceInfoTable* voiceInfo = nullptr;
    std::unique_ptr<TgsScene> scene;
};

}  // namespace pmk::testsupport
