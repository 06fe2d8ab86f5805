/*
 * Keeps the latest messages, choice lists and scene snapshots in a ring of heap-allocated entries,
 * each with a rising sequence number. New entries go through Append, which gives up the oldest
 * when the ring is full. A choice list is filled in steps, from BeginChoices through AddChoice to
 * EndChoices, with fill_ pointing into its entry meanwhile. Save writes a range of sequence
 * numbers as a byte block, GetSaveSize predicts its length, and Restore rebuilds the log by
 * reading the same layout.
 */
#include "adv/text/MessageHistoryLog.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "framework/core/Saturate.h"

namespace pmk {

namespace {

// Where the saved state bytes sit inside the slot records' saved forms.
constexpr size_t kBgStateOffset = 68;
constexpr size_t kSpriteStateOffset = 56;

// A short string's length byte counts the text and its NUL, so a text keeps
// at most 254 bytes; a choice item also counts its attribute byte.
constexpr size_t kShortText = 254;
constexpr size_t kItemText = 253;

size_t Clamp(const std::string& s, size_t limit) { return std::min(s.size(), limit); }
// Leaves out the length byte itself, which GetSaveSize has in its constants: "abc" counts 4 here,
// while PutShort writes 5 bytes.
uint32_t ShortBytes(const std::string& s) { return s.empty() ? 0 : static_cast<uint32_t>(Clamp(s, kShortText) + 1); }

void PutU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
// Low byte first, whatever the byte order of the machine.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutBytes(std::vector<uint8_t>& out, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
}
// An empty text is a single 0 byte with no NUL after it.
void PutShort(std::vector<uint8_t>& out, const std::string& s) {
    if (s.empty()) {
        PutU8(out, 0);
        return;
    }
    const size_t n = Clamp(s, kShortText);
    PutU8(out, static_cast<uint8_t>(n + 1));
    PutBytes(out, s.data(), n);
    PutU8(out, 0);
}

// The text of n stored bytes ends at their first NUL or at their end.
std::string TextOf(const uint8_t* p, size_t n) {
    // A null pointer gives an empty text, so a span that could not be read needs no check by the
    // caller.
    const void* nul = p ? std::memchr(p, 0, n) : nullptr;
    const size_t len = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : n;
    return p ? std::string(reinterpret_cast<const char*>(p), len) : std::string();
}
std::string ReadShort(ByteReader& in) {
    const uint8_t n = in.U8();
    return TextOf(in.Span(n), n);
}

std::string Copy(const char* s) { return s ? std::string(s) : std::string(); }
std::string FieldText(const char* field, size_t n) { return TextOf(reinterpret_cast<const uint8_t*>(field), n); }

// Writes the whole saved form and cuts the state bytes out of it, so the layout stays defined in
// WriteBgSlot alone.
std::array<uint8_t, MessageHistoryLog::kBgStateBytes> BgState(const BgSlotSaved& bg) {
    std::array<uint8_t, BgSlotSaved::kBytes> all{};
    WriteBgSlot(bg, all);
    std::array<uint8_t, MessageHistoryLog::kBgStateBytes> state{};
    std::memcpy(state.data(), all.data() + kBgStateOffset, state.size());
    return state;
}
// The reverse: the state bytes go back to their offset, and the fields outside them are read from
// zero bytes.
BgSlotSaved BgFromState(const uint8_t* state) {
    std::array<uint8_t, BgSlotSaved::kBytes> all{};
    std::memcpy(all.data() + kBgStateOffset, state, MessageHistoryLog::kBgStateBytes);
    BgSlotSaved bg;
    ReadBgSlot(all, &bg);
    return bg;
}
std::array<uint8_t, MessageHistoryLog::kSpriteStateBytes> SpriteState(const SpriteSlotSaved& sp) {
    std::array<uint8_t, SpriteSlotSaved::kBytes> all{};
    WriteSpriteSlot(sp, all);
    std::array<uint8_t, MessageHistoryLog::kSpriteStateBytes> state{};
    std::memcpy(state.data(), all.data() + kSpriteStateOffset, state.size());
    return state;
}
SpriteSlotSaved SpriteFromState(const uint8_t* state) {
    std::array<uint8_t, SpriteSlotSaved::kBytes> all{};
    std::memcpy(all.data() + kSpriteStateOffset, state, MessageHistoryLog::kSpriteStateBytes);
    SpriteSlotSaved sp;
    ReadSpriteSlot(all, &sp);
    // The zero bytes outside the state must not pass for a character number; AddSnapshot treats 0
    // and above as a sprite in use.
    sp.character = -1;
    return sp;
}

}  // namespace

// Keeps the newest entries that fit and lays them out from slot 0. A size of 0 or less switches
// the log off. An unfinished choice list is cancelled whenever the size changes.
int MessageHistoryLog::SetCapacity(int32_t n) {
    if (n == capacity_) return 0;
    if (n <= 0) {
        slots_.clear();
        capacity_ = count_ = head_ = 0;
        CancelFill();
        return 0;
    }
    std::vector<std::unique_ptr<HistoryEntry>> ring;
    try {
        // The new ring is allocated before anything is changed, so the log stays whole when memory
        // runs out and 1 is returned.
        ring.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        return 1;
    }
    // With 10 entries and a new size of 6, drop is 4, and entries 4 to 9 move to slots 0 to 5.
    const int32_t drop = count_ > n ? count_ - n : 0;
    for (int32_t i = drop; i < count_; ++i) {
        ring[static_cast<size_t>(i - drop)] = std::move(slots_[static_cast<size_t>((head_ + i) % capacity_)]);
    }
    slots_ = std::move(ring);
    capacity_ = n;
    count_ -= drop;
    head_ = 0;
    CancelFill();
    return 0;
}

// The capacity and the sequence counter are kept, so new entries do not reuse old numbers; Restore
// resets the counter itself.
void MessageHistoryLog::Clear() {
    for (auto& slot : slots_) slot.reset();
    count_ = head_ = 0;
    CancelFill();
}

// Returns the new entry for the caller to fill, or null when the log has no capacity. The pointer
// holds until the entry is given up.
HistoryEntry* MessageHistoryLog::Append(uint8_t kind) {
    if (capacity_ <= 0) return nullptr;
    std::unique_ptr<HistoryEntry>* slot = nullptr;
    if (count_ == capacity_) {
        slot = &slots_[static_cast<size_t>(head_)];
        // The list being filled may be the entry given up.
        if (*slot && fill_ && std::get_if<HistoryChoiceRecord>(&(*slot)->record) == fill_) CancelFill();
        // The replaced slot now holds the newest entry, and the one after it becomes the oldest.
        // With a capacity of 3 and head_ at 2, slot 2 is reused and head_ wraps to 0.
        head_ = (head_ + 1) % capacity_;
    } else {
        slot = &slots_[static_cast<size_t>(count_++)];
    }
    *slot = std::make_unique<HistoryEntry>();
    (*slot)->kind = kind;
    (*slot)->sequence = nextSequence_++;
    return slot->get();
}

// Returns 1 for a null blob, even with length 0, and 2 when the log has no capacity. The strings
// and bytes are copied.
int MessageHistoryLog::AddText(const uint8_t* blob, size_t length, int32_t height, const char* name,
                               const char* voice, uint8_t group) {
    if (!blob) return 1;
    HistoryEntry* e = Append(HistoryEntry::kText);
    if (!e) return 2;
    HistoryTextRecord r;
    r.speaker = Copy(name);
    r.voice = Copy(voice);
    r.blob.assign(blob, blob + length);
    r.height = height;
    r.group = group;
    e->record = std::move(r);
    return 0;
}

// Opens a list for up to n items. Returns 1 for n below 1, 2 without capacity and 3 while another
// list is still open.
int MessageHistoryLog::BeginChoices(int32_t n) {
    if (n < 1) return 1;
    if (capacity_ <= 0) return 2;
    if (fill_) return 3;
    HistoryEntry* e = Append(HistoryEntry::kChoices);
    HistoryChoiceRecord r;
    r.count = n;
    e->record = std::move(r);
    // The pointer is taken after the move, because it must refer to the record inside the entry,
    // not to the local one.
    fill_ = std::get_if<HistoryChoiceRecord>(&e->record);
    return 0;
}

int MessageHistoryLog::AddChoice(const char* text, uint8_t attribute) {
    if (!text) return 1;
    if (!fill_) return 2;
    // The count given to BeginChoices is the upper limit; fewer items are accepted.
    if (static_cast<int32_t>(fill_->items.size()) >= fill_->count) return 3;
    fill_->items.push_back({attribute, text});
    return 0;
}

// Hands out the address where the caller stores the choice later; it is valid only as long as the
// entry stays in the log. A list without items is refused and stays open.
int MessageHistoryLog::EndChoices(int32_t** selected) {
    if (!fill_ || fill_->items.empty()) return 1;
    if (selected) *selected = &fill_->selected;
    CancelFill();
    return 0;
}

// For an empty log the index is -1, which GetEntry answers with null.
int32_t* MessageHistoryLog::NewestChoiceResult() {
    // The log's own entry: GetEntry only hands it out read-only.
    auto* newest = const_cast<HistoryEntry*>(GetEntry(count_ - 1));
    auto* choices = newest ? std::get_if<HistoryChoiceRecord>(&newest->record) : nullptr;
    return choices ? &choices->selected : nullptr;
}

// Records the background and the sprites in use, taking the groups in the order group3b, group5,
// group3a. The limit on sprites covers all three together, so the last group is the first to lose
// some.
int MessageHistoryLog::AddSnapshot(const BgSlotSaved* background, std::span<const SpriteSlotSaved* const> group5,
                                   std::span<const SpriteSlotSaved* const> group3a,
                                   std::span<const SpriteSlotSaved* const> group3b) {
    if (!background) return 1;
    if (capacity_ <= 0) return 2;
    HistorySnapshotRecord r;
    r.background = FieldText(background->name, sizeof background->name);
    // The round trip strips the record down to the state that is saved, so an entry in memory
    // matches one that was restored.
    r.state = BgFromState(BgState(*background).data());
    for (auto group : {group3b, group5, group3a}) {
        std::vector<const SpriteSlotSaved*> shown;
        for (const SpriteSlotSaved* s : group) {
            if (s && s->character >= 0 && s->name[0] != 0) shown.push_back(s);
        }
        // Higher priorities come first; equal ones keep their slot order.
        std::stable_sort(shown.begin(), shown.end(),
                         [](const SpriteSlotSaved* a, const SpriteSlotSaved* b) { return a->priority > b->priority; });
        for (const SpriteSlotSaved* s : shown) {
            if (r.sprites.size() >= kMaxSnapshotSprites) break;
            HistorySnapshotSprite sp;
            sp.name = FieldText(s->name, sizeof s->name);
            // Places from a save file: any 32-bit values.
            sp.x = SaturateToInt32(int64_t{s->x} - s->originX);
            sp.y = SaturateToInt32(int64_t{s->y} - s->originY);
            sp.state = SpriteFromState(SpriteState(*s).data());
            r.sprites.push_back(std::move(sp));
        }
    }
    // The entry is added only once the record is complete. Append cannot return null here, as the
    // capacity was checked at the top.
    HistoryEntry* e = Append(HistoryEntry::kSnapshot);
    e->record = std::move(r);
    return 0;
}

// Index 0 is the oldest entry. Until the ring is full, entries lie from slot 0 in order; after
// that they are counted from head_: with capacity 4 and head_ 1, index 3 is slot 0.
const HistoryEntry* MessageHistoryLog::GetEntry(int32_t index) const {
    if (index < 0 || index >= count_ || slots_.empty()) return nullptr;
    const int32_t slot = count_ == capacity_ ? (head_ + index) % capacity_ : index;
    return slots_[static_cast<size_t>(slot)].get();
}

// An empty log also answers 0, the number the first entry has after a Restore.
uint32_t MessageHistoryLog::FirstSequence() const {
    const HistoryEntry* e = GetEntry(0);
    return e ? e->sequence : 0;
}

uint32_t MessageHistoryLog::LastSequence() const {
    const HistoryEntry* e = GetEntry(count_ - 1);
    return e ? e->sequence : 0;
}

// Visits the entries whose numbers lie between first and last, both included, from oldest to
// newest. Numbers no longer in the log are simply not visited.
template <typename Visit>
void MessageHistoryLog::ForRange(uint32_t first, uint32_t last, Visit visit) const {
    for (int32_t i = 0; i < count_; ++i) {
        const HistoryEntry* e = GetEntry(i);
        if (!e || e->sequence < first || e->sequence > last) continue;
        visit(*e);
        if (e->sequence == last) break;
    }
}

// The constants here must follow each change to Save. The leading 4 is the entry count.
uint32_t MessageHistoryLog::GetSaveSize(uint32_t first, uint32_t last) {
    if (slots_.empty()) return 0;
    uint32_t size = 4;
    ForRange(first, last, [&size](const HistoryEntry& e) {
        if (const HistoryTextRecord* t = e.Text()) {
            // The 12 is the kind, two length bytes, the blob length, the height and the group: 1 +
            // 2 + 4 + 4 + 1.
            size += 12 + ShortBytes(t->speaker) + ShortBytes(t->voice) + static_cast<uint32_t>(t->blob.size());
        } else if (const HistoryChoiceRecord* c = e.Choices()) {
            size += 9;
            for (const HistoryChoiceItem& item : c->items) size += static_cast<uint32_t>(Clamp(item.text, kItemText) + 3);
        } else if (const HistorySnapshotRecord* s = e.Snapshot()) {
            // Of the 47, three bytes are the kind, the name's length byte and the sprite count,
            // which leaves 44 for the background state. A sprite's 37 are a length byte, two
            // coordinates and 28 of state.
            size += 47 + ShortBytes(s->background);
            for (const HistorySnapshotSprite& sp : s->sprites) size += ShortBytes(sp.name) + 37;
        } else {
            size += 1;
        }
    });
    return size;
}

// Appends to out, keeping what is already there. A range that matches nothing still writes a count
// of 0; a log without slots writes nothing and returns 1.
int MessageHistoryLog::Save(std::vector<uint8_t>* out, uint32_t first, uint32_t last) {
    if (!out || slots_.empty()) return 1;
    const size_t start = out->size();
    // Holds the place of the count, which is known only after the walk and is filled in at the
    // end.
    PutU32(*out, 0);
    uint32_t count = 0;
    ForRange(first, last, [&](const HistoryEntry& e) {
        ++count;
        PutU8(*out, e.kind);
        if (const HistoryTextRecord* t = e.Text()) {
            PutShort(*out, t->speaker);
            PutShort(*out, t->voice);
            PutU32(*out, static_cast<uint32_t>(t->blob.size()));
            PutBytes(*out, t->blob.data(), t->blob.size());
            PutU32(*out, static_cast<uint32_t>(t->height));
            PutU8(*out, t->group);
        } else if (const HistoryChoiceRecord* c = e.Choices()) {
            // Only the items stored are written: a list closed early keeps its count honest.
            PutU32(*out, static_cast<uint32_t>(c->items.size()));
            PutU32(*out, static_cast<uint32_t>(c->selected));
            for (const HistoryChoiceItem& item : c->items) {
                const size_t n = Clamp(item.text, kItemText);
                // The length covers the attribute and the NUL as well: at most 253 + 2 = 255, the
                // largest value the byte can hold.
                PutU8(*out, static_cast<uint8_t>(n + 2));
                PutU8(*out, item.attribute);
                PutBytes(*out, item.text.data(), n);
                PutU8(*out, 0);
            }
        } else if (const HistorySnapshotRecord* s = e.Snapshot()) {
            PutShort(*out, s->background);
            const auto bg = BgState(s->state);
            PutBytes(*out, bg.data(), bg.size());
            // The count is one byte, so kMaxSnapshotSprites must not exceed 255.
            PutU8(*out, static_cast<uint8_t>(s->sprites.size()));
            for (const HistorySnapshotSprite& sp : s->sprites) {
                PutShort(*out, sp.name);
                PutU32(*out, static_cast<uint32_t>(sp.x));
                PutU32(*out, static_cast<uint32_t>(sp.y));
                const auto state = SpriteState(sp.state);
                PutBytes(*out, state.data(), state.size());
            }
        }
    });
    for (int i = 0; i < 4; ++i) (*out)[start + static_cast<size_t>(i)] = static_cast<uint8_t>(count >> (8 * i));
    return 0;
}

// Replaces the log with the block read from in and numbers the entries from 0 again. With keep
// false or no capacity, the block is still read through, which moves the reader past it, but
// nothing is stored. Returns 2 for data that cannot be read.
int MessageHistoryLog::Restore(ByteReader& in, bool keep) {
    Clear();
    nextSequence_ = 0;
    const bool rebuild = keep && capacity_ > 0;
    const uint32_t count = in.U32();
    // The reader's state also ends the loop, so a count larger than the data does not keep it
    // running.
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
        const uint8_t kind = in.U8();
        if (!in.Ok()) break;
        if (kind == HistoryEntry::kText) {
            const std::string speaker = ReadShort(in);
            const std::string voice = ReadShort(in);
            const uint32_t length = in.U32();
            const uint8_t* blob = in.Span(length);
            const int32_t height = in.I32();
            const uint8_t group = in.U8();
            if (rebuild && in.Ok()) {
                static const uint8_t kEmpty = 0;
                // AddText refuses a null pointer, so a text without bytes is given the address of
                // a dummy byte.
                AddText(blob ? blob : &kEmpty, length, height, speaker.c_str(), voice.c_str(), group);
            }
        } else if (kind == HistoryEntry::kChoices) {
            const int32_t n = in.I32();
            const int32_t selected = in.I32();
            const bool open = rebuild && in.Ok() && BeginChoices(n) == 0;
            // The items are read even when no list was opened, because the next entry starts after
            // them.
            for (int32_t k = 0; k < n && in.Ok(); ++k) {
                const uint8_t m = in.U8();
                const uint8_t* item = in.Span(m);
                // The first byte is the attribute and the rest is the text; an item of length 0
                // becomes an empty text with attribute 0.
                if (open && item) AddChoice(TextOf(m > 0 ? item + 1 : item, m > 0 ? m - 1u : 0u).c_str(), m > 0 ? item[0] : 0);
            }
            if (open) {
                int32_t* taken = nullptr;
                if (EndChoices(&taken) == 0) {
                    *taken = selected;
                } else {
                    // EndChoices refuses a list without items and leaves it open, which would make
                    // the next BeginChoices fail with 3.
                    CancelFill();
                }
            }
        } else if (kind == HistoryEntry::kSnapshot) {
            HistorySnapshotRecord r;
            r.background = ReadShort(in);
            const uint8_t* bg = in.Span(kBgStateBytes);
            if (bg) r.state = BgFromState(bg);
            const uint8_t k = in.U8();
            for (uint8_t j = 0; j < k && in.Ok(); ++j) {
                HistorySnapshotSprite sp;
                sp.name = ReadShort(in);
                sp.x = in.I32();
                sp.y = in.I32();
                const uint8_t* state = in.Span(kSpriteStateBytes);
                if (state) sp.state = SpriteFromState(state);
                // Sprites beyond the limit are read but not kept, so the reader stays in step.
                if (r.sprites.size() < kMaxSnapshotSprites) r.sprites.push_back(std::move(sp));
            }
            if (rebuild && in.Ok()) {
                HistoryEntry* e = Append(HistoryEntry::kSnapshot);
                e->record = std::move(r);
            }
        } else {
            // Entries carry no total length, so an unknown kind cannot be skipped.
            return 2;
        }
    }
    // When the data ran short, the entries rebuilt so far are dropped as well.
    if (!in.Ok()) {
        Clear();
        nextSequence_ = 0;
        return 2;
    }
    return 0;
}

}  // namespace pmk
