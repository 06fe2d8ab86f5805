#pragma once
// Natives called over a file manager and a temporary tree of the test's own:
// the manager published while the test runs, the base folder put back after.
#include <cstring>

#include "framework/core/PathHelpers.h"
#include "resources/FileManager.h"
#include "tests/script/NativeCallFixture.h"
#include "tests/support/TempFolder.h"

namespace pmk::testsupport {

class FileNativeCall : public NativeCall {
protected:
    void SetUp() override {
        NativeCall::SetUp();
        std::memcpy(savedBase_, gBaseDirectory, sizeof savedBase_);
        savedFiles_ = gFileManager;
        PublishFileManager(&files);
    }
    void TearDown() override {
        NativeCall::TearDown();
        PublishFileManager(savedFiles_);
        std::memcpy(gBaseDirectory, savedBase_, sizeof savedBase_);
    }

    TempFolder tree;
    FileManager files;

private:
    char savedBase_[kMaxPath] = {};
    FileManager* savedFiles_ = nullptr;
};

}  // namespace pmk::testsupport
