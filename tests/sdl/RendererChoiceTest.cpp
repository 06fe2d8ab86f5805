#include "platform/backend/sdl/RendererChoice.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TempFolder.h"

namespace platform::sdl {
namespace {

struct ChoiceCase {
    const char* what;
    RendererFacts facts;
    RendererPlan plan;
};

RendererFacts Desktop(bool node, bool direct, GlAnswer remembered = GlAnswer::kUnknown) {
    RendererFacts f;
    f.deviceNode = node;
    f.serverDirect = direct;
    f.remembered = remembered;
    return f;
}

TEST(RendererChoice, GlIsMadeOnlyWhereItMayDrawOnADeviceAndItsAnswerIsAskedOnce) {
    RendererFacts told = Desktop(true, true, GlAnswer::kHardware);
    told.glToldSoftware = true;
    RendererFacts named = Desktop(false, false, GlAnswer::kSoftware);
    named.driverNamed = true;
    RendererFacts kept = Desktop(false, false);
    kept.glKept = true;
    const ChoiceCase cases[] = {
        {"no device node", Desktop(false, true, GlAnswer::kHardware), RendererPlan::kSoftware},
        {"a device node, a server GL cannot reach it through", Desktop(true, false), RendererPlan::kSoftware},
        {"a device node GL may reach, not yet asked", Desktop(true, true), RendererPlan::kAskGl},
        {"GL answered software at the last start", Desktop(true, true, GlAnswer::kSoftware), RendererPlan::kSoftware},
        {"GL answered hardware at the last start", Desktop(true, true, GlAnswer::kHardware), RendererPlan::kGl},
        {"GL told to draw in software", told, RendererPlan::kSoftware},
        {"a renderer named to SDL", named, RendererPlan::kSdlDefault},
        {"GL kept by the player", kept, RendererPlan::kSdlDefault},
    };
    for (const ChoiceCase& c : cases) EXPECT_EQ(ChooseRenderer(c.facts), c.plan) << c.what;
}

// The answer is kept per desktop: another desktop, a damaged or missing file read as unknown.
TEST(RendererChoice, TheAnswerIsRecalledForTheSameDesktopOnly) {
    pmk::testsupport::TempFolder temp;
    const std::string file = (std::filesystem::path(temp.Host()) / "cache" / "pellmark" / "gl-renderer").string();
    EXPECT_EQ(RecallGlAnswer(file, "x11 dri/card0"), GlAnswer::kUnknown);
    ASSERT_TRUE(RememberGlAnswer(file, "x11 dri/card0", GlAnswer::kSoftware));
    EXPECT_EQ(RecallGlAnswer(file, "x11 dri/card0"), GlAnswer::kSoftware);
    EXPECT_EQ(RecallGlAnswer(file, "x11 dri/card1"), GlAnswer::kUnknown);
    ASSERT_TRUE(RememberGlAnswer(file, "x11 dri/card1", GlAnswer::kHardware));
    EXPECT_EQ(RecallGlAnswer(file, "x11 dri/card1"), GlAnswer::kHardware);
    EXPECT_EQ(RecallGlAnswer(file, "x11 dri/card0"), GlAnswer::kUnknown);
    std::ofstream(file, std::ios::trunc) << "x11 dri/card1\nmaybe\n";
    EXPECT_EQ(RecallGlAnswer(file, "x11 dri/card1"), GlAnswer::kUnknown);
}

// Xvfb has no DRI: a GL client of it draws on the processor, whatever device nodes the machine has.
TEST(RendererChoice, AnXServerWithoutDriIsOneGlCannotReachADeviceThrough) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("renderer choice", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    std::string desktop;
    EXPECT_FALSE(ServerLetsGlReachDevice(window, &desktop));
    EXPECT_NE(desktop.find("x11"), std::string::npos) << desktop;
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace platform::sdl
