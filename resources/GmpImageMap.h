#pragma once
// A QGM image map as scenery: the base picture becomes a layer's background
// and every entry a sprite on that layer. The pictures and sprites belong to
// the display; the map only lists them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "resources/SceneInterfaces.h"

namespace pmk {

// What a map keeps of each entry: the source size and the state byte.
struct GmpEntryRecord {
    int16_t width = 0;
    int16_t height = 0;
    uint8_t state = 0;
};

class GmpImageMap {
public:
    GmpImageMap() = default;
    GmpImageMap(const GmpImageMap&) = delete;
    GmpImageMap& operator=(const GmpImageMap&) = delete;
    virtual ~GmpImageMap() { Clear(); }

    // 0 loaded; 1 display, layer or name missing; 2 the file cannot be read;
    // 3 wrong signature; 4 the base picture failed to load; 5 an entry's
    // picture failed to load; -1 any other failure (a map cut short among
    // them). A failed load takes back everything it put on the display.
    int Load(ImageDisplayInterface* display, LayerInterface* layer, const char* name, int32_t priority,
             bool useOverlayList, bool want8Bit);
    // Forgets the tables; the display keeps the pictures and sprites.
    void Clear();

    ImageBase* GetBasePicture() const { return base_; }
    int32_t GetEntryCount() const { return count_; }
    ImageBase* GetPicture(int32_t index) const { return pictures_[static_cast<size_t>(index)]; }
    DrawableInterface* GetSprite(int32_t index) const { return sprites_[static_cast<size_t>(index)]; }
    const GmpEntryRecord& GetRecord(int32_t index) const { return records_[static_cast<size_t>(index)]; }

private:
    void Unwind(ImageDisplayInterface* display, LayerInterface* layer);

    ImageBase* base_ = nullptr;
    int32_t count_ = 0;
    std::vector<ImageBase*> pictures_;
    std::vector<DrawableInterface*> sprites_;
    std::vector<GmpEntryRecord> records_;
};

}  // namespace pmk
