#pragma once
// A QAD animation-data file in memory: the header, the string pool, the
// record table split into sections, and the image table. The background
// animation reads it; it carries no pictures.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/ObjectRevocation.h"

namespace pmk {

class StreamBase;
class StreamReader;

struct QadRecord {
    int32_t image = 0;     // image table index; negative: a control record
    int32_t duration = 0;  // milliseconds, or a control record's code
    int16_t x = 0;
    int16_t y = 0;
    uint32_t labelOffset = 0;  // into the string pool; kept as an offset, resolved by GetLabel
};

struct QadImageEntry {
    const char* name = nullptr;  // terminated; entries with equal names share one copy
    uint16_t value1 = 0;
    uint16_t value2 = 0;
};

class QadAnimationData {
public:
    static constexpr size_t kHeaderSize = 12;

    QadAnimationData() = default;
    QadAnimationData(const QadAnimationData&) = delete;
    QadAnimationData& operator=(const QadAnimationData&) = delete;
    virtual ~QadAnimationData() {
        Clear();
        RevokeObjectHandle(this);
    }

    // 0 loaded; 1 the file cannot be opened; 2 wrong signature (or a file
    // that ends inside it or the header); 3 section count 0; 4 the pool cut
    // short; 5 the records cut short; 6, 7, 8, 9 an entry's length, bytes,
    // value 1, value 2 cut short (7 also for an empty name); 10 fewer section
    // ends than sections; -1 any other failure. A failed load leaves the
    // object empty.
    int Load(const char* name);
    int Load(StreamBase& stream);
    void Clear();

    const uint8_t* GetHeader() const { return header_; }
    uint16_t GetFrameWidth() const { return HeaderWord(0); }
    uint16_t GetFrameHeight() const { return HeaderWord(2); }
    uint16_t GetSectionCount() const { return HeaderWord(6); }
    // The most distinct image names the image records of one section use.
    uint32_t GetImagesPerSection() const { return imagesPerSection_; }
    // The most records in one section, its end included.
    uint32_t GetLongestSection() const { return longestSection_; }

    // The file's records and a terminator (first and second -1).
    int32_t GetRecordCount() const { return static_cast<int32_t>(records_.size()); }
    const QadRecord* GetRecords() const { return records_.data(); }
    // The record's label in the pool; null when its offset lies outside the
    // pool or no terminator follows it there.
    const char* GetLabel(int32_t record) const;

    int32_t GetImageCount() const { return static_cast<int32_t>(images_.size()); }
    const QadImageEntry* GetImages() const { return images_.data(); }

    // -1 without a table or for an index not below the section count.
    int32_t GetSectionStart(int32_t section) const;
    // The section's last record: the next start minus 1, or for the last
    // section the terminator.
    int32_t GetSectionEnd(int32_t section) const;
    // The section holding the record, offset out as its place in it; -1
    // without a table, for an index not below the record count, or when no
    // section holds it.
    int32_t FindSection(int32_t record, int32_t* offset) const;

private:
    uint16_t HeaderWord(size_t at) const { return static_cast<uint16_t>(header_[at] | header_[at + 1] << 8); }
    void ReadEntries(StreamReader& in);
    void BuildSections();
    void CountImagesPerSection();

    uint8_t header_[kHeaderSize] = {};
    std::vector<char> pool_;
    std::vector<QadRecord> records_;
    std::vector<QadImageEntry> images_;
    std::vector<std::unique_ptr<char[]>> names_;  // one copy per distinct name
    std::vector<int32_t> sectionStarts_;
    uint32_t longestSection_ = 0;
    uint32_t imagesPerSection_ = 0;
};

}  // namespace pmk
