/*
 * Two tasks that change pictures over time. Task13000 steps through the records of one sequence:
 * Start finds the first record, Update measures time against the current record's duration and
 * calls Advance, and Show brings the sprite in line with the record reached. Task13002 keeps no
 * time of its own: each update asks the sound for its level and draws the cel of that number with
 * the static helpers of CelAnimationAction. Both return 0 from Update while they run and another
 * value when they end.
 */
#include "effects/motion/FrameSequenceTasks.h"

#include "display/scene/DrawList.h"
#include "display/scene/Layer.h"
#include "effects/motion/CelAnimationAction.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/AnimationPlayer.h"
#include "graphics/QagAnimationData.h"
#include "media/StaticSoundBuffer.h"

namespace pmk {

// ---- Task13000

Task13000::~Task13000() { ReleaseTable(); }

int Task13000::Start(TimerTaskList* list, Layer* owner, QagAnimationData* table, int32_t sequence, int32_t loopCount,
                     uint32_t priority, bool catchUp, bool endWhenStopped, bool releaseTable, uint32_t startDelay) {
    if (list == nullptr || owner == nullptr || table == nullptr || sequence < 0) return 1;
    if (sequence >= table->GetSequenceCount()) return 2;
    // A sequence runs from its start record to the table's end or to a record with a negative
    // image, so a first record like that means it is empty.
    const int32_t first = table->GetSequenceStarts()[sequence];
    if (first < 0 || first >= table->GetRecordCount() || table->GetRecords()[first].image < 0) return 3;
    table_ = table;
    sequence_ = sequence;
    first_ = current_ = first;
    loopCount_ = loopCount;
    catchUp_ = catchUp;
    endWhenStopped_ = endWhenStopped;
    releaseTable_ = releaseTable;
    delay_ = startDelay;
    owner_.Reset(owner);
    state_ = 0;
    Show();
    if (list->Add(this, 0, 0, 0) != 0) {
        // Clearing table_ keeps the destructor from releasing the table: after a refusal it still
        // belongs to the caller.
        table_ = nullptr;
        return 4;
    }
    if (delay_ != 0) sprite_.SetVisible(0);
    owner->GetDrawList()->Insert(&sprite_, priority, 0);
    return 0;
}

void Task13000::Show() {
    const QagFrameRecord& r = table_->GetRecords()[current_];
    const int32_t x = r.x + offsetX_, y = r.y + offsetY_;
    if (r.image >= 0 && r.image < table_->GetPictureCount()) {
        ImageSurface* picture = &table_->GetPictures()[r.image];
        if (sprite_.GetImage() == picture) {
            sprite_.SetPosition(x, y);
        } else if (sprite_.SetImage(picture, nullptr, x, y) != 0) {
            sprite_.Reset();
        }
    } else {
        sprite_.Reset();  // an index beyond the pictures shows none
        sprite_.SetPosition(x, y);
    }
}

int Task13000::Advance() {
    const QagFrameRecord* records = table_->GetRecords();
    const int32_t count = table_->GetRecordCount();
    if (current_ + 1 < count && records[current_ + 1].image >= 0) {
        ++current_;
        return 0;
    }
    // Looked at only at the end of a pass, before the loop count: a requested next sequence wins
    // over passes still to come.
    if (nextSequence_) {
        nextSequence_ = 0;
        const int32_t next = sequence_ + 1;
        const int32_t first = next < table_->GetSequenceCount() ? table_->GetSequenceStarts()[next] : -1;
        if (first < 0 || first >= count || records[first].image < 0) {
            ReleaseTable();
            return kNoNextSequence;
        }
        sequence_ = next;
        first_ = current_ = first;
        return 0;
    }
    if (loopCount_ == 0) {
        state_ = 2;
        return 0;
    }
    // Counts only positive values down: 3 plays three passes and ends after the third, while a
    // negative count stays as it is.
    if (loopCount_ > 0 && loopCount_-- == 1) {
        ReleaseTable();
        return kEnded;
    }
    current_ = first_;
    return 0;
}

int Task13000::Update(uint32_t now) {
    if (table_ == nullptr) return kEnded;
    if (!owner_) {
        ReleaseTable();
        return kEnded;
    }
    // The first update only starts the clock, so the delay and the first record's time count from
    // here, not from Start.
    if (state_ == 0) {
        state_ = 1;
        startTick_ = now;
        return 0;
    }
    if (state_ == 2) {
        if (!endWhenStopped_) return 0;
        ReleaseTable();
        return kEnded;
    }
    if (delay_ != 0) {
        if (now - startTick_ < delay_) return 0;
        startTick_ = now;
        delay_ = 0;
        sprite_.SetVisible(1);
    }
    const int32_t before = current_;
    uint32_t d = now - startTick_;
    // Time left over is carried on: with records of 100 ms, d = 250 moves two records and leaves
    // 50. Without catch-up an update moves one record at most and the excess is dropped.
    if (catchUp_) {
        // Frames of no time move on without consuming any; bounded so a
        // sequence of them cannot hold the loop.
        int32_t free = 0;
        while (state_ == 1 && free <= table_->GetRecordCount()) {
            const auto duration = static_cast<uint32_t>(table_->GetRecords()[current_].duration);
            if (d < duration) break;
            startTick_ += duration;
            d -= duration;
            free = duration == 0 ? free + 1 : 0;
            if (const int r = Advance(); r != 0) return r;
        }
    } else if (d >= static_cast<uint32_t>(table_->GetRecords()[current_].duration)) {
        startTick_ = now;
        if (const int r = Advance(); r != 0) return r;
    }
    if (current_ != before) Show();
    return 0;
}

// Update, Finish and the destructor can each get here; clearing the flag makes sure the table is
// released only once.
void Task13000::ReleaseTable() {
    if (releaseTable_ && table_ != nullptr) table_->Release();
    releaseTable_ = false;
}

void Task13000::Finish() {
    ReleaseTable();
    if (!owner_) return;
    if (!owner_->GetDrawList()->Remove(&sprite_) && owner_->GetOverlayList() != nullptr)
        owner_->GetOverlayList()->Remove(&sprite_);
}

// ---- Task13002

int Task13002::Start(TimerTaskList* list, AnimationPlayer* player, StaticSoundBuffer* sound) {
    if (list == nullptr || player == nullptr || sound == nullptr || sound->KeptSampleSize() == 0 ||
        player->GetFrameCount() <= 0 || player->GetTimePerFrame() <= 0)
        return 1;
    player_ = player;
    sound_ = sound;
    frameHeight_ = player->GetStrip()->GetHeight();
    currentFrame_ = -1;
    if (ImageSurface* background = player->GetBackgroundCopy(); background && player->GetTarget()) {
        const int32_t x = player->GetX(), y = player->GetY();
        const Rect under{x, y, x + player->GetFrameWidth(), y + frameHeight_};
        background->Blt(player->GetTarget(), 0, 0, &under, 0);
    }
    // The first update would end the task at once if the sound were not playing.
    if (!sound->IsPlaying(nullptr, nullptr)) return 2;
    if (list->Add(this, 0, static_cast<uint32_t>(player->GetTimePerFrame()), 0) != 0) return 3;
    return 0;
}

int Task13002::Update(uint32_t) {
    uint32_t cursor = 0;
    if (!sound_->IsPlaying(&cursor, nullptr)) {
        Finish();
        return 1;
    }
    // The level is asked for with the frame count as its scale and used as the cel number as it
    // stands.
    const int32_t frame = sound_->GetLevelAt(cursor, player_->GetFrameCount());
    if (frame != currentFrame_) {
        currentFrame_ = frame;
        CelAnimationAction::DrawFrame(player_, nullptr, nullptr, frameHeight_, frame);
    }
    return 0;
}

void Task13002::Finish() {
    if (player_ != nullptr) CelAnimationAction::DrawEnd(player_, nullptr, nullptr, frameHeight_);
}

}  // namespace pmk
