#pragma once
// A temporary base folder with a "plugin" folder into which tests copy the
// modules built beside them (under any name) or write junk files.
#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace pmk::testsupport {

class PluginFolderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pmk-plugins-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base_ = pattern;
        std::filesystem::create_directory(base_ / "plugin");
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(base_, ec);
    }

    // Copies a built module into the plugin folder; returns its engine path.
    std::string Install(const std::string& built, const std::string& as = {}) {
        const std::string name = as.empty() ? built : as;
        std::filesystem::copy_file(std::filesystem::path(PMK_TEST_MODULE_DIR) / built, base_ / "plugin" / name,
                                   std::filesystem::copy_options::overwrite_existing);
        return PluginPath(name);
    }
    std::string WriteJunk(const std::string& name) {
        std::ofstream(base_ / "plugin" / name) << "not a module\n";
        return PluginPath(name);
    }
    std::string PluginPath(const std::string& name) const { return Engine(base_ / "plugin" / name); }
    std::string PluginFolder() const { return Engine(base_ / "plugin"); }
    std::string MissingFolder() const { return Engine(base_ / "nowhere"); }

    // Whether the module file is mapped in the process right now.
    bool IsLoaded(const std::string& name) const {
        const std::string host = (base_ / "plugin" / name).string();
        void* h = dlopen(host.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (h != nullptr) {
            dlclose(h);
        }
        return h != nullptr;
    }

    // Calls the module's test hook that counts destroyed objects.
    static void SetCounter(void* module, int* counter) {
        auto fn = reinterpret_cast<void (*)(int*)>(dlsym(module, "PmkTestSetCounter"));
        ASSERT_NE(fn, nullptr);
        fn(counter);
    }

    static std::string Engine(const std::filesystem::path& host) {
        std::string s = "Z:" + host.string();
        for (char& c : s) {
            if (c == '/') {
                c = '\\';
            }
        }
        return s;
    }

    std::filesystem::path base_;
};

}  // namespace pmk::testsupport
