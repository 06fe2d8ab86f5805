#pragma once
// Sound natives called by number on a game script host over the headless
// mixer: PCM sounds by name, the injected clock, the frame task list the
// fades run on, and the recording application stand-ins.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/PathHelpers.h"
#include "script/host/GameScriptHost.h"
#include "script/host/NativeTable.h"
#include "tests/media/SoundTestBase.h"
#include "tests/script/NativeCallFixture.h"
#include "tests/support/FakeAppNativeServices.h"
#include "tests/support/FakeMediaNativeServices.h"

namespace pmk::testsupport {

class SoundNativeTest : public NativeCalls<SoundTest> {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        std::strcpy(savedBase_, gBaseDirectory);
        std::strcpy(gBaseDirectory, "Z:\\SOUND\\");
        host = std::make_unique<GameScriptHost>();
        host->Sound().SetFadeList(&fades);
        media.frameTasks = &fades;
        app.commandArena = &host->Arena();
    }
    void TearDown() override {
        host.reset();
        std::strcpy(gBaseDirectory, savedBase_);
    }

    FakeAppNativeServices app;
    FakeMediaNativeServices media;

private:
    char savedBase_[kMaxPath] = {};
};

}  // namespace pmk::testsupport
