// The sample game played through twice, each play in a process of its own:
// each must show what the story shows, and the two must agree frame for frame
// and file for file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <string>

#include "tests/e2e/sample/SamplePlay.h"
#include "tests/support/TempFolder.h"

namespace pmk::e2e {
namespace {

// A play in a child process: the engine's globals start fresh each time.
PlayOutcome PlayInChild(const std::string& folder, const std::string& pngs) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string text = PlaySampleGame(folder, pngs).Serialise();
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(fds[1]);
        // exit, not _exit: a leak checker of the build looks at the play as it ends.
        std::exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    PlayOutcome o = PlayOutcome::Parse(text);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) o.failures.push_back("the play's process died");
    return o;
}

TEST(SamplePlay, PlaysThroughAndAgainAlike) {
    testsupport::TempFolder first, second;
    // The frames stay for a person to look at, beside the test.
    const std::string pngs = std::filesystem::absolute("sample-play").string();
    std::error_code ec;
    std::filesystem::remove_all(pngs, ec);
    std::filesystem::create_directories(pngs + "/again");
    const PlayOutcome a = PlayInChild(first.Host() + "/game", pngs);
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
        {"question", "2821923a46376136"},  // the load's yes/no box over the evening page, its labels drawn
        // The evening sweeping in along the rule; the character, cleared from the new
        // scene, fades out in the sweep's soft edge.
        {"rule transition half-way", "dd149463ef5a0d3f"},
        // The scene's list settled, the pointer's row lit, over the page's text, whose reveal
        // went on frame by frame while the list waited.
        {"choice", "e17f445432395909"},
        // The first page's text coming in along its soft edge, the ruby whole over its
        // span; the page's wait shows the wait cursor from its start, while the text still comes.
        {"page half revealed", "3d20e144aced3d83"},
    };
    for (const auto& [step, sum] : pinned) {
        const auto it = a.frames.find(step);
        EXPECT_EQ(it == a.frames.end() ? "(not reached)" : it->second, sum) << step;
    }

    const PlayOutcome b = PlayInChild(second.Host() + "/game", pngs + "/again");
    EXPECT_EQ(b.failures, a.failures);
    EXPECT_EQ(b.frames, a.frames);
    EXPECT_EQ(b.files, a.files);
    EXPECT_EQ(b.sound, a.sound) << "the mixer's capture differs";
}

}  // namespace
}  // namespace pmk::e2e
