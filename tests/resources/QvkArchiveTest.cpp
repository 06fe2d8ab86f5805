/*
 * Checks that QvkDecoder opens QVK archives in many layouts and that the resulting Archive returns
 * the exact bytes BuildQvk was given, whether read whole by name or index or streamed. QvkFixture
 * writes an archive to a temporary folder and opens it, ReadWith collects a whole entry, and Drain
 * collects a stream. Settings for tables and the key pair are process-wide, so a test that needs
 * them sets them before opening and clears them afterwards. Other tests cover damaged files, empty
 * entries, callbacks and two threads on one archive.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/core/StreamBase.h"
#include "platform/files/FileApi.h"
#include "platform/files/GlobalMemory.h"
#include "platform/text/CodePage.h"
#include "resources/QvkArchive.h"
#include "tests/support/QvkWriter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestBytes.h"

namespace {

using namespace pmk;
using namespace pmk::testsupport;

using Bytes = std::vector<uint8_t>;

Bytes WithPrefix(const std::string& prefix, const Bytes& rest) {
    Bytes out = Text(prefix);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// The decoder's settings are process-wide; every test leaves them as found.
struct QvkSettings {
    // The decoder object is a throwaway, as the settings outlive it. Selector 0 carries the table
    // flag and selector 1 the key pair.
    QvkSettings(bool tables, uint32_t key0 = 0, uint32_t key1 = 0) {
        QvkDecoder d;
        d.Assist(0, tables, 0);
        d.Assist(1, key0, key1);
    }
    // This writes zeros and does not restore earlier values, so two of these must not overlap.
    // Tests declare it before the archive, which is therefore released first.
    ~QvkSettings() {
        QvkDecoder d;
        d.Assist(0, 0, 0);
        d.Assist(1, 0, 0);
    }
};

// Archives and streams are given back through Release, so a plain unique_ptr, which would call
// delete, does not fit them.
struct ArchiveDeleter {
    void operator()(Archive* a) const {
        if (a) a->Release();
    }
};
using ArchivePtr = std::unique_ptr<Archive, ArchiveDeleter>;
struct StreamDeleter {
    void operator()(StreamBase* s) const {
        if (s) s->Release();
    }
};
using StreamPtr = std::unique_ptr<StreamBase, StreamDeleter>;

struct Read {
    int code;
    Bytes bytes;
};

// Runs one whole-entry read with GlobalAllocBlock as the allocator and copies the result out
// before freeing the block. On failure the bytes stay empty, so a test that compares only the
// bytes still notices a failed read of a non-empty entry.
template <class F>
Read ReadWith(F&& read) {
    GlobalBlock block;
    int code = read(&GlobalAllocBlock, &block);
    Read r{code, {}};
    if (code == 0) {
        auto* p = static_cast<uint8_t*>(block.pointer);
        r.bytes.assign(p, p + block.size);
    }
    // This runs after a failed read too, since the block may have been allocated before the
    // failure.
    GlobalFreeBlock(&block);
    return r;
}

Read ReadByName(Archive& a, const std::string& name) {
    return ReadWith([&](AllocBlockFunc f, void* c) { return a.ReadEntryByName(name.c_str(), f, c, nullptr, nullptr); });
}
Read ReadByIndex(Archive& a, uint32_t index) {
    return ReadWith([&](AllocBlockFunc f, void* c) { return a.ReadEntryByIndex(index, f, c, nullptr, nullptr); });
}

// Reads a stream to its end in chunks of changing sizes.
Bytes Drain(StreamBase& s) {
    // The uneven sizes make reads start and stop at odd places. With a 7-byte shared head and 256
    // scrambled bytes, the head ends at 263, and the fifth chunk, covering bytes 75 to 329,
    // crosses it. No size may exceed the 4096-byte buffer below.
    static const uint32_t kChunks[] = {1, 3, 7, 64, 255, 300, 4096};
    Bytes out;
    for (size_t i = 0;; ++i) {
        uint8_t buf[4096];
        uint32_t got = s.Read(buf, kChunks[i % std::size(kChunks)]);
        // A read of zero bytes is the only way out of the loop, so a short read does not stop it
        // early.
        if (got == 0) break;
        out.insert(out.end(), buf, buf + got);
    }
    return out;
}

// Owns the folder and the last image written. Tests declare it before the archive pointer, so the
// archive is released before the folder object is destroyed.
class QvkFixture {
public:
    TempFolder dir;

    // The archive's keys follow the file's name.
    std::string Write(const std::string& file, QvkOptions o, const std::vector<QvkEntrySpec>& entries) {
        // The builder must use the same name as the file on disk, or the keys derived when opening
        // would not match.
        o.archiveName = file;
        image = BuildQvk(o, entries);
        dir.WriteHostFile(file, image.bytes);
        return dir.EnginePath(file);
    }
    ArchivePtr Open(const std::string& path, int* error) {
        // HFILE_ERROR stands for "no handle given", so the decoder opens the path itself. The
        // error pointer may be null.
        return ArchivePtr(QvkDecoder().Open(path.c_str(), platform::HFILE_ERROR, error));
    }
    QvkImage image;
};

// Every entry of the sample shares the first bytes "PMKDATA", so the shared
// head is non-empty; one entry is nothing but the shared head, one has more
// than 256 bytes after it (the scrambled head ends inside it), one a length
// that is not a whole number of words, two are packed.
std::vector<QvkEntrySpec> SampleEntries(bool withPacked) {
    // Tests refer to these entries by index: 0 is stored and flagged scrambled, 2 is the script, 4
    // has the two-byte name and 5 is the first packed one. Add new entries at the end. The two
    // flags after the data are scrambled, then packed.
    std::vector<QvkEntrySpec> e;
    e.push_back({"sys\\if_ok.ozg", WithPrefix("PMKDATA", Noise(1003, 1)), true, false});
    e.push_back({"sys\\if_ng.ozg", WithPrefix("PMKDATA", Noise(37, 2)), false, false});
    e.push_back({"script\\main.sob", WithPrefix("PMKDATA", Noise(300, 3)), false, false});
    e.push_back({"head.only", Text("PMKDATA"), false, false});
    e.push_back({"\x83\x41\\a.txt", WithPrefix("PMKDATA", Noise(5, 4)), true, false});
    if (withPacked) {
        Bytes text;
        // Repetitive text, 400 lines of 7 bytes, shrinks when packed. The table test relies on
        // this, as it expects the stored size to be below the full size.
        for (int i = 0; i < 400; ++i) text.insert(text.end(), {'l', 'i', 'n', 'e', ' ', uint8_t('0' + i % 10), '\n'});
        e.push_back({"bgm\\packed.txt", WithPrefix("PMKDATA", text), true, true});
        e.push_back({"bgm\\zeros.bin", WithPrefix("PMKDATA", Bytes(5000, 0)), false, true});
    }
    return e;
}

// The packed flag decides whether SampleEntries adds its two packed entries. In the table below it
// is set only for rows that also store full sizes.
struct LayoutCase {
    const char* name;
    QvkOptions options;
    bool packed;
};

QvkOptions Options(bool units, bool named, bool headScrambled, bool fullSize, bool wide, uint32_t key0 = 0,
                   uint32_t key1 = 0, uint8_t ignored = 0) {
    QvkOptions o;
    o.units2048 = units;
    o.named = named;
    o.headScrambled = headScrambled;
    o.fullSize = fullSize;
    o.wideTrie = wide;
    o.keyPair[0] = key0;
    o.keyPair[1] = key1;
    o.ignoredFlags = ignored;
    // The gap moves the data away from a convenient start: 13 is not a multiple of four, and 5000
    // is more than two 2048-byte units but not a whole number of them.
    o.gapBeforeData = units ? 5000 : 13;
    return o;
}

const LayoutCase kLayouts[] = {
    {"narrow trie", Options(false, true, false, false, false), false},
    {"wide trie, full sizes, packed", Options(false, true, false, true, true), true},
    {"2048-byte units", Options(true, true, false, true, false), true},
    {"scrambled heads", Options(false, true, true, false, false), false},
    {"scrambled heads, packed", Options(false, true, true, true, true), true},
    {"key pair", Options(false, true, true, true, false, 0xDEADBEEF, 0x01234567), true},
    {"every flag and ignored bits", Options(true, true, true, true, true, 7, 9, 0xF0), true},
    {"numbered", Options(false, false, true, true, false), true},
    {"numbered in units", Options(true, false, false, false, false), false},
};

TEST(QvkArchive, EveryLayoutReadsBackWholeAndAsStream) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        // The key pair has to be in place before the archive is opened, and must equal the one the
        // builder used.
        QvkSettings settings(false, c.options.keyPair[0], c.options.keyPair[1]);
        QvkFixture f;
        auto entries = SampleEntries(c.packed);
        // No expected code is -99, so a call that forgets to write its error is noticed.
        int error = -99;
        ArchivePtr a = f.Open(f.Write("SCRIPT.QVK", c.options, entries), &error);
        ASSERT_EQ(error, 0);
        ASSERT_TRUE(a);
        ASSERT_EQ(a->GetEntryCount(), entries.size());
        for (uint32_t i = 0; i < entries.size(); ++i) {
            const auto& e = entries[i];
            SCOPED_TRACE(e.name);
            Read byIndex = ReadByIndex(*a, i);
            ASSERT_EQ(byIndex.code, 0);
            EXPECT_EQ(byIndex.bytes, e.data);
            if (c.options.named) {
                EXPECT_TRUE(a->HasEntry(e.name.c_str()));
                Read byName = ReadByName(*a, e.name);
                ASSERT_EQ(byName.code, 0);
                EXPECT_EQ(byName.bytes, e.data);
            } else {
                // A numbered archive holds no names, so lookups by name fail although the same
                // entry has just been read by index.
                EXPECT_FALSE(a->HasEntry(e.name.c_str()));
                EXPECT_EQ(ReadByName(*a, e.name).code, kAdlNotFound);
            }
            int streamError = -99;
            StreamPtr s(a->OpenEntryStreamByIndex(i, &streamError));
            // Packed entries can only be read whole. Asking for a stream gives null and its own
            // code, and the checks below do not apply.
            if (e.packed) {
                EXPECT_FALSE(s);
                EXPECT_EQ(streamError, kAdlCannotStream);
                continue;
            }
            ASSERT_TRUE(s);
            EXPECT_EQ(streamError, 0);
            EXPECT_EQ(s->GetSize(), e.data.size());
            EXPECT_EQ(Drain(*s), e.data);
            EXPECT_TRUE(s->IsEof());
        }
        // The entry count is the first index out of range, which catches a bounds check that is
        // off by one.
        EXPECT_EQ(ReadByIndex(*a, static_cast<uint32_t>(entries.size())).code, kAdlNotFound);
        int streamError = -99;
        EXPECT_FALSE(StreamPtr(a->OpenEntryStreamByIndex(static_cast<uint32_t>(entries.size()), &streamError)));
        EXPECT_EQ(streamError, kAdlNotFound);
    }
}

TEST(QvkArchive, NamesFoldAsciiCaseOnlyOutsideTwoByteCharacters) {
    QvkFixture f;
    auto entries = SampleEntries(false);
    ArchivePtr a = f.Open(f.Write("SCRIPT.QVK", Options(false, true, false, false, false), entries), nullptr);
    ASSERT_TRUE(a);
    // ReadByName returns empty bytes on failure, so comparing with the data also proves that the
    // name was found.
    EXPECT_EQ(ReadByName(*a, "SYS\\IF_OK.OZG").bytes, entries[0].data);
    // The trail byte of 0x83 0x41 is the letter A: folding it would miss the entry.
    EXPECT_EQ(ReadByName(*a, "\x83\x41\\A.TXT").bytes, entries[4].data);
    // Here the trail byte itself differs, 0x61 against 0x41, which makes it another character and
    // not another case of the same one.
    EXPECT_FALSE(a->HasEntry("\x83\x61\\a.txt"));
    // A prefix of a stored name is not a name.
    EXPECT_FALSE(a->HasEntry("sys\\if_ok"));
    // A forward slash is not taken for a backslash.
    EXPECT_FALSE(a->HasEntry("sys/if_ok.ozg"));
}

TEST(QvkArchive, StreamSeeksAcrossTheScrambledHead) {
    QvkFixture f;
    const Bytes data = WithPrefix("PMKDATA", Noise(2000, 9));
    // The second entry begins with the same seven bytes, and sharedHead below fixes the shared
    // length at 7 even if the noise happened to match further.
    std::vector<QvkEntrySpec> entries = {{"a.bin", data, true, false}, {"b.bin", Text("PMKDATA!"), false, false}};
    QvkOptions o = Options(false, true, true, false, false);
    o.sharedHead = 7;
    ArchivePtr a = f.Open(f.Write("A.QVK", o, entries), nullptr);
    ASSERT_TRUE(a);
    StreamPtr s(a->OpenEntryStreamByName("a.bin", nullptr));
    ASSERT_TRUE(s);
    // The stream's head holds the shared head and the 256 scrambled bytes: 263.
    struct Step {
        const char* op;
        int64_t arg;
        uint32_t expectPosition;
        uint32_t readCount;
    };
    // The order matters, because relative steps start where the previous read stopped. The first
    // read ends at 260 + 10 = 270, so -20 leads to 250. The fourth starts at 2007 - 100 = 1907 and
    // stops at the end, 2007, from where -5000 is clamped to 0.
    const Step steps[] = {
        {"seek", 260, 260, 10},      // starts in the head, ends in the file
        {"relative", -20, 250, 13},  // back into the head
        {"seek", 263, 263, 5},       // exactly the first file byte
        {"end", 100, 1907, 200},     // a read cut at the end
        {"relative", -5000, 0, 7},   // clamped at the start
        {"seek", 999999, 2007, 4},   // clamped at the end: nothing to read
        {"relative", -1000, 1007, 1000},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(std::string(st.op) + " " + std::to_string(st.arg));
        int r = std::string(st.op) == "seek"       ? s->Seek(static_cast<uint32_t>(st.arg))
                : std::string(st.op) == "relative" ? s->SeekRelative(static_cast<int32_t>(st.arg))
                                                   : s->SeekFromEnd(static_cast<uint32_t>(st.arg));
        // A clamped seek still counts as success; only Tell shows that the target was out of
        // range.
        EXPECT_EQ(r, 0);
        ASSERT_EQ(s->Tell(), st.expectPosition);
        Bytes buf(st.readCount);
        uint32_t got = s->Read(buf.data(), st.readCount);
        // Data is 7 + 2000 = 2007 bytes long. From 1907 a request for 200 yields 100, and from
        // 2007 a request for 4 yields 0.
        uint32_t want = std::min<uint32_t>(st.readCount, static_cast<uint32_t>(data.size()) - st.expectPosition);
        ASSERT_EQ(got, want);
        EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + got, data.begin() + st.expectPosition));
    }
}

TEST(QvkArchive, DamagedArchivesDoNotOpen) {
    struct Case {
        const char* name;
        QvkDamage damage;
        int code;
    };
    const Case cases[] = {
        {"bad magic", QvkDamage::BadMagic, kAdlUnrecognised},
        {"file ends inside the index", QvkDamage::TruncatedIndex, kAdlReadFailed},
        {"records do not fit the index", QvkDamage::ShortIndex, kAdlReadFailed},
        {"an entry starts past the end", QvkDamage::EntryOffsetPastEnd, kAdlReadFailed},
    };
    for (const Case& c : cases) {
        // Building the tables must not change which code a damaged file gives.
        for (bool tables : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (tables ? " with tables" : ""));
            QvkSettings settings(tables);
            QvkFixture f;
            QvkOptions o = Options(false, true, true, true, false);
            o.damage = c.damage;
            o.damageEntry = 2;
            std::string path = f.Write("A.QVK", o, SampleEntries(true));
            int error = -99;
            EXPECT_FALSE(f.Open(path, &error));
            EXPECT_EQ(error, c.code);

            // A handle the caller gave stays the caller's.
            platform::HFILE h = platform::CreateFileA(path.c_str(), platform::GENERIC_READ, platform::FILE_SHARE_READ,
                                                      platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL);
            ASSERT_NE(h, platform::HFILE_ERROR);
            // Now the handle is passed in. The read and the close that follow succeed only if the
            // failed open has left it open.
            EXPECT_EQ(QvkDecoder().Open(path.c_str(), h, &error), nullptr);
            EXPECT_EQ(error, c.code);
            uint8_t b;
            uint32_t got = 0;
            EXPECT_TRUE(platform::ReadFileAt(h, 0, &b, 1, &got));
            EXPECT_TRUE(platform::CloseHandle(h));
        }
    }
}

TEST(QvkArchive, FilesThatCannotBeOpenedOrAreTooShort) {
    QvkFixture f;
    f.dir.WriteHostFile("EMPTY.QVK", Bytes{});
    // Five bytes are too few and count as a failed read, whereas the twelve bytes of the next file
    // are enough to be judged unrecognised.
    f.dir.WriteHostFile("SHORT.QVK", Text("QVK1\x01"));
    f.dir.WriteHostFile("OTHER.QVK", Text("RIFF....WAVE"));
    struct Case {
        const char* path;
        int code;
    };
    // The cases keep only the c_str() pointers, so these strings must live as long as the table.
    const std::string missing = f.dir.EnginePath("MISSING.QVK");
    const std::string empty = f.dir.EnginePath("EMPTY.QVK");
    const std::string shortFile = f.dir.EnginePath("SHORT.QVK");
    const std::string other = f.dir.EnginePath("OTHER.QVK");
    const Case cases[] = {
        {missing.c_str(), kAdlNotFound},   {empty.c_str(), kAdlReadFailed}, {shortFile.c_str(), kAdlReadFailed},
        {other.c_str(), kAdlUnrecognised}, {nullptr, kAdlMissingArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(null)");
        int error = -99;
        EXPECT_EQ(QvkDecoder().Open(c.path, platform::HFILE_ERROR, &error), nullptr);
        EXPECT_EQ(error, c.code);
    }
}

// Unlike an offset past the end, which stops the archive from opening, a size past the end affects
// just the one entry and shows up when that entry is read.
TEST(QvkArchive, EntryRunningPastTheEndFailsToReadAndTheRestStillReads) {
    for (size_t damaged : {size_t{0}, size_t{5}}) {  // a stored entry, a packed one
        SCOPED_TRACE(damaged);
        QvkFixture f;
        QvkOptions o = Options(false, true, true, true, false);
        o.damage = QvkDamage::EntrySizePastEnd;
        o.damageEntry = damaged;
        auto entries = SampleEntries(true);
        int error = -99;
        ArchivePtr a = f.Open(f.Write("A.QVK", o, entries), &error);
        ASSERT_TRUE(a);
        EXPECT_EQ(ReadByIndex(*a, static_cast<uint32_t>(damaged)).code, kAdlReadFailed);
        StreamPtr s(a->OpenEntryStreamByIndex(static_cast<uint32_t>(damaged), &error));
        EXPECT_FALSE(s);
        // For a packed entry the refusal to stream comes before the size matters, so the code is
        // kAdlCannotStream even though reading it whole gives kAdlReadFailed.
        EXPECT_EQ(error, entries[damaged].packed ? kAdlCannotStream : kAdlReadFailed);
        for (uint32_t i = 0; i < entries.size(); ++i) {
            if (i != damaged) {
                EXPECT_EQ(ReadByIndex(*a, i).bytes, entries[i].data) << i;
            }
        }
    }
}

TEST(QvkArchive, TrieChildOutsideTheTrieIsNotFound) {
    for (bool tables : {false, true}) {
        SCOPED_TRACE(tables);
        QvkSettings settings(tables);
        QvkFixture f;
        QvkOptions o = Options(false, true, false, false, false);
        o.damage = QvkDamage::TrieOffsetPastEnd;
        // The root's first child is the first character in byte order: 'a'.
        std::vector<QvkEntrySpec> entries = {{"a1", Text("one"), false, false}, {"b2", Text("two"), false, false}};
        int error = -99;
        ArchivePtr a = f.Open(f.Write("A.QVK", o, entries), &error);
        ASSERT_TRUE(a);
        // Only the path through the damaged child is lost. "b2" hangs from another child of the
        // root, and reading by index does not need the trie.
        EXPECT_FALSE(a->HasEntry("a1"));
        EXPECT_EQ(ReadByName(*a, "a1").code, kAdlNotFound);
        EXPECT_FALSE(StreamPtr(a->OpenEntryStreamByName("a1", &error)));
        EXPECT_EQ(error, kAdlNotFound);
        EXPECT_EQ(ReadByName(*a, "b2").bytes, Text("two"));
        EXPECT_EQ(ReadByIndex(*a, 0).bytes, Text("one"));
        // With tables on, entry 0 still has its info, but its name is the empty string because the
        // trie no longer leads to it.
        if (tables) {
            const char* name = nullptr;
            ASSERT_TRUE(a->GetEntryInfo(0, &name));
            EXPECT_STREQ(name, "");
            ASSERT_TRUE(a->GetEntryInfo(1, &name));
            EXPECT_STREQ(name, "b2");
        }
    }
}

TEST(QvkArchive, EmptyEntryCannotBeReadOrStreamed) {
    QvkFixture f;
    std::vector<QvkEntrySpec> entries = {{"empty", {}, false, false}, {"full", Text("x"), false, false}};
    ArchivePtr a = f.Open(f.Write("A.QVK", Options(false, true, false, true, false), entries), nullptr);
    ASSERT_TRUE(a);
    // The name exists, so the failures below come from the zero length and not from the lookup.
    // Reading and streaming report it with different codes.
    EXPECT_TRUE(a->HasEntry("empty"));
    EXPECT_EQ(ReadByName(*a, "empty").code, kAdlEmpty);
    int error = -99;
    EXPECT_FALSE(StreamPtr(a->OpenEntryStreamByName("empty", &error)));
    EXPECT_EQ(error, kAdlCannotStream);
}

TEST(QvkArchive, TablesExistOnlyWithTheTableFlag) {
    auto entries = SampleEntries(true);
    {
        // This block has to run before the table flag is set. It shows that the three table
        // queries give null while reading by name still works.
        QvkFixture f;
        ArchivePtr a = f.Open(f.Write("A.QVK", Options(true, true, true, true, false), entries), nullptr);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->GetEntryTable(), nullptr);
        EXPECT_EQ(a->GetEntryInfo(0, nullptr), nullptr);
        EXPECT_EQ(a->FindEntry("sys\\if_ok.ozg"), nullptr);
        EXPECT_EQ(ReadByName(*a, "sys\\if_ok.ozg").bytes, entries[0].data);
    }
    // Tables stay on from here to the end of the test, so the numbered archive below gets them as
    // well.
    QvkSettings settings(true);
    QvkFixture f;
    ArchivePtr a = f.Open(f.Write("A.QVK", Options(true, true, true, true, false), entries), nullptr);
    ASSERT_TRUE(a);
    const ArchiveEntryRef* table = a->GetEntryTable();
    ASSERT_NE(table, nullptr);
    // The table keeps the order in which the entries were given to the builder, so position i
    // matches entry i.
    for (uint32_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(table[i].name, entries[i].name);
        const ArchiveEntryInfo& info = *table[i].info;
        EXPECT_EQ(info.index, i);
        EXPECT_EQ(info.fullSize, entries[i].data.size());
        EXPECT_EQ(info.packed, entries[i].packed ? 1 : 0);
        if (entries[i].packed) {
            EXPECT_LT(info.storedSize, info.fullSize);
        } else {
            EXPECT_EQ(info.storedSize, info.fullSize);
        }
        // The offset is a byte position in the file, already converted from 2048-byte units, which
        // is why it divides evenly.
        EXPECT_EQ(info.offset, f.image.entryPositions[i]);
        EXPECT_EQ(info.offset % 2048, 0u);
        EXPECT_EQ(info.scrambled, entries[i].scrambled ? 1 : 0);
        EXPECT_EQ(info.kind, 8);
        EXPECT_EQ(info.timeStamp, 0u);
        const char* name = nullptr;
        // Both ways of asking must lead to the same info object, as the addresses are compared.
        EXPECT_EQ(a->GetEntryInfo(i, &name), &info);
        EXPECT_STREQ(name, entries[i].name.c_str());
    }
    // FindEntry ignores ASCII case as reading by name does, and it too rejects a mere prefix.
    EXPECT_EQ(a->FindEntry("SCRIPT\\MAIN.SOB"), table[2].info);
    EXPECT_EQ(a->FindEntry("script\\main"), nullptr);
    EXPECT_EQ(a->GetEntryInfo(static_cast<uint32_t>(entries.size()), nullptr), nullptr);

    QvkFixture numbered;
    ArchivePtr n = numbered.Open(
        numbered.Write("B.QVK", Options(false, false, false, false, false), SampleEntries(false)), nullptr);
    ASSERT_TRUE(n);
    const char* name = nullptr;
    ASSERT_TRUE(n->GetEntryInfo(3, &name));
    // Without stored names the table makes one from the index, padded to six digits.
    EXPECT_STREQ(name, "000003.DAT");
}

TEST(QvkArchive, KeysComeFromTheFileNameAndTheKeyPair) {
    auto entries = SampleEntries(false);
    QvkFixture f;
    QvkOptions o = Options(false, true, true, false, false, 0x11111111, 0x22222222);
    // The builder gets the upper-case name and the disk the lower-case one, so reading works only
    // if the name is upper-cased before the keys are derived.
    o.archiveName = "PATCH2.QVK";
    // The name on disk differs in ASCII case only.
    f.dir.WriteHostFile("patch2.qvk", BuildQvk(o, entries).bytes);
    std::string path = f.dir.EnginePath("patch2.qvk");
    {
        QvkSettings settings(false, 0x11111111, 0x22222222);
        ArchivePtr a = f.Open(path, nullptr);
        ASSERT_TRUE(a);
        EXPECT_EQ(ReadByIndex(*a, 0).bytes, entries[0].data);
    }
    // Through the registered assist entry, as the script sets the pair.
    ArgWord args[3] = {1, 0x11111111, 0x22222222};
    EXPECT_EQ(QvkAssistFunc2(args), 0);
    {
        ArchivePtr a = f.Open(path, nullptr);
        ASSERT_TRUE(a);
        EXPECT_EQ(ReadByIndex(*a, 2).bytes, entries[2].data);
    }
    // No QvkSettings object guards this part, so the pair is cleared by hand before the last
    // archive, which uses zero keys.
    ArgWord reset[3] = {1, 0, 0};
    EXPECT_EQ(QvkAssistFunc2(reset), 0);
    // Selectors other than 0 and 1 are refused; 2 and -1 try both sides of the range.
    ArgWord bad[3] = {2, 0, 0};
    EXPECT_EQ(QvkAssistFunc2(bad), kAdlMissingArgument);
    EXPECT_EQ(QvkDecoder().Assist(-1, 0, 0), kAdlMissingArgument);

    // A two-byte character whose trail byte is a lower-case letter keeps it
    // when the base name is upper-cased.
    std::string sjisName = "\x83\x61x.QVK";
    std::string hostName;
    // The host file system is given the name in UTF-8, while the engine path and the builder keep
    // the code page 932 bytes.
    ASSERT_TRUE(platform::Cp932ToUtf8(sjisName, &hostName));
    QvkOptions s = Options(false, true, true, false, false);
    s.archiveName = sjisName;
    QvkImage image = BuildQvk(s, entries);
    f.dir.WriteHostFile(hostName, image.bytes);
    ArchivePtr a = f.Open(f.dir.EnginePath(sjisName), nullptr);
    ASSERT_TRUE(a);
    EXPECT_EQ(ReadByIndex(*a, 0).bytes, entries[0].data);
}

TEST(QvkArchive, AllocationAndProgressCallbacks) {
    QvkFixture f;
    auto entries = SampleEntries(true);
    ArchivePtr a = f.Open(f.Write("A.QVK", Options(false, true, false, true, false), entries), nullptr);
    ASSERT_TRUE(a);
    // An allocator that returns null is reported as out of memory, while passing no allocator at
    // all is a missing argument.
    auto refuse = [](uint32_t, void*, void*) -> void* { return nullptr; };
    EXPECT_EQ(a->ReadEntryByIndex(0, refuse, nullptr, nullptr, nullptr), kAdlOutOfMemory);
    EXPECT_EQ(a->ReadEntryByIndex(0, nullptr, nullptr, nullptr, nullptr), kAdlMissingArgument);

    std::vector<std::pair<int, int>> calls;
    // The lambda captures nothing, so that it can be passed as a plain function pointer; the list
    // reaches it through the context argument.
    auto progress = [](int step, int total, void* c) {
        static_cast<std::vector<std::pair<int, int>>*>(c)->push_back({step, total});
        return 0;
    };
    GlobalBlock block;
    EXPECT_EQ(a->ReadEntryByIndex(5, &GlobalAllocBlock, &block, progress, &calls), 0);
    GlobalFreeBlock(&block);
    // Entry 5 is packed and reports exactly two steps, one at the start and one when done.
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
}

TEST(QvkArchive, TwoThreadsReadOneArchiveAtOnce) {
    QvkFixture f;
    auto entries = SampleEntries(true);
    ArchivePtr a = f.Open(f.Write("A.QVK", Options(false, true, true, true, false), entries), nullptr);
    ASSERT_TRUE(a);
    // Both threads share one Archive, but each opens its own streams and allocates its own blocks.
    // State shared between reads, such as a common file position, could show up as wrong bytes.
    auto work = [&](bool* ok) {
        *ok = true;
        for (int round = 0; round < 20; ++round) {
            for (uint32_t i = 0; i < entries.size(); ++i) {
                if (ReadByIndex(*a, i).bytes != entries[i].data) *ok = false;
                StreamPtr s(a->OpenEntryStreamByIndex(i, nullptr));
                // Packed entries give no stream, so for them only the whole read is compared.
                if (s && Drain(*s) != entries[i].data) *ok = false;
            }
        }
    };
    bool ok1 = false, ok2 = false;
    std::thread t1(work, &ok1), t2(work, &ok2);
    // Each thread writes only its own flag, and the flags are read after both joins, so they need
    // no lock.
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

}  // namespace
