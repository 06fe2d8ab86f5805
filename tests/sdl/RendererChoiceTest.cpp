/*
 * Checks the steps that decide which renderer a desktop gets: the choice from known facts, the
 * file that keeps GL's answer between starts, the reading of device drivers from a folder tree,
 * and whether the X server lets GL reach a device. The first is tried on plain values and the next
 * two on temporary folders, so these need no screen. The last opens a hidden SDL window and needs
 * an X server without DRI. The tests share no state.
 */
#include "platform/backend/sdl/RendererChoice.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
    // With no node, no direct server and software remembered, everything but driverNamed points to
    // software, so kSdlDefault can come from that fact alone.
    RendererFacts named = Desktop(false, false, GlAnswer::kSoftware);
    named.driverNamed = true;
    RendererFacts kept = Desktop(false, false);
    kept.glKept = true;
    // Apart from displayOnly these are the facts of the case that expects kAskGl, so the flag by
    // itself must turn the plan to software.
    RendererFacts shows = Desktop(true, true);
    shows.displayOnly = true;
    const ChoiceCase cases[] = {
        {"no device node", Desktop(false, true, GlAnswer::kHardware), RendererPlan::kSoftware},
        {"a device node, a server GL cannot reach it through", Desktop(true, false), RendererPlan::kSoftware},
        {"a device node GL may reach, not yet asked", Desktop(true, true), RendererPlan::kAskGl},
        {"GL answered software at the last start", Desktop(true, true, GlAnswer::kSoftware), RendererPlan::kSoftware},
        {"GL answered hardware at the last start", Desktop(true, true, GlAnswer::kHardware), RendererPlan::kGl},
        {"GL told to draw in software", told, RendererPlan::kSoftware},
        {"device nodes of display-only drivers", shows, RendererPlan::kSoftware},
        {"a renderer named to SDL", named, RendererPlan::kSdlDefault},
        {"GL kept by the player", kept, RendererPlan::kSdlDefault},
    };
    for (const ChoiceCase& c : cases) EXPECT_EQ(ChooseRenderer(c.facts), c.plan) << c.what;
}

// The answer is kept per desktop: another desktop, a damaged or missing file read as unknown.
TEST(RendererChoice, TheAnswerIsRecalledForTheSameDesktopOnly) {
    pmk::testsupport::TempFolder temp;
    const std::string file = (std::filesystem::path(temp.Host()) / "cache" / "pellmark" / "gl-renderer").string();
    // The test makes no cache folder, so this reads a missing file, and the first RememberGlAnswer
    // has to create the folders.
    EXPECT_EQ(RecallGlAnswer(file, "x11 dri/card0"), GlAnswer::kUnknown);
    ASSERT_TRUE(RememberGlAnswer(file, "x11 dri/card0", GlAnswer::kSoftware));
    EXPECT_EQ(RecallGlAnswer(file, "x11 dri/card0"), GlAnswer::kSoftware);
    EXPECT_EQ(RecallGlAnswer(file, "x11 dri/card1"), GlAnswer::kUnknown);
    ASSERT_TRUE(RememberGlAnswer(file, "x11 dri/card1", GlAnswer::kHardware));
    EXPECT_EQ(RecallGlAnswer(file, "x11 dri/card1"), GlAnswer::kHardware);
    // The file holds one desktop at a time: remembering card1 replaced the answer for card0.
    EXPECT_EQ(RecallGlAnswer(file, "x11 dri/card0"), GlAnswer::kUnknown);
    // The desktop line still matches, so only the unknown word on the second line can spoil the
    // answer. The temporary stream closes at the end of the statement, before the file is read.
    std::ofstream(file, std::ios::trunc) << "x11 dri/card1\nmaybe\n";
    EXPECT_EQ(RecallGlAnswer(file, "x11 dri/card1"), GlAnswer::kUnknown);
}

// A fake /sys/class/drm: each case's device entries, their drivers and a virtual GPU's features.
TEST(RendererChoice, DevicesWhoseDriversOnlyShowPicturesAreToldFromTheirDriverLinks) {
    struct Device {
        const char* entry;
        const char* driver;  // null: no driver link
        const char* features = nullptr;
    };
    struct DriverCase {
        const char* what;
        std::vector<Device> devices;
        bool displayOnly;
    };
    // A missing driver link counts by the kind of entry: the connector card0-Virtual-1 leaves the
    // verdict at true, while the device node renderD128 turns it to false.
    const DriverCase cases[] = {
        {"no device", {}, false},
        {"vgem's node", {{"card0", "vgem"}}, true},
        {"simpledrm and vkms", {{"card0", "simpledrm"}, {"card1", "vkms"}, {"card0-Virtual-1", nullptr}}, true},
        {"a GPU driver", {{"card0", "i915"}, {"renderD128", "i915"}}, false},
        {"a display-only driver beside a GPU's", {{"card0", "simpledrm"}, {"card1", "amdgpu"}}, false},
        {"a virtual GPU without 3D",
         {{"card0", "virtio_gpu", "0000000"}, {"renderD128", "virtio_gpu", "0000000"}},
         true},
        {"a virtual GPU with 3D", {{"card0", "virtio_gpu", "1100000"}}, false},
        {"a node whose driver cannot be read", {{"card0", "vgem"}, {"renderD128", nullptr}}, false},
    };
    for (const DriverCase& c : cases) {
        pmk::testsupport::TempFolder temp;
        const std::filesystem::path drm = std::filesystem::path(temp.Host()) / "class" / "drm";
        // Made even when the case lists no device, so that case reads an empty folder and not a
        // missing one.
        std::filesystem::create_directories(drm);
        for (const Device& d : c.devices) {
            const std::filesystem::path device = drm / d.entry / "device";
            std::filesystem::create_directories(device);
            if (d.driver) {
                // Four steps up from class/drm/card0/device lies the temporary folder, where no
                // bus folder is made. The link dangles, so the driver's name can come only from
                // the link's own text.
                std::filesystem::create_directory_symlink(std::string("../../../../bus/pci/drivers/") + d.driver,
                                                          device / "driver");
            }
            if (d.features) std::ofstream(device / "features") << d.features << "\n";
        }
        EXPECT_EQ(DisplayOnlyDevices(drm.string()), c.displayOnly) << c.what;
    }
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
