#pragma once
// Edit boxes in a draw list with 16-pixel box glyphs ('a' advances 8, a
// two-byte character 16), a recording container, a caret task list and a
// manual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "display/scene/DrawList.h"
#include "framework/core/TimerResolution.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "platform/core/Clock.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/RecordingTvpgl.h"
#include "tests/support/ScriptedUiContainer.h"
#include "text_ui/controls/EditBoxControl.h"

namespace pmk::testsupport {

inline constexpr uint8_t kKeyEnd = 0x23;
inline constexpr uint8_t kKeyHome = 0x24;
inline constexpr uint8_t kKeyLeft = 0x25;
inline constexpr uint8_t kKeyUp = 0x26;
inline constexpr uint8_t kKeyRight = 0x27;
inline constexpr uint8_t kKeyDown = 0x28;
inline constexpr uint8_t kKeyDelete = 0x2E;

class EditBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }

    // A single-line box of the given length (pixels along the text) and maximum length.
    std::unique_ptr<EditBoxControl> Single(int32_t length = 200, int32_t maxLength = 255, int32_t margin = 2,
                                           int32_t border = 1, FontBase* f = nullptr) {
        auto box = std::make_unique<EditBoxControl>();
        box->SetMaxLength(maxLength);
        EXPECT_EQ(box->Create(&list, 5, &tasks, nullptr, f ? f : &font, length, nullptr, 10, 20, margin, border, 3), 0);
        return box;
    }
    std::unique_ptr<EditBoxControl> Multi(int32_t lines, int32_t length, int32_t margin = 0) {
        auto box = std::make_unique<EditBoxControl>();
        EXPECT_EQ(
            box->CreateMultiLine(&list, 5, &tasks, nullptr, &font, lines, length, nullptr, 10, 20, margin, 2, 0, 3), 0);
        return box;
    }
    static bool Type(EditBoxControl& box, const std::string& bytes) {
        return box.OnChar(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    static std::string Text(const EditBoxControl& box) { return box.GetText() ? box.GetText() : ""; }

    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{&clock};
    RecordingTvpgl tvpgl;
    DrawList list;
    TimerTaskList tasks;
    BoxGlyphFont font{16};
    ScriptedUiContainer owner;
};

}  // namespace pmk::testsupport
