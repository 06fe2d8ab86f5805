// The message windows read the game's configuration record and menu bytes as
// they stand at each use.
#include <gtest/gtest.h>

#include <functional>

#include "adv/app/AppConfig.h"
#include "adv/app/GameMessageServices.h"

namespace pmk {
namespace {

// Each row writes one byte into a default record, runs the whole reader and checks one field, so a
// wrong offset shows under that field's name; a second pass checks untouched defaults and the menu
// bytes.
TEST(ReadMessageSettings, EachFieldComesFromItsPlaceInTheRecord) {
    struct Case {
        const char* name;
        size_t offset;
        uint8_t value;
        // The wide signed result keeps a field's sign: 250 read back through a signed byte would
        // arrive as -6 and fail.
        std::function<int64_t(const MessageWindowSettings&)> field;
    };
    const Case cases[] = {
        {"option0_0", 3, 1, [](auto& s) { return s.option0_0; }},
        {"option0_2", 5, 0, [](auto& s) { return s.option0_2; }},
        {"option0_9", 11, 0, [](auto& s) { return s.option0_9; }},
        {"unreadTextInstant", 24, 1, [](auto& s) { return s.unreadTextInstant; }},
        {"unreadTextDelay", 25, 77, [](auto& s) { return s.unreadTextDelay; }},
        {"readTextInstant", 26, 0, [](auto& s) { return s.readTextInstant; }},
        {"readTextDelay", 27, 250, [](auto& s) { return s.readTextDelay; }},
        {"skipReadText", 28, 1, [](auto& s) { return s.skipReadText; }},
        {"messageFont6", 73, 3, [](auto& s) { return s.messageFont6; }},
        {"messageFont7", 74, 200, [](auto& s) { return s.messageFont7; }},
        {"option8_4", 191, 0, [](auto& s) { return s.option8_4; }},
    };
    // Neighbouring entries differ, so an index off by one, or save and load swapped, changes the
    // results expected below.
    const std::atomic<uint8_t> menu[5] = {1, 0, 1, 0, 1};
    for (const Case& c : cases) {
        // A new record per row keeps an earlier row's byte out of this one.
        AppConfig config;
        config.SetByte(c.offset, c.value);
        MessageWindowSettings s;
        ReadMessageSettings(config, menu, &s);
        EXPECT_EQ(c.field(s), c.value) << c.name;
    }

    // The record's defaults; the menu's save and load bytes (kinds 1 and 2).
    AppConfig config;
    MessageWindowSettings s;
    ReadMessageSettings(config, menu, &s);
    // The row above wrote 0 over this default of 1, which proves the byte is really read.
    EXPECT_EQ(s.readTextInstant, 1);
    EXPECT_EQ(s.messageFont7, 255);
    EXPECT_EQ(s.messageFontColor, 0x00FD95A4u);
    EXPECT_EQ(s.option8_4, 1);
    EXPECT_EQ(s.saveEnabled, 0);
    EXPECT_EQ(s.loadEnabled, 1);
}

}  // namespace
}  // namespace pmk
