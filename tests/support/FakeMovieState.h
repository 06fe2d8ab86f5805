#pragma once
// What the fake movie modules (tests/support/modules/FakeMovieModule.cpp)
// were given and what they answer, shared with the test through the
// "PmkFakeMovieState" export of each module.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/modules/movie/MovieModule.h"

namespace pmk::testsupport {

struct FakeMovieState {
    // Factory arguments of the last call.
    int factoryCalls = 0;
    bool gotStream = false;
    int32_t extension = -1;
    std::string path;
    platform::MovieFrameBuffer* frames[2] = {};
    platform::MovieSprite* sprite = nullptr;
    platform::MovieSurfaceHolder* holders[2] = {};
    platform::HWND window = nullptr;
    platform::DirectDraw* directDraw = nullptr;
    platform::DirectDrawSurface* primary = nullptr;
    uint8_t flag = 0;
    int32_t trailing[3] = {};
    // What the factory does: 0 creates, other values are returned; throwOnCreate throws.
    int factoryResult = 0;
    bool throwOnCreate = false;

    // The control or player object: calls by name with their argument, in order.
    std::vector<std::string> calls;
    int32_t width = 64;
    int32_t height = 48;
    uint8_t currentBuffer = 0;
    int atEnd = 0;
    int32_t status = 1;
    int displayRectResult = 0;
    int seekResult = 0;
    int stopResult = 0;
    int resumeResult = 0;
    int paintsByEngine = 1;
    std::vector<int32_t> events;  // codes NextEvent hands out, front first
    bool alive = false;

    void Reset() { *this = FakeMovieState(); }
};

using FakeMovieStateFunc = FakeMovieState* (*)();

}  // namespace pmk::testsupport
