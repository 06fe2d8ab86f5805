#pragma once
// One page of the text history screen: the log's pages and choice lists drawn
// into the history window from a scroll position of the whole history, with
// separator lines between groups and a voice bar for each voiced group. A
// group is a run of pages that share a non-zero group byte; a lone page is a
// group of its own.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pmk {

class ImageSurface;
class MessageTextWindow;

// What the page reads of one history entry.
struct HistoryItemView {
    enum Kind : uint8_t { kText = 0, kChoices = 1, kSnapshot = 2 };
    uint8_t kind = kText;
    // Pages.
    const char* name = nullptr;  // null: no speaker
    const char* voice = nullptr;
    std::span<const uint8_t> blob;
    int32_t height = 0;
    uint8_t group = 0;
    // Choice lists: each item an attribute byte (0 greyed) and its text.
    std::span<const uint8_t* const> items;
    int32_t selected = -1;
};

// The history the screen shows, oldest entry first.
class HistorySource {
public:
    virtual ~HistorySource() = default;
    virtual int32_t EntryCount() = 0;
    // False for an index out of range.
    virtual bool GetEntry(int32_t index, HistoryItemView* out) = 0;
    // Paints the scene snapshot of entry index into a 1024 x 576 image: 0 painted.
    virtual int PaintSnapshot(int32_t index, ImageSurface* target) = 0;
};

// A voice bar as the page places it, in screen coordinates.
struct HistoryBarPlace {
    int32_t y = 0;
    int32_t height = 0;
    std::string voice;
    int32_t snapshot = -1;  // the snapshot entry shown with it, -1 none
};

class TextHistoryPage {
public:
    static constexpr int32_t kPageHeight = 468;
    static constexpr int32_t kSeparator = 7;
    static constexpr int32_t kLeft = 144;
    static constexpr int32_t kTop = 57;
    static constexpr int32_t kWidth = 708;
    static constexpr size_t kMaxBars = 16;

    TextHistoryPage(MessageTextWindow& window, HistorySource& source) : window_(window), source_(source) {}

    // Images blended onto the window; absent ones are left out.
    void SetImages(const ImageSurface* separator, const ImageSurface* voiceMark) {
        separator_ = separator;
        voiceMark_ = voiceMark;
    }
    // The step of one line, L: the window's line pitch with its line gap.
    int32_t LineStep();
    // The height of the whole history, H; -7 when it is empty.
    int32_t TotalHeight();
    // Draws the page that starts at position p of the whole history.
    void Layout(int32_t p);
    const std::vector<HistoryBarPlace>& Bars() const { return bars_; }

private:
    int32_t EntryHeight(const HistoryItemView& e, int32_t step) const;
    void DrawText(const HistoryItemView& e, int32_t y, int32_t step);
    void DrawChoices(const HistoryItemView& e, int32_t y, int32_t step);
    void Blend(const ImageSurface* image, int32_t y);
    // The snapshot shown with a group that ends before entry `next`: the
    // first one from there on, -1 none.
    int32_t SnapshotAfter(int32_t next);

    MessageTextWindow& window_;
    HistorySource& source_;
    const ImageSurface* separator_ = nullptr;
    const ImageSurface* voiceMark_ = nullptr;
    std::vector<HistoryBarPlace> bars_;
};

}  // namespace pmk
