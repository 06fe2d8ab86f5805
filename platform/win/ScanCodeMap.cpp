#include "platform/win/ScanCodeMap.h"

namespace platform {

const std::array<KeyTableRow, kKeyTableRows> kKeyTable = {{
    {0x7B, 0x1D},  // 0 No-convert
    {0x79, 0x1C},  // 1 Convert
    {0xDB, 0x5B},  // 2 left Windows
    {0xDC, 0x5C},  // 3 right Windows
    {0xDD, 0x5D},  // 4 Applications
    {0xC8, 0x26},  // 5 Up
    {0xD0, 0x28},  // 6 Down
    {0xCB, 0x25},  // 7 Left
    {0xCD, 0x27},  // 8 Right
    {0x52, 0x60},  // 9 keypad 0
    {0x4F, 0x61},  // 10 keypad 1
    {0x50, 0x62},  // 11 keypad 2
    {0x51, 0x63},  // 12 keypad 3
    {0x4B, 0x64},  // 13 keypad 4
    {0x4C, 0x65},  // 14 keypad 5
    {0x4D, 0x66},  // 15 keypad 6
    {0x47, 0x67},  // 16 keypad 7
    {0x48, 0x68},  // 17 keypad 8
    {0x49, 0x69},  // 18 keypad 9
    {0x9C, 0x0D},  // 19 keypad Enter
    {0x4E, 0x6B},  // 20 keypad +
    {0x4A, 0x6D},  // 21 keypad -
    {0x37, 0x6A},  // 22 keypad *
    {0xB5, 0x6F},  // 23 keypad /
    {0x53, 0x6E},  // 24 keypad .
    {0x45, 0x90},  // 25 Num Lock
    {0xB7, 0x2C},  // 26 Print Screen
    {0x46, 0x91},  // 27 Scroll Lock
    {0xC5, 0x13},  // 28 Pause
    {0xD2, 0x2D},  // 29 Insert
    {0xD3, 0x2E},  // 30 Delete
    {0xC7, 0x24},  // 31 Home
    {0xCF, 0x23},  // 32 End
    {0xC9, 0x21},  // 33 Page Up
    {0xD1, 0x22},  // 34 Page Down
    {0x01, 0x1B},  // 35 Escape
    {0x3B, 0x70},  // 36 F1
    {0x3C, 0x71},  // 37 F2
    {0x3D, 0x72},  // 38 F3
    {0x3E, 0x73},  // 39 F4
    {0x3F, 0x74},  // 40 F5
    {0x40, 0x75},  // 41 F6
    {0x41, 0x76},  // 42 F7
    {0x42, 0x77},  // 43 F8
    {0x43, 0x78},  // 44 F9
    {0x44, 0x79},  // 45 F10
    {0x57, 0x7A},  // 46 F11
    {0x58, 0x7B},  // 47 F12
    {0x02, 0x31},  // 48 1
    {0x03, 0x32},  // 49 2
    {0x04, 0x33},  // 50 3
    {0x05, 0x34},  // 51 4
    {0x06, 0x35},  // 52 5
    {0x07, 0x36},  // 53 6
    {0x08, 0x37},  // 54 7
    {0x09, 0x38},  // 55 8
    {0x0A, 0x39},  // 56 9
    {0x0B, 0x30},  // 57 0
    {0x0C, 0xBD},  // 58 -
    {0x10, 0x51},  // 59 Q
    {0x11, 0x57},  // 60 W
    {0x12, 0x45},  // 61 E
    {0x13, 0x52},  // 62 R
    {0x14, 0x54},  // 63 T
    {0x15, 0x59},  // 64 Y
    {0x16, 0x55},  // 65 U
    {0x17, 0x49},  // 66 I
    {0x18, 0x4F},  // 67 O
    {0x19, 0x50},  // 68 P
    {0x1A, 0xDB},  // 69 [ (scan 0x1A)
    {0x1E, 0x41},  // 70 A
    {0x1F, 0x53},  // 71 S
    {0x20, 0x44},  // 72 D
    {0x21, 0x46},  // 73 F
    {0x22, 0x47},  // 74 G
    {0x23, 0x48},  // 75 H
    {0x24, 0x4A},  // 76 J
    {0x25, 0x4B},  // 77 K
    {0x26, 0x4C},  // 78 L
    {0x27, 0xBB},  // 79 ; (scan 0x27)
    {0x1B, 0xDD},  // 80 ] (scan 0x1B)
    {0x2C, 0x5A},  // 81 Z
    {0x2D, 0x58},  // 82 X
    {0x2E, 0x43},  // 83 C
    {0x2F, 0x56},  // 84 V
    {0x30, 0x42},  // 85 B
    {0x31, 0x4E},  // 86 N
    {0x32, 0x4D},  // 87 M
    {0x33, 0xBC},  // 88 ,
    {0x34, 0xBE},  // 89 .
    {0x35, 0xBF},  // 90 /
    {0x2B, 0xE2},  // 91 backslash (scan 0x2B)
    {0x0E, 0x08},  // 92 Backspace
    {0x1C, 0x0D},  // 93 Enter
    {0x36, 0x10},  // 94 right Shift
    {0x2A, 0x10},  // 95 left Shift
    {0x9D, 0x11},  // 96 right Ctrl
    {0x1D, 0x11},  // 97 left Ctrl
    {0xB8, 0x12},  // 98 right Alt
    {0x38, 0x12},  // 99 left Alt
    {0x0F, 0x09},  // 100 Tab
    {0x39, 0x20},  // 101 Space
    {0x94, 0x19},  // 102 Kanji
    {0x3A, 0x14},  // 103 Caps Lock
}};

const std::array<uint8_t, kShortListRows> kShortList = {
    5,  6,  7,  8,  9,  10, 11, 12, 13,  14,  15, 16, 17, 18, 19,                  // arrows, keypad
    29, 30, 31, 32, 33, 34, 35, 36, 37,  38,  39, 40, 41, 42, 43, 44, 45, 46, 47,  // Insert .. F12
    81, 82, 83,                                                                    // Z X C
    92, 93, 94, 95, 96, 97, 98, 99, 100, 101,                                      // Backspace .. Space
};

namespace {

struct Maps {
    std::array<uint8_t, 256> vkToScan{};
    std::array<uint8_t, 256> scanToVk{};
    Maps() {
        for (const KeyTableRow& row : kKeyTable) {
            vkToScan[row.virtualKey] = row.scanCode;
            scanToVk[row.scanCode] = row.virtualKey;
        }
    }
};

const Maps& GetMaps() {
    static const Maps maps;
    return maps;
}

}  // namespace

uint32_t MapVirtualKeyA(uint32_t code, uint32_t mapType) {
    if (code > 0xFF) return 0;
    switch (mapType) {
    case MAPVK_VK_TO_VSC: return GetMaps().vkToScan[code];
    case MAPVK_VSC_TO_VK: return GetMaps().scanToVk[code];
    default: return 0;
    }
}

}  // namespace platform
