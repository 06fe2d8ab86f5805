// The sound decoder manager's search for a decoder that takes a file.
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "framework/core/File.h"
#include "framework/core/FileSource.h"
#include "framework/core/MemoryStream.h"
#include "media/SoundDecoder.h"
#include "platform/files/GlobalMemory.h"
#include "resources/SllDecoderManager.h"

namespace pmk {
namespace {

// Files by name, read whole or as streams; counts which way they were opened.
class FakeFileSource : public FileSource {
public:
    // Counts the attempt before the lookup, so a missing name is counted too. The error is written
    // only on failure.
    StreamBase* OpenFile(const char* name, char*, int* error, bool) override {
        ++streamed;
        auto it = files.find(name);
        if (it == files.end()) {
            *error = 3;
            return nullptr;
        }
        // The stream works on a copy, so the bytes in the map stay intact for the next open.
        auto* stream = new MemoryStream;
        stream->Attach(Copy(it->second), static_cast<uint32_t>(it->second.size()));
        return stream;
    }
    // The block comes from the caller's allocator together with its context, so the caller owns
    // the result. A missing name gives 3, the same code as OpenFile.
    int ReadWholeFile(const char* name, AllocBlockFunc alloc, FreeBlockFunc, void* context, char*) override {
        ++readWhole;
        auto it = files.find(name);
        if (it == files.end()) {
            return 3;
        }
        void* block = alloc(static_cast<uint32_t>(it->second.size()), context, nullptr);
        std::memcpy(block, it->second.data(), it->second.size());
        return 0;
    }
    // Listing and archive extraction play no part in these tests, so both answer with the code
    // used for a missing file.
    int FindFile(char*, const char*, platform::WIN32_FIND_DATAA*) override { return 3; }
    int ExtractArchiveEntry(int, int, const char*, AllocBlockFunc, FreeBlockFunc, void*, char*) override { return 3; }

    // Copies exactly size() bytes without a terminator, as file data is not a C string.
    static void* Copy(const std::string& bytes) {
        void* block = platform::GlobalAlloc(platform::GMEM_FIXED, bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        return block;
    }

    std::map<std::string, std::string> files;
    int streamed = 0;
    int readWhole = 0;
};

// Owns the file it was opened on, as decoders do.
class FakeSoundDecoder : public SoundDecoder {
public:
    FakeSoundDecoder(char tag, File* file) : tag(tag), file_(file) {}
    // Deletes the file, so a decoder may take only a File made with new.
    ~FakeSoundDecoder() override { delete file_; }
    // The playback overrides return fixed values, since the tests look only at the tag and at who
    // owns the file.
    uint32_t GetLengthMs() override { return 0; }
    uint32_t GetDataSize() override { return 0; }
    int SeekMs(uint32_t) override { return 0; }
    uint32_t GetPositionMs() override { return 0; }
    bool IsAtEnd() override { return true; }
    uint32_t Read(void*, uint32_t) override { return 0; }
    const platform::WAVEFORMATEX* GetFormat() override { return nullptr; }

    char tag;

private:
    File* file_;
};

// Collects the tag of each module in the order they are asked: "BA" means B first, then A.
std::string gAsked;

// Takes files whose first byte is its tag; 'I' throws a code, 'X' anything else.
class FakeSoundModule : public SoundPluginModule {
public:
    explicit FakeSoundModule(char tag) : tag_(tag) {}
    // Notes its tag before anything else, so a module that throws is recorded as well. A null
    // result leaves the file with the caller; a decoder takes it over.
    SoundDecoder* OpenDecoder(File* file, int*) override {
        gAsked += tag_;
        // An int thrown here is expected back as the error code itself, while another exception is
        // reported as 12.
        if (tag_ == 'I') {
            throw 6;
        }
        if (tag_ == 'X') {
            throw std::runtime_error("broken");
        }
        // Starts as 0, which matches no tag, so a read that delivers nothing ends in a refusal.
        char first = 0;
        file->Read(&first, 1);
        if (first != tag_) {
            // Without this rewind the next module would read the second byte, a space in "A
            // sound", and refuse a file it should take.
            file->Seek(0);
            return nullptr;
        }
        return new FakeSoundDecoder(tag_, file);
    }

private:
    char tag_;
};

class SoundOpenDecoderTest : public ::testing::Test {
protected:
    // The first byte of the contents decides who takes a file, and the extension only who is asked
    // first. The name b.ogg sets the two against each other.
    void SetUp() override {
        gAsked.clear();
        source_.files["a.snd"] = "A sound";
        source_.files["b.snd"] = "B sound";
        source_.files["b.ogg"] = "B sound";
        source_.files["c.snd"] = "C sound";
        gFileSource = &source_;
    }
    // The global would otherwise point at source_ after the fixture is gone.
    void TearDown() override { gFileSource = nullptr; }

    // The extension list holds NUL-terminated strings and ends with an empty one; the literal's
    // own terminator supplies that last NUL.
    void Add(char tag, const char* exts, int32_t type = 1) {
        ASSERT_EQ(sounds_.RegisterBuiltIn(new FakeSoundModule(tag), exts, "fake", type, nullptr, nullptr, nullptr), 0);
    }
    // Opens, checks which decoder took it, and releases it again.
    char Open(const char* name, int* error) {
        SoundDecoder* d = sounds_.OpenDecoder(name, nullptr, true, error);
        if (d == nullptr) {
            return 0;
        }
        // Read before the Release, which destroys the decoder. The cast holds because the modules
        // registered here create only this type.
        const char tag = static_cast<FakeSoundDecoder*>(d)->tag;
        d->Release();
        return tag;
    }

    FakeFileSource source_;
    SllDecoderManager sounds_;
};

TEST_F(SoundOpenDecoderTest, ExtensionOwnerIsAskedFirstThenTheOthersInOrder) {
    // The order of these calls is the order of the list that is searched after the extension's
    // owner.
    Add('A', "WAV\0");
    Add('B', "SND\0");
    Add('C', "OGG\0");
    struct Case {
        const char* name;
        char taken;
        const char* asked;
    };
    // For c.snd the SND owner B refuses first, then A and C follow from the list, giving "BAC".
    // For b.ogg the owner C comes first, then A, and B takes it.
    const Case cases[] = {
        {"b.snd", 'B', "B"},
        {"a.snd", 'A', "BA"},  // the owner first, then the list without it
        {"c.snd", 'C', "BAC"},
        {"b.ogg", 'B', "CAB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gAsked.clear();
        // Starts at -1 so that the 0 checked below has to be written by the call.
        int error = -1;
        EXPECT_EQ(Open(c.name, &error), c.taken);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(gAsked, c.asked);
    }
}

TEST_F(SoundOpenDecoderTest, Errors) {
    int error = -1;
    EXPECT_EQ(Open("a.snd", &error), 0);  // no decoders at all
    EXPECT_EQ(error, 1);

    Add('B', "SND\0");
    EXPECT_EQ(Open("a.snd", &error), 0);  // nobody takes it
    EXPECT_EQ(error, 1);
    EXPECT_EQ(Open("missing.snd", &error), 0);
    EXPECT_EQ(error, 3);
    EXPECT_EQ(gAsked, "B");  // a file that does not open is offered to nobody

    // B still refuses the file, so the search reaches I, whose thrown 6 becomes the error.
    Add('I', "SND\0");
    EXPECT_EQ(Open("a.snd", &error), 0);
    EXPECT_EQ(error, 6);
    sounds_.UnloadAllPlugins();
    Add('X', "SND\0");
    EXPECT_EQ(Open("a.snd", &error), 0);
    EXPECT_EQ(error, 12);
    // X still throws here, so this covers a failure with nowhere to write the code.
    EXPECT_EQ(sounds_.OpenDecoder("a.snd", nullptr, true, nullptr), nullptr);
}

TEST_F(SoundOpenDecoderTest, StreamsOnlyWhenWantedAndAllowed) {
    Add('A', "SND\0");
    struct Case {
        bool wantStream;
        bool noStreaming;
        int streamed;
        int readWhole;
    };
    // Only the first case streams. Not wanting a stream and forbidding streams each lead to one
    // whole read instead.
    const Case cases[] = {{true, false, 1, 0}, {false, false, 0, 1}, {true, true, 0, 1}};
    for (const Case& c : cases) {
        // One source serves all cases, so its counters must start from zero each time.
        source_.streamed = source_.readWhole = 0;
        sounds_.SetNoStreaming(c.noStreaming);
        int error = -1;
        SoundDecoder* d = sounds_.OpenDecoder("a.snd", nullptr, c.wantStream, &error);
        ASSERT_NE(d, nullptr);
        d->Release();
        EXPECT_EQ(source_.streamed, c.streamed);
        EXPECT_EQ(source_.readWhole, c.readWhole);
    }
}

TEST_F(SoundOpenDecoderTest, GivenFileWithoutANameIsOfferedToEveryDecoder) {
    Add('A', "SND\0");
    Add('C', "OGG\0");
    // On the heap because the decoder that accepts the file deletes it.
    auto* file = new File;
    ASSERT_EQ(file->OpenRead("c.snd"), 0);
    int error = -1;
    SoundDecoder* d = sounds_.OpenDecoder(nullptr, file, true, &error);
    ASSERT_NE(d, nullptr);  // it owns the file now
    // Without a name there is no extension and so no owner to prefer; the modules are asked in the
    // order they were added.
    EXPECT_EQ(gAsked, "AC");
    d->Release();

    // May live on the stack only because neither A nor C takes a file that begins with B; a
    // decoder that took it would delete it.
    File kept;
    ASSERT_EQ(kept.OpenRead("b.snd"), 0);
    EXPECT_EQ(sounds_.OpenDecoder(nullptr, &kept, true, &error), nullptr);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(kept.Tell(), 0u);  // still the caller's, rewound by the decoders
}

}  // namespace
}  // namespace pmk
