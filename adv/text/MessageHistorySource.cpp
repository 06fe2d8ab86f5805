/*
 * Turns entries of the log into the views the history screen draws from. Page views point straight
 * at the log's strings, while choice views point at byte buffers built on first request and kept
 * per index in the source, so both the log and the source must outlive the views. Snapshots are
 * wrapped in a scene view and painted directly onto the surface the screen passes in.
 */
#include "adv/text/MessageHistorySource.h"

#include "adv/text/MessageHistoryLog.h"
#include "adv/text/RenderSceneSnapshot.h"

namespace pmk {

int32_t MessageHistorySource::EntryCount() { return log_.Count(); }

bool MessageHistorySource::GetEntry(int32_t index, HistoryItemView* out) {
    const HistoryEntry* entry = log_.GetEntry(index);
    if (entry == nullptr) return false;
    *out = HistoryItemView{};
    out->kind = entry->kind;
    if (const HistoryTextRecord* text = entry->Text()) {
        out->name = text->speaker.empty() ? nullptr : text->speaker.c_str();
        out->voice = text->voice.empty() ? nullptr : text->voice.c_str();
        out->blob = text->blob;
        out->height = text->height;
        out->group = text->group;
    } else if (const HistoryChoiceRecord* choices = entry->Choices()) {
        // Map nodes stay put when other indices are added, so pointers given out for one list
        // survive later requests.
        auto [it, fresh] = items_.try_emplace(index);
        Items& items = it->second;
        if (fresh) {
            for (const HistoryChoiceItem& item : choices->items) {
                // An item with attribute 1 and text "Go" becomes the four bytes 1, 'G', 'o', 0.
                std::vector<uint8_t> buffer{item.attribute};
                buffer.insert(buffer.end(), item.text.begin(), item.text.end());
                buffer.push_back(0);
                items.buffers.push_back(std::move(buffer));
            }
            for (const auto& buffer : items.buffers) items.pointers.push_back(buffer.data());
        }
        out->items = items.pointers;
        out->selected = choices->selected;
    }
    return true;
}

int MessageHistorySource::PaintSnapshot(int32_t index, ImageSurface* target) {
    const HistoryEntry* entry = log_.GetEntry(index);
    const HistorySnapshotRecord* snapshot = entry != nullptr ? entry->Snapshot() : nullptr;
    if (snapshot == nullptr) return 1;
    std::vector<SnapshotSpriteView> sprites;
    sprites.reserve(snapshot->sprites.size());
    for (const HistorySnapshotSprite& s : snapshot->sprites) sprites.push_back({s.name.c_str(), s.x, s.y, s.state});
    const SceneSnapshotView view{snapshot->background.c_str(), snapshot->state, sprites};
    return RenderSceneSnapshot(view, target);
}

int RunHistoryScreen(TextHistoryHost& host, const MessageHistoryLog& log, const TextHistorySettings& settings) {
    MessageHistorySource source(log);
    return RunHistoryScreen(host, source, settings);
}

}  // namespace pmk
