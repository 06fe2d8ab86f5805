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
#include "tests/support/FakeAppNativeServices.h"
#include "tests/support/FakeMediaNativeServices.h"

namespace pmk::testsupport {

class SoundNativeTest : public SoundTest {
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

    ScriptArena& Arena() { return host->Arena(); }
    uint32_t Str(const std::string& text) {
        const uint32_t a = Arena().Allocate(static_cast<uint32_t>(text.size() + 1));
        std::memcpy(Arena().Ptr(a), text.c_str(), text.size() + 1);
        return a;
    }
    uint32_t Int(int32_t v = 0) {
        const uint32_t a = Arena().Allocate(4);
        Arena().Write32(a, v);
        return a;
    }
    int32_t Word(uint32_t a) {
        int32_t v = 0;
        Arena().Read32(a, v);
        return v;
    }
    int32_t Call(uint32_t number, std::vector<int32_t> slots) {
        const uint32_t block = Arena().Allocate(static_cast<uint32_t>(4 * slots.size() + 4));
        if (!slots.empty()) std::memcpy(Arena().Ptr(block), slots.data(), 4 * slots.size());
        NativeArgs args(Arena(), block, host.get(), number);
        const int32_t r = NativeFunction(number)(args);
        faulted = args.Faulted();
        Arena().Free(block);
        return r;
    }
    static int32_t A(uint32_t address) { return static_cast<int32_t>(address); }

    FakeAppNativeServices app;
    FakeMediaNativeServices media;
    std::unique_ptr<GameScriptHost> host;
    bool faulted = false;

private:
    char savedBase_[kMaxPath] = {};
};

}  // namespace pmk::testsupport
