#pragma once
// A game played headless as the executable starts it, with a way in for the
// playing hand on the window's thread.
#include <functional>
#include <memory>

#include "adv/app/GameApplication.h"
#include "framework/app/WindowHost.h"
#include "platform/win/Message.h"
#include "tests/support/PlayClock.h"

namespace pmk::testsupport {

// The hand's acts go to the window's thread as a sent message, which returns once they are done
// there: in worker-thread mode the game's thread, which plays the hand, waits for them.
constexpr platform::UINT kMsgFeed = platform::WM_USER + 66;

inline void FeedOnWindowThread(platform::HWND window, const std::function<void()>& act) {
    platform::SendMessageA(window, kMsgFeed, reinterpret_cast<platform::WPARAM>(&act), 0);
}

class FeedHandler final : public MessageHandler {
public:
    int Invoke(WindowMessage& m) override {
        (*reinterpret_cast<const std::function<void()>*>(m.wParam))();
        return 0;
    }
};

// The game as the executable starts it (`/W` as it takes it: worker-thread mode whatever the
// settings say), with the hand's way in on the window's thread; in worker-thread mode the worker
// takes the play's clock over before it runs the game.
class PlayedGame final : public GameApplication {
public:
    PlayedGame(PlayClock& clock, bool worker) : clock_(clock), worker_(worker) {}
    int PreInitialize() override {
        const int code = GameApplication::PreInitialize();
        if (code == 0 && worker_) engineSettings.SetRunMode(1);
        return code;
    }
    int OnStartupComplete() override {
        const int code = GameApplication::OnStartupComplete();
        if (code == 0) mainHost.SetMessageHandler(kMsgFeed, std::make_unique<FeedHandler>());
        return code;
    }
    int MainLoopBegin() override {
        clock_.TakeGameThread();
        ranOnWorker = true;
        return GameApplication::MainLoopBegin();
    }

    bool ranOnWorker = false;  // read once the worker has ended

private:
    PlayClock& clock_;
    bool worker_;
};

}  // namespace pmk::testsupport
