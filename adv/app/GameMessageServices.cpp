#include "adv/app/GameMessageServices.h"

#include "adv/app/GameApplication.h"
#include "script/natives/InputNatives.h"

namespace pmk {

namespace {
// The input natives read the devices the frame loop polled and take no arguments.
template <int32_t (*Native)(NativeArgs&)>
bool Ask(GameApplication& app) {
    GameScriptHost* host = app.ScriptHost();
    if (!host) return false;
    NativeArgs none(host->Arena(), 0, nullptr, 0);
    return Native(none) != 0;
}
}  // namespace

int GameMessageServices::RunFramePass() { return app_.RunFramePass(); }
bool GameMessageServices::IsMouseButton0Pressed() { return Ask<Native_IsMouseButton0Pressed>(app_); }
bool GameMessageServices::IsAction4Triggered() { return Ask<Native_IsAction4Triggered>(app_); }
bool GameMessageServices::IsFastForwardKeyDown() { return Ask<Native_IsFastForwardKeyDown>(app_); }

}  // namespace pmk
