// The sample game played through twice, each play in a process of its own:
// each must show what the story shows, and the two must agree frame for frame
// and file for file.
#include <gtest/gtest.h>

#include <map>
#include <filesystem>
#include <string>

#include "tests/e2e/sample/SamplePlay.h"

namespace pmk::e2e {
namespace {

TEST(SamplePlay, PlaysThroughAndAgainAlike) {
    // The frames stay for a person to look at, beside the test.
    const std::string pngs = std::filesystem::absolute("sample-play").string();
    std::error_code ec;
    std::filesystem::remove_all(pngs, ec);
    std::filesystem::create_directories(pngs + "/again");
    const PlayOutcome a = PlayInChild([&] { return PlaySampleGame(pngs); });
    for (const std::string& f : a.failures) ADD_FAILURE() << f << " (frames in " << pngs << ")";
    EXPECT_EQ(a.exitCode, 0);
    // The chosen frames, pinned after a look at their PNGs (sample-play/ beside the test).
    // A change in how the game looks changes them: look at the new PNGs, then pin the new sums.
    const std::map<std::string, std::string> pinned = {
        {"title", "4eed39e8b8039926"},           // the title's cross, its last frame: the title whole
        {"scene", "2d7f99a7c10bc4f9"},           // the title as the scene starts: "はじめから" chosen, the rows gathered
        {"title again", "4eed39e8b8039926"},     // back at the title
        // The voice page with its text out, the character faded in, the speaker's plate on
        // the window; the load shows it again as it was (checked in the play).
        {"saved page", "3b676cf93130e6bc"},
        {"page after the load", "3b676cf93130e6bc"},
        {"page after continuing", "3b676cf93130e6bc"},  // "つづきから" at the second title: the same
        // The load's yes/no box over the evening page, its labels drawn; the game set no save
        // title, so the date stands alone before the question.
        {"question", "c9cece944787e675"},
        // The evening sweeping in along the rule; the character, cleared from the new
        // scene, fades out in the sweep's soft edge.
        {"rule transition half-way", "dd149463ef5a0d3f"},
        // The scene's list settled, the pointer's row lit, over the page's text, whose reveal
        // went on frame by frame while the list waited.
        {"choice", "7c02d89321be7da9"},
        // The first page's text coming in along its soft edge, the ruby whole over its
        // span; the page's wait shows the wait cursor from its start, while the text still comes.
        {"page half revealed", "3d20e144aced3d83"},
    };
    for (const auto& [step, sum] : pinned) {
        const auto it = a.frames.find(step);
        EXPECT_EQ(it == a.frames.end() ? "(not reached)" : it->second, sum) << step;
    }

    const PlayOutcome b = PlayInChild([&] { return PlaySampleGame(pngs + "/again"); });
    EXPECT_EQ(b.failures, a.failures);
    EXPECT_EQ(b.frames, a.frames);
    EXPECT_EQ(b.files, a.files);
    EXPECT_EQ(b.sound, a.sound) << "the mixer's capture differs";
}

}  // namespace
}  // namespace pmk::e2e
