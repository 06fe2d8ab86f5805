/*
 * Turns a scroll position into one painted page. TotalHeight and Layout both measure through
 * EntryHeight and add kSeparator after each entry that is not a snapshot, so a position derived
 * from the total matches what Layout draws. Layout walks the history from its first entry, draws
 * the visible ones straight onto the window and rebuilds bars_, which stays valid until the next
 * Layout.
 */
#include "adv/text/TextHistoryPage.h"

#include <algorithm>

#include "adv/text/MessageTextWindow.h"
#include "graphics/ImageSurface.h"

namespace pmk {

namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGreyed{160, 160, 160};
constexpr Rgb kSelected{238, 224, 0};

bool Present(const char* text) { return text != nullptr && text[0] != 0; }

}  // namespace

int32_t TextHistoryPage::LineStep() {
    window_.UpdateLineHeight();
    return window_.LinePitch() + window_.LineGap();
}

int32_t TextHistoryPage::EntryHeight(const HistoryItemView& e, int32_t step) const {
    if (e.kind == HistoryItemView::kChoices) return static_cast<int32_t>(e.items.size()) * step;
    return (Present(e.name) ? step : 0) + e.height;
}

// Snapshots take no room, and the gap after the last entry is taken off again: with a step of 30,
// a list of 3 choices and a named page of height 60 give 90 + 7 + 90 = 187.
int32_t TextHistoryPage::TotalHeight() {
    const int32_t step = LineStep();
    int32_t total = 0;
    const int32_t count = source_.EntryCount();
    for (int32_t i = 0; i < count; ++i) {
        HistoryItemView e;
        if (!source_.GetEntry(i, &e) || e.kind == HistoryItemView::kSnapshot) continue;
        total += EntryHeight(e, step) + kSeparator;
    }
    return total - kSeparator;
}

void TextHistoryPage::DrawText(const HistoryItemView& e, int32_t y, int32_t step) {
    if (Present(e.name)) {
        // The speaker between 【 and 】.
        const std::string line = std::string("\x81\x79") + e.name + "\x81\x7A";
        window_.UpdateLineHeight();
        window_.PrintAt(line.c_str(), 0, y, false);
        y += step;
    }
    window_.PrintTextAt(e.blob, 0, y, true, true);
}

void TextHistoryPage::DrawChoices(const HistoryItemView& e, int32_t y, int32_t step) {
    FontBase* font = window_.MainFont();
    if (font == nullptr) return;
    // Rows from the foot of the page on are skipped, while y may start negative when the list is
    // cut at the top. The window's own font is used, so its colour goes back to white after each
    // row.
    for (size_t k = 0; k < e.items.size() && y < kPageHeight; ++k, y += step) {
        const uint8_t* item = e.items[k];
        if (item == nullptr) continue;
        // The one taken is yellow even when it is greyed.
        font->textColor = static_cast<int32_t>(k) == e.selected ? kSelected : item[0] == 0 ? kGreyed : kWhite;
        window_.PrintAt(reinterpret_cast<const char*>(item + 1), 0, y, false);
        font->textColor = kWhite;
    }
}

void TextHistoryPage::Blend(const ImageSurface* image, int32_t y) {
    if (image != nullptr && image->GetBits() != nullptr) window_.Surface().TvpglBlend(image, 3, 255, 0, 0, y, nullptr);
}

int32_t TextHistoryPage::SnapshotAfter(int32_t next) {
    const int32_t count = source_.EntryCount();
    for (int32_t i = next; i < count; ++i) {
        HistoryItemView e;
        if (source_.GetEntry(i, &e) && e.kind == HistoryItemView::kSnapshot) return i;
    }
    return -1;
}

void TextHistoryPage::Layout(int32_t p) {
    bars_.clear();
    window_.ClearPage(true);
    const int32_t step = LineStep();
    const int32_t count = source_.EntryCount();
    // The group being drawn: where it started on the page and its first voice.
    bool inGroup = false;
    int32_t groupStart = 0;
    int32_t groupEnd = 0;
    std::string groupVoice;
    // Closes a group; one without a voice, or ending at or above the page's top, gets no bar. The
    // bar is cut to the page, so a group from -40 to 200 gives y 57 and height 200, while the mark
    // keeps the uncut start and scrolls away with the group.
    const auto endGroup = [&](int32_t end, int32_t next) {
        inGroup = false;
        if (groupVoice.empty() || end <= 0 || bars_.size() >= kMaxBars) return;
        Blend(voiceMark_, groupStart + 6);
        const int32_t start = std::max(groupStart, 0);
        bars_.push_back({kTop + start, std::min(end, kPageHeight) - start, groupVoice, SnapshotAfter(next)});
    };
    int32_t v = 0;
    for (int32_t i = 0; i < count; ++i) {
        HistoryItemView e;
        if (!source_.GetEntry(i, &e) || e.kind == HistoryItemView::kSnapshot) continue;
        const int32_t y = v - p;
        if (y >= kPageHeight) break;
        const int32_t h = EntryHeight(e, step);
        // An entry wholly above the page is only counted.
        const bool shown = v + h >= p;
        v += h + kSeparator;
        if (e.kind == HistoryItemView::kChoices) {
            if (shown) {
                DrawChoices(e, y, step);
                Blend(separator_, y + h);
            }
            continue;
        }
        if (!inGroup) {
            inGroup = true;
            groupStart = y;
            groupVoice.clear();
        }
        if (groupVoice.empty() && Present(e.voice)) groupVoice = e.voice;
        if (shown) DrawText(e, y, step);
        groupEnd = y + h;
        HistoryItemView next;
        // Only a page directly after this one with the same non-zero group carries on; a snapshot
        // or choice list between them ends the group.
        const bool sameGroup = e.group != 0 && source_.GetEntry(i + 1, &next) &&
                               next.kind == HistoryItemView::kText && next.group == e.group;
        if (sameGroup) continue;
        if (shown) Blend(separator_, groupEnd);
        endGroup(groupEnd, i + 1);
    }
    // The break above can leave a group open that runs on below the page; its bar is added here.
    if (inGroup) endGroup(groupEnd, count);
    window_.GetSprite().SetDirty(true);
}

}  // namespace pmk
