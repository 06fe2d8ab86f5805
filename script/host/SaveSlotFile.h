#pragma once
// Save slot files: a thumbnail, a title and an excerpt for the load screen,
// then the game state, packed when packing pays. Files are built and parsed
// whole in memory so that a load checks everything before anything changes
// and a save replaces the old file only once the new one is complete.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pmk {

class ImageSurface;

struct SaveSlotHeader {
    static constexpr uint32_t kMagic = 0x3045444E;  // "NDE0"
    static constexpr int kThumbWidth = 98;
    static constexpr int kThumbHeight = 55;
    static constexpr size_t kThumbBytes = kThumbWidth * kThumbHeight * 3;
    static constexpr size_t kTitleOffset = 8 + kThumbBytes;
    static constexpr size_t kTitleBytes = 44;
    static constexpr size_t kExcerptOffset = kTitleOffset + kTitleBytes;
    static constexpr size_t kExcerptBytes = 144;
    static constexpr size_t kReservedOffset = kExcerptOffset + kExcerptBytes;
    static constexpr size_t kStoredSizeOffset = kReservedOffset + 1;
    static constexpr size_t kStateOffset = kStoredSizeOffset + 9;
    static constexpr size_t kMaxTitle = 40;
    // The title field's last bytes lie after its NUL, where readers never look: an automatic
    // save's place in the order of its kind's saves, two bytes, and a byte that checks them.
    static constexpr size_t kSequenceOffset = kTitleOffset + kMaxTitle + 1;
    // A state never unpacks to more than this: a larger size is a broken file.
    static constexpr uint32_t kMaxUnpacked = 64u << 20;

    // Rows top first, three bytes per pixel: blue, green, red.
    std::array<uint8_t, kThumbBytes> thumbnail{};
    std::string title;    // written cut to 40 bytes
    std::string excerpt;  // written cut to 143 bytes; CutSaveExcerpt gives at most 139
    uint8_t reserved = 0;
    // An automatic save's place in its kind's order, counting round past 65535 to 1; 0 for none
    // (other saves, and saves written before the place was kept).
    uint16_t sequence = 0;
};

// A 32-bit picture averaged down into the thumbnail's cells.
void ScaleIntoThumbnail(const ImageSurface& image, SaveSlotHeader* header);

// The prepared thumbnail "SYS\_<name>" for a background name (its last path
// element), scaled into the header: false when there is no name or no such image.
bool LoadPreparedThumbnail(const char* backgroundName, SaveSlotHeader* header);

// The excerpt a save keeps of a text: characters while a budget of 140 bytes
// stays above 0, never half a two-byte character.
std::string CutSaveExcerpt(const char* text);
// Lines of at most 34 bytes (a "\n" starts one too), four lines at most.
std::string WrapSaveExcerpt(const std::string& excerpt);

// A whole slot file; the state is LZSS-packed when that makes it smaller.
std::vector<uint8_t> BuildSaveFile(const SaveSlotHeader& header, std::span<const uint8_t> state);
// 0; 3 bad magic, a stored size past the file, an unpacked size over the
// limit, a bad checksum or packing; 5 a format word other than 0. header and
// state may be null; nothing is written to them on failure.
int ParseSaveFile(std::span<const uint8_t> file, SaveSlotHeader* header, std::vector<uint8_t>* state);
// The header alone: 0, or 3 for a bad magic or a file too short for it.
int ParseSaveHeader(std::span<const uint8_t> file, SaveSlotHeader* header);

// "2004/01/04(日) 09:05", weekday 0 Sunday.
std::string FormatSaveDate(int year, int month, int day, int weekday, int hour, int minute);
// 『title』, the separator (0 a space, 1 "\n", else "\r\n"), 【記録日時 date】.
std::string SaveSlotComment(const std::string& title, int separatorKind, const std::string& date);

// The slot files of one save folder and the automatic slot counters of the
// application's settings block (null: counters fixed at their first values).
class SaveSlots {
public:
    static constexpr size_t kNextAutoSlot10 = 177;
    static constexpr size_t kNextAutoSlot11 = 178;
    static constexpr size_t kLastAutoSlot10 = 187;
    static constexpr size_t kLastAutoSlot11 = 188;
    static constexpr size_t kSaveWritten = 186;

    SaveSlots(std::string folder, uint8_t* settings) : folder_(std::move(folder)), settings_(settings) {}

    // The path "<folder>DATAkkss.SAV"; empty for a negative kind or slot.
    std::string Path(int kind, int slot) const;
    // 0; 3 no such file or a negative slot of a kind without automatic
    // slots; a negative slot of kind 10 or 11 names the newest automatic
    // file (none: 1 or 2).
    int MakeSaveFileName(std::string* out, int kind, int slot) const;
    // The slot a save goes to: a negative slot of kind 10 or 11 names the
    // next automatic one; other negative slots -1. Nothing moves.
    int SlotFor(int kind, int slot) const;
    // The place the next automatic save of the kind takes: after the newest in its ring.
    uint16_t NextSequence(int kind) const;
    // SlotFor, and a negative slot advances the counter past the one taken.
    int TakeSlot(int kind, int slot);
    // After a save was written: the last automatic slots and the written flag.
    void NoteWritten(int kind, int slot);
    // Once the save to SLOT is whole on disk: the counter moves past it (an
    // automatic save) and the save is noted. True when a field changed.
    bool CommitWritten(int kind, int slot, bool automatic);

    // The slot resolved as MakeSaveFileName does (a negative slot of kind 10 or 11: the newest
    // automatic file), its file checked whole as a load reads it: 0 (path, and the comment
    // with the separator kind when asked, out); -1 no such file; 3 it cannot be read or is
    // damaged (cut short, empty, a bad checksum). The file is left as it is.
    int CheckSaveFile(int kind, int slot, int separatorKind, std::string* path, std::string* comment) const;
    // 0; 1 null output; -1 no such file; 2 open failed; 3 bad magic.
    int ReadSlotComment(std::string* out, int kind, int slot, int separatorKind) const;
    // The header and the date text; 0, -1 no such file, 2 open failed, 3 bad magic.
    int ReadSlotHeader(int kind, int slot, SaveSlotHeader* header, std::string* date) const;
    // The file written anew with the excerpt replaced: 0; -1 no such file;
    // 1 open or write failed; 2 bad magic.
    int UpdateSlotExcerpt(int kind, int slot, const char* text);
    // 0; 1 no such source; 3 the copy failed.
    int CopySaveFile(int kind, int slot, int newKind, int newSlot);
    // 0; 1 no such file; 2 the delete failed.
    int DeleteSaveFile(int kind, int slot);

    const std::string& Folder() const { return folder_; }

private:
    // The automatic slot of kind 10 or 11 the next save takes.
    int NextAutoSlot(int kind) const;
    // The ring's slot whose save has the newest place (put in *place), -1 when none has one.
    int NewestNumberedSlot(int kind, uint16_t* place = nullptr) const;
    void AdvanceCounter(int kind, int slot);
    // The slot MakeSaveFileName names, or -1 with its code in *code.
    int ResolveSlot(int kind, int slot, int* code) const;
    uint8_t Setting(size_t offset, uint8_t fallback) const { return settings_ ? settings_[offset] : fallback; }
    void SetSetting(size_t offset, uint8_t v) {
        if (settings_) settings_[offset] = v;
    }

    std::string folder_;
    uint8_t* settings_;
};

// Reads a whole file: 0, 1 it cannot be opened or read, 2 too large.
int ReadWholeSaveFile(const std::string& path, std::vector<uint8_t>* out);
bool SaveFileExists(const std::string& path);

}  // namespace pmk
