/*
 * Splits a message record into a caption and a body, hands the body out token by token, and keeps
 * the list of choices that goes with it. SetText runs the parser, files the message in the backlog
 * and puts the reader at the start of the new body. The token functions then share one position,
 * read_, which points into body_ and has to be reset whenever the body is replaced. Choices live
 * in two forms, the packed lines of a record and separate strings per slot, and GetChoice looks at
 * the strings first. New text does not erase the old choices but marks them stale, so they stay
 * readable until the next list begins.
 */
#include "text_ui/text/TextPrinterBase.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/core/ArgCursor.h"
#include "platform/text/ShiftJis.h"

namespace pmk {

namespace {

constexpr size_t kSubstitutionSize = 6;  // '%', flag, 32-bit address
constexpr size_t kGroupHead = 8;         // '[', NUL, 4-byte field, uint16 n

uint8_t U(char c) { return static_cast<uint8_t>(c); }

// Built byte by byte because the address sits at an odd place in the text, so it may be unaligned;
// 78 56 34 12 gives 0x12345678.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Bytes of the character at p: a lead byte takes its trail unless the trail is the NUL.
size_t CharLength(const char* p) { return platform::IsDBCSLeadByte(p[0]) && p[1] != 0 ? 2 : 1; }

// Cuts s to at most limit bytes without splitting a two-byte character.
void CutText(std::string& s, size_t limit) {
    if (s.size() <= limit) return;
    size_t i = 0;
    while (i < limit) {
        const size_t n = platform::IsDBCSLeadByte(s[i]) && i + 1 < s.size() ? 2 : 1;
        // With a limit of 252 and 251 bytes taken, a two-byte character no longer fits and the
        // text ends at 251.
        if (i + n > limit) break;
        i += n;
    }
    s.resize(i);
}

}  // namespace

// Allocates one byte more than size, so End() itself may be read and yields NUL, even for an empty
// block.
TextBlock::TextBlock(const char* data, size_t size) : bytes_(new char[size + 1]), size_(size) {
    if (size) std::memcpy(bytes_.get(), data, size);
    bytes_[size] = 0;
}

TextPrinterBase::TextPrinterBase() = default;

TextPrinterBase::~TextPrinterBase() = default;

bool TextPrinterBase::IsMessageRead(uint8_t, int16_t) { return false; }
void TextPrinterBase::MarkMessageRead(uint8_t, int16_t) {}
void TextPrinterBase::OnTextSet() {}

// p stands on the '%', and the caller has checked that six bytes are there: the flag is p[1] and
// the address starts at p[2].
void TextPrinterBase::AppendSubstitution(const uint8_t* p, std::string& out, size_t limit) const {
    if (!resolver_) return;
    const auto s = resolver_->Resolve(p[1], Le32(p + 2));
    if (!s) return;
    // find gives npos when there is no NUL, and min turns that into the full length.
    const std::string_view text = s->substr(0, std::min(s->find('\0'), s->size()));
    out.append(text.substr(0, std::min(text.size(), limit)));
}

int TextPrinterBase::SetText(const uint8_t* record, size_t size) {
    // Disabled text leaves the current message, the reader and the choices untouched.
    if (!textEnabled_) return -1;
    int r = 1;
    if (record && size >= 3) {
        kind_ = record[0];
        number_ = static_cast<int16_t>(Le16(record + 1));
        // Asked before the reader can mark the message, so WasReadBefore keeps telling how it
        // stood when the text was set.
        readBefore_ = IsMessageRead(kind_, number_);
        r = ParseText(record + 3, size - 3);
    } else {
        caption_.reset();
        body_.reset();
    }
    // The results of both backlog calls are ignored: a backlog that is off or out of memory does
    // not make SetText fail.
    if (r == 0) {
        SaveChoicesToBacklog();  // the previous message's choices go to its page
        AddBacklogPage();
    }
    // The old position pointed into the body just released, so it must be replaced even when
    // parsing failed; without a body it becomes null.
    read_ = body_ ? body_->Data() : nullptr;
    choicesStale_ = true;
    OnTextSet();
    return r;
}

// Expects '#', caption, '$', body, where the caption part is optional. "#Ann$Hello" gives a
// caption block of 4 bytes and a body block of 6, both counting their NUL.
int TextPrinterBase::ParseText(const uint8_t* text, size_t size) {
    caption_.reset();
    body_.reset();
    const uint8_t* p = text;
    const uint8_t* end = text + size;
    const uint8_t* bodyStart = p;

    if (p < end && *p == '#') {
        std::string caption;
        ++p;
        while (p < end && *p != 0 && *p != '$') {
            if (*p == '%') {
                // A substitution cut off by the record's end ends the caption, since its address
                // bytes are incomplete.
                if (static_cast<size_t>(end - p) < kSubstitutionSize) {
                    p = end;
                    break;
                }
                AppendSubstitution(p, caption);
                // The address is stepped over as a whole, because one of its bytes may equal 0 or
                // '$' and would otherwise end the caption.
                p += kSubstitutionSize;
            } else if (platform::IsDBCSLeadByte(*p) && end - p > 1 && p[1] != 0) {
                caption.append(reinterpret_cast<const char*>(p), 2);
                p += 2;
            } else {
                caption.push_back(static_cast<char>(*p++));
            }
        }
        // The NUL counts in the size, so "#$" yields an empty caption of size 1 and not a null
        // one.
        caption.push_back('\0');
        // The whole run of '$' and '&' behind the caption is dropped, so the body does not open
        // with a wait or a page end.
        if (p < end && *p == '$') {
            while (p < end && (*p == '$' || *p == '&')) ++p;
            bodyStart = p;
        } else {
            // No '$' after the caption: there is no body, rather than one past the text's end.
            bodyStart = end;
        }
        try {
            caption_ = std::make_shared<TextBlock>(caption.data(), caption.size());
        } catch (const std::bad_alloc&) {
            return 1;
        }
    }

    std::string body;
    const uint8_t* q = bodyStart;
    bool ended = false;
    auto copy = [&](size_t n) {
        body.append(reinterpret_cast<const char*>(q), n);
        q += n;
    };
    while (q < end) {
        const size_t left = static_cast<size_t>(end - q);
        const uint8_t b = *q;
        if (b == 0) {
            // The NUL is kept as part of the body's size; whatever follows it in the record is
            // dropped.
            copy(1);
            ended = true;
            break;
        }
        if (b == '%') {
            if (left < kSubstitutionSize) break;
            // The inserted text joins the body before tokens are read, so a '$' inside it later
            // acts as a wait.
            AppendSubstitution(q, body);
            q += kSubstitutionSize;
        } else if (b == '[' && left > 1 && q[1] == 0) {
            // A data group is copied as it stands; one that runs past the record is cut there and
            // the reader refuses it.
            size_t n = left;
            // The group's length is the 8-byte head plus n, so n = 4 takes 12 bytes. It is copied
            // in one go because its data may contain 0 or '%'.
            if (left >= kGroupHead) n = std::min(left, kGroupHead + Le16(q + 6));
            copy(n);
        } else if (b == '<' && left > 1 && q[1] == '<') {
            // Taken as a pair, so that in '<<"' the second '<' does not open a quoted string.
            copy(2);
        } else if (b == '<' && left > 1 && q[1] == '"') {
            copy(2);
            // Quoted strings are copied unexpanded: a '%' in here stays a plain character.
            while (q < end && *q != 0 && *q != '"') {
                copy(platform::IsDBCSLeadByte(*q) && end - q > 1 && q[1] != 0 ? 2 : 1);
            }
            if (q < end && *q == '"') copy(end - q > 1 && q[1] == '>' ? 2 : 1);
        } else if (platform::IsDBCSLeadByte(b) && left > 1 && q[1] != 0) {
            // A Shift-JIS trail byte can equal '[', as in 0x83 0x5B, and must not be tested as the
            // start of a group.
            copy(2);
        } else {
            copy(1);
        }
    }
    if (!ended) body.push_back('\0');
    try {
        body_ = std::make_shared<TextBlock>(body.data(), body.size());
    } catch (const std::bad_alloc&) {
        return 2;
    }
    return 0;
}

// Returns the size even when nothing is copied, so a null buffer serves to ask for it. For the
// caption "Ann\Bob" part 0 gives 8, parts 1 and 2 give 4 and part 3 gives 0. Without a body the
// result is 0, whatever the caption; with one, part 0 of a missing caption gives 1, the bare NUL.
int32_t TextPrinterBase::GetTextPart(int32_t n, char* buffer, size_t capacity) const {
    if (!body_ || n < 0) return 0;
    const char* caption = caption_ ? caption_->Data() : "";
    const char* start = caption;
    const char* stop = caption + std::strlen(caption);
    if (n > 0) {
        const char* p = caption;
        int32_t part = 1;
        start = p;
        while (true) {
            if (*p == 0 || *p == '\\') {
                if (part == n) {
                    stop = p;
                    break;
                }
                if (*p == 0) return 0;
                ++part;
                start = ++p;
                continue;
            }
            // Steps by whole characters, since a trail byte can equal the backslash, as in 0x83
            // 0x5C, and would split the caption in the wrong place.
            p += CharLength(p);
        }
        if (stop == start) return 0;
    }
    const size_t size = static_cast<size_t>(stop - start) + 1;
    if (buffer && size <= capacity) {
        std::memcpy(buffer, start, size - 1);
        buffer[size - 1] = 0;
    }
    return static_cast<int32_t>(size);
}

// readBefore_ is not updated here, so MarkMessageRead may be called several times for one message,
// for instance at a page end and again at the text end.
void TextPrinterBase::MarkRead() {
    if (!readBefore_) MarkMessageRead(kind_, number_);
}

// Swallows one backslash directly behind a command, quoted string or data group, so it is not
// handed out as a character. read_ must already stand behind that item.
void TextPrinterBase::SkipBackslash() {
    if (read_ < body_->End() && *read_ == '\\') ++read_;
}

// For <"abc"> the text starts at p + 2, the closing quote is at p + 5 and reading goes on at p +
// 7. An empty string, or a quote without '>' right behind it, is malformed and leaves read_ and
// the last string alone. The string is copied, so it outlives the body.
int TextPrinterBase::ReadQuoted(const char* p) {
    const char* end = body_->End();
    const char* start = p + 2;
    const char* q = start;
    while (q < end && *q != 0 && *q != '"') q += CharLength(q);
    if (q >= end || *q != '"' || q == start || q[1] != '>') return kTokenMalformed;
    quoted_.assign(start, q);
    hasQuoted_ = true;
    read_ = q + 2;
    SkipBackslash();
    return kTokenQuoted;
}

int TextPrinterBase::ReadCommand(const char* p) {
    ArgCursor cursor(p + 1);  // the body ends in a NUL, which the cursor never passes
    int c = cursor.SkipSeparators();
    // "<>" is a valid command without a number; commandValue_ then keeps the value of an earlier
    // command.
    if (c != '>') {
        int32_t value = 0;
        if (cursor.ReadInteger(&value) != 0) return kTokenMalformed;
        if (cursor.SkipSeparators() != '>') return kTokenMalformed;
        // Stored after the closing '>' has been found, so a malformed command does not disturb the
        // previous value.
        commandValue_ = value;
    }
    read_ = cursor.Position() + 1;
    if (read_ > body_->End()) return kTokenMalformed;
    SkipBackslash();
    return kTokenCommand;
}

// An empty group has length 8, which leaves 0 free to mean that the group does not fit. With n = 4
// and 10 bytes left, 12 is too long and the result is 0.
size_t TextPrinterBase::GroupLength(const char* p) const {
    const size_t left = static_cast<size_t>(body_->End() - p);
    if (left < kGroupHead) return 0;
    const size_t n = kGroupHead + Le16(reinterpret_cast<const uint8_t*>(p) + 6);
    return n <= left ? n : 0;
}

int TextPrinterBase::ReadDataGroup(const char* p) {
    const size_t n = GroupLength(p);
    if (!n) return kTokenMalformed;
    // Points into the body, past the '[' and its NUL, so it holds good no longer than that body
    // does.
    dataGroup_ = reinterpret_cast<const uint8_t*>(p) + 2;
    read_ = p + n;
    SkipBackslash();
    return kTokenDataGroup;
}

// A character token carries no data: the character is what lies between the read position before
// and after the call. At the NUL the position does not move, so further calls report the text end
// again.
int TextPrinterBase::NextToken() {
    if (!body_ || !read_) return kTokenMalformed;
    const char* p = read_;
    const char* end = body_->End();
    switch (U(*p)) {
    case 0:
        MarkRead();
        return kTokenTextEnd;
    case '$':
        read_ = p + 1;
        // The look-ahead does not consume what follows. For "$&" this call returns
        // kTokenWaitPageEnd and the next one kTokenPageEnd; a final '$' is followed by
        // kTokenTextEnd in the same way.
        if (p[1] == 0) {
            MarkRead();
            return kTokenWaitTextEnd;
        }
        if (p[1] == '&') {
            MarkRead();
            return kTokenWaitPageEnd;
        }
        return kTokenWait;
    case '&':
        read_ = p + 1;
        MarkRead();
        return kTokenPageEnd;
    case '<':
        if (p[1] == '<') {
            read_ = p + 2;
            return kTokenCharacter;
        }
        return p[1] == '"' ? ReadQuoted(p) : ReadCommand(p);
    case '[':
        if (p + 1 < end && p[1] == 0) return ReadDataGroup(p);
        // '[' goes with the character after it.
        read_ = p + 1 + (p[1] != 0 && p + 1 < end ? CharLength(p + 1) : 0);
        return kTokenCharacter;
    default:
        read_ = p + CharLength(p);
        return kTokenCharacter;
    }
}

// Ends because a character token advances the position and the closing NUL is not a character. A
// malformed item puts the reader back where the skip began, not at the bad item.
int TextPrinterBase::SkipToNextToken() {
    const char* start = read_;
    for (;;) {
        const int r = NextToken();
        if (r == kTokenCharacter) continue;
        if (r == kTokenMalformed) read_ = start;
        return r;
    }
}

// Unlike SkipToNextToken this runs past '$' as if it were a character. With n = 1, ab<"x">$<"y">
// passes over the first string, reads "y" and returns 3.
int TextPrinterBase::NextCommand(int32_t n) {
    if (!body_ || !read_) return -1;
    const char* start = read_;
    const char* end = body_->End();
    const char* p = read_;
    // ReadQuoted, ReadCommand and ReadDataGroup work on read_, so a failure has to restore the
    // position saved on entry.
    auto fail = [&] {
        read_ = start;
        return -1;
    };
    while (true) {
        const uint8_t b = U(*p);
        if (b == 0) {
            read_ = p;
            MarkRead();
            return 2;
        }
        if (b == '&') {
            read_ = p + 1;
            MarkRead();
            return 1;
        }
        if (b == '<' && p[1] == '<') {
            p += 2;
        } else if (b == '<') {
            if (n != 0) {
                // An item passed over is not parsed, so commandValue_ and the quoted string stay
                // as they were.
                const char* q = p + 1;
                while (q < end && *q != 0 && *q != '>') ++q;
                if (q >= end || *q != '>') return fail();
                p = q + 1;
                --n;
                continue;
            }
            read_ = p;
            const int r = p[1] == '"' ? ReadQuoted(p) : ReadCommand(p);
            if (r == kTokenMalformed) return fail();
            // These codes are NextCommand's own and differ from the token values 6 and 7.
            return r == kTokenQuoted ? 3 : 4;
        } else if (b == '[' && p + 1 < end && p[1] == 0) {
            if (n == 0) {
                read_ = p;
                if (ReadDataGroup(p) == kTokenMalformed) return fail();
                return 8;
            }
            const size_t length = GroupLength(p);
            if (!length) return fail();
            // Jumps by the stored length, because the group's data may contain 0 or '&', which
            // would look like an end.
            p += length;
            --n;
        } else if (b == '[') {
            p += 1 + (p + 1 < end && p[1] != 0 ? CharLength(p + 1) : 0);
        } else {
            p += CharLength(p);
        }
    }
}

bool TextPrinterBase::SetReadPointer(const char* p) {
    // End() itself is accepted: the NUL kept there reads as the end of the text.
    if (!body_ || p < body_->Data() || p > body_->End()) return false;
    read_ = p;
    return true;
}

// ---- Choices ----

int TextPrinterBase::SetChoices(const uint8_t* record, size_t size) {
    if (!choicesEnabled_) return -1;
    if (NewestPageHoldsChoices()) return -2;
    // Comes after the refusals, which leave the list alone, and before the fields are set, since
    // it resets choiceMode_. A missing or short record therefore still empties the list.
    ClearChoices();
    if (!record || size < 5) return 1;
    choiceMode_ = record[0];
    choiceNumber_ = static_cast<int16_t>(Le16(record + 1));
    storedChoiceCount_ = record[3];
    const bool substituted = record[4] != 0;
    // Lines beyond the capacity are dropped while storedChoiceCount_ keeps the record's number: 10
    // lines with a capacity of 8 give 8 and 10. A negative capacity counts as 0.
    const int32_t count = std::min<int32_t>(record[3], std::max(choiceCapacity_, 0));

    // Only whole lines of the record are kept; a line cut by the record's end and the ones
    // after it read as lines without text.
    const uint8_t* lines = record + 5;
    const uint8_t* end = record + size;
    const uint8_t* p = lines;
    for (int32_t i = 0; i < count; ++i) {
        // A line's first byte is its whole length, itself included. Below 3 there is no room for
        // length, flag and one text byte, and a 0 would keep the walk on the same spot.
        if (end - p < 3 || p[0] < 3 || p[0] > end - p) break;
        p += p[0];
    }
    try {
        if (choiceLines_.size() < static_cast<size_t>(count)) choiceLines_.resize(static_cast<size_t>(count));
        if (p > lines) packedChoices_ = std::make_shared<TextBlock>(reinterpret_cast<const char*>(lines), p - lines);
        choiceCount_ = count;
        if (substituted && packedChoices_) {
            for (int32_t i = 0; i < count; ++i) {
                size_t length = 0;
                const uint8_t* line = PackedLine(i, &length);
                // The line's own flag must be set as well as the record's. Other lines get no
                // string here and are read from the packed list.
                if (!line || line[1] == 0) continue;
                std::string text;
                for (size_t k = 2; k < length && line[k] != 0;) {
                    // A substitution cut off by the line's end is copied as plain characters
                    // instead of ending the text.
                    if (line[k] == '%' && length - k >= kSubstitutionSize) {
                        AppendSubstitution(line + k, text);
                        k += kSubstitutionSize;
                    } else {
                        text.push_back(static_cast<char>(line[k++]));
                    }
                }
                // A packed line's length byte holds at most 252 text bytes.
                CutText(text, kMaxChoiceText);
                choiceLines_.at(static_cast<size_t>(i)) = std::make_unique<std::string>(std::move(text));
            }
        }
    } catch (const std::bad_alloc&) {
        ClearChoices();
        return 1;
    }
    return 0;
}

int TextPrinterBase::AddChoice(const char* text) {
    if (!choicesEnabled_) return -1;
    if (!text) return 1;
    if (NewestPageHoldsChoices()) return -2;
    // Done before the capacity check, or a full list left from the previous message would refuse
    // the first new line.
    if (choicesStale_) ClearChoices();
    if (choiceCount_ >= choiceCapacity_) return 2;
    if (std::strlen(text) > kMaxChoiceText) return 3;
    try {
        const auto slot = static_cast<size_t>(choiceCount_);
        if (choiceLines_.size() <= slot) choiceLines_.resize(slot + 1);
        choiceLines_[slot] = std::make_unique<std::string>(text);
    } catch (const std::bad_alloc&) {
        return 4;
    }
    // Raised once the string is in place, so running out of memory adds no line.
    ++choiceCount_;
    return 0;
}

const uint8_t* TextPrinterBase::PackedLine(int32_t n, size_t* length) const {
    if (!packedChoices_ || n < 0) return nullptr;
    const auto* p = reinterpret_cast<const uint8_t*>(packedChoices_->Data());
    const auto* end = p + packedChoices_->Size();
    for (int32_t i = 0;; ++i) {
        if (end - p < 3 || p[0] < 3 || p[0] > end - p) return nullptr;
        if (i == n) {
            *length = p[0];
            return p;
        }
        p += p[0];
    }
}

const char* TextPrinterBase::GetChoice(int32_t n) const {
    if (n < 0 || n >= choiceCount_) return nullptr;
    // Strings come first, because a substituted line also exists in the packed list with its
    // substitution unexpanded. The pointer returned lasts until the list is changed or cleared.
    if (static_cast<size_t>(n) < choiceLines_.size() && choiceLines_[static_cast<size_t>(n)]) {
        return choiceLines_[static_cast<size_t>(n)]->c_str();
    }
    size_t length = 0;
    const uint8_t* line = PackedLine(n, &length);
    // A line's text must end inside the line.
    if (!line || !std::memchr(line + 2, 0, length - 2)) return nullptr;
    return reinterpret_cast<const char*>(line + 2);
}

int TextPrinterBase::CopyChoice(int32_t n, char* buffer, size_t size) const {
    if (n < 0 || n >= choiceCount_) return 1;
    const char* text = GetChoice(n);
    if (!text) return 2;
    // "Yes" needs 4 bytes; a smaller buffer is left unwritten.
    const size_t need = std::strlen(text) + 1;
    if (!buffer || size < need) return 3;
    std::memcpy(buffer, text, need);
    return 0;
}

void TextPrinterBase::SetChoiceResult(uint8_t value) {
    // Once the choices have gone to the backlog the answer belongs to their page, and
    // choiceResult_ keeps its old value.
    if (NewestPageHoldsChoices()) {
        NewestPage()->selectedChoice = value;
    } else {
        choiceResult_ = value;
    }
}

bool TextPrinterBase::SetChoiceCapacity(int32_t n) {
    // The list is emptied even when the capacity stays the same.
    ClearChoices();
    if (n != choiceCapacity_) {
        // Slots are made as lines arrive, so a large capacity costs nothing until it is used.
        choiceLines_.clear();
        choiceLines_.shrink_to_fit();
        choiceCapacity_ = n;
    }
    return true;
}

void TextPrinterBase::ClearChoices() {
    // Frees the strings but keeps the slots for the next list. The choice number, the stored count
    // and the result are not reset here.
    for (auto& line : choiceLines_) line.reset();
    choiceCount_ = 0;
    choicesStale_ = false;
    choiceMode_ = 2;
    packedChoices_.reset();
}

void TextPrinterBase::Clear() {
    caption_.reset();
    body_.reset();
    // read_ and dataGroup_ point into the body and must not outlast it. The message's kind and
    // number and the last command value remain.
    read_ = nullptr;
    quoted_.clear();
    hasQuoted_ = false;
    dataGroup_ = nullptr;
    ClearBacklog();
    ClearChoices();
}

}  // namespace pmk
