/*
 * Parses an animation container from a stream in file order: signature and header, a skipped
 * block, the frame records, then the picture table, whose entries point at image files elsewhere
 * in the stream. The helpers report trouble by throwing an int, which the stream Load turns into
 * its return value after clearing the object. Splitting the records into sequences comes last,
 * since it needs both the records and the stored sequence count.
 */
#include "graphics/QagAnimationData.h"

#include <new>

#include "framework/core/ByteReader.h"
#include "framework/core/File.h"
#include "framework/core/StreamReader.h"

namespace pmk {

namespace {

constexpr uint32_t kSignature = 'Q' | 'A' << 8 | 'G' << 16;
constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kRecordSize = 16;
constexpr uint32_t kPictureEntrySize = 12;
constexpr int32_t kSeparator = -1;
constexpr int16_t kAlphaKey = -2;

void Need(bool ok) {
    if (!ok) throw 3;
}

}  // namespace

void QagAnimationData::Clear() {
    valueA_ = valueB_ = 0;
    sequenceCount_ = 0;
    records_ = {};
    sequenceStarts_ = {};
    pictureCount_ = 0;
    pictures_.reset();
}

int QagAnimationData::Load(const char* name, bool want8Bit) {
    Clear();
    File file;
    if (!name || file.OpenStream(name) != 0 || !file.GetStream()) return 1;
    return Load(*file.GetStream(), want8Bit);
}

int QagAnimationData::Load(StreamBase& stream, bool want8Bit) {
    Clear();
    try {
        StreamReader in(stream);
        uint32_t signature = 0;
        uint8_t header[kHeaderSize];
        if (!in.U32(signature) || signature != kSignature || !in.Bytes(header, kHeaderSize)) throw 2;
        ByteReader fields(header, kHeaderSize);
        const int16_t valueA = fields.I16();
        const int16_t valueB = fields.I16();
        fields.Skip(2);
        const uint16_t sequenceCount = fields.U16();
        if (sequenceCount == 0) throw 2;

        uint32_t skip = 0;
        Need(in.U32(skip) && in.Skip(skip));

        uint32_t count = 0;
        // Dividing the remaining bytes avoids overflow and bounds the allocation by the real file
        // size: with 100 bytes left, at most 6 records are accepted.
        Need(in.U32(count) && count <= in.Remaining() / kRecordSize);
        std::vector<uint8_t> bytes(size_t{count} * kRecordSize);
        Need(in.Bytes(bytes.data(), static_cast<uint32_t>(bytes.size())));
        records_.resize(size_t{count} + 1);
        ByteReader recordFields(bytes.data(), bytes.size());
        for (uint32_t i = 0; i < count; ++i) {
            QagFrameRecord& r = records_[i];
            r.image = recordFields.I32();
            r.duration = recordFields.I32();
            r.x = recordFields.I16();
            r.y = recordFields.I16();
            recordFields.Bytes(r.rest, sizeof r.rest);
        }
        // The extra record ends the last sequence even when the file's own records do not.
        records_.back().image = kSeparator;

        ReadPictures(in, want8Bit);
        valueA_ = valueA;
        valueB_ = valueB;
        sequenceCount_ = sequenceCount;
        BuildSequences();
        return 0;
    } catch (int code) {
        Clear();
        return code;
    } catch (...) {
        Clear();
        return -1;
    }
}

void QagAnimationData::ReadPictures(StreamReader& in, bool want8Bit) {
    uint32_t count = 0;
    Need(in.U32(count) && count <= in.Remaining() / kPictureEntrySize);
    pictures_.reset(new ImageSurface[count]);
    pictureCount_ = static_cast<int32_t>(count);
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = 0, offset = 0;
        int16_t keyX = 0, keyY = 0;
        Need(in.U32(size) && in.U32(offset) && in.I16(keyX) && in.I16(keyY));
        // Written as a subtraction because offset + size could wrap around in 32 bits.
        Need(offset <= in.Size() && size <= in.Size() - offset);
        // The next table entry follows this one, so the position is kept while the picture is read
        // from its own offset.
        const uint32_t back = in.Position();
        if (!in.SeekTo(offset)) throw 4;
        bytes.resize(size);
        Need(in.Bytes(bytes.data(), size));
        ImageSurface& picture = pictures_[i];
        const int r = want8Bit ? picture.LoadImage8(nullptr, bytes.data(), size, 0)
                               : picture.LoadImage(nullptr, bytes.data(), size, 0);
        if (r != 0) throw 5;
        // A column of 0 or more names the pixel that holds the transparent colour, -2 selects the
        // alpha channel, and other negative values set neither.
        if (keyX >= 0) {
            picture.SetColorKeyFromPixel(keyX, keyY);
        } else if (keyX == kAlphaKey) {
            picture.SetHasAlpha(true);
        }
        bytes = {};
        if (!in.SeekTo(back)) throw 4;
    }
}

// Each separator ends a sequence, and the next one starts right after it. With images 0, 1, -1, 2,
// -1 and a count of 2 the starts are 0 and 3; a count of 3 would throw 6. Records after the last
// counted sequence are kept but get no start.
void QagAnimationData::BuildSequences() {
    sequenceStarts_.reserve(sequenceCount_);
    sequenceStarts_.push_back(0);
    for (size_t i = 0; i < records_.size(); ++i) {
        if (records_[i].image != kSeparator) continue;
        if (sequenceStarts_.size() == sequenceCount_) return;
        sequenceStarts_.push_back(static_cast<int32_t>(i + 1));
    }
    throw 6;
}

}  // namespace pmk
