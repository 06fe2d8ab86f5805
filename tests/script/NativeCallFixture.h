#pragma once
// Calls natives by number on a game script host, with strings and buffers
// placed as blocks of the host's script memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "script/host/GameScriptHost.h"
#include "script/host/NativeTable.h"

namespace pmk::testsupport {

// Blocks of the host's script memory and native calls by number, over the
// fixture base a test needs; the deriving fixture makes and ends the host.
template <class Base>
class NativeCalls : public Base {
protected:
    ScriptArena& Arena() { return host->Arena(); }
    // A block holding text and its NUL, padded to room bytes when larger.
    uint32_t Str(const std::string& text, uint32_t room = 0) {
        const uint32_t size = std::max<uint32_t>(room, static_cast<uint32_t>(text.size() + 1));
        const uint32_t a = Arena().Allocate(size);
        std::memcpy(Arena().Ptr(a), text.c_str(), text.size() + 1);
        return a;
    }
    // A block of size bytes, each set to fill.
    uint32_t Buf(uint32_t size, uint8_t fill = 0xCC) {
        const uint32_t a = Arena().Allocate(size);
        std::memset(Arena().Ptr(a), fill, size);
        return a;
    }
    uint32_t Int(int32_t v = 0) {
        const uint32_t a = Arena().Allocate(4);
        Arena().Write32(a, v);
        return a;
    }
    std::string Text(uint32_t a) { return reinterpret_cast<const char*>(Arena().Ptr(a)); }
    std::string Bytes(uint32_t a, size_t n) { return std::string(reinterpret_cast<const char*>(Arena().Ptr(a)), n); }
    int32_t Word(uint32_t a) {
        int32_t v = 0;
        Arena().Read32(a, v);
        return v;
    }
    // Calls native number with the slots; faulted tells whether the call faulted.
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
    static int32_t F(float f) {
        int32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    }
    static float AsFloat(int32_t b) {
        float f;
        std::memcpy(&f, &b, 4);
        return f;
    }

    std::unique_ptr<GameScriptHost> host;
    bool faulted = false;
};

class NativeCall : public NativeCalls<::testing::Test> {
protected:
    void SetUp() override {
        platform::SetClockSource(&clock);
        host = std::make_unique<GameScriptHost>();
    }
    void TearDown() override {
        host.reset();
        platform::SetClockSource(nullptr);
    }

    platform::ManualClock clock{5000};
};

}  // namespace pmk::testsupport
