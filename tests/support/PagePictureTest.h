#pragma once
// Text pages drawn into pictures through the recording pixel library: the
// blend tables filled, and the trig tables published for each test (glyph
// fonts turn their text only with them).
#include <gtest/gtest.h>

#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk::testsupport {

class PagePictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override { gTrigTables = &trig; }
    void TearDown() override { gTrigTables = nullptr; }

    RecordingTvpgl tvpgl;
    TrigTables trig;
};

}  // namespace pmk::testsupport
