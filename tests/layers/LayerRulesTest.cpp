/*
 * Runs CheckTree on small source trees written to the temporary directory and compares the
 * problems it returns. The table test pairs planted files with a made-up layer order and expects
 * either no problem or exactly one. The last test uses the layer order read from PMK_LAYERS_FILE
 * instead. Tree creates the files and removes them when it goes out of scope.
 */
#include "tests/layers/LayerRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace pmk::layers {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// A throw-away source tree.
class Tree {
public:
    explicit Tree(const Files& files) {
        // The counter keeps trees of one process apart, which matters where two are alive at once;
        // the seed helps to separate runs.
        root_ = fs::temp_directory_path() /
                ("pmk_layers_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 std::to_string(counter_++));
        // Clears leftovers under the same name, which would otherwise be scanned along with the
        // new files.
        fs::remove_all(root_);
        for (const auto& [path, text] : files) {
            // An ofstream does not create folders, so they must exist first. With an empty file
            // map nothing is created, not even the root, and only the declarations can yield
            // problems.
            fs::create_directories((root_ / path).parent_path());
            std::ofstream(root_ / path) << text;
        }
    }
    ~Tree() { fs::remove_all(root_); }
    std::string Root() const { return root_.string(); }

private:
    static inline int counter_ = 0;
    fs::path root_;
};

// mid and side share layer 1, and high declares only mid. So high reaches low through mid, while
// side is lower than high but undeclared.
const char* const kLayers =
    "layer 0 low\n"
    "layer 1 mid,side\n"
    "layer 2 high\n"
    "lib pmk_low low \n"
    "lib pmk_mid mid pmk_low\n"
    "lib pmk_side side pmk_low\n"
    "lib pmk_high high pmk_mid\n";

struct Case {
    const char* name;
    Files files;
    std::string layers;
    const char* expected;  // a fragment of the one problem; null when the tree is clean
};

TEST(LayerRules, TableOfTrees) {
    const Case cases[] = {
        {"downward and own includes pass",
         {{"high/H.cpp", "#include \"high/H.h\"\n#include \"mid/M.h\"\n#include <vector>\n"},
          {"mid/M.h", "#include \"low/L.h\"\n"}},
         kLayers,
         nullptr},
        {"a use reached through another library passes", {{"high/H.cpp", "#include \"low/L.h\"\n"}}, kLayers, nullptr},
        {"an upward include fails",
         {{"low/L.h", "#pragma once\n#include \"high/H.h\"\n"}},
         kLayers,
         "low/L.h:2: includes high/H.h of pmk_high, a library of the same or a higher layer"},
        {"a library of the same layer is not seen",
         {{"mid/M.cpp", "  #  include \"side/S.h\"\n"}},
         kLayers,
         "mid/M.cpp:1: includes side/S.h of pmk_side"},
        {"a lower library not declared fails",
         {{"high/H.cpp", "#include \"side/S.h\"\n"}},
         kLayers,
         "which pmk_high does not declare it uses"},
        {"a use of a higher layer fails",
         {},
         std::string(kLayers) + "lib pmk_bad low pmk_high\n",
         "pmk_bad (layer 0) uses pmk_high (layer 2), which is not below it"},
        {"a library outside every layer fails",
         {},
         std::string(kLayers) + "lib pmk_stray stray \n",
         "folder stray is in no layer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree(c.files);
        const auto problems = CheckTree(tree.Root(), c.layers);
        if (!c.expected) {
            // The streamed message is evaluated only when the expectation fails, so front() is not
            // called on an empty vector.
            EXPECT_TRUE(problems.empty()) << problems.front();
        } else {
            // Must be an ASSERT, since the next line reads problems[0]; a failure ends the whole
            // test, including the remaining cases.
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_NE(problems[0].find(c.expected), std::string::npos) << problems[0];
        }
    }
}

// The project's own layer order refuses an upward include planted in it.
TEST(LayerRules, ProjectOrderRefusesAPlantedUpwardInclude) {
    std::ifstream in(PMK_LAYERS_FILE);
    ASSERT_TRUE(in) << PMK_LAYERS_FILE;
    std::stringstream text;
    text << in.rdbuf();
    Tree clean(Files{{"framework/core/Planted.h", "#include \"platform/core/Clock.h\"\n"}});
    // Declarations are checked whatever the tree holds, so this also shows that the project's own
    // declarations keep the order, and that the one problem below comes from the planted include.
    EXPECT_TRUE(CheckTree(clean.Root(), text.str()).empty());
    Tree planted(Files{{"framework/core/Planted.h", "#include \"framework/app/Application.h\"\n"}});
    const auto problems = CheckTree(planted.Root(), text.str());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("framework/core/Planted.h:1"), std::string::npos) << problems[0];
}

}  // namespace
}  // namespace pmk::layers
