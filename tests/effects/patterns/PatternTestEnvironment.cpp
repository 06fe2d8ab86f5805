#include <gtest/gtest.h>

#include "graphics/BlendTables.h"
#include "graphics/BlitTable.h"

namespace pmk {
namespace {

// The blends read the tables the program builds at start-up.
class BlendTablesEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        InitBlendTables();
        ChooseActiveBlitTable();
    }
};

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new BlendTablesEnvironment);

}  // namespace
}  // namespace pmk
