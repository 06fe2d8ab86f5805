#pragma once
// The game's TGS frame: the scenario machine with its six parameters. The
// scenario interpreter and its command table join it with the game layer's
// scene commands; until then it loads, calls and saves like the machine.
#include "script/host/GameScriptHost.h"

namespace pmk {

class TgsFrame : public TgsFrameBase {
public:
    using TgsFrameBase::TgsFrameBase;

    int LoadResident(const char* name) override { return LoadFile(name, false); }
};

}  // namespace pmk
