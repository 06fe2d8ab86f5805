#pragma once
// A QGM image map as interactive parts: the base picture becomes the
// background of the part factory's layer and every entry an image button or
// a check button made by the factory and added to a UI container. The parts
// belong to the factory, the base picture to the display.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "resources/GmpImageMap.h"
#include "resources/PartInterfaces.h"

namespace pmk {

class GmpPartLayout {
public:
    GmpPartLayout() = default;
    GmpPartLayout(const GmpPartLayout&) = delete;
    GmpPartLayout& operator=(const GmpPartLayout&) = delete;
    virtual ~GmpPartLayout() { Clear(); }

    // firstUserWord: 0 or more numbers the parts in file order; negative sets
    // none. 0 loaded; 1 factory, container or name missing; 2 the file cannot
    // be read; 3 wrong signature; 4 the base picture failed to load; 5 a base
    // picture is named but no display is given; 6 to 11 creating a part of
    // kinds 1-2, 3, 4, 5, 6-8, 7-9 failed; 12 a kind outside 1..9; -1 any
    // other failure (a map cut short among them). A failed load deletes every
    // part it made and takes the background off again.
    int Load(PartFactoryInterface* factory, UiContainerInterface* container, const char* name, int32_t firstUserWord,
             int32_t priority, bool want8Bit, ImageDisplayInterface* display);
    // Forgets the tables; the factory keeps the parts, the display the picture.
    void Clear();

    ImageBase* GetBasePicture() const { return base_; }
    int32_t GetEntryCount() const { return count_; }
    UiElementInterface* GetPart(int32_t index) const { return parts_[static_cast<size_t>(index)]; }
    const GmpEntryRecord& GetRecord(int32_t index) const { return records_[static_cast<size_t>(index)]; }

private:
    void Unwind(PartFactoryInterface* factory, ImageDisplayInterface* display);

    ImageBase* base_ = nullptr;
    int32_t count_ = 0;
    std::vector<UiElementInterface*> parts_;
    std::vector<GmpEntryRecord> records_;
};

}  // namespace pmk
