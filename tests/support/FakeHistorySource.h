/*
 * Serves entries built by the three helper functions through the HistorySource interface. GetEntry
 * fills a view with pointers into the stored entry, so the source must outlive the view and the
 * entry must stay unchanged while the view is in use. PaintSnapshot logs the index and fills the
 * target with a colour derived from it, so the pixels show which snapshot was drawn.
 */
#pragma once
// A text history held as a table of entries for the history screen: pages
// (plain text blobs), choice lists and scene snapshots. Painting a snapshot
// fills the picture with a colour made from its index and records the call.
#include <cstdint>
#include <string>
#include <vector>

#include "adv/text/TextHistoryPage.h"
#include "graphics/ImageSurface.h"

namespace pmk::testsupport {

struct FakeHistoryEntry {
    uint8_t kind = HistoryItemView::kText;
    int32_t height = 0;
    std::string voice;
    uint8_t group = 0;
    std::string name;
    std::string text = "a";
    std::vector<std::string> items;  // attribute byte, then the text
    int32_t selected = -1;
    // Filled by GetEntry; it lives in the entry so the pointers have storage after that call
    // returns.
    std::vector<const uint8_t*> itemPointers;
};

inline FakeHistoryEntry HistoryPage(int32_t height, const char* voice = "", uint8_t group = 0, const char* name = "") {
    FakeHistoryEntry e;
    e.height = height;
    e.voice = voice;
    e.group = group;
    e.name = name;
    return e;
}

// Items as {attribute, text}.
inline FakeHistoryEntry HistoryChoices(const std::vector<std::pair<uint8_t, std::string>>& items, int32_t selected) {
    FakeHistoryEntry e;
    e.kind = HistoryItemView::kChoices;
    // Attribute 2 with "Yes" becomes the bytes 2, 'Y', 'e', 's'. The count constructor keeps an
    // attribute of 0 as a real byte.
    for (const auto& [attribute, text] : items) e.items.push_back(std::string(1, static_cast<char>(attribute)) + text);
    e.selected = selected;
    return e;
}

inline FakeHistoryEntry HistorySnapshot() {
    FakeHistoryEntry e;
    e.kind = HistoryItemView::kSnapshot;
    return e;
}

class FakeHistorySource : public HistorySource {
public:
    FakeHistorySource() = default;
    explicit FakeHistorySource(std::vector<FakeHistoryEntry> list) : entries(std::move(list)) {}

    // Index 0 gives 0xFF102030 and index 1 gives 0xFF204060. From index 15 the product reaches the
    // top byte, where the OR keeps the alpha at 0xFF.
    static uint32_t SnapshotColour(int32_t index) { return 0xFF000000u | (0x102030u * static_cast<uint32_t>(index + 1)); }

    int32_t EntryCount() override { return static_cast<int32_t>(entries.size()); }
    bool GetEntry(int32_t index, HistoryItemView* out) override {
        if (index < 0 || index >= EntryCount()) return false;
        FakeHistoryEntry& e = entries[static_cast<size_t>(index)];
        // Cleared first, or asking for the same entry twice would list its items twice.
        e.itemPointers.clear();
        for (const std::string& item : e.items) e.itemPointers.push_back(reinterpret_cast<const uint8_t*>(item.c_str()));
        *out = HistoryItemView{};
        out->kind = e.kind;
        out->name = e.name.c_str();
        out->voice = e.voice.c_str();
        out->blob = {reinterpret_cast<const uint8_t*>(e.text.data()), e.text.size()};
        out->height = e.height;
        out->group = e.group;
        out->items = e.itemPointers;
        out->selected = e.selected;
        return true;
    }
    int PaintSnapshot(int32_t index, ImageSurface* target) override {
        // Logged before the check, so refused requests, which return 1, are recorded too.
        painted.push_back(index);
        if (index < 0 || index >= EntryCount() || entries[static_cast<size_t>(index)].kind != HistoryItemView::kSnapshot)
            return 1;
        target->FillArgbRect(SnapshotColour(index), nullptr);
        return 0;
    }

    std::vector<FakeHistoryEntry> entries;
    std::vector<int32_t> painted;
};

}  // namespace pmk::testsupport
