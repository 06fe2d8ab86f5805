// The printer's backlog: a ring of the last messages with their choices, and
// its save block, written and read field by field.
#include <algorithm>
#include <cstring>
#include <deque>
#include <new>

#include "text_ui/text/TextPrinterBase.h"

namespace pmk {

namespace {

// Keeps the last messages in a ring of slots, shows them again and stores them in a save block.
// Pages are numbered from 0, the oldest, to pageCount_ - 1, while position_ is the slot written
// next; SlotOf translates between the two. A message is added without its choices, which
// SaveChoicesToBacklog attaches to the newest page later. Showing a page copies it into the
// printer's live fields, and the live choices are saved first. The block starts with the page
// count and uses low-byte-first numbers and length-prefixed text, so Save, Load and GetSaveSize
// must change together.
void PutU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
// Low byte first: 0x1234 is written as 34 12.
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Absent text is written as length 0, the same as empty text, and ReadText turns both into null.
void PutText(std::vector<uint8_t>& out, const SharedText& text) {
    const size_t n = text ? text->Size() : 0;
    PutU32(out, static_cast<uint32_t>(n));
    if (n) out.insert(out.end(), text->Data(), text->Data() + n);
}
size_t TextSize(const SharedText& text) { return text ? text->Size() : 0; }

// Null for an empty field; nothing is read past the block.
bool ReadText(ByteReader& r, SharedText* out) {
    const uint32_t n = r.U32();
    const uint8_t* p = r.Span(n);
    // Checked before p is used, since the length comes from the block and may reach beyond its
    // end.
    if (!r.Ok()) return false;
    if (n) *out = std::make_shared<TextBlock>(reinterpret_cast<const char*>(p), n);
    return true;
}

}  // namespace

// Empties the backlog even when the capacity stays the same. A capacity of zero or less turns
// storing and lookup off.
bool TextPrinterBase::SetBacklogCapacity(int32_t n) {
    ClearBacklog();
    if (n != backlogCapacity_) {
        // Slots are made as pages arrive, so a large capacity costs nothing until it is used.
        ring_.clear();
        ring_.shrink_to_fit();
    }
    backlogCapacity_ = n;
    return true;
}

// Drops the pages but keeps the slots for reuse. The message being shown is unaffected, as it
// holds its texts through shared pointers.
void TextPrinterBase::ClearBacklog() {
    for (auto& page : ring_) page.reset();
    pageCount_ = 0;
    position_ = 0;
    shownPage_ = 0;
}

int32_t TextPrinterBase::SlotOf(int32_t i) const {
    // position - count can be negative once the ring has wrapped: keep the slot non-negative.
    const int64_t c = backlogCapacity_;
    // With a capacity of 5, 5 pages and position_ 2, page 0 gives -3 and so slot 2, the oldest,
    // while page 4 gives slot 1. The capacity must not be zero, which GetBacklogPage checks first.
    const int64_t s = (static_cast<int64_t>(position_) - pageCount_ + i) % c;
    return static_cast<int32_t>(s < 0 ? s + c : s);
}

// Null on an empty backlog, because index -1 is refused. The page is writable so that choices can
// be added to it.
BacklogPage* TextPrinterBase::NewestPage() const {
    return const_cast<BacklogPage*>(GetBacklogPage(pageCount_ - 1));
}

const BacklogPage* TextPrinterBase::GetBacklogPage(int32_t i) const {
    if (backlogCapacity_ <= 0 || i < 0 || i >= pageCount_) return nullptr;
    const auto slot = static_cast<size_t>(SlotOf(i));
    return slot < ring_.size() ? ring_[slot].get() : nullptr;
}

bool TextPrinterBase::NewestPageHoldsChoices() const {
    if (!backlogEnabled_) return false;
    const BacklogPage* page = NewestPage();
    return page && page->choices;
}

int TextPrinterBase::AddBacklogPage() {
    if (!backlogEnabled_ || backlogCapacity_ <= 0) return -1;
    try {
        // Grows the ring by a slot at a time until it has wrapped; from then on the oldest page is
        // replaced.
        if (static_cast<size_t>(position_) >= ring_.size()) ring_.resize(static_cast<size_t>(position_) + 1);
        auto page = std::make_unique<BacklogPage>();
        page->caption = caption_;
        page->body = body_;
        page->kind = kind_;
        page->number = number_;
        ring_[static_cast<size_t>(position_)] = std::move(page);
    } catch (const std::bad_alloc&) {
        return 3;
    }
    // Moved on after the page is stored, so running out of memory leaves the indexes as they were.
    // With a capacity of 3 the position runs 0, 1, 2, 0 and the count 1, 2, 3, 3.
    position_ = position_ + 1 == backlogCapacity_ ? 0 : position_ + 1;
    pageCount_ = std::min(pageCount_ + 1, backlogCapacity_);
    shownPage_ = pageCount_ - 1;
    return 0;
}

int TextPrinterBase::SaveChoicesToBacklog() {
    if (!backlogEnabled_ || pageCount_ <= 0) return -1;
    // The choices are stale once a backlog page has been loaded; they belong to that page and must
    // not be attached to the newest one.
    if (choicesStale_ || choiceCount_ <= 0) return 0;
    BacklogPage* page = NewestPage();
    // Choices already stored on the page are kept, so repeated calls change nothing.
    if (!page || page->choices) return 0;

    // The first pass adds up the size to reserve, with the same choice between own string and
    // packed line as the second.
    size_t total = 0;
    for (int32_t i = 0; i < choiceCount_; ++i) {
        size_t length = 0;
        const auto idx = static_cast<size_t>(i);
        if (idx < choiceLines_.size() && choiceLines_[idx]) {
            total += choiceLines_[idx]->size() + 3;
        } else if (PackedLine(i, &length)) {
            total += length;
        } else {
            total += 3;
        }
    }
    if (total == 0) return 2;
    std::string packed;
    try {
        packed.reserve(total);
        for (int32_t i = 0; i < choiceCount_; ++i) {
            size_t length = 0;
            const auto idx = static_cast<size_t>(i);
            if (idx < choiceLines_.size() && choiceLines_[idx]) {
                const std::string& text = *choiceLines_[idx];
                // A record is its total length, a zero byte, the text and a NUL: "Yes" becomes 6,
                // 0, 'Y', 'e', 's', 0.
                packed.push_back(static_cast<char>(text.size() + 3));
                packed.push_back(0);
                packed.append(text.c_str(), text.size() + 1);
            } else if (const uint8_t* line = PackedLine(i, &length)) {
                packed.append(reinterpret_cast<const char*>(line), length);
            } else {
                return 3;
            }
        }
        // Assigned after all lines are packed, so a failure leaves the page without choices
        // instead of with some of them.
        page->choices = std::make_shared<TextBlock>(packed.data(), packed.size());
    } catch (const std::bad_alloc&) {
        return 4;
    }
    page->choiceCount = choiceCount_;
    page->selectedChoice = choiceResult_;
    page->choiceMode = choiceMode_;
    page->choiceNumber = choiceNumber_;
    return 0;
}

int TextPrinterBase::LoadBacklogPage(int32_t i) {
    const BacklogPage* page = GetBacklogPage(i);
    if (!page) return 1;
    // Must come before the stale flag and the overwriting below, or the live message's choices
    // would be lost. When page i is the newest, it already carries them when it is copied.
    SaveChoicesToBacklog();
    choicesStale_ = true;
    // With the separate strings gone, the lines are taken from packedChoices_.
    for (auto& line : choiceLines_) line.reset();
    caption_ = page->caption;
    body_ = page->body;
    // Points into the block that body_ now shares, so body_ has to be set first and keeps the text
    // alive.
    read_ = body_ ? body_->Data() : nullptr;
    packedChoices_ = page->choices;
    choiceCount_ = page->choiceCount;
    choiceResult_ = page->selectedChoice;
    kind_ = page->kind;
    number_ = page->number;
    readBefore_ = IsMessageRead(kind_, number_);
    choiceMode_ = page->choiceMode;
    choiceNumber_ = page->choiceNumber;
    shownPage_ = i;
    // Called last, when all fields describe the new message.
    OnTextSet();
    return 0;
}

int TextPrinterBase::ShowBacklogOldest() { return pageCount_ > 0 ? LoadBacklogPage(0) : -1; }

int TextPrinterBase::ShowBacklogNewest() { return pageCount_ > 0 ? LoadBacklogPage(pageCount_ - 1) : -1; }

int TextPrinterBase::ShowBacklogPrevious() {
    if (pageCount_ <= 0 || shownPage_ <= 0) return -1;
    return LoadBacklogPage(shownPage_ - 1);
}

int TextPrinterBase::ShowBacklogNext() {
    if (pageCount_ <= 0 || shownPage_ >= pageCount_ - 1) return -1;
    return LoadBacklogPage(shownPage_ + 1);
}

int TextPrinterBase::ShowBacklogPage(int32_t i) {
    if (pageCount_ <= 0) return -1;
    // The test for an empty backlog above is needed here, as clamp requires its upper bound not to
    // be below the lower.
    return LoadBacklogPage(std::clamp(i, 0, pageCount_ - 1));
}

int TextPrinterBase::ScrollBacklog(int32_t delta) {
    if (pageCount_ <= 0) return -1;
    // Added in 64 bits so that a large delta cannot overflow. With 10 pages and page 7 shown, a
    // delta of 5 gives 12 and stops at page 9.
    const int64_t target = static_cast<int64_t>(shownPage_) + delta;
    return LoadBacklogPage(static_cast<int32_t>(std::clamp<int64_t>(target, 0, pageCount_ - 1)));
}

size_t TextPrinterBase::GetSaveSize() const {
    size_t size = 4;
    for (int32_t i = 0; i < pageCount_; ++i) {
        const BacklogPage* page = GetBacklogPage(i);
        if (!page) continue;
        // 15 is three text lengths of 4 bytes, 1 for the kind and 2 for the number; the 8 below is
        // 4 for the choice count, 1 each for selection and mode, and 2 for the number. A page with
        // a caption of 5, a body of 20 and no choices makes a block of 44 with the leading count.
        size += 15 + TextSize(page->caption) + TextSize(page->body);
        if (page->choices) size += page->choices->Size() + 8;
    }
    return size;
}

void TextPrinterBase::Save(std::vector<uint8_t>& out) const {
    // Collected first because the count is written ahead of the pages and must leave out empty
    // slots.
    std::vector<const BacklogPage*> pages;
    for (int32_t i = 0; i < pageCount_; ++i) {
        if (const BacklogPage* page = GetBacklogPage(i)) pages.push_back(page);
    }
    PutU32(out, static_cast<uint32_t>(pages.size()));
    for (const BacklogPage* page : pages) {
        PutText(out, page->caption);
        PutText(out, page->body);
        PutU8(out, page->kind);
        PutU16(out, static_cast<uint16_t>(page->number));
        PutText(out, page->choices);
        // Load decides by the choices' length whether these fields follow, so they go with
        // non-empty choices; SaveChoicesToBacklog refuses to store an empty block.
        if (page->choices) {
            PutU32(out, static_cast<uint32_t>(page->choiceCount));
            PutU8(out, page->selectedChoice);
            PutU8(out, page->choiceMode);
            PutU16(out, static_cast<uint16_t>(page->choiceNumber));
        }
    }
}

// With keep false the block is still read through, so the reader ends up behind it, but no page is
// kept. A broken block returns 1 and leaves the backlog empty.
int TextPrinterBase::Load(ByteReader* reader, bool keep) {
    if (!reader) return 1;
    ByteReader& r = *reader;
    const uint32_t n = r.U32();
    const bool store = keep && backlogCapacity_ > 0;
    // With 10 pages in the block and a capacity of 4, the first 6 are read and dropped and the
    // last 4 kept.
    const uint32_t kept = store ? std::min<uint32_t>(n, static_cast<uint32_t>(backlogCapacity_)) : 0;
    std::deque<std::unique_ptr<BacklogPage>> pages;
    try {
        for (uint32_t i = 0; i < n && r.Ok(); ++i) {
            auto page = std::make_unique<BacklogPage>();
            if (!ReadText(r, &page->caption) || !ReadText(r, &page->body)) break;
            page->kind = r.U8();
            page->number = r.I16();
            if (!ReadText(r, &page->choices)) break;
            if (page->choices) {
                page->choiceCount = r.I32();
                page->selectedChoice = r.U8();
                page->choiceMode = r.U8();
                page->choiceNumber = r.I16();
            }
            // Only the newest pages that fit the ring are kept.
            if (i >= n - kept) pages.push_back(std::move(page));
        }
    } catch (const std::bad_alloc&) {
        ClearBacklog();
        return 1;
    }
    ClearBacklog();
    if (!r.Ok()) return 1;
    try {
        if (ring_.size() < pages.size()) ring_.resize(pages.size());
    } catch (const std::bad_alloc&) {
        return 1;
    }
    // The oldest page goes to slot 0, which agrees with SlotOf for the position set below: the
    // page count, or 0 when the ring is full.
    for (size_t i = 0; i < pages.size(); ++i) ring_[i] = std::move(pages[i]);
    pageCount_ = static_cast<int32_t>(pages.size());
    position_ = pageCount_ == backlogCapacity_ ? 0 : pageCount_;
    shownPage_ = pageCount_ > 0 ? pageCount_ - 1 : 0;
    return 0;
}

}  // namespace pmk
