#include "platform/win/KeyState.h"

#include <gtest/gtest.h>

#include "platform/backend/headless/HeadlessInput.h"
#include "platform/input/InputSource.h"
#include "platform/win/ScanCodeMap.h"

namespace platform {
namespace {

class KeyStateTest : public ::testing::Test {
protected:
    void SetUp() override { ResetInputSource(); }
    void TearDown() override { ResetInputSource(); }
};

TEST_F(KeyStateTest, AsyncPressBitIsConsumedByTheQuery) {
    SetKeyDown('A', true);
    SetKeyDown('A', false);
    // Pressed and released before anyone looked: not down, but the press shows once.
    EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState('A')), 0x0001);
    EXPECT_EQ(GetAsyncKeyState('A'), 0);
    SetKeyDown('A', true);
    EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState('A')), 0x8001);
    EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState('A')), 0x8000);
}

TEST_F(KeyStateTest, LockKeysToggleOnEachPressNotOnRepeat) {
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
    SetKeyDown(VK_CAPITAL, true);
    SetKeyDown(VK_CAPITAL, true);  // auto-repeat
    SetKeyDown(VK_CAPITAL, false);
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    SetKeyDown(VK_CAPITAL, true);
    EXPECT_EQ(static_cast<uint16_t>(GetKeyState(VK_CAPITAL)), 0x8000);
    SetKeyToggle(VK_NUMLOCK, true);
    EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 1);
}

TEST_F(KeyStateTest, SharedVirtualKeyStaysDownWhileEitherScanCodeIs) {
    SetScanCodeDown(0x36, true);  // right Shift
    SetScanCodeDown(0x2A, true);  // left Shift
    GetAsyncKeyState(VK_SHIFT);   // takes the press
    SetScanCodeDown(0x36, false);
    // Still down, and letting go of one Shift key is no new press.
    EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(VK_SHIFT)), 0x8000);
    SetScanCodeDown(0x2A, false);
    EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
}

TEST(KeyLParam, CarriesRepeatCountScanCodeAndStateBits) {
    EXPECT_EQ(MakeKeyLParam(1, 0x1E, false, false, false), 0x001E0001);
    EXPECT_EQ(MakeKeyLParam(1, 0x1E, false, true, false), 0x401E0001);
    EXPECT_EQ(MakeKeyLParam(1, 0x48, true, true, true), static_cast<intptr_t>(0xC1480001u));
}

TEST(ScanCodeMap, EveryRowRoundTrips) {
    for (size_t i = 0; i < kKeyTableRows; ++i) {
        const KeyTableRow& row = kKeyTable[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(MapVirtualKeyA(row.scanCode, MAPVK_VSC_TO_VK), row.virtualKey);
        uint32_t back = MapVirtualKeyA(row.virtualKey, MAPVK_VK_TO_VSC);
        // A shared virtual key maps back to one of its scan codes, and to the same VK.
        EXPECT_EQ(MapVirtualKeyA(back, MAPVK_VSC_TO_VK), row.virtualKey);
    }
}

TEST(ScanCodeMap, JapaneseLayoutRows) {
    struct Case {
        const char* key;
        uint8_t scan;
        uint8_t vk;
    };
    const Case cases[] = {
        {"No-convert", 0x7B, 0x1D}, {"Convert", 0x79, 0x1C},   {"Kanji", 0x94, 0x19},     {"backslash", 0x2B, 0xE2},
        {"[", 0x1A, 0xDB},          {"]", 0x1B, 0xDD},         {";", 0x27, 0xBB},         {"keypad /", 0xB5, 0x6F},
        {"Pause", 0xC5, 0x13},      {"Caps Lock", 0x3A, 0x14}, {"right Alt", 0xB8, 0x12}, {"Print Screen", 0xB7, 0x2C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(MapVirtualKeyA(c.scan, MAPVK_VSC_TO_VK), c.vk);
    }
    // Shared virtual keys map to the left key (the later row); Enter to the main Enter.
    EXPECT_EQ(MapVirtualKeyA(VK_SHIFT, MAPVK_VK_TO_VSC), 0x2Au);
    EXPECT_EQ(MapVirtualKeyA(VK_CONTROL, MAPVK_VK_TO_VSC), 0x1Du);
    EXPECT_EQ(MapVirtualKeyA(VK_MENU, MAPVK_VK_TO_VSC), 0x38u);
    EXPECT_EQ(MapVirtualKeyA(VK_RETURN, MAPVK_VK_TO_VSC), 0x1Cu);
    EXPECT_EQ(MapVirtualKeyA(0xAD, MAPVK_VK_TO_VSC), 0u);  // a media key is not in the table
}

TEST(ScanCodeMap, ShortListRows) {
    ASSERT_EQ(kShortList.size(), 47u);
    EXPECT_EQ(kKeyTable[kShortList.front()].scanCode, 0xC8);  // Up
    EXPECT_EQ(kKeyTable[kShortList[15]].scanCode, 0xD2);      // Insert
    EXPECT_EQ(kKeyTable[kShortList[34]].scanCode, 0x2C);      // Z
    EXPECT_EQ(kKeyTable[kShortList.back()].scanCode, 0x39);   // Space
}

}  // namespace
}  // namespace platform
