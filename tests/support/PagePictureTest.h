#pragma once
// Text pages drawn into pictures through the recording pixel library: the
// blend tables filled, the trig tables published for each test (glyph fonts
// turn their text only with them), and page text written in UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "platform/text/CodePage.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk::testsupport {

// A page's text, written here in UTF-8, as the game's files hold it.
inline std::string Sjis(const char* utf8) {
    std::string out;
    EXPECT_TRUE(platform::Utf8ToCp932(utf8, &out)) << utf8;
    return out;
}

class PagePictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override { gTrigTables = &trig; }
    void TearDown() override { gTrigTables = nullptr; }

    RecordingTvpgl tvpgl;
    TrigTables trig;
};

}  // namespace pmk::testsupport
