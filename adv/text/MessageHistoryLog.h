#pragma once
// What the player has read: pages with speaker and voice, choice lists with
// the choice taken, and scene snapshots after voiced pages, in a ring of fixed
// capacity whose oldest entry gives way. Entries carry sequence numbers so a
// save can store a range of the log and a load can rebuild it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "adv/scene/SceneRecords.h"
#include "framework/core/ByteReader.h"

namespace pmk {

struct HistoryTextRecord {
    std::string speaker;  // empty: none
    std::string voice;    // empty: none
    std::vector<uint8_t> blob;
    int32_t height = 0;
    uint8_t group = 0;  // 0 outside a group; equal non-zero groups belong together
};

struct HistoryChoiceItem {
    uint8_t attribute = 0;  // 0: shown greyed
    std::string text;
};

struct HistoryChoiceRecord {
    int32_t count = 0;  // slots of the list; items fill them in order
    int32_t selected = -1;
    std::vector<HistoryChoiceItem> items;
};

struct HistorySnapshotSprite {
    std::string name;
    int32_t x = 0;  // where the sprite is drawn
    int32_t y = 0;
    SpriteSlotSaved state;  // tone to pivot y are kept; the rest stays default
};

struct HistorySnapshotRecord {
    std::string background;  // empty: none
    BgSlotSaved state;       // colour to angle are kept
    std::vector<HistorySnapshotSprite> sprites;
};

struct HistoryEntry {
    enum Kind : uint8_t { kText = 0, kChoices = 1, kSnapshot = 2 };
    uint8_t kind = kText;
    uint32_t sequence = 0;
    std::variant<HistoryTextRecord, HistoryChoiceRecord, HistorySnapshotRecord> record;

    const HistoryTextRecord* Text() const { return std::get_if<HistoryTextRecord>(&record); }
    const HistoryChoiceRecord* Choices() const { return std::get_if<HistoryChoiceRecord>(&record); }
    const HistorySnapshotRecord* Snapshot() const { return std::get_if<HistorySnapshotRecord>(&record); }
};

class MessageHistoryLog {
public:
    static constexpr size_t kBgStateBytes = 44;
    static constexpr size_t kSpriteStateBytes = 28;
    static constexpr size_t kMaxSnapshotSprites = 11;

    MessageHistoryLog() = default;
    virtual ~MessageHistoryLog() = default;
    MessageHistoryLog(const MessageHistoryLog&) = delete;
    MessageHistoryLog& operator=(const MessageHistoryLog&) = delete;

    // 0; 1 when the new ring cannot be allocated (the log unchanged). Keeps
    // the newest entries in order, head 0; n <= 0 drops everything.
    int SetCapacity(int32_t n);
    // Drops the entries, keeps the capacity; sequence numbers continue.
    void Clear();

    // 1 null blob, 2 no capacity, else 0.
    int AddText(const uint8_t* blob, size_t length, int32_t height, const char* name, const char* voice,
                uint8_t group);
    // 1 n < 1, 2 no capacity, 3 a list is being filled, else 0.
    int BeginChoices(int32_t n);
    // 1 null text, 2 no list being filled, 3 the list is full, else 0.
    int AddChoice(const char* text, uint8_t attribute);
    // 1 (the fill stays open) when nothing was added or no list is open; else
    // hands out where the player's choice goes, closes the fill and gives 0.
    int EndChoices(int32_t** selected);
    // The scene as the history pictures it: sprites holding a character and a
    // name, by descending priority, the second 3-slot group first. Null slots
    // in the groups are passed over. 1 null background, 2 no capacity, else 0.
    int AddSnapshot(const BgSlotSaved* background, std::span<const SpriteSlotSaved* const> group5,
                    std::span<const SpriteSlotSaved* const> group3a, std::span<const SpriteSlotSaved* const> group3b);

    // The chosen-choice field of the newest entry when that is a choice list
    // (a loaded game's pending choice writes there); else null.
    int32_t* NewestChoiceResult();
    // Logical index 0 is the oldest; null when out of range.
    const HistoryEntry* GetEntry(int32_t index) const;
    int32_t Capacity() const { return capacity_; }
    int32_t Count() const { return count_; }
    // Sequence numbers of the oldest and newest entries (0 when empty).
    uint32_t FirstSequence() const;
    uint32_t LastSequence() const;

    // Bytes Save writes for the entries numbered first..last (0 without a ring).
    virtual uint32_t GetSaveSize(uint32_t first, uint32_t last);
    // Appends the stream of those entries to out. 1 without a ring, else 0.
    virtual int Save(std::vector<uint8_t>* out, uint32_t first, uint32_t last);
    // Reads a stream from in and leaves in after it. With keep and a capacity
    // the entries are rebuilt (numbered from 0), else only skipped.
    // 2 for an unknown kind (the entries read so far stay) or a stream that
    // runs past the end of in (the log is left empty); else 0.
    virtual int Restore(ByteReader& in, bool keep);

private:
    HistoryEntry* Append(uint8_t kind);
    void CancelFill() { fill_ = nullptr; }
    template <typename Visit>
    void ForRange(uint32_t first, uint32_t last, Visit visit) const;

    std::vector<std::unique_ptr<HistoryEntry>> slots_;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
    int32_t head_ = 0;
    uint32_t nextSequence_ = 0;
    HistoryChoiceRecord* fill_ = nullptr;  // the list being filled
};

}  // namespace pmk
