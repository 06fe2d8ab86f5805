#pragma once
// The message the main script is showing: a compiled message record split into
// caption and body, a reader that walks the body token by token for whoever
// draws it, the selectable lines offered with it, and the backlog of earlier
// messages with its save block. It draws nothing.
//
// Texts are always copied out of the record: the record lives in a script
// module that may be unloaded while its message is still shown, and a copy
// bounded by the record's extent keeps every token read inside it. Caption,
// body and packed choice lists are shared with the backlog pages, so dropping
// a page never pulls the current text from under the reader.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ByteReader.h"
#include "text_ui/text/ScriptStringResolver.h"

namespace pmk {

// Bytes with one NUL kept after them, so a reader that stops at NUL never leaves the block.
class TextBlock {
public:
    // Throws std::bad_alloc.
    TextBlock(const char* data, size_t size);
    const char* Data() const { return bytes_.get(); }
    // The logical size (a text's own NUL included), without the guard.
    size_t Size() const { return size_; }
    const char* End() const { return bytes_.get() + size_; }

private:
    std::unique_ptr<char[]> bytes_;
    size_t size_;
};
using SharedText = std::shared_ptr<const TextBlock>;

struct BacklogPage {
    SharedText caption;  // null when the message had none
    SharedText body;
    SharedText choices;  // packed choice lines, null when none were saved
    int32_t choiceCount = 0;
    uint8_t selectedChoice = 0;
    uint8_t kind = 0;
    int16_t number = 0;
    uint8_t choiceMode = 2;
    int16_t choiceNumber = 0;
};

// Token kinds of NextToken and SkipToNextToken.
enum TextToken : int {
    kTokenMalformed = -1,
    kTokenCharacter = 0,
    kTokenWait = 1,
    kTokenWaitPageEnd = 2,
    kTokenWaitTextEnd = 3,
    kTokenPageEnd = 4,
    kTokenTextEnd = 5,
    kTokenQuoted = 6,
    kTokenCommand = 7,
    kTokenDataGroup = 8,
};

class TextPrinterBase {
public:
    // An added choice line holds at most this many bytes before its NUL.
    static constexpr size_t kMaxChoiceText = 252;

    TextPrinterBase();
    virtual ~TextPrinterBase();
    TextPrinterBase(const TextPrinterBase&) = delete;
    TextPrinterBase& operator=(const TextPrinterBase&) = delete;

    // The read marks: none is kept here (never read); a derived printer connects them to the script's bits.
    virtual bool IsMessageRead(uint8_t kind, int16_t number);
    virtual void MarkMessageRead(uint8_t kind, int16_t number);
    // The backlog save block: size, written at the end of out, read back.
    virtual size_t GetSaveSize() const;
    virtual void Save(std::vector<uint8_t>& out) const;
    // 0; 1 without a reader or when the block runs past its end (the backlog is then empty).
    // Without keep the pages are passed over and the backlog emptied.
    virtual int Load(ByteReader* reader, bool keep);
    virtual void OnTextSet();  // after each new text; nothing to do here

    // Substitutions expand to nothing without a resolver.
    void SetResolver(const ScriptStringResolver* resolver) { resolver_ = resolver; }

    // A message record of size bytes (kind, int16 number, text). -1 text disabled;
    // 0; 1 no record or shorter than its head, or out of memory for the caption; 2 for the body.
    int SetText(const uint8_t* record, size_t size);
    // Size of caption part n with its NUL (0 the whole caption, n >= 1 the n-th '\'-separated part);
    // 0 when absent or empty. The part is copied only when buffer holds it; otherwise nothing is written.
    int32_t GetTextPart(int32_t n, char* buffer, size_t capacity) const;
    int NextToken();
    int SkipToNextToken();
    // 1 page end, 2 text end, 3 quoted string, 4 command, 8 data group, -1 no text or malformed
    // (the reader then stays where it was); n commands and groups are passed over first.
    int NextCommand(int32_t n);

    // A choice record of size bytes. 0; -1 choices disabled; -2 the newest backlog page holds
    // choices; 1 no record or out of memory (the list is cleared).
    int SetChoices(const uint8_t* record, size_t size);
    // 0; -1 disabled; 1 null text; -2 as SetChoices; 2 list full; 3 longer than 252 bytes; 4 out of memory.
    int AddChoice(const char* text);
    const char* GetChoice(int32_t n) const;
    // 0; 1 n not below the count; 2 no text for it; 3 the buffer is smaller than the text with its NUL.
    int CopyChoice(int32_t n, char* buffer, size_t size) const;
    void SetChoiceResult(uint8_t value);
    // The choice record's number, as the script resets it.
    void SetChoiceNumber(int16_t number) { choiceNumber_ = number; }
    bool SetChoiceCapacity(int32_t n);
    void ClearChoices();
    void Clear();

    // Backlog.
    bool SetBacklogCapacity(int32_t n);
    void ClearBacklog();
    // 0; -1 backlog off or no capacity; 3 out of memory.
    int AddBacklogPage();
    // 0 (also when there is nothing to save); -1 backlog off or no pages; 2 nothing to
    // pack; 3 a line has no text; 4 out of memory.
    int SaveChoicesToBacklog();
    // 0; 1 when there is no such page.
    int LoadBacklogPage(int32_t i);
    int ShowBacklogOldest();
    int ShowBacklogNewest();
    int ShowBacklogPrevious();
    int ShowBacklogNext();
    int ShowBacklogPage(int32_t i);
    int ScrollBacklog(int32_t delta);

    // State read by derived printers and the natives.
    void SetTextEnabled(bool on) { textEnabled_ = on; }
    bool IsTextEnabled() const { return textEnabled_; }
    void SetChoicesEnabled(bool on) { choicesEnabled_ = on; }
    bool AreChoicesEnabled() const { return choicesEnabled_; }
    void SetBacklogEnabled(bool on) { backlogEnabled_ = on; }
    bool IsBacklogEnabled() const { return backlogEnabled_; }

    const char* Caption() const { return caption_ ? caption_->Data() : nullptr; }
    size_t CaptionSize() const { return caption_ ? caption_->Size() : 0; }
    const char* Body() const { return body_ ? body_->Data() : nullptr; }
    size_t BodySize() const { return body_ ? body_->Size() : 0; }
    const char* BodyEnd() const { return body_ ? body_->End() : nullptr; }
    const char* ReadPointer() const { return read_; }
    // Moves the reader inside the body (a position from ReadPointer); false elsewhere.
    bool SetReadPointer(const char* p);
    bool WasReadBefore() const { return readBefore_; }
    uint8_t MessageKind() const { return kind_; }
    int16_t MessageNumber() const { return number_; }
    // The last quoted string read; null when none was.
    const char* QuotedString() const { return hasQuoted_ ? quoted_.c_str() : nullptr; }
    int32_t CommandValue() const { return commandValue_; }
    // The last data group from its 4-byte field on: field, uint16 n, n bytes.
    const uint8_t* DataGroup() const { return dataGroup_; }

    int32_t ChoiceCapacity() const { return choiceCapacity_; }
    int32_t ChoiceCount() const { return choiceCount_; }
    bool ChoicesStale() const { return choicesStale_; }
    uint8_t ChoiceMode() const { return choiceMode_; }
    int16_t ChoiceNumber() const { return choiceNumber_; }
    uint8_t StoredChoiceCount() const { return storedChoiceCount_; }
    uint8_t ChoiceResult() const { return choiceResult_; }
    const TextBlock* PackedChoices() const { return packedChoices_.get(); }

    int32_t BacklogCapacity() const { return backlogCapacity_; }
    int32_t BacklogPageCount() const { return pageCount_; }
    int32_t ShownBacklogPage() const { return shownPage_; }
    // Page i from the oldest, null when there is none.
    const BacklogPage* GetBacklogPage(int32_t i) const;

private:
    int ParseText(const uint8_t* text, size_t size);
    void MarkRead();
    int ReadQuoted(const char* p);
    int ReadCommand(const char* p);
    int ReadDataGroup(const char* p);
    // Bytes of the data group at p, 0 when it runs past the body.
    size_t GroupLength(const char* p) const;
    void SkipBackslash();
    // Appends what a substitution names, at most limit bytes of it.
    void AppendSubstitution(const uint8_t* p, std::string& out, size_t limit = SIZE_MAX) const;
    // The n-th line of the packed list and its length, or null.
    const uint8_t* PackedLine(int32_t n, size_t* length) const;
    bool NewestPageHoldsChoices() const;
    int32_t SlotOf(int32_t i) const;
    BacklogPage* NewestPage() const;

    const ScriptStringResolver* resolver_ = nullptr;

    SharedText caption_;
    SharedText body_;
    bool readBefore_ = false;
    uint8_t kind_ = 0;
    int16_t number_ = 0;
    bool textEnabled_ = true;

    int32_t choiceCapacity_ = 8;
    std::vector<std::unique_ptr<std::string>> choiceLines_;
    int32_t choiceCount_ = 0;
    SharedText packedChoices_;
    bool choicesStale_ = false;
    uint8_t choiceMode_ = 2;
    int16_t choiceNumber_ = 0;
    uint8_t storedChoiceCount_ = 0;
    uint8_t choiceResult_ = 0;
    bool choicesEnabled_ = true;

    std::vector<std::unique_ptr<BacklogPage>> ring_;
    int32_t backlogCapacity_ = 0;
    int32_t position_ = 0;
    int32_t pageCount_ = 0;
    bool backlogEnabled_ = false;
    int32_t shownPage_ = 0;

    const char* read_ = nullptr;
    std::string quoted_;
    bool hasQuoted_ = false;
    int32_t commandValue_ = 0;
    const uint8_t* dataGroup_ = nullptr;
};

}  // namespace pmk
