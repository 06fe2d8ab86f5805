/*
 * Reads a QAD animation stream into memory and answers lookups by record and section. Loading runs
 * in stream order: signature and header, text pool, fixed-size records, then image entries.
 * Sections are not stored as such; they are derived from end-marker records once everything is
 * read. Each failing step throws its own number, which Load returns after clearing the object, so
 * a failed load leaves it empty.
 */
#include "resources/QadAnimationData.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "framework/core/ByteReader.h"
#include "framework/core/File.h"
#include "framework/core/StreamReader.h"

namespace pmk {

namespace {

constexpr uint32_t kSignature = 'Q' | 'A' << 8 | 'D' << 16;
constexpr uint32_t kRecordSize = 16;
// Length, one name byte, value 1, value 2.
constexpr uint32_t kSmallestEntry = 7;

// Both conditions must hold: image -1 with duration 5 is an ordinary record, image -1 with
// duration 0 ends the section.
bool IsSectionEnd(const QadRecord& r) { return r.image < 0 && r.duration <= 0; }

}  // namespace

void QadAnimationData::Clear() {
    std::memset(header_, 0, sizeof header_);
    pool_ = {};
    records_ = {};
    images_ = {};
    names_.clear();
    names_.shrink_to_fit();
    sectionStarts_ = {};
    longestSection_ = 0;
    imagesPerSection_ = 0;
}

int QadAnimationData::Load(const char* name) {
    Clear();
    File file;
    if (!name || file.OpenStream(name) != 0 || !file.GetStream()) return 1;
    return Load(*file.GetStream());
}

int QadAnimationData::Load(StreamBase& stream) {
    Clear();
    try {
        StreamReader in(stream);
        uint32_t signature = 0;
        if (!in.U32(signature) || signature != kSignature || !in.Bytes(header_, kHeaderSize)) throw 2;
        if (GetSectionCount() == 0) throw 3;

        uint32_t poolSize = 0;
        // Checked against the bytes left before allocating, so a corrupt size ends in code 4 and
        // not in a huge buffer.
        if (!in.U32(poolSize) || poolSize > in.Remaining()) throw 4;
        pool_.resize(poolSize);
        if (!in.Bytes(pool_.data(), poolSize)) throw 4;

        uint32_t count = 0;
        // Dividing avoids overflow: count * 16 would wrap to 0 in 32 bits for 0x10000000. With 160
        // bytes left, 10 records pass and 11 fail.
        if (!in.U32(count) || count > in.Remaining() / kRecordSize) throw 5;
        std::vector<uint8_t> bytes(size_t{count} * kRecordSize);
        if (!in.Bytes(bytes.data(), static_cast<uint32_t>(bytes.size()))) throw 5;
        records_.resize(size_t{count} + 1);
        ByteReader fields(bytes.data(), bytes.size());
        for (uint32_t i = 0; i < count; ++i) {
            QadRecord& r = records_[i];
            r.image = fields.I32();
            r.duration = fields.I32();
            r.x = fields.I16();
            r.y = fields.I16();
            r.labelOffset = fields.U32();
        }
        // An added end marker closes a last section that the stream leaves open. Its label offset
        // lies outside any pool, so GetLabel gives null for it.
        records_.back() = {-1, -1, 0, 0, UINT32_MAX};

        ReadEntries(in);
        BuildSections();
        // Must come last: it needs the section starts and the image names.
        CountImagesPerSection();
        return 0;
    } catch (int code) {
        Clear();
        return code;
    } catch (...) {
        Clear();
        return -1;
    }
}

void QadAnimationData::ReadEntries(StreamReader& in) {
    uint32_t count = 0;
    if (!in.U32(count)) throw 6;
    // The count is unchecked here, so the reservation is capped by what the stream can hold: 70
    // bytes left reserve at most 10 entries.
    images_.reserve(std::min(count, in.Remaining() / kSmallestEntry));
    std::unordered_map<std::string_view, const char*> copies;
    std::vector<char> bytes;
    for (uint32_t i = 0; i < count; ++i) {
        QadImageEntry entry;
        uint16_t length = 0;
        if (!in.U16(length)) throw 6;
        bytes.resize(length);
        if (length == 0 || !in.Bytes(bytes.data(), length)) throw 7;
        if (!in.U16(entry.value1)) throw 8;
        if (!in.U16(entry.value2)) throw 9;
        // The name is what a reader of the terminated copy sees.
        const std::string_view text(bytes.data(), strnlen(bytes.data(), length));
        auto found = copies.find(text);
        if (found == copies.end()) {
            auto copy = std::make_unique<char[]>(text.size() + 1);
            std::memcpy(copy.get(), text.data(), text.size());
            copy[text.size()] = '\0';
            // The key views the heap copy, because the bytes buffer is overwritten by the next
            // entry. Equal names thus share one pointer, which CountImagesPerSection relies on.
            found = copies.emplace(std::string_view(copy.get(), text.size()), copy.get()).first;
            names_.push_back(std::move(copy));
        }
        entry.name = found->second;
        images_.push_back(entry);
    }
}

// Each end marker closes a section and counts in its length. With two sections and markers at
// records 3 and 7, the starts are 0 and 4 and both lengths are 4. Too few markers for the header's
// section count give code 10.
void QadAnimationData::BuildSections() {
    const size_t sections = GetSectionCount();
    sectionStarts_.reserve(sections);
    sectionStarts_.push_back(0);
    for (size_t i = 0; i < records_.size(); ++i) {
        if (!IsSectionEnd(records_[i])) continue;
        const auto length = static_cast<uint32_t>(i + 1 - static_cast<size_t>(sectionStarts_.back()));
        longestSection_ = std::max(longestSection_, length);
        // Tested after the length is taken, so the last section counts too; later markers open no
        // further section.
        if (sectionStarts_.size() == sections) return;
        sectionStarts_.push_back(static_cast<int32_t>(i + 1));
    }
    throw 10;
}

void QadAnimationData::CountImagesPerSection() {
    std::vector<const char*> used;
    for (size_t s = 0; s < sectionStarts_.size(); ++s) {
        used.clear();
        const auto end = static_cast<size_t>(GetSectionEnd(static_cast<int32_t>(s)));
        for (size_t i = static_cast<size_t>(sectionStarts_[s]); i <= end; ++i) {
            const int32_t image = records_[i].image;
            // Negative or out-of-range image numbers are skipped, not treated as errors.
            if (image >= 0 && static_cast<size_t>(image) < images_.size()) used.push_back(images_[image].name);
        }
        std::sort(used.begin(), used.end());
        // Compares pointers, not text: images 0 and 1 both named "a" plus image 2 named "b" count
        // as 2.
        const auto distinct = static_cast<uint32_t>(std::unique(used.begin(), used.end()) - used.begin());
        imagesPerSection_ = std::max(imagesPerSection_, distinct);
    }
}

const char* QadAnimationData::GetLabel(int32_t record) const {
    if (record < 0 || static_cast<size_t>(record) >= records_.size()) return nullptr;
    const uint32_t offset = records_[static_cast<size_t>(record)].labelOffset;
    if (offset >= pool_.size()) return nullptr;
    const char* text = pool_.data() + offset;
    // The text must end inside the pool; without a NUL before its end the label is null.
    return std::memchr(text, '\0', pool_.size() - offset) ? text : nullptr;
}

int32_t QadAnimationData::GetSectionStart(int32_t section) const {
    if (sectionStarts_.empty() || section < 0 || static_cast<size_t>(section) >= GetSectionCount()) return -1;
    return sectionStarts_[static_cast<size_t>(section)];
}

// The end is inclusive, one before the next start; the last section runs to the last record. An
// invalid section gives -1.
int32_t QadAnimationData::GetSectionEnd(int32_t section) const {
    if (sectionStarts_.empty() || section < 0 || static_cast<size_t>(section) >= GetSectionCount()) return -1;
    if (static_cast<size_t>(section) + 1 < sectionStarts_.size()) {
        return sectionStarts_[static_cast<size_t>(section) + 1] - 1;
    }
    return GetRecordCount() - 1;
}

int32_t QadAnimationData::FindSection(int32_t record, int32_t* offset) const {
    if (sectionStarts_.empty() || record < 0 || record >= GetRecordCount()) return -1;
    // Starts ascend, so searching backwards, the first one not above the record owns it: with
    // starts 0 and 4, record 5 is section 1, offset 1.
    for (size_t s = sectionStarts_.size(); s-- > 0;) {
        if (sectionStarts_[s] <= record) {
            if (offset) *offset = record - sectionStarts_[s];
            return static_cast<int32_t>(s);
        }
    }
    return -1;
}

}  // namespace pmk
