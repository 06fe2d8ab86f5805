#pragma once
// A QAG animation file in memory: the frame records split into sequences and
// the pictures they show, each decoded from an image file embedded in the
// container with its transparency rule. Shared by the tasks that play it
// through the claim count.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/ObjectRevocation.h"
#include "framework/core/RefCounted.h"
#include "graphics/ImageSurface.h"

namespace pmk {

class StreamBase;
class StreamReader;

// The players read these records; a first word of -1 ends a sequence.
struct QagFrameRecord {
    int32_t image = 0;
    int32_t duration = 0;
    int16_t x = 0;
    int16_t y = 0;
    uint8_t rest[4] = {};
};

class QagAnimationData : public RefCounted {
public:
    QagAnimationData() = default;
    ~QagAnimationData() override {
        Clear();
        RevokeObjectHandle(this);
    }

    // 0 loaded; 1 the file cannot be opened; 2 wrong signature (or a file
    // that ends inside it or the header) or a sequence count of 0; 3 the
    // file ends early, a count is more than the rest can hold, or a picture
    // lies outside the file; 4 seeking to a picture failed; 5 a picture
    // failed to decode; 6 fewer separators than sequences; -1 any other
    // failure. A failed load leaves the object empty.
    int Load(const char* name, bool want8Bit);
    int Load(StreamBase& stream, bool want8Bit);
    void Clear();

    int16_t GetValueA() const { return valueA_; }
    int16_t GetValueB() const { return valueB_; }
    uint16_t GetSequenceCount() const { return sequenceCount_; }
    // The sequence's first record index.
    const int32_t* GetSequenceStarts() const { return sequenceStarts_.data(); }
    // The file's records and a closing separator.
    int32_t GetRecordCount() const { return static_cast<int32_t>(records_.size()); }
    const QagFrameRecord* GetRecords() const { return records_.data(); }
    int32_t GetPictureCount() const { return pictureCount_; }
    ImageSurface* GetPictures() const { return pictures_.get(); }

private:
    void ReadPictures(StreamReader& in, bool want8Bit);
    void BuildSequences();

    int16_t valueA_ = 0;
    int16_t valueB_ = 0;
    uint16_t sequenceCount_ = 0;
    std::vector<QagFrameRecord> records_;
    std::vector<int32_t> sequenceStarts_;
    int32_t pictureCount_ = 0;
    std::unique_ptr<ImageSurface[]> pictures_;
};

}  // namespace pmk
