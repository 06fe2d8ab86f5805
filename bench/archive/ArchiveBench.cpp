// Reading every entry of a large QVK archive against reading the same bytes
// from one plain file in the same pieces; every entry must read back as its
// plain bytes before timing. Counters (see BenchSupport.h):
//   vs_plain      plain-file time / archive time (the aim is 0.9 or more for
//                 stored entries, 0.5 or more for scrambled ones)
//   vs_own_bytes  (the *OwnBytes rows) time of plain reads of the entries'
//                 bytes as they lie in the archive file / archive time: the
//                 archive's own work alone. How fast a file reads hangs on how
//                 the page cache holds it (a file written in small pieces
//                 reads several times slower), which can tilt vs_plain either
//                 way; this one reads the very same pages. A row of its own,
//                 as a third party in the turns would read the pages just
//                 before one side and not the other.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/files/FileApi.h"
#include "platform/files/PathModel.h"
#include "resources/ArchiveEntryStream.h"
#include "resources/QvkArchive.h"
#include "tests/support/QvkWriter.h"
#include "tests/support/TestBytes.h"

namespace {

using namespace pmk;
using namespace pmk::testsupport;

constexpr size_t kEntries = 128;
constexpr size_t kEntrySize = 256 << 10;  // 32 MB stored
constexpr size_t kPackedEntries = 16;
constexpr size_t kPackedSize = 128 << 10;  // 2 MB packed

struct Set {
    std::string archive;  // engine paths
    std::string plain;
    std::vector<uint32_t> sizes;
    std::vector<uint64_t> positions;  // of each entry's bytes in the archive file
};

// Script-like text, so packing pays.
std::vector<uint8_t> Script(size_t n, uint32_t seed) {
    static const char* words[] = {"message ", "wait 500\r\n", "bg\\bg01.ozg ", "voice ", "\x82\xA0\x82\xA2 "};
    std::vector<uint8_t> out;
    while (out.size() < n) {
        seed = seed * 1103515245u + 12345u;
        const char* w = words[(seed >> 16) % 5];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    out.resize(n);
    return out;
}

// Removed with everything in it when the program ends.
const char* Folder() {
    static char folder[] = "/tmp/pmk-bench-qvk-XXXXXX";
    static const bool made = [] {
        if (!::mkdtemp(folder)) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        return true;
    }();
    (void)made;
    return folder;
}

Set Build(const std::string& name, bool scrambled, bool packed) {
    std::vector<QvkEntrySpec> entries;
    const size_t count = packed ? kPackedEntries : kEntries;
    const size_t size = packed ? kPackedSize : kEntrySize;
    for (size_t i = 0; i < count; ++i) {
        QvkEntrySpec e;
        e.name = "data\\" + std::to_string(i) + ".bin";
        e.data = packed ? Script(size, static_cast<uint32_t>(i)) : Noise(size, static_cast<uint32_t>(i));
        e.scrambled = scrambled;
        e.packed = packed;
        entries.push_back(std::move(e));
    }
    QvkOptions o;
    o.archiveName = name;
    o.fullSize = true;
    o.headScrambled = true;
    o.units2048 = true;
    if (!packed) o.sharedHead = 0;  // each entry's bytes whole at its position, for vs_own_bytes
    const QvkImage image = BuildQvk(o, entries);
    std::vector<uint8_t> plain;
    Set set;
    for (const auto& e : entries) {
        plain.insert(plain.end(), e.data.begin(), e.data.end());
        set.sizes.push_back(static_cast<uint32_t>(e.data.size()));
    }
    set.positions = image.entryPositions;
    const std::string host = std::string(Folder()) + "/" + name;
    if (!WriteQvkFile(host, image.bytes) || !WriteQvkFile(host + ".plain", plain)) std::abort();
    if (!platform::HostToEnginePath(host, &set.archive) || !platform::HostToEnginePath(host + ".plain", &set.plain))
        std::abort();
    return set;
}

const Set& Stored() {
    static const Set s = Build("STORED.QVK", false, false);
    return s;
}
const Set& StoredScrambled() {
    static const Set s = Build("SCRAMBLED.QVK", true, false);
    return s;
}
const Set& Packed() {
    static const Set s = Build("PACKED.QVK", true, true);
    return s;
}

// Every entry into one reused block, so allocation does not count.
struct Sink {
    std::vector<uint8_t> block = std::vector<uint8_t>(kEntrySize);
};
void* IntoSink(uint32_t size, void* context, void*) {
    auto* sink = static_cast<Sink*>(context);
    if (sink->block.size() < size) sink->block.resize(size);
    return sink->block.data();
}

void ReadArchive(Archive& archive, const Set& set, Sink& sink) {
    for (uint32_t i = 0; i < set.sizes.size(); ++i)
        if (archive.ReadEntryByIndex(i, IntoSink, &sink, nullptr, nullptr) != 0) std::abort();
    benchmark::DoNotOptimize(sink.block.data());
}

void ReadPlain(platform::HFILE file, const Set& set, Sink& sink) {
    uint64_t offset = 0;
    for (uint32_t size : set.sizes) {
        uint32_t got = 0;
        IntoSink(size, &sink, nullptr);
        if (!platform::ReadFileAt(file, offset, sink.block.data(), size, &got) || got != size) std::abort();
        offset += size;
    }
    benchmark::DoNotOptimize(sink.block.data());
}

// Every stored entry's bytes as they lie in the archive file, without the archive.
void ReadOwnBytes(platform::HFILE file, const Set& set, Sink& sink) {
    for (size_t i = 0; i < set.sizes.size(); ++i) {
        uint32_t got = 0;
        IntoSink(set.sizes[i], &sink, nullptr);
        if (!platform::ReadFileAt(file, set.positions[i], sink.block.data(), set.sizes[i], &got) || got != set.sizes[i])
            std::abort();
    }
    benchmark::DoNotOptimize(sink.block.data());
}

// Every entry as the archive gives it equals its bytes in the plain file.
bool EntriesMatchPlain(Archive& archive, platform::HFILE file, const Set& set) {
    Sink entry, plain;
    uint64_t offset = 0;
    for (uint32_t i = 0; i < set.sizes.size(); ++i) {
        const uint32_t size = set.sizes[i];
        uint32_t got = 0;
        IntoSink(size, &plain, nullptr);
        if (archive.ReadEntryByIndex(i, IntoSink, &entry, nullptr, nullptr) != 0 ||
            !platform::ReadFileAt(file, offset, plain.block.data(), size, &got) || got != size ||
            std::memcmp(entry.block.data(), plain.block.data(), size) != 0)
            return false;
        offset += size;
    }
    return true;
}

platform::HFILE OpenForReading(const std::string& path) {
    return platform::CreateFileA(path.c_str(), platform::GENERIC_READ, platform::FILE_SHARE_READ,
                                 platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL);
}

enum class Against { PlainFile, OwnBytes };

void RunAgainstReference(benchmark::State& state, const Set& set, Against against) {
    int error = 0;
    Archive* archive = QvkDecoder().Open(set.archive.c_str(), platform::HFILE_ERROR, &error);
    platform::HFILE plain = OpenForReading(set.plain);
    platform::HFILE own = against == Against::OwnBytes ? OpenForReading(set.archive) : platform::HFILE_ERROR;
    if (!archive || plain == platform::HFILE_ERROR || (against == Against::OwnBytes && own == platform::HFILE_ERROR)) {
        state.SkipWithError("cannot open the generated files");
    } else if (!EntriesMatchPlain(*archive, plain, set)) {
        state.SkipWithError("an entry differs from its plain bytes");
    } else {
        Sink sink;
        uint64_t bytes = 0;
        for (uint32_t size : set.sizes) bytes += size;
        const bench::Reference reference =
            against == Against::PlainFile ? bench::Reference{"vs_plain", [&] { ReadPlain(plain, set, sink); }}
                                          : bench::Reference{"vs_own_bytes", [&] { ReadOwnBytes(own, set, sink); }};
        bench::RunAgainst(
            state, [&] { ReadArchive(*archive, set, sink); }, {reference}, std::chrono::microseconds(1000),
            static_cast<double>(bytes));
    }
    if (own != platform::HFILE_ERROR) platform::CloseHandle(own);
    if (plain != platform::HFILE_ERROR) platform::CloseHandle(plain);
    if (archive) archive->Release();
}

void BM_StoredEntries(benchmark::State& state) { RunAgainstReference(state, Stored(), Against::PlainFile); }
void BM_StoredScrambledEntries(benchmark::State& state) {
    RunAgainstReference(state, StoredScrambled(), Against::PlainFile);
}
// The same on a processor without AVX2.
void BM_StoredScrambledEntries_Sse2(benchmark::State& state) {
    const uint8_t had = gUnscrambleAvx2;
    gUnscrambleAvx2 = 0;
    RunAgainstReference(state, StoredScrambled(), Against::PlainFile);
    gUnscrambleAvx2 = had;
}
void BM_PackedEntries(benchmark::State& state) { RunAgainstReference(state, Packed(), Against::PlainFile); }
void BM_StoredEntriesOwnBytes(benchmark::State& state) { RunAgainstReference(state, Stored(), Against::OwnBytes); }
void BM_StoredScrambledEntriesOwnBytes(benchmark::State& state) {
    RunAgainstReference(state, StoredScrambled(), Against::OwnBytes);
}

BENCHMARK(BM_StoredEntries)->Unit(benchmark::kMillisecond)->Apply(bench::Measured);
BENCHMARK(BM_StoredScrambledEntries)->Unit(benchmark::kMillisecond)->Apply(bench::Measured);
BENCHMARK(BM_StoredScrambledEntries_Sse2)->Unit(benchmark::kMillisecond)->Apply(bench::Measured);
BENCHMARK(BM_PackedEntries)->Unit(benchmark::kMillisecond)->Apply(bench::Measured);
BENCHMARK(BM_StoredEntriesOwnBytes)->Unit(benchmark::kMillisecond)->Apply(bench::Measured);
BENCHMARK(BM_StoredScrambledEntriesOwnBytes)->Unit(benchmark::kMillisecond)->Apply(bench::Measured);

}  // namespace
