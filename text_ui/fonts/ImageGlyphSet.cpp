/*
 * Cuts an 8-bit coverage image into equal cells and hands them out by index as glyph bitmaps.
 * LoadFrom resets the set and CutCells copies the pixels into one or both cell arrays, so the
 * decoded image can go afterwards. GetGlyph picks an array and builds an edge variant on first
 * request, keeping it beside its cell. PlaceCell derives offsets and pen advances from the angle,
 * both while cutting and when SetAngle changes it. The angle and edge settings outlive a reload.
 */
#include "text_ui/fonts/ImageGlyphSet.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "graphics/ImageSurface.h"
#include "graphics/Kernels.h"
#include "graphics/TrigTables.h"
#include "resources/ImageBase.h"
#include "text_ui/fonts/SoftEdge.h"

namespace pmk {
namespace {

constexpr int32_t kVertical = 2700;

// Rounds up to a multiple of four: 5 gives 8, 8 stays 8.
int32_t CellPitch(int32_t width) { return static_cast<int32_t>((int64_t{width} + 3) & ~int64_t{3}); }

const TrigTables& Trig() {
    if (gTrigTables) return *gTrigTables;
    static const TrigTables fallback;
    return fallback;
}

}  // namespace

// The count holds the extra holders, so it is 0 while one holder is left. After one AddRef the
// first call lowers 1 to 0 and the second deletes the object, which must not be touched
// afterwards.
void ImageGlyphSet::Release() {
    if (referenceCount_ > 0) {
        --referenceCount_;
        return;
    }
    Clear();
    delete this;
}

int ImageGlyphSet::Load(const char* file, int32_t count, int32_t cellWidth, int32_t cellHeight, int flags) {
    ImageSurface image;
    if (!file || image.LoadImage8(file, nullptr, 0, 0) != 0 || image.GetBitsPerPixel() != 8) return 1;
    return LoadFrom(image, count, cellWidth, cellHeight, flags);
}

int ImageGlyphSet::LoadMemory(const void* bytes, uint32_t size, int32_t count, int32_t cellWidth, int32_t cellHeight,
                              int flags) {
    ImageSurface image;
    if (!bytes || image.LoadImage8(nullptr, bytes, size, 0) != 0 || image.GetBitsPerPixel() != 8) return 1;
    return LoadFrom(image, count, cellWidth, cellHeight, flags);
}

int ImageGlyphSet::LoadFrom(const ImageSurface& image, int32_t count, int32_t cellWidth, int32_t cellHeight,
                            int flags) {
    Clear();
    if (count < 1 || cellWidth < 1 || cellHeight < 1) return 2;
    // CutCells and PlaceCell read these members, so they are set before any cutting.
    count_ = count;
    cellWidth_ = cellWidth;
    cellHeight_ = cellHeight;
    if (image.GetWidth() < cellWidth || image.GetHeight() < cellHeight) {
        Clear();
        return 2;
    }
    int result = 0;
    int32_t rowTop = 0;
    bool mainLoaded = false;
    if (flags & kMainCells) {
        result = CutCells(image, &rowTop, &main_);
        mainLoaded = result == 0;
    }
    if (result == 0 && (flags & kAlternateCells)) {
        // The alternate cells start on the row below the last main cell, even if that cell's row
        // is part empty. Ten 16-high cells, four to a row, end in the row at 32, so the alternates
        // begin at 48.
        int32_t start = mainLoaded ? rowTop + cellHeight : 0;
        if (mainLoaded && start >= image.GetHeight())
            result = 2;
        else
            result = CutCells(image, &start, &alternate_);
    }
    if (result != 0) Clear();
    return result;
}

int ImageGlyphSet::CutCells(const ImageSurface& image, int32_t* rowTop, CellArray* array) {
    const int32_t imageWidth = image.GetWidth(), imageHeight = image.GetHeight();
    const int32_t pitch = CellPitch(cellWidth_);
    if (int64_t{pitch} * cellHeight_ > kMaxImageBytes) return 2;
    int32_t x = 0, top = *rowTop;
    try {
        // Grown cell by cell: a count beyond what the image holds fails on the
        // image's size, not on one large allocation.
        for (int32_t index = 0; index < count_; ++index) {
            if (top >= imageHeight) return 2;
            GlyphBitmap cell;
            cell.width = cellWidth_;
            cell.height = cellHeight_;
            cell.pitch = pitch;
            cell.bits.reset(new uint8_t[static_cast<size_t>(pitch) * static_cast<size_t>(cellHeight_)]());
            // Past the image's right or bottom edge the cell keeps its zeros.
            const int32_t visibleWidth = std::min(cellWidth_, imageWidth - x);
            const int32_t visibleHeight = std::min(cellHeight_, imageHeight - top);
            KernelCopy8(cell.bits.get(), image.GetRowPointer(top) + x, pitch - visibleWidth,
                        image.GetPitch() - visibleWidth, 0, visibleWidth, visibleHeight);
            PlaceCell(&cell);
            array->cells.push_back(std::move(cell));
            *rowTop = top;
            // A strip narrower than a cell still yields one at the row's end: in a 100-wide image
            // 32-wide cells start at 0, 32, 64 and 96, the last with 4 visible columns. A 96-wide
            // image gives three.
            if (int64_t{x} + cellWidth_ < imageWidth) {
                x += cellWidth_;
            } else {
                x = 0;
                top = static_cast<int32_t>(std::min<int64_t>(int64_t{top} + cellHeight_, imageHeight));
            }
        }
        // Edges run parallel to the cells, so GetGlyph and SetAngle can use one index for both.
        array->edges.resize(static_cast<size_t>(count_));
    } catch (const std::bad_alloc&) {
        return 3;
    }
    return 0;
}

void ImageGlyphSet::PlaceCell(GlyphBitmap* cell) const {
    cell->xOffset = angle_ == kVertical ? -cellWidth_ : 0;
    cell->yOffset = 0;
    if (angle_ == 0) {
        cell->advanceX = cellWidth_;
        cell->advanceY = 0;
    } else if (angle_ == kVertical) {
        cell->advanceX = 0;
        cell->advanceY = cellHeight_;
    } else {
        // Tenths of a degree become 512 steps to the turn: 900 gives 128. The mask wraps negative
        // angles, and the sine is read as the cosine a quarter turn, 128 steps, earlier.
        const int32_t t = static_cast<int32_t>(int64_t{angle_} * 512 / 3600);
        const int64_t c = Trig().cosine[t & 511], s = Trig().cosine[(t - 128) & 511];
        cell->advanceX = static_cast<int32_t>((cellWidth_ * c) >> 16);
        // The minus applies before the shift, and the shift rounds down: a product worth 22.6
        // gives -23 here, where the line above would give 22.
        cell->advanceY = static_cast<int32_t>(-(cellHeight_ * s) >> 16);
    }
}

const GlyphBitmap* ImageGlyphSet::GetGlyph(int32_t index, int32_t antialiasMode, bool edge) {
    if (index < 0 || index >= count_) return nullptr;
    CellArray* array = nullptr;
    if (antialiasMode == 0)
        array = HasAlternateCells() ? &alternate_ : &main_;
    else
        array = HasMainCells() ? &main_ : &alternate_;
    if (array->cells.empty()) return nullptr;
    const GlyphBitmap& cell = array->cells[static_cast<size_t>(index)];
    if (!edge) return &cell;
    auto& built = array->edges[static_cast<size_t>(index)];
    // A failed build leaves the slot null, so the next request tries again.
    if (!built) built = BuildEdge(cell);
    return built.get();
}

// Pads the cell by the radius on every side and moves the offsets back by as much, so the picture
// stays in place over its edge: a 32 x 32 cell with radius 2 becomes 36 x 36, offset by -2.
std::unique_ptr<GlyphBitmap> ImageGlyphSet::BuildEdge(const GlyphBitmap& cell) const {
    const int64_t reach = std::llabs(int64_t{radius_});
    const int64_t width = cell.width + 2 * reach, height = cell.height + 2 * reach;
    const int64_t pitch = (width + 3) & ~int64_t{3};
    if (pitch * height > kMaxImageBytes) return nullptr;
    auto glyph = std::unique_ptr<GlyphBitmap>(new (std::nothrow) GlyphBitmap);
    if (!glyph) return nullptr;
    glyph->xOffset = static_cast<int32_t>(cell.xOffset - reach);
    glyph->yOffset = static_cast<int32_t>(cell.yOffset - reach);
    glyph->advanceX = cell.advanceX;
    glyph->advanceY = cell.advanceY;
    glyph->width = static_cast<int32_t>(width);
    glyph->height = static_cast<int32_t>(height);
    glyph->pitch = static_cast<int32_t>(pitch);
    glyph->bits.reset(new (std::nothrow) uint8_t[static_cast<size_t>(pitch * height)]());
    if (!glyph->bits) return nullptr;
    if (radius_ != 0) {
        SpreadCoverage(glyph->bits.get(), glyph->pitch, glyph->height, cell.bits.get(), cell.pitch, cell.width,
                       cell.height, strength_, radius_, normaliser_);
        return glyph;
    }
    // With radius 0 there is nothing to spread, so the cell is copied and, for strengths below
    // 255, dimmed.
    for (int32_t y = 0; y < cell.height; ++y) {
        uint8_t* row = glyph->bits.get() + static_cast<size_t>(y) * glyph->pitch;
        std::memcpy(row, cell.bits.get() + static_cast<size_t>(y) * cell.pitch, static_cast<size_t>(cell.width));
        if (strength_ != 255) ScaleCoverage(row, cell.width, strength_);
    }
    return glyph;
}

void ImageGlyphSet::SetAngle(int32_t angle) {
    if (angle == angle_) return;
    angle_ = angle;
    // Every angle takes the advance Load gives it, so pictures keep moving
    // the pen on turned text.
    const int32_t reach = radius_ < 0 ? -radius_ : radius_;
    for (CellArray* array : {&main_, &alternate_}) {
        for (size_t i = 0; i < array->cells.size(); ++i) {
            GlyphBitmap& cell = array->cells[i];
            PlaceCell(&cell);
            // The coverage does not depend on the angle, so a built edge is kept and gets the
            // placement BuildEdge would give it: at 2700 a 32-wide cell with radius 2 sits at -34.
            if (GlyphBitmap* edge = array->edges[i].get()) {
                edge->xOffset = cell.xOffset - reach;
                edge->yOffset = -reach;
                edge->advanceX = cell.advanceX;
                edge->advanceY = cell.advanceY;
            }
        }
    }
}

// Edge pointers handed out earlier by GetGlyph dangle after this call.
void ImageGlyphSet::SetEdgeParameters(int32_t strength, int32_t radius, int32_t normaliser) {
    strength_ = strength;
    radius_ = radius;
    normaliser_ = normaliser;
    FreeEdgeGlyphs();
}

void ImageGlyphSet::Clear() {
    main_ = CellArray{};
    alternate_ = CellArray{};
    count_ = 0;
    cellWidth_ = 0;
    cellHeight_ = 0;
}

// Empties the slots but keeps their number, so GetGlyph can still index them.
void ImageGlyphSet::FreeEdgeGlyphs() {
    for (CellArray* array : {&main_, &alternate_})
        for (auto& edge : array->edges) edge.reset();
}

}  // namespace pmk
