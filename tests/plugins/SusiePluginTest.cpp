// Susie plug-in modules as image and archive decoders: loading and its result
// codes, the image probe and decode, the archive's name table and reads.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/PathHelpers.h"
#include "framework/core/StreamBase.h"
#include "platform/core/Module.h"
#include "platform/files/FileApi.h"
#include "resources/FileManager.h"
#include "resources/ImageLoaderManager.h"
#include "resources/SpiArchive.h"
#include "resources/SpiImageDecoder.h"
#include "resources/SusiePlugin.h"
#include "tests/plugins/PluginFolderFixture.h"

namespace pmk {
namespace {

using testsupport::PluginFolderFixture;

// LoadSusiePlugin takes no manager argument and registers through the global managers, so the
// fixture publishes its own pair for each test and puts the previous ones back afterwards.
class SusiePluginTest : public PluginFolderFixture {
protected:
    void SetUp() override {
        PluginFolderFixture::SetUp();
        savedImages_ = gImageLoaderManager;
        savedFiles_ = gFileManager;
        gImageLoaderManager = &images_;
        PublishFileManager(&files_);
        // The flag belongs to the whole process and one test switches it on, so it is cleared both
        // before and after each test.
        SetSpiArchiveTableFlag(false);
    }
    // The order matters: archives run plug-in code and are unmounted before their plug-ins are
    // unloaded, and the globals are restored only after that. The base comes last because it
    // deletes the folder.
    void TearDown() override {
        images_.UnloadAllPlugins();
        files_.UnmountAllArchives();
        files_.UnloadAllArchivePlugins();
        gImageLoaderManager = savedImages_;
        PublishFileManager(savedFiles_);
        SetSpiArchiveTableFlag(false);
        PluginFolderFixture::TearDown();
    }

    // A module's test hook, through a second load that the test drops again.
    template <class F>
    F Hook(const std::string& name, const char* symbol) {
        void* h = dlopen((base_ / "plugin" / name).c_str(), RTLD_NOW | RTLD_NOLOAD);
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and this function
        // has to return one.
        EXPECT_NE(h, nullptr);
        auto f = reinterpret_cast<F>(dlsym(h, symbol));
        // The returned function stays callable only while a manager keeps the module loaded.
        dlclose(h);
        return f;
    }

    // Allows archives but not images. The cast gives null if another kind of decoder owns the
    // extension, so callers check the result before use.
    SpiArchiveDecoder* LoadArchiveModule() {
        EXPECT_EQ(LoadSusiePlugin(Install("ARCHIVE.SPI").c_str(), true, false), 0);
        return dynamic_cast<SpiArchiveDecoder*>(files_.FindArchivePluginByExtension("x.arc"));
    }

    ImageLoaderManager images_;
    FileManager files_;
    ImageLoaderManager* savedImages_ = nullptr;
    FileManager* savedFiles_ = nullptr;
};

TEST_F(SusiePluginTest, LoadResultCodesAndTheModuleFreedOnFailure) {
    struct Case {
        const char* built;  // null: junk written under the name
        const char* as;
        bool allowArchive, allowImage;
        int code;
    } cases[] = {
        {"IMAGE.SPI", "IMAGE.SPI", false, true, 0},
        {"IMAGE.SPI", "REFUSED.SPI", true, false, -1},
        {"ARCHIVE.SPI", "ARCHIVE.SPI", true, false, 0},
        {"ARCHIVE.SPI", "AREFUSED.SPI", false, true, -1},
        {"NOINFO.SPI", "NOINFO.SPI", true, true, 3},
        {"VERSION.SPI", "VERSION.SPI", true, true, 4},
        {"NOPICTURE.SPI", "NOPICTURE.SPI", true, true, 5},
        {"NOGETFILE.SPI", "NOGETFILE.SPI", true, true, 5},
        {nullptr, "JUNK.SPI", true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.as);
        // The same module is copied under different names because an accepted one stays loaded;
        // under a shared name IsLoaded would then report the refused load as present too.
        const std::string path = c.built ? Install(c.built, c.as) : WriteJunk(c.as);
        EXPECT_EQ(LoadSusiePlugin(path.c_str(), c.allowArchive, c.allowImage), c.code);
        // Only code 0 may leave the module mapped; every other result has to free it.
        EXPECT_EQ(IsLoaded(c.as), c.code == 0);
    }
    // IMAGE.SPI, accepted by the first case, is still registered after all the failures that
    // followed.
    EXPECT_NE(images_.FindByType(5), nullptr);
    // A missing file gives the same 2 as one that cannot be loaded, and a null path gives 1.
    EXPECT_EQ(LoadSusiePlugin(PluginPath("MISSING.SPI").c_str(), true, true), 2);
    EXPECT_EQ(LoadSusiePlugin(nullptr, true, true), 1);
}

TEST_F(SusiePluginTest, AWindowsPluginFailsToLoadAndSaysWhy) {
    // Windows executables begin with the bytes MZ. The temporary stream is closed at the end of
    // this statement, so the file is complete before it is loaded.
    std::ofstream(base_ / "plugin" / "WIN.SPI") << "MZ\x90" << std::string(200, '\0');
    testing::internal::CaptureStderr();
    // The code is the same as for any other unloadable file, so only the message on stderr tells
    // the two apart.
    EXPECT_EQ(LoadSusiePlugin(PluginPath("WIN.SPI").c_str(), true, true), 2);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Windows plug-in"), std::string::npos) << said;
}

TEST_F(SusiePluginTest, FolderLoadCountsTheFailures) {
    Install("IMAGE.SPI");
    Install("VERSION.SPI");
    WriteJunk("JUNK.SPI");
    WriteJunk("OTHER.TXT");
    // VERSION.SPI and JUNK.SPI are the two failures; OTHER.TXT has another extension and is not
    // tried.
    EXPECT_EQ(LoadSusiePluginsInFolder(PluginFolder().c_str(), true, true), 2);
    EXPECT_EQ(LoadSusiePluginsInFolder(MissingFolder().c_str(), true, true), 0);
}

TEST(SusieExtensions, FilterBecomesAnExtensionList) {
    // The lists carry explicit lengths because a string built from a bare literal would stop at
    // its first NUL: "JPG" and "JPEG" with their terminators make 3 + 1 + 4 + 1 = 9 bytes.
    struct Case {
        const char* filter;
        std::string list;  // without the terminator that closes it
    } cases[] = {
        {"*.jpg;*.jpeg", std::string("JPG\0JPEG\0", 9)},
        {"*.Pi", std::string("PI\0", 3)},
        {"", std::string("\0", 1)},
        // The trail byte of a two-byte character is not a letter to upper-case nor a '.'.
        {"*.\x83\x61x", std::string("\x83\x61X\0", 4)},
        {"*.\x83", std::string("\x83\0", 2)},
    };
    // The last filter ends in a lead byte with no trail byte after it. That byte is kept, and the
    // entry is still terminated.
    for (const Case& c : cases) EXPECT_EQ(SpiExtensionList(c.filter), c.list) << c.filter;
}

TEST_F(SusiePluginTest, ImageDecoderProbesAPaddedCopyAndDecodes) {
    ASSERT_EQ(LoadSusiePlugin(Install("IMAGE.SPI").c_str(), false, true), 0);
    // The extension is matched without regard to case, and the same decoder object must come back
    // for type 5.
    ImageDecoder* d = images_.FindByExtension("photo.JPEG", false);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d, images_.FindByType(5));
    EXPECT_EQ(static_cast<SpiImageDecoder*>(d)->TypeString(), "Test files");

    // The filler is non-zero so that the zero padding can be told from the data. The first two
    // bytes are what the test plug-in recognises.
    std::vector<uint8_t> data(100, 0xEE);
    data[0] = 'S';
    data[1] = 'P';
    EXPECT_TRUE(d->IsSupported(data.data(), 100, "photo.jpg"));
    int calls = 0;
    const uint8_t* probe = Hook<const uint8_t* (*)(int*)>("IMAGE.SPI", "PmkSpiProbe")(&calls);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(std::memcmp(probe, data.data(), 100), 0);
    // The plug-in is shown a 2048-byte buffer whatever the input size: 100 bytes of data and 2048
    // - 100 = 1948 zeros. Short files thus cannot make it read past the end.
    EXPECT_EQ(std::vector<uint8_t>(probe + 100, probe + 2048), std::vector<uint8_t>(1948, 0));

    std::vector<std::pair<int, int>> steps;
    // A lambda without captures converts to the plain callback type, so the list to fill travels
    // through the context pointer.
    auto progress = [](int32_t step, int32_t total, void* context) {
        static_cast<std::vector<std::pair<int, int>>*>(context)->push_back({step, total});
        return 0;
    };
    void* info = nullptr;
    void* pixels = nullptr;
    EXPECT_EQ(d->Decode(data.data(), 100, &info, &pixels, progress, &steps), 0);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(pixels)[0], 0x5A);
    EXPECT_EQ(d->Pitch(), 12);
    EXPECT_EQ(d->MemorySize(), 64u);
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{0, 2}, {2, 2}}));
    // Blocks returned through the out pointers belong to the caller, who frees them with
    // GlobalFree.
    platform::GlobalFree(info);
    platform::GlobalFree(pixels);

    const char other[] = "XX not this format";
    // Data of another format gives 1 and missing data 4, while Load answers -2 even for data that
    // Decode accepts.
    EXPECT_EQ(d->Decode(other, sizeof other, &info, &pixels, nullptr, nullptr), 1);
    EXPECT_EQ(d->Decode(nullptr, 0, &info, &pixels, nullptr, nullptr), 4);
    EXPECT_EQ(d->Load(data.data(), 100, nullptr, nullptr, false, nullptr, nullptr), -2);
    // Kept by the decoder without outs, freed by it.
    EXPECT_EQ(d->Decode(data.data(), 100, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(d->MemorySize(), 64u);
}

TEST_F(SusiePluginTest, PixelBlockSmallerThanItsHeaderSaysFailsTheDecode) {
    ASSERT_EQ(LoadSusiePlugin(Install("SHORT.SPI").c_str(), false, true), 0);
    ImageDecoder* d = images_.FindByType(5);
    ASSERT_NE(d, nullptr);
    void* info = nullptr;
    void* pixels = nullptr;
    EXPECT_EQ(d->Decode("SP", 2, &info, &pixels, nullptr, nullptr), 3);
    // After the failure both out pointers are null and no memory is counted, so the caller has
    // nothing to free.
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(d->MemorySize(), 0u);
}

TEST_F(SusiePluginTest, ArchiveOpensFromTheListAndReadsEntriesWhole) {
    SpiArchiveDecoder* decoder = LoadArchiveModule();
    ASSERT_NE(decoder, nullptr);
    int error = -9;
    // HFILE_ERROR stands for no open handle. The error starts at -9 so that the 0 has to be
    // written by Open.
    Archive* a = decoder->Open(PluginPath("good.arc").c_str(), platform::HFILE_ERROR, &error);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(a->GetEntryCount(), 4u);
    // The table is null because SetUp left its flag off.
    EXPECT_EQ(a->GetEntryTable(), nullptr);

    // Letter case folds; the folder's '/' became '\'.
    ArchiveEntryInfo* img = a->FindEntry("IMG\\a.BMP");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->offset, 200u);
    EXPECT_EQ(img->packed, 1);
    EXPECT_EQ(img->kind, 8);
    EXPECT_EQ(img->timeStamp, 1700000000u);
    EXPECT_EQ(img->checksum, 600u);
    const char* name = nullptr;
    // The index and the name lead to the same record, and the name handed out keeps the letter
    // case of the plug-in's list. With 4 entries the last index is 3, so 4 gives null.
    EXPECT_EQ(a->GetEntryInfo(1, &name), img);
    EXPECT_STREQ(name, "img\\A.bmp");
    EXPECT_EQ(a->GetEntryInfo(4, &name), nullptr);
    // The trail byte 0x5C of a two-byte character stays; only the '/' turns.
    EXPECT_TRUE(a->HasEntry("\x83\x5C\\empty.txt"));

    GlobalBlock block;
    EXPECT_EQ(a->ReadEntryByName("README.txt", &GlobalAllocBlock, &block, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(static_cast<char*>(block.pointer), block.size), "entry@100");
    GlobalFreeBlock(&block);
    EXPECT_EQ(a->ReadEntryByIndex(1, &GlobalAllocBlock, &block, nullptr, nullptr), 0);
    // The test plug-in writes the offset into the data, so "entry@200" matches the offset 200
    // found for this entry above.
    EXPECT_EQ(std::string(static_cast<char*>(block.pointer), block.size), "entry@200");
    GlobalFreeBlock(&block);

    // Each case fails for its own reason: 3 for an unknown name, 2 for an empty entry, 1 for one
    // that cannot be read, 5 without an allocator and 8 when the allocator returns null.
    struct Read {
        const char* name;
        AllocBlockFunc alloc;
        int code;
    } reads[] = {
        {"missing.txt", &GlobalAllocBlock, 3},
        {"\x83\x5C\\empty.txt", &GlobalAllocBlock, 2},
        {"broken.bin", &GlobalAllocBlock, 1},
        {"readme.txt", nullptr, 5},
        {"readme.txt", [](uint32_t, void*, void*) -> void* { return nullptr; }, 8},
    };
    for (const Read& r : reads) {
        EXPECT_EQ(a->ReadEntryByName(r.name, r.alloc, &block, nullptr, nullptr), r.code) << r.name;
        // The block was emptied by the last GlobalFreeBlock, so a pointer here would mean that a
        // failed read left memory behind.
        EXPECT_EQ(block.pointer, nullptr);
    }
    EXPECT_EQ(a->ReadEntryByIndex(9, &GlobalAllocBlock, &block, nullptr, nullptr), 3);

    // An entry that exists but cannot be streamed gives -3, an unknown one 3. A caller can thus
    // tell when reading the entry whole is worth trying.
    int streamError = 0;
    EXPECT_EQ(a->OpenEntryStreamByName("readme.txt", &streamError), nullptr);
    EXPECT_EQ(streamError, -3);
    EXPECT_EQ(a->OpenEntryStreamByName("missing.txt", &streamError), nullptr);
    EXPECT_EQ(streamError, 3);
    EXPECT_EQ(a->OpenEntryStreamByIndex(3, &streamError), nullptr);
    EXPECT_EQ(streamError, -3);
    EXPECT_EQ(a->OpenEntryStreamByIndex(4, &streamError), nullptr);
    EXPECT_EQ(streamError, 3);

    // The plug-in writes an extracted entry into the destination's folder.
    const std::string destination = Engine(base_ / "out" / "copy.txt");
    EXPECT_EQ(a->ExtractEntryByName("readme.txt", destination.c_str(), nullptr, nullptr), 0);
    char folder[kMaxPath];
    char file[kMaxPath];
    // SplitOffFileName cuts the path in place, so it works on a copy and the destination stays
    // whole for the later calls.
    std::strcpy(folder, destination.c_str());
    SplitOffFileName(folder, file, sizeof file);
    EXPECT_STREQ(Hook<const char* (*)()>("ARCHIVE.SPI", "PmkSpiLastFolder")(), folder);
    // An unknown name gives 3, a null destination 5 and an entry that fails to extract 1.
    EXPECT_EQ(a->ExtractEntryByName("missing", destination.c_str(), nullptr, nullptr), 3);
    EXPECT_EQ(a->ExtractEntryByIndex(0, nullptr, nullptr, nullptr), 5);
    EXPECT_EQ(a->ExtractEntryByIndex(3, destination.c_str(), nullptr, nullptr), 1);
    // The archive must go before TearDown unloads the plug-in whose code it uses.
    a->Release();
}

TEST_F(SusiePluginTest, ByIndexTableFollowsTheAssistSetting) {
    SpiArchiveDecoder* decoder = LoadArchiveModule();
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->Assist(0, 0x101, 0), 0);  // only the low byte counts: on
    // The first argument selects the setting; 1 is not accepted and gives 5.
    EXPECT_EQ(decoder->Assist(1, 1, 0), 5);
    int error = 0;
    Archive* a = decoder->Open(PluginPath("good.arc").c_str(), platform::HFILE_ERROR, &error);
    ASSERT_NE(a, nullptr);
    const ArchiveEntryRef* table = a->GetEntryTable();
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table[0].name, "readme.txt");
    EXPECT_STREQ(table[1].name, "img\\A.bmp");
    // The table points at the same records that FindEntry returns and does not hold copies of
    // them.
    EXPECT_EQ(table[1].info, a->FindEntry("img\\a.bmp"));
    a->Release();

    PluginAssistFunc2 assist2 = files_.GetArchivePluginAssistFunc2(3);
    ASSERT_NE(assist2, nullptr);
    // The low byte of 0x100 is 0, so this switches the table off although the whole word is
    // non-zero.
    const ArgWord off[] = {0, 0x100};
    EXPECT_EQ(assist2(off), 0);
    EXPECT_FALSE(SpiArchiveTableFlag());
}

TEST_F(SusiePluginTest, ArchiveListsThatCannotOpen) {
    SpiArchiveDecoder* decoder = LoadArchiveModule();
    ASSERT_NE(decoder, nullptr);
    // Error 10 marks a list with two names that become equal after folding, which a lookup by name
    // could not tell apart.
    struct Case {
        const char* archive;
        int error;
        uint32_t entries;
    } cases[] = {
        {"dupcase.arc", 10, 0},     // ASCII letter case
        {"dupslash.arc", 10, 0},    // '/' against '\' in the folder
        {"dupwide.arc", 10, 0},     // full-width capital against small
        {"dupnumeral.arc", 10, 0},  // NEC against IBM Roman numeral one
        {"empty.arc", 2, 0},       {"unknown.arc", 1, 0},
        {"noend.arc", 0, 2},  // no ending record: read as far as the block goes
        {"long.arc", 5, 0},   // 200 + 200 bytes without a NUL
        {"fits.arc", 0, 1},   // 259 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        // An open handle is closed: the plug-in opens the file by name.
        std::ofstream(base_ / "plugin" / c.archive) << "x";
        // Open must be given a real handle here to show what becomes of it, so each archive name
        // gets a small file on disk.
        platform::HFILE handle = platform::CreateFileA(PluginPath(c.archive).c_str(), platform::GENERIC_READ,
                                                       platform::FILE_SHARE_READ, platform::OPEN_EXISTING, 0);
        ASSERT_NE(handle, platform::HFILE_ERROR);
        int error = -9;
        Archive* a = decoder->Open(PluginPath(c.archive).c_str(), handle, &error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(a != nullptr, c.error == 0);
        // Closing the handle again has to fail, which shows that Open closed it, whether or not it
        // returned an archive.
        EXPECT_FALSE(platform::CloseHandle(handle));
        if (a) {
            EXPECT_EQ(a->GetEntryCount(), c.entries);
            if (std::strcmp(c.archive, "fits.arc") == 0) {
                const char* name = nullptr;
                a->GetEntryInfo(0, &name);
                // The name arrives in full, without being cut.
                EXPECT_EQ(std::strlen(name), 259u);
            }
            a->Release();
        }
    }
}

TEST_F(SusiePluginTest, MountedArchiveEntriesComeThroughTheMemoryFallback) {
    ASSERT_NE(LoadArchiveModule(), nullptr);
    std::ofstream(base_ / "plugin" / "good.arc") << "x";
    ASSERT_EQ(files_.MountArchive(PluginPath("good.arc").c_str(), 7, 0, true, nullptr), 0);
    // No such file lies in the folder, so the path can be satisfied only from the mounted archive.
    const std::string entry = PluginPath("readme.txt");
    char resolved[kMaxPath];
    int error = 0;
    // The last argument permits the fallback. Without it the open fails, since the archive offers
    // no streams; with it the entry is read whole and served from memory.
    EXPECT_EQ(files_.OpenFile(entry.c_str(), resolved, &error, false), nullptr);
    StreamBase* s = files_.OpenFile(entry.c_str(), resolved, &error, true);
    ASSERT_NE(s, nullptr) << error;
    // The buffer is zeroed and longer than the 9 bytes read, so the text ends in a NUL for the
    // string comparison.
    char text[16] = {};
    EXPECT_EQ(s->Read(text, sizeof text), 9u);
    EXPECT_STREQ(text, "entry@100");
    s->Release();
}

}  // namespace
}  // namespace pmk
