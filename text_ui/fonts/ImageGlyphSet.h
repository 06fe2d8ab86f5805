#pragma once
// Picture glyphs cut from one 8-bit image whose pixel values are coverage, so
// pictures take the text's colour, gradient, shadow and edge. Cells fill the
// image left to right, then top to bottom; an edge variant of a cell is built
// the first time it is asked for.
#include <cstdint>
#include <memory>
#include <vector>

#include "text_ui/fonts/GlyphBitmap.h"

namespace pmk {

class ImageSurface;

class ImageGlyphSet {
public:
    // Load flags.
    static constexpr int kMainCells = 1;       // for antialiased text
    static constexpr int kAlternateCells = 2;  // for one-bit text

    ImageGlyphSet() = default;
    ~ImageGlyphSet() = default;
    ImageGlyphSet(const ImageGlyphSet&) = delete;
    ImageGlyphSet& operator=(const ImageGlyphSet&) = delete;

    // A set made with new: one more holder, and dropping one (the last deletes the set).
    void AddRef() { ++referenceCount_; }
    void Release();

    // 0 ok; 1 the image cannot be loaded (the set unchanged); 2 the image is too
    // small for the cells, or a count or cell size below 1; 3 no memory. The set
    // is empty after any failure but 1. A cell reaching past the image's right
    // or bottom edge reads zeros there.
    int Load(const char* file, int32_t count, int32_t cellWidth, int32_t cellHeight, int flags);
    // The same from an image file held in memory.
    int LoadMemory(const void* bytes, uint32_t size, int32_t count, int32_t cellWidth, int32_t cellHeight, int flags);

    // Owned by the set; null for an index outside 0 .. count - 1. Mode 0 takes
    // the alternate cells when loaded, other modes the main cells when loaded;
    // each falls back to the other array.
    const GlyphBitmap* GetGlyph(int32_t index, int32_t antialiasMode, bool edge);

    // Tenths of a degree; rewrites the advances and offsets of the loaded cells.
    void SetAngle(int32_t angle);
    // Frees the built edge glyphs; they are rebuilt with these on demand.
    void SetEdgeParameters(int32_t strength, int32_t radius, int32_t normaliser);
    void Clear();
    void FreeEdgeGlyphs();

    int32_t GetCount() const { return count_; }
    int32_t GetCellWidth() const { return cellWidth_; }
    int32_t GetCellHeight() const { return cellHeight_; }
    int32_t GetAngle() const { return angle_; }
    bool HasMainCells() const { return !main_.cells.empty(); }
    bool HasAlternateCells() const { return !alternate_.cells.empty(); }

private:
    struct CellArray {
        std::vector<GlyphBitmap> cells;
        std::vector<std::unique_ptr<GlyphBitmap>> edges;  // null until built
    };

    int LoadFrom(const ImageSurface& image, int32_t count, int32_t cellWidth, int32_t cellHeight, int flags);
    // Cuts count cells starting at row top; rowTop receives the last cell's row.
    int CutCells(const ImageSurface& image, int32_t* rowTop, CellArray* array);
    void PlaceCell(GlyphBitmap* cell) const;
    std::unique_ptr<GlyphBitmap> BuildEdge(const GlyphBitmap& cell) const;

    CellArray main_;
    CellArray alternate_;
    int32_t count_ = 0;
    int32_t cellWidth_ = 0;
    int32_t cellHeight_ = 0;
    int32_t angle_ = 0;
    int32_t strength_ = 1024;
    int32_t radius_ = 2;
    int32_t normaliser_ = 1872;
    int32_t referenceCount_ = 0;
};

}  // namespace pmk
