// The decoder plug-in managers: built-in entries, *.GLL / *.SLL modules and
// the lookups by extension, content and type id.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/PathHelpers.h"
#include "resources/ArchiveDecoder.h"
#include "resources/ArchivePluginList.h"
#include "resources/ImageLoaderManager.h"
#include "resources/SllDecoderManager.h"
#include "tests/plugins/PluginFolderFixture.h"

namespace pmk {
namespace {

using testsupport::PluginFolderFixture;

// A built-in decoder that answers for data starting with its tag and records
// its own destruction.
class FakeDecoder : public ImageDecoder {
public:
    // destroyed may be null; otherwise the counter must outlive the decoder, whose destructor
    // writes to it.
    FakeDecoder(char tag, bool canSave, int* destroyed) : tag_(tag), canSave_(canSave), destroyed_(destroyed) {}
    ~FakeDecoder() override {
        if (destroyed_ != nullptr) {
            ++*destroyed_;
        }
    }
    bool IsSupported(const void* data, uint32_t size, const char*) override {
        // The size is tested first, so empty data is never read.
        return size > 0 && *static_cast<const char*>(data) == tag_;
    }
    // Load, Decode and Save only fill out the interface: they return fixed codes and touch none of
    // their buffers.
    int Load(const void*, uint32_t, ImageTargetRequestFunc, void*, bool, ImageProgressFunc, void*) override {
        return -2;
    }
    int Decode(const void*, uint32_t, void**, void**, ImageProgressFunc, void*) override { return 3; }
    int Save(int32_t, const void*, int32_t, int32_t, int32_t, int32_t, ImageWriteFunc, void*, const uint32_t*,
             ImageProgressFunc, void*) override {
        return -2;
    }
    bool CanSave() override { return canSave_; }

private:
    char tag_;
    bool canSave_;
    int* destroyed_;
};

class ImagePluginTest : public PluginFolderFixture {
protected:
    // The manager takes over the new decoder, so tests must not delete the pointer they get back.
    // exts is a run of NUL-ended strings closed by an empty one; in "BMP\0" the literal's own NUL
    // is that closing string. The default tag 0 accepts only data that begins with a zero byte.
    FakeDecoder* Add(int32_t type, const char* exts, char tag = 0, bool canSave = false) {
        auto* d = new FakeDecoder(tag, canSave, &destroyed_);
        EXPECT_EQ(images_.RegisterBuiltIn(d, exts, "fake", type, nullptr, nullptr, nullptr), 0);
        return d;
    }
    // Probes the ids 0 to 99, so the list is in ascending order whatever the load order was, and
    // an id with two entries appears once.
    std::vector<int32_t> Types() {
        std::vector<int32_t> out;
        for (int32_t t = 0; t < 100; ++t) {
            if (images_.FindByType(t) != nullptr) {
                out.push_back(t);
            }
        }
        return out;
    }

    // Declared before images_ and so destroyed after it: a decoder released as late as the
    // manager's destructor still has a counter to write to.
    int destroyed_ = 0;
    ImageLoaderManager images_;
};

TEST_F(ImagePluginTest, LoadPluginResultCodes) {
    struct Case {
        const char* file;
        int code;
    };
    const Case cases[] = {
        {"GOOD.GLL", 0},        {"SECOND.GLL", 0},  // only the configuration export missing
        {"NO_TYPE.GLL", 3},     {"NO_TYPESTRING.GLL", 3}, {"NO_EXT.GLL", 3},  {"NO_ASSIST.GLL", 3},
        {"NO_ASSIST2.GLL", 3},  {"NO_OBJECT.GLL", 3},     {"NULLOBJ.GLL", 4}, {"THROWS.GLL", 5},
        {"NO_TYPE_DEP.GLL", 3},  // a library it depends on defines the name, the module does not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ImageLoaderManager images;
        EXPECT_EQ(images.LoadPlugin(Install(c.file).c_str()), c.code);
        // A rejected module must be closed again and not merely go unregistered.
        EXPECT_EQ(IsLoaded(c.file), c.code == 0);
        images.UnloadAllPlugins();
        EXPECT_FALSE(IsLoaded(c.file));
    }
    // A file that is no module and a file that does not exist give the same code, 2; a null path
    // has its own, 1.
    EXPECT_EQ(images_.LoadPlugin(WriteJunk("JUNK.GLL").c_str()), 2);
    EXPECT_EQ(images_.LoadPlugin(PluginPath("MISSING.GLL").c_str()), 2);
    EXPECT_EQ(images_.LoadPlugin(nullptr), 1);
    EXPECT_EQ(images_.FindByType(44), nullptr);
}

TEST_F(ImagePluginTest, ModuleEntryCarriesTheModulesFacts) {
    ASSERT_EQ(images_.LoadPlugin(Install("GOOD.GLL").c_str()), 0);
    ImageDecoder* d = images_.FindByType(40);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(images_.FindByExtension("pic.alt", false), d);
    const char data[] = {'G', 'I', 'M', 40};
    EXPECT_EQ(images_.FindByContent(data, sizeof data, nullptr), d);

    PluginAssistFunc2 assist2 = images_.GetAssistFunc2ByType(40);
    ASSERT_NE(assist2, nullptr);
    const auto args = MakeArgWords(2, 3);
    EXPECT_EQ(assist2(args.data()), 45);
    // A type without an entry gives a null function, which a caller has to check before the call.
    EXPECT_EQ(images_.GetAssistFunc2ByType(39), nullptr);
}

TEST_F(ImagePluginTest, FolderWithTwoGoodModulesAndOneBadCountsOneFailure) {
    Install("GOOD.GLL");
    Install("SECOND.GLL", "second.gll");  // the pattern ignores letter case
    Install("NO_OBJECT.GLL");
    Install("GOOD.SLL");  // another family's pattern
    WriteJunk("README.TXT");

    // The result counts the modules that failed, not those that loaded. NO_OBJECT.GLL is the one
    // failure here; files outside the pattern, such as GOOD.SLL and README.TXT, are not tried and
    // do not count.
    EXPECT_EQ(images_.LoadPluginsInFolder(PluginFolder().c_str()), 1);
    EXPECT_EQ(Types(), (std::vector<int32_t>{40, 41}));
    EXPECT_FALSE(IsLoaded("NO_OBJECT.GLL"));
    // A missing folder holds nothing that could fail, so the count is 0. Only a null name gives
    // -1.
    EXPECT_EQ(images_.LoadPluginsInFolder(MissingFolder().c_str()), 0);
    EXPECT_EQ(images_.LoadPluginsInFolder(nullptr), -1);
}

TEST_F(ImagePluginTest, RelativeNamesResolveAgainstTheBaseFolder) {
    // gBaseDirectory is a global buffer. It is saved whole and copied back before the last check,
    // so later tests find the former base folder.
    char saved[kMaxPath];
    std::memcpy(saved, gBaseDirectory, sizeof saved);
    ASSERT_EQ(SetBaseDirectory(Engine(base_).c_str()), 0);
    Install("GOOD.GLL");
    Install("SECOND.GLL");
    EXPECT_EQ(images_.LoadPluginsInFolder("plugin"), 0);
    // The folder call has already loaded this module, and loading it again still returns 0. Types
    // shows 40 once, because it lists ids and not entries.
    EXPECT_EQ(images_.LoadPlugin("plugin/GOOD.GLL"), 0);
    std::memcpy(gBaseDirectory, saved, sizeof saved);
    EXPECT_EQ(Types(), (std::vector<int32_t>{40, 41}));
}

TEST_F(ImagePluginTest, FolderEndingInATrailByte0x5CGetsItsSeparator) {
    // "plugin\ソ": the katakana's second byte is 0x5C.
    std::filesystem::create_directory(base_ / "plugin" / "\xE3\x82\xBD");
    std::filesystem::copy_file(std::filesystem::path(PMK_TEST_MODULE_DIR) / "GOOD.GLL",
                               base_ / "plugin" / "\xE3\x82\xBD" / "GOOD.GLL");
    // The folder's name is UTF-8 on disk, but the path is passed in Shift-JIS, where the last
    // character is 0x83 0x5C. A look at the final byte alone would take 0x5C for a backslash and
    // add no separator, and the search would run beside the folder instead of inside it.
    const std::string folder = PluginFolder() + "\\\x83\x5C";
    EXPECT_EQ(images_.LoadPluginsInFolder(folder.c_str()), 0);
    EXPECT_NE(images_.FindByType(40), nullptr);
}

TEST_F(ImagePluginTest, UnregisterReleasesTheObjectBeforeUnloadingItsModule) {
    ASSERT_EQ(images_.LoadPlugin(Install("GOOD.GLL").c_str()), 0);
    ASSERT_EQ(images_.LoadPlugin(Install("SECOND.GLL").c_str()), 0);
    int moduleDestroyed = 0;
    // The entry order of a module-less lookup: GOOD then SECOND.
    void* good = dlopen((base_ / "plugin" / "GOOD.GLL").c_str(), RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD gives a handle only for a module that is already loaded, so null would mean the
    // manager had not kept it open.
    ASSERT_NE(good, nullptr);
    SetCounter(good, &moduleDestroyed);
    // dlopen raised the module's reference count even with RTLD_NOLOAD. Without this close the
    // module would stay loaded, and the IsLoaded check below would fail.
    dlclose(good);

    // The object's destructor is code inside the module, so the object has to go first: once the
    // module is unloaded that code is no longer mapped. The counter lives in the test, where it
    // can be read afterwards.
    images_.UnregisterPlugin(40);
    EXPECT_EQ(moduleDestroyed, 1);
    EXPECT_FALSE(IsLoaded("GOOD.GLL"));
    EXPECT_TRUE(IsLoaded("SECOND.GLL"));
    EXPECT_EQ(Types(), (std::vector<int32_t>{41}));
}

TEST_F(ImagePluginTest, SameTypeTwiceKeepsBothFirstFoundAndBothRemoved) {
    FakeDecoder* first = Add(1, "BMP\0");
    Add(2, "OZG\0");
    Add(1, "BMP\0");
    // With two entries of one type the first registered wins, by type as well as by extension.
    EXPECT_EQ(images_.FindByType(1), first);
    EXPECT_EQ(images_.FindByExtension("a.bmp", false), first);

    images_.UnregisterPlugin(1);
    // Removal by type takes out both entries of type 1, not just the one a lookup would find.
    EXPECT_EQ(destroyed_, 2);
    EXPECT_EQ(images_.FindByType(1), nullptr);
    EXPECT_NE(images_.FindByType(2), nullptr);
}

TEST_F(ImagePluginTest, FindByExtension) {
    FakeDecoder* bmp = Add(1, "BMP\0DIB\0");
    FakeDecoder* lower = Add(3, "png\0");
    FakeDecoder* noSave = Add(4, "SAV\0", 0, false);
    FakeDecoder* canSave = Add(5, "SAV\0", 0, true);
    Add(6, nullptr);  // no list at all matches nothing
    struct Case {
        const char* name;
        bool forSave;
        ImageDecoder* expected;
    };
    const Case cases[] = {
        {"PIC.BMP", false, bmp},      {"dir\\pic.dib", false, bmp}, {"pic.Bmp", false, bmp},
        {"a.b\\bmp", false, nullptr},                               // the text after the last dot is "b\bmp"
        {"BMP", false, nullptr},                                    // no dot
        {"pic.", false, nullptr},     {"pic.png", false, nullptr},  // lists are not upper-cased by the manager
        {"pic.sav", false, noSave},   {"pic.sav", true, canSave},   {"pic.bmp", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name's extension is put in capitals before the comparison, the lists are not:
        // "pic.Bmp" finds BMP, while "pic.png" turns into PNG and misses the entry "png". With
        // forSave set, decoders that cannot save are passed over, so "pic.sav" moves on from type
        // 4 to type 5 and "pic.bmp" finds nothing.
        EXPECT_EQ(images_.FindByExtension(c.name, c.forSave), c.expected);
    }
    (void)lower;
}

TEST_F(ImagePluginTest, FindByContentTakesTheFirstThatAccepts) {
    Add(1, "A\0", 'x');
    FakeDecoder* y1 = Add(2, "B\0", 'y');
    Add(3, "C\0", 'y');
    // Type 1 declines the data, and of the two that accept a leading y the one registered first is
    // returned.
    EXPECT_EQ(images_.FindByContent("yes", 3, nullptr), y1);
    EXPECT_EQ(images_.FindByContent("zzz", 3, nullptr), nullptr);
}

TEST_F(ImagePluginTest, RegisterRejectsNullAndReleasesByReferenceCount) {
    EXPECT_EQ(images_.RegisterBuiltIn(nullptr, "X\0", "x", 1, nullptr, nullptr, nullptr), 1);

    FakeDecoder* shared = Add(1, "X\0");
    shared->AddRef();  // someone else (the cache) holds it too
    images_.UnloadAllPlugins();
    EXPECT_EQ(destroyed_, 0);
    // A count of 0 does not mean the object is gone: one holder is left, and it is that holder's
    // Release that deletes the decoder.
    EXPECT_EQ(shared->RefCount(), 0);
    shared->Release();
    EXPECT_EQ(destroyed_, 1);
}

class SoundPluginTest : public PluginFolderFixture {};

TEST_F(SoundPluginTest, ModuleObjectIsDeletedWithItsEntry) {
    SllDecoderManager sounds;
    ASSERT_EQ(sounds.LoadPlugin(Install("GOOD.SLL").c_str()), 0);
    SoundPluginModule* m = sounds.FindByType(7);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(sounds.FindByExtension("voice.snd"), m);
    // An extension that no entry lists gives null, not the only decoder there is.
    EXPECT_EQ(sounds.FindByExtension("voice.ogg"), nullptr);

    int destroyed = 0;
    void* h = dlopen((base_ / "plugin" / "GOOD.SLL").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(h, nullptr);
    // Hands the loaded module a counter in the test, which stays readable after the module is
    // gone.
    SetCounter(h, &destroyed);
    dlclose(h);
    // From here on m points to a deleted object and must not be used.
    sounds.UnregisterPlugin(7);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(IsLoaded("GOOD.SLL"));
}

TEST_F(SoundPluginTest, FolderLoadsOnlyItsPattern) {
    SllDecoderManager sounds;
    Install("GOOD.SLL", "good.sll");
    Install("GOOD.GLL");
    // The lower-case file still matches the pattern. GOOD.GLL does not, so it is neither loaded
    // nor counted as a failure.
    EXPECT_EQ(sounds.LoadPluginsInFolder(PluginFolder().c_str()), 0);
    EXPECT_NE(sounds.FindByType(7), nullptr);
    EXPECT_FALSE(IsLoaded("GOOD.GLL"));
}

class ArchivePluginTest : public PluginFolderFixture {};

TEST_F(ArchivePluginTest, ModuleDecoderIsFoundAndDeletedWithItsEntry) {
    ArchivePluginList archives;
    Install("GOOD.ADL", "good.adl");
    Install("NO_OBJECT.GLL", "BROKEN.ADL");  // an image module under an archive name
    // The name alone gets BROKEN.ADL tried, but it is not accepted as an archive module. Its
    // failure does not keep good.adl from loading.
    EXPECT_EQ(archives.LoadPluginsInFolder(PluginFolder().c_str()), 1);
    ArchiveDecoder* d = archives.FindByType(9);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(archives.FindByExtension("DATA.pak"), d);
    int error = 0;
    // A refused archive is reported twice over: a null result, and the reason through the error
    // pointer.
    EXPECT_EQ(d->Open("Z:\\nothing.pak", platform::HFILE_ERROR, &error), nullptr);
    EXPECT_EQ(error, kAdlUnrecognised);

    PluginAssistFunc2 assist2 = archives.GetAssistFunc2ByType(9);
    ASSERT_NE(assist2, nullptr);
    EXPECT_EQ(assist2(MakeArgWords(3, 0, 0).data()), 3);

    int destroyed = 0;
    void* h = dlopen((base_ / "plugin" / "good.adl").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(h, nullptr);
    SetCounter(h, &destroyed);
    dlclose(h);
    // Takes down the entry as UnregisterPlugin does for the other kinds: the decoder is destroyed
    // and its module unloaded, which leaves d and assist2 pointing at nothing usable.
    archives.UnloadAll();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(IsLoaded("good.adl"));
}

}  // namespace
}  // namespace pmk
