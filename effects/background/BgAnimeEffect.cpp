/*
 * Plays a frame animation whose records either draw an image file into a frame owned by the effect
 * or steer the flow between sections. SetupV checks the data, sizes two slot banks and may load
 * and start a section; from then on CommandV changes the state and Update decides when a record's
 * time is up. PlayFrom walks records through HandleEntry until one draws, and AdvanceSection swaps
 * the banks so that the section entered is already read while its successor loads. Current record,
 * section and bank must change together, because a picture's slot is found from all three.
 */
#include "effects/background/BgAnimeEffect.h"

#include <new>

#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "effects/base/EffectArgs.h"
#include "framework/core/TimerTaskList.h"
#include "resources/QadAnimationData.h"

namespace pmk {

bool gBgAnimeFrameSkip = false;

namespace {

// The sign matters: PlayFrom goes on to the next record after a negative result and hands zero or
// a positive one to its caller, so a code that is to end playback must be positive.
constexpr int kFrameDrawn = 0;
constexpr int kHandled = -1;
constexpr int kBadCode = 3;
constexpr int kNoFrame = 4;

bool IsImage(const QadRecord& r) { return r.image >= 0; }

}  // namespace

EffectObject* BgAnimeEffect::Create(int32_t) { return new (std::nothrow) BgAnimeEffect; }

BgAnimeEffect::~BgAnimeEffect() {
    // Never leave the layer showing a picture about to be freed.
    Stop();
}

// LoadSection and the playback code index records and images without repeating these checks, so
// data that fails here must not stay in data_.
bool BgAnimeEffect::Valid(const QadAnimationData* d) const {
    const int32_t records = d->GetRecordCount();
    const int32_t sections = d->GetSectionCount();
    // Slot numbers are 16 bits wide and two banks are needed: 2 * 0x7FFF = 65534 still fits, while
    // one more image per section would give 65536 and wrap to 0.
    if (records <= 0 || sections <= 0 || d->GetImagesPerSection() > 0x7FFF) return false;
    for (int32_t s = 0; s < sections; ++s) {
        const int32_t first = d->GetSectionStart(s), last = d->GetSectionEnd(s);
        if (first < 0 || last < first || last >= records) return false;
        // Slot tables hold every record of a section but its final one.
        if (static_cast<uint32_t>(last - first) > d->GetLongestSection()) return false;
    }
    for (int32_t i = 0; i < records; ++i) {
        const QadRecord& r = d->GetRecords()[i];
        if (IsImage(r) && (r.image >= d->GetImageCount() || d->GetImages()[r.image].name == nullptr)) return false;
    }
    return true;
}

int BgAnimeEffect::SetupV(TimerTaskList* list, void* target, const ArgWord* args) {
    auto* canvas = static_cast<Canvas*>(target);
    Layer* layer = canvas ? canvas->GetLayer() : nullptr;
    if (list == nullptr || layer == nullptr || args == nullptr) return 1;
    const auto* data = ArgPointer<const QadAnimationData>(args, 0);
    const char* folder = ArgText(args, 1);
    if (data == nullptr || folder == nullptr) return 1;
    if (data_ != nullptr) return 2;
    // Counts and indices come from a file: checked before anything indexes by them.
    if (!Valid(data)) return 1;
    // Set this early because CommandV, used below, refuses to work while data_ is null. The two
    // failures that follow clear it again, so a later SetupV is not turned away as a repeat.
    data_ = data;
    if (frame_.Create(data->GetFrameWidth(), data->GetFrameHeight(), 32, 0) != 0) {
        data_ = nullptr;
        return 2;
    }
    // Bank b owns the slots from b * perBank_ on: with 5 images per section, bank 0 has slots 0 to
    // 4 and bank 1 has 5 to 9.
    perBank_ = data->GetImagesPerSection();
    for (int b = 0; b < 2; ++b) {
        bankNames_[b].assign(perBank_, nullptr);
        bankSlots_[b].assign(data->GetLongestSection(), -1);
        bankSection_[b] = -1;
    }
    if (preloader_.SetSlotCount(static_cast<uint16_t>(2 * perBank_)) != 0) {
        data_ = nullptr;
        return 2;
    }
    preloader_.SetBaseFolder(folder);
    currentBank_ = 0;
    layer_.Reset(layer);
    looping_ = ArgInt(args, 4) != 0;
    state_ = kStopped;
    resync_ = true;
    // With a negative section nothing is loaded and the state stays kStopped, so command 0 has to
    // come before command 1.
    if (ArgInt(args, 2) >= 0) {
        Command({0, ArgInt(args, 2), ArgInt(args, 3)});
        if (ArgInt(args, 5) != 0 && Command({1}) != 0) {
            Stop();
            return 3;
        }
    }
    if (list->Add(this, 0, 0, 0) != 0) {
        Stop();
        return 4;
    }
    return 0;
}

// Fills one bank: gives each distinct image of the section a slot, notes the slot for each record,
// then queues the files and returns while they are still being read. A section out of range
// returns 1 and leaves the bank as it was.
int BgAnimeEffect::LoadSection(int32_t section, int bank) {
    if (section < 0 || section >= data_->GetSectionCount()) return 1;
    // The thread may still read the names of a batch.
    preloader_.WaitIdle();
    const int32_t first = data_->GetSectionStart(section), last = data_->GetSectionEnd(section);
    bankSection_[bank] = section;
    const auto base = static_cast<uint16_t>(bank * perBank_);
    std::vector<const char*>& names = bankNames_[bank];
    uint32_t distinct = 0;
    for (int32_t j = 0; j < last - first; ++j) {
        const QadRecord& r = data_->GetRecords()[first + j];
        if (!IsImage(r)) continue;
        const char* name = data_->GetImages()[r.image].name;
        // Records that share an image share a slot. Names are compared by pointer, not by text:
        // images 7, 9, 7 with separate name strings and base 5 give slots 5, 6, 5.
        uint32_t at = 0;
        while (at < distinct && names[at] != name) ++at;
        if (at == distinct) {
            if (distinct == perBank_) continue;  // more than the data said: not shown
            names[distinct++] = name;
        }
        bankSlots_[bank][static_cast<size_t>(j)] = base + static_cast<int32_t>(at);
    }
    // Covers the whole bank, not only the slots about to be filled, since the section held before
    // may have used more of them.
    preloader_.ReleaseSlots(base, static_cast<uint16_t>(perBank_));
    if (distinct != 0) preloader_.QueueFiles(base, static_cast<uint16_t>(distinct), names.data());
    return 0;
}

// Steps to the next section, going from the last to 0, and makes the bank that was read ahead the
// current one. The wait comes before the swap so that its files have been read by the time
// HandleEntry asks for them.
void BgAnimeEffect::AdvanceSection() {
    const int32_t sections = data_->GetSectionCount();
    currentSection_ = (currentSection_ + 1) % sections;
    preloader_.WaitIdle();
    currentBank_ ^= 1;
    int32_t following = currentSection_ + 1;
    if (currentSection_ == sections - 1) {
        if (!looping_) return;
        following = 0;
    }
    LoadSection(following, currentBank_ ^ 1);
}

int BgAnimeEffect::HandleEntry(int32_t record) {
    const QadRecord& r = data_->GetRecords()[record];
    if (IsImage(r)) {
        // Slot tables count from the section's start, so currentRecord_ must equal the record
        // passed in. The range check gives no picture for a final record that lies past the table.
        const int32_t at = currentRecord_ - data_->GetSectionStart(currentSection_);
        const std::vector<int32_t>& slots = bankSlots_[currentBank_];
        const int32_t slot = at >= 0 && static_cast<size_t>(at) < slots.size() ? slots[static_cast<size_t>(at)] : -1;
        // A file that could not be read leaves its slot empty: nothing is drawn.
        const void* bytes = slot >= 0 ? preloader_.GetSlotData(static_cast<uint16_t>(slot)) : nullptr;
        if (bytes != nullptr)
            frame_.DrawImageFile(nullptr, bytes, preloader_.GetSlotSize(static_cast<uint16_t>(slot)), r.x, r.y, 1);
        layer_->InvalidateAll();
        return kFrameDrawn;
    }
    // Without an image the duration serves as a control code: 0 or less ends a section, 1 sets the
    // loop mark, 2 jumps back to it and anything else is refused.
    const int32_t code = r.duration;
    if (code <= 0) {
        // The last section holds the terminator as a second end: only the
        // end of the section being played moves on.
        if (data_->GetSectionCount() > 1 && data_->FindSection(record, nullptr) == currentSection_) AdvanceSection();
        return kHandled;
    }
    if (code == 1) {
        // There is one mark, so a later one replaces it and loops do not nest; a pending break
        // does not carry over to the new loop.
        loopMark_ = currentRecord_;
        breakRequest_ = false;
        return kHandled;
    }
    if (code != 2) return kBadCode;
    if (breakRequest_) {
        breakRequest_ = false;
        loopMark_ = -1;
        return kHandled;
    }
    if (loopMark_ < 0) return kHandled;
    const int32_t target = data_->FindSection(loopMark_, nullptr);
    if (target != currentSection_) {
        // The target is still in the idle bank. Standing one section before it lets AdvanceSection
        // do the rest: for target 3 the section is set to 2, becomes 3, the banks swap and section
        // 4 is read ahead.
        if (target == bankSection_[currentBank_ ^ 1]) {
            currentSection_ = target - 1;
            AdvanceSection();
        } else {
            // The target has to be read again. It is waited for because its pictures are needed at
            // once, while the section after it loads in the background.
            currentSection_ = target;
            currentBank_ = 0;
            LoadSection(target, 0);
            preloader_.WaitIdle();
            LoadSection(target + 1, 1);
        }
    }
    // The callers add one after a handled entry, so a mark at record 10 resumes at 11. The mark
    // stays set, and the loop repeats until a break is requested.
    currentRecord_ = loopMark_;
    return kHandled;
}

int BgAnimeEffect::PlayFrom() {
    const int32_t records = data_->GetRecordCount();
    bool wrapped = false;
    // A loop mark and a loop back with nothing between would go round for ever.
    for (int32_t walked = 0; walked <= 2 * records + 2; ++walked) {
        if (currentRecord_ >= records) {
            if (!looping_) {
                state_ = kStopped;
                return 0;
            }
            // Passing the end twice in one call means that a whole round drew nothing.
            if (wrapped) {
                state_ = kStopped;
                return -1;
            }
            wrapped = true;
            currentRecord_ = 0;
            loopMark_ = -1;
        }
        const int r = HandleEntry(currentRecord_);
        if (r >= 0) return r;
        ++currentRecord_;
    }
    // The step limit ran out: with 10 records that is after 23 entries without a frame.
    state_ = kStopped;
    return kNoFrame;
}

int BgAnimeEffect::EndWith(int code) {
    Stop();
    return code;
}

int BgAnimeEffect::Update(uint32_t now) {
    if (!layer_) return 1;
    if (state_ != kPlaying || currentRecord_ >= data_->GetRecordCount()) return 0;
    // The first dispatch after play or resume only takes the time, so loading or a pause is not
    // charged to the frame on show.
    if (resync_) {
        resync_ = false;
        lastTick_ = now;
        return 0;
    }
    const auto d = static_cast<uint32_t>(data_->GetRecords()[currentRecord_].duration);
    if (d == 0) return 0;  // held until a command changes the state
    // Unsigned subtraction stays right when the tick counter wraps: now = 5 and lastTick_ =
    // 0xFFFFFFFB give 10.
    const uint32_t elapsed = now - lastTick_;
    if (gBgAnimeFrameSkip) return Skip(now, elapsed, d);
    if (elapsed < d) return 0;
    ++currentRecord_;
    if (const int r = PlayFrom(); r != 0) return EndWith(r);
    // Lateness is not made up here: a 40 ms frame replaced after 55 ms moves the frames after it
    // back by 15 ms.
    lastTick_ = now;
    return 0;
}

// Drops frames whose time has wholly passed and draws the one that is due. With 40 ms frames and
// 100 ms elapsed, two are used up, lastTick_ moves on by 80, and the third is drawn with 20 ms of
// its time already gone.
int BgAnimeEffect::Skip(uint32_t now, uint32_t elapsed, uint32_t d) {
    // A delay of over a second is forgotten, not caught up.
    if (elapsed > 1000) {
        elapsed = d;
        lastTick_ = now - d;
    }
    if (elapsed < d) return 0;
    const int32_t records = data_->GetRecordCount();
    const QadRecord* rec = data_->GetRecords();
    // Both loops add to this count, so a loop of control records alone cannot hold up the dispatch
    // for ever.
    for (int32_t walked = 0;; ++walked) {
        if (walked > 2 * records + 2) return EndWith(kNoFrame);
        const QadRecord& r = rec[currentRecord_];
        if (IsImage(r)) {
            const auto duration = static_cast<uint32_t>(r.duration);
            if (elapsed < duration) break;
            lastTick_ += duration;
            elapsed -= duration;
        }
        ++currentRecord_;
        bool restarted = false;
        while (true) {
            if (currentRecord_ >= records) {
                if (!looping_) {
                    state_ = kStopped;
                    return 0;
                }
                currentRecord_ = 0;
                loopMark_ = -1;
                // A restart ends the skipping: the first image from record 0 on is drawn however
                // late it is.
                restarted = true;
                break;
            }
            if (IsImage(rec[currentRecord_])) break;
            if (++walked > 2 * records + 2) return EndWith(kNoFrame);
            const int code = HandleEntry(currentRecord_);
            if (code > 0) return EndWith(code);
            ++currentRecord_;
        }
        if (restarted) break;
    }
    if (const int code = PlayFrom(); code > 0 || code < 0) return EndWith(code);
    return 0;
}

void BgAnimeEffect::Show() {
    if (!layer_ || (state_ != kStopped && state_ != kReady)) return;
    ImageBase* shown = nullptr;
    layer_->GetBackground(&shown, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (shown != &frame_) layer_->SetBackgroundImage(&frame_, 0, 0, true);
}

void BgAnimeEffect::Stop() {
    if (layer_) {
        ImageBase* shown = nullptr;
        layer_->GetBackground(&shown, nullptr, nullptr, nullptr, nullptr, nullptr);
        // Another image may have become the background since, and that one is left in place.
        if (shown == &frame_) layer_->SetBackgroundImage(nullptr, 0, 0, true);
    }
    preloader_.WaitIdle();
}

int BgAnimeEffect::CommandV(const ArgWord* args) {
    if (data_ == nullptr) return 1;
    if (args == nullptr) return 2;
    switch (ArgInt(args, 0)) {
    case 0: {
        int32_t section = ArgInt(args, 1);
        if (section < 0 || section >= data_->GetSectionCount()) section = 0;
        const int32_t first = data_->GetSectionStart(section), last = data_->GetSectionEnd(section);
        const int32_t record = ArgInt(args, 2);
        currentSection_ = section;
        // A record outside the section falls back to the section's first one, which keeps the
        // record and the slot table in step.
        currentRecord_ = record > first && record <= last ? record : first;
        currentBank_ = 0;
        LoadSection(section, 0);
        loopMark_ = -1;
        state_ = kReady;
        return 0;
    }
    case 1: {
        if (state_ != kReady) return 3;
        preloader_.WaitIdle();
        LoadSection(currentSection_ + 1, 1);
        loopMark_ = -1;
        if (PlayFrom() != 0) return 4;
        // Has to run before the state becomes kPlaying, because Show attaches the frame only when
        // stopped or ready.
        Show();
        layer_->InvalidateAll();
        state_ = kPlaying;
        // Each frame shows for its time from the dispatch after the one that drew it.
        resync_ = true;
        return 0;
    }
    case 2:
        if (state_ != kPlaying) return 3;
        state_ = kPaused;
        return 0;
    case 3:
        if (state_ != kPaused) return 3;
        resync_ = true;
        state_ = kPlaying;
        return 0;
    case 4:
        loopMark_ = -1;
        state_ = kStopped;
        Stop();
        return 0;
    case 5:
        if (loopMark_ < 0) return 3;
        // The current pass still finishes: the next loop-back record sees the request and is
        // passed over instead of jumping.
        breakRequest_ = true;
        return 0;
    default: return 2;
    }
}

int BgAnimeEffect::QueryV(const ArgWord* args) {
    if (args == nullptr || data_ == nullptr) return -1;
    const QadRecord* rec = data_->GetRecords();
    const auto isMark = [](const QadRecord& r) { return !IsImage(r) && r.duration == 1; };
    const auto isEnd = [](const QadRecord& r) { return !IsImage(r) && r.duration <= 0; };
    switch (ArgInt(args, 0)) {
    // The cast makes kReady, 255, read as -1 while the other states keep their values.
    case 0: return static_cast<int8_t>(state_);
    case 1: return loopMark_ >= 0 && !breakRequest_ ? 1 : 0;
    case 2: return currentSection_;
    case 3: return currentRecord_;
    case 4: {
        const int32_t last = data_->GetSectionEnd(currentSection_);
        for (int32_t i = currentRecord_ + 1; i <= last; ++i) {
            if (isEnd(rec[i])) return -1;
            if (isMark(rec[i])) return i;
        }
        return -1;
    }
    case 5:
        for (int32_t s = currentSection_ + 1; s < data_->GetSectionCount(); ++s) {
            for (int32_t i = data_->GetSectionStart(s); i <= data_->GetSectionEnd(s); ++i) {
                if (isMark(rec[i])) return s;
                // Leaves the inner loop only, so the search goes on with the next section.
                if (isEnd(rec[i])) break;
            }
        }
        return -1;
    default: return -1;
    }
}

int SetBgAnimeFrameSkip(const ArgWord* args) {
    gBgAnimeFrameSkip = args != nullptr && ArgInt(args, 0) != 0;
    return 0;
}

int SetBgAnimeFrameSkipVa(ArgWord first, ...) {
    const ArgWord block[1] = {first};
    return SetBgAnimeFrameSkip(block);
}

}  // namespace pmk
