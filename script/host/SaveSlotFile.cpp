/*
 * Packs a saved state and its header into the bytes of a slot file, checks and unpacks them again,
 * and picks the slot file that a kind and slot number mean. BuildSaveFile and ParseSaveFile mirror
 * each other's layout, so a change to one needs the same change in the other. A negative slot asks
 * for an automatic one, which kinds 10 and 11 alone provide, in rings that end at slot 9. An
 * automatic save takes NextSequence and SlotFor first, then writes the file, then calls
 * CommitWritten, so that the counter in the settings follows files already on disk.
 */
#include "script/host/SaveSlotFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "framework/core/ByteReader.h"
#include "framework/core/Lzss.h"
#include "framework/core/PathHelpers.h"
#include "graphics/ImageSurface.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileApi.h"
#include "platform/files/FindFile.h"
#include "platform/files/GlobalMemory.h"
#include "platform/text/ShiftJis.h"

namespace pmk {

namespace {

using H = SaveSlotHeader;

// Stores the low byte first, so 0x01020304 becomes 04 03 02 01. The vector must already reach at +
// 4, since nothing here grows it.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// A text field: the text cut to fit before the field's last byte, NUL-padded.
void PutField(std::vector<uint8_t>& out, size_t at, size_t field, const std::string& text) {
    // The padding is not written here: the NUL and the rest of the field come from the zeros
    // BuildSaveFile fills its buffer with.
    const size_t n = std::min(text.size(), field - 1);
    std::memcpy(out.data() + at, text.data(), n);
}

// A stored text ends at its NUL or at its field's end.
std::string FieldText(const uint8_t* p, size_t n) {
    const void* nul = std::memchr(p, 0, n);
    return std::string(reinterpret_cast<const char*>(p),
                       nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : n);
}

// The byte sum modulo 256, so 200 + 100 gives 44. It does not notice bytes that changed places.
uint8_t Checksum(const uint8_t* p, size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += p[i];
    return static_cast<uint8_t>(sum);
}

bool IsAutoKind(int kind) { return kind == 10 || kind == 11; }

// The first slot of a kind's ring of automatic slots.
int RingStart(int kind) { return kind == 10 ? 0 : 5; }

// The byte that tells a place apart from what other writers leave after the title's NUL.
uint8_t SequenceCheck(uint16_t sequence) {
    // For place 0x0102 this is 0x02 ^ 0x01 ^ 0xA5 = 0xA6.
    return static_cast<uint8_t>((sequence & 0xFF) ^ (sequence >> 8) ^ 0xA5);
}

// Place 0 stands for "none" and leaves the bytes as they are; SequenceIn also reads a stored 0 as
// none.
void PutSequence(std::vector<uint8_t>& out, uint16_t sequence) {
    if (sequence == 0) return;
    out[H::kSequenceOffset] = static_cast<uint8_t>(sequence);
    out[H::kSequenceOffset + 1] = static_cast<uint8_t>(sequence >> 8);
    out[H::kSequenceOffset + 2] = SequenceCheck(sequence);
}

// The place kept in a file's first bytes; 0 when it keeps none.
uint16_t SequenceIn(const uint8_t* header) {
    const auto sequence = static_cast<uint16_t>(header[H::kSequenceOffset] | header[H::kSequenceOffset + 1] << 8);
    return sequence != 0 && header[H::kSequenceOffset + 2] == SequenceCheck(sequence) ? sequence : 0;
}

// Whether place a comes after place b: they count round, and a ring's places lie close together.
bool Later(uint16_t a, uint16_t b) {
    // The 16-bit difference wraps with the counter: 2 after 65535 gives 3 and is later, while
    // 65535 against 2 gives 65533 and is not. Equal places give 0, so neither is later than the
    // other.
    const auto ahead = static_cast<uint16_t>(a - b);
    return ahead != 0 && ahead < 0x8000;
}

// The place the slot file keeps, read from its first bytes alone; 0 for none or no such file.
uint16_t FileSequence(const std::string& path) {
    const platform::HFILE f =
        platform::CreateFileA(path.c_str(), platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::OPEN_EXISTING, 0);
    if (f == platform::HFILE_ERROR) return 0;
    // Reading stops right after the check byte, which keeps a scan of a whole ring cheap. A
    // shorter file fails the length test below and counts as having no place.
    uint8_t header[H::kSequenceOffset + 3] = {};
    uint32_t read = 0;
    const bool ok = platform::ReadFile(f, header, sizeof header, &read) && read == sizeof header;
    platform::CloseHandle(f);
    uint32_t magic = 0;
    std::memcpy(&magic, header, 4);
    return ok && magic == H::kMagic ? SequenceIn(header) : 0;
}

// The file's last write time in 100 ns units; false when there is no such file.
bool WriteTime(const std::string& path, uint64_t* out) {
    platform::FILETIME t{};
    if (!platform::GetFileWriteTime(path.c_str(), &t)) return false;
    *out = uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime;
    return true;
}

}  // namespace

// Averages the block of source pixels that falls on each thumbnail pixel. The source must hold 4
// bytes a pixel; the first three are averaged and the fourth is dropped. An image without bits or
// with an empty size leaves the thumbnail unchanged.
void ScaleIntoThumbnail(const ImageSurface& image, SaveSlotHeader* header) {
    const int32_t w = image.GetWidth(), h = image.GetHeight();
    const uint8_t* bits = image.GetBits();
    const int32_t pitch = image.GetPitch();
    if (!bits || w <= 0 || h <= 0) return;
    uint8_t* out = header->thumbnail.data();
    for (int ty = 0; ty < H::kThumbHeight; ++ty) {
        const int32_t y0 = ty * h / H::kThumbHeight;
        const int32_t y1 = std::max(y0 + 1, (ty + 1) * h / H::kThumbHeight);
        for (int tx = 0; tx < H::kThumbWidth; ++tx, out += 3) {
            const int32_t x0 = tx * w / H::kThumbWidth;
            // An image twice as wide as the thumbnail gives column 5 the source columns 10 and 11.
            // At half the width, column 4 would run from 2 to 2; the max makes it 2 to 3, because
            // an empty block would come out black.
            const int32_t x1 = std::max(x0 + 1, (tx + 1) * w / H::kThumbWidth);
            uint64_t sum[3] = {};
            uint64_t n = 0;
            for (int32_t y = y0; y < y1 && y < h; ++y) {
                const uint8_t* row = bits + static_cast<ptrdiff_t>(y) * pitch;
                for (int32_t x = x0; x < x1 && x < w; ++x, ++n) {
                    for (int c = 0; c < 3; ++c) sum[c] += row[x * 4 + c];
                }
            }
            for (int c = 0; c < 3; ++c) out[c] = n ? static_cast<uint8_t>(sum[c] / n) : 0;
        }
    }
}

// Uses a ready-made picture in place of a rendered scene: the last part of the background's name,
// prefixed, so a leaf "room" loads "SYS\_room". False means there is no usable picture, and
// RenderCanvasThumbnail then renders the canvas.
bool LoadPreparedThumbnail(const char* backgroundName, SaveSlotHeader* header) {
    if (!backgroundName || !*backgroundName) return false;
    char leaf[260];
    if (!GetLastPathElement(backgroundName, leaf, sizeof leaf, false) || !leaf[0]) return false;
    const std::string name = std::string("SYS\\_") + leaf;
    ImageSurface image;
    // The pitch test refuses images with fewer than 4 bytes a pixel, since ScaleIntoThumbnail
    // steps through rows by 4 and would read beyond them.
    if (image.LoadImage(name.c_str(), nullptr, 0, 0) != 0 || image.GetPitch() < image.GetWidth() * 4) return false;
    ScaleIntoThumbnail(image, header);
    return true;
}

// Keeps at most 139 bytes, because the character that brings the budget to 0 is already left out:
// 139 single bytes fit, and 69 double-byte characters (138 bytes) fit but a 70th does not. A null
// text gives an empty excerpt.
std::string CutSaveExcerpt(const char* text) {
    std::string out;
    if (!text) return out;
    int budget = 140;
    for (const char* p = text; *p;) {
        // A lead byte right before the NUL counts as a single byte, so the loop cannot step over
        // the end of the text.
        const bool wide = platform::IsDBCSLeadByte(*p) && p[1] != 0;
        budget -= wide ? 2 : 1;
        if (budget <= 0) break;
        out.append(p, wide ? 2 : 1);
        p += wide ? 2 : 1;
    }
    return out;
}

// Breaks the excerpt into at most 4 lines of 34 bytes, where a double-byte character counts as 2,
// and drops what is left over. Line feeds in the text start a new line as well, and carriage
// returns are removed.
std::string WrapSaveExcerpt(const std::string& excerpt) {
    constexpr size_t kLine = 34;
    constexpr int kLines = 4;
    std::string out;
    size_t width = 0;
    int lines = 1;
    for (size_t i = 0; i < excerpt.size();) {
        const uint8_t c = static_cast<uint8_t>(excerpt[i]);
        if (c == '\n') {
            if (++lines > kLines) break;
            out += '\n';
            width = 0;
            ++i;
            continue;
        }
        if (c == '\r') {
            ++i;
            continue;
        }
        const size_t n = platform::IsDBCSLeadByte(c) && i + 1 < excerpt.size() ? 2 : 1;
        // The break waits for the character that does not fit, so a line of exactly 34 bytes
        // followed by a line feed gets one break, not two. At width 33 a double-byte character
        // moves to the next line whole.
        if (width + n > kLine) {
            if (++lines > kLines) break;
            out += '\n';
            width = 0;
        }
        out.append(excerpt, i, n);
        width += n;
        i += n;
    }
    return out;
}

std::vector<uint8_t> BuildSaveFile(const SaveSlotHeader& header, std::span<const uint8_t> state) {
    const uint8_t* stored = state.data();
    uint32_t storedSize = static_cast<uint32_t>(state.size());
    // Stays 0 when the state is empty or Compress fails; ParseSaveFile takes that 0 to mean the
    // stored bytes are the state itself.
    uint32_t unpacked = 0;
    void* block = nullptr;
    Lzss lzss;
    uint32_t packedSize = 0;
    if (!state.empty() &&
        lzss.Compress(state.data(), &block, storedSize, &packedSize, true) == 0 && block != nullptr) {
        stored = static_cast<const uint8_t*>(block);
        unpacked = storedSize;
        storedSize = packedSize;
    }
    std::vector<uint8_t> out(H::kStateOffset + storedSize, 0);
    PutU32(out, 0, H::kMagic);
    // ParseSaveFile refuses a file with code 5 when this second word is not 0.
    PutU32(out, 4, 0);
    std::memcpy(out.data() + 8, header.thumbnail.data(), H::kThumbBytes);
    PutField(out, H::kTitleOffset, H::kTitleBytes, header.title.substr(0, H::kMaxTitle));
    PutField(out, H::kExcerptOffset, H::kExcerptBytes, header.excerpt);
    // Has to follow the title, since the place is kept in bytes behind the title's NUL.
    PutSequence(out, header.sequence);
    out[H::kReservedOffset] = header.reserved;
    PutU32(out, H::kStoredSizeOffset, storedSize);
    PutU32(out, H::kStoredSizeOffset + 4, unpacked);
    if (storedSize) std::memcpy(out.data() + H::kStateOffset, stored, storedSize);
    // Covers the bytes as stored, packed or not, so a reader can check them before unpacking. The
    // header is not covered, which lets UpdateSlotExcerpt change the excerpt without a new sum.
    out[H::kStoredSizeOffset + 8] = Checksum(stored, storedSize);
    // stored may point into this block, so it is freed after the copy and the checksum.
    platform::GlobalFree(block);
    return out;
}

// Checks the magic and the length, not the state or its checksum, so a header can be shown for a
// file that ParseSaveFile refuses. With a null header it is a plain check. On failure, which gives
// 3, the caller's header stays as it was.
int ParseSaveHeader(std::span<const uint8_t> file, SaveSlotHeader* header) {
    ByteReader in(file.data(), file.size());
    if (in.U32() != H::kMagic || file.size() < H::kStateOffset) return 3;
    if (header) {
        SaveSlotHeader h;
        std::memcpy(h.thumbnail.data(), file.data() + 8, H::kThumbBytes);
        h.title = FieldText(file.data() + H::kTitleOffset, H::kTitleBytes);
        h.excerpt = FieldText(file.data() + H::kExcerptOffset, H::kExcerptBytes);
        h.reserved = file[H::kReservedOffset];
        h.sequence = SequenceIn(file.data());
        *header = std::move(h);
    }
    return 0;
}

// Returns 3 for a damaged or foreign file and 5 for a nonzero second word. Both outputs may be
// null, which CheckSaveFile uses to test a file, and they are filled after the state has passed
// its checks. Bytes after the stored state are ignored.
int ParseSaveFile(std::span<const uint8_t> file, SaveSlotHeader* header, std::vector<uint8_t>* state) {
    ByteReader in(file.data(), file.size());
    if (in.U32() != H::kMagic) return 3;
    if (in.U32() != 0) return in.Ok() ? 5 : 3;
    if (!in.Seek(H::kStoredSizeOffset)) return 3;
    const uint32_t storedSize = in.U32();
    const uint32_t unpacked = in.U32();
    const uint8_t checksum = in.U8();
    const uint8_t* stored = in.Ok() ? in.Span(storedSize) : nullptr;
    // The limit must be tested before the resize below, or a damaged size field would decide how
    // much memory is allocated.
    if (!stored || unpacked > H::kMaxUnpacked) return 3;
    if (Checksum(stored, storedSize) != checksum) return 3;
    std::vector<uint8_t> bytes;
    if (unpacked == 0) {
        bytes.assign(stored, stored + storedSize);
    } else {
        bytes.resize(unpacked);
        void* out = bytes.data();
        Lzss lzss;
        if (lzss.Decompress(stored, storedSize, &out, unpacked, false) != 0) return 3;
    }
    if (header && ParseSaveHeader(file, header) != 0) return 3;
    if (state) *state = std::move(bytes);
    return 0;
}

// The weekday counts from 0 as in SYSTEMTIME, where 0 is Sunday. The unsigned modulo keeps the
// index inside the table: 7 becomes 0, and a negative number also lands between 0 and 6.
std::string FormatSaveDate(int year, int month, int day, int weekday, int hour, int minute) {
    static const char* const kDays[] = {"\x93\xfa", "\x8c\x8e", "\x89\xce", "\x90\x85",
                                        "\x96\xd8", "\x8b\xe0", "\x93\x79"};
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d(%s) %02d:%02d", year, month, day,
                  kDays[static_cast<unsigned>(weekday) % 7], hour, minute);
    return text;
}

// Separator kind 0 puts a space between title and date, 1 a line feed, and other values a carriage
// return and line feed.
std::string SaveSlotComment(const std::string& title, int separatorKind, const std::string& date) {
    const char* separator = separatorKind == 0 ? " " : separatorKind == 1 ? "\n" : "\r\n";
    return "\x81\x77" + title + "\x81\x78" + separator + "\x81\x79\x8b\x4c\x98\x5e\x93\xfa\x8e\x9e " + date +
           "\x81\x7a";
}

// Kind 11, slot 5 gives "DATA1105.SAV". The folder is joined as it stands, with no separator
// added. A negative kind or slot gives an empty path, which callers test for.
std::string SaveSlots::Path(int kind, int slot) const {
    if (kind < 0 || slot < 0) return {};
    char name[64];
    std::snprintf(name, sizeof name, "DATA%02d%02d.SAV", kind, slot);
    return folder_ + name;
}

// Finds an existing slot file, taking a negative slot as the newest automatic save. On -1 the code
// tells why: 1 when kind 10 has no automatic save, 2 when kind 11 has none, and 3 for a missing
// slot file or a kind without automatic slots.
int SaveSlots::ResolveSlot(int kind, int slot, int* code) const {
    *code = 0;
    if (slot >= 0) {
        const std::string path = Path(kind, slot);
        if (!path.empty() && SaveFileExists(path)) return slot;
        *code = 3;
        return -1;
    }
    if (IsAutoKind(kind)) {
        // The saves tell their order themselves; saves written before they did, by the counter.
        if (const int newest = NewestNumberedSlot(kind); newest >= 0) return newest;
        const int low = RingStart(kind);
        int s = NextAutoSlot(kind);
        // Walks backwards from the slot due next, so newer saves come first and the due slot last.
        // For kind 11 with slot 7 due, the order is 6, 5, 9, 8, 7.
        for (int step = 0; step < 10 - low; ++step) {
            s = s - 1 < low || s - 1 > 9 ? 9 : s - 1;
            if (SaveFileExists(Path(kind, s))) return s;
        }
    }
    *code = !IsAutoKind(kind) ? 3 : kind == 10 ? 1 : 2;
    return -1;
}

int SaveSlots::MakeSaveFileName(std::string* out, int kind, int slot) const {
    int code = 0;
    const int found = ResolveSlot(kind, slot, &code);
    if (found < 0) return code;
    if (out) *out = Path(kind, found);
    return 0;
}

// Reads and unpacks the whole file to prove it loads, then lets ReadSlotComment read it again for
// the title and date. Returns -1 when no file is found, whatever ResolveSlot's code, and 3 when it
// is damaged. The path is set last, on success.
int SaveSlots::CheckSaveFile(int kind, int slot, int separatorKind, std::string* path, std::string* comment) const {
    int code = 0;
    const int found = ResolveSlot(kind, slot, &code);
    if (found < 0) return -1;
    const std::string name = Path(kind, found);
    std::vector<uint8_t> bytes;
    if (ReadWholeSaveFile(name, &bytes) != 0 || ParseSaveFile(bytes, nullptr, nullptr) != 0) return 3;
    if (comment && ReadSlotComment(comment, kind, found, separatorKind) != 0) return 3;
    if (path) *path = name;
    return 0;
}

// Compares the places kept in the ring's files; files without one are passed over. Places 65534,
// 65535 and 1 make 1 the newest. With equal places the lower slot stays. Returns -1, and place 0,
// when no file has one.
int SaveSlots::NewestNumberedSlot(int kind, uint16_t* place) const {
    int newest = -1;
    uint16_t newestSequence = 0;
    for (int s = RingStart(kind); s <= 9; ++s) {
        const uint16_t sequence = FileSequence(Path(kind, s));
        if (sequence != 0 && (newest < 0 || Later(sequence, newestSequence))) {
            newest = s;
            newestSequence = sequence;
        }
    }
    if (place) *place = newestSequence;
    return newest;
}

uint16_t SaveSlots::NextSequence(int kind) const {
    uint16_t newest = 0;
    if (IsAutoKind(kind)) NewestNumberedSlot(kind, &newest);
    // After 65535 the sum wraps to 0, which would mean "no place", so the count goes on at 1.
    const auto next = static_cast<uint16_t>(newest + 1);
    return next == 0 ? 1 : next;
}

// Picks the slot without moving the counter, so a failed write leaves the choice as it was. It
// goes first by a kind 11 counter below the ring, then by the places in the files, and last by the
// counter checked against file times.
int SaveSlots::NextAutoSlot(int kind) const {
    const int low = RingStart(kind);
    const int s = Setting(kind == 10 ? kNextAutoSlot10 : kNextAutoSlot11, static_cast<uint8_t>(low));
    // Kind 11's first round, from a stored counter below its ring, goes by the counter alone.
    if (s < low) return s;
    // The slot after the newest save: file times and the counter on disk can both be stale (a
    // copied folder, a run ended between the file and the settings).
    if (const int newest = NewestNumberedSlot(kind); newest >= 0) return newest >= 9 ? low : newest + 1;
    if (s > 9) return low;  // a counter out of range starts the round again
    // The counter reaches the disk after the slot file: a run ended between the two leaves the
    // slot the counter names newer than the one before it, and the counter follows the file.
    const int before = s == low ? 9 : s - 1;
    // With the counter at 3, slot 3 is normally the oldest file and is returned. If it is newer
    // than slot 2, it was written without the counter moving on, and 4 is returned. When either
    // file is missing, the counter stands.
    uint64_t named = 0, previous = 0;
    if (WriteTime(Path(kind, s), &named) && WriteTime(Path(kind, before), &previous) && named > previous)
        return s >= 9 ? low : s + 1;
    return s;
}

// A given slot passes through unchanged. For a negative slot of a kind without a ring the result
// is -1, which Path turns into an empty path.
int SaveSlots::SlotFor(int kind, int slot) const {
    if (slot >= 0) return slot;
    return IsAutoKind(kind) ? NextAutoSlot(kind) : -1;
}

// Unlike SlotFor, this moves the counter at once, before the caller has written a file. A slot the
// caller named leaves the counter alone.
int SaveSlots::TakeSlot(int kind, int slot) {
    const int s = SlotFor(kind, slot);
    if (slot < 0 && s >= 0) AdvanceCounter(kind, s);
    return s;
}

// After slot 9 the ring starts again, at 0 for kind 10 and 5 for kind 11. Kind 11's slot 4 also
// leads to 5, which ends its first round below the ring.
void SaveSlots::AdvanceCounter(int kind, int slot) {
    const int low = RingStart(kind);
    SetSetting(kind == 10 ? kNextAutoSlot10 : kNextAutoSlot11, static_cast<uint8_t>(slot >= 9 ? low : slot + 1));
}

void SaveSlots::NoteWritten(int kind, int slot) {
    if (kind == 10) SetSetting(kLastAutoSlot10, static_cast<uint8_t>(slot));
    // Slots 0 to 4 lie below kind 11's ring and are not recorded as its last automatic slot.
    if (kind == 11 && slot >= 5) SetSetting(kLastAutoSlot11, static_cast<uint8_t>(slot));
    SetSetting(kSaveWritten, 1);
}

// Called after the slot file is on disk. True tells the caller that a settings byte changed and
// the block is worth writing; saving to a plain slot again, with kSaveWritten already 1, gives
// false. Without a settings block nothing is recorded.
bool SaveSlots::CommitWritten(int kind, int slot, bool automatic) {
    if (!settings_) return false;
    const size_t fields[] = {kNextAutoSlot10, kNextAutoSlot11, kLastAutoSlot10, kLastAutoSlot11, kSaveWritten};
    uint8_t before[std::size(fields)];
    for (size_t i = 0; i < std::size(fields); ++i) before[i] = settings_[fields[i]];
    if (automatic) AdvanceCounter(kind, slot);
    NoteWritten(kind, slot);
    for (size_t i = 0; i < std::size(fields); ++i) {
        if (settings_[fields[i]] != before[i]) return true;
    }
    return false;
}

// Returns -1 when there is no file, 2 when it cannot be read or is too large, and 3 when its
// header is refused. The date is the file's last write time in local time; the file itself stores
// none.
int SaveSlots::ReadSlotHeader(int kind, int slot, SaveSlotHeader* header, std::string* date) const {
    const std::string path = Path(kind, slot);
    if (path.empty() || !SaveFileExists(path)) return -1;
    std::vector<uint8_t> bytes;
    if (ReadWholeSaveFile(path, &bytes) != 0) return 2;
    if (ParseSaveHeader(bytes, header) != 0) return 3;
    if (date) {
        platform::FILETIME utc{}, local{};
        platform::SYSTEMTIME t{};
        platform::GetFileWriteTime(path.c_str(), &utc);
        platform::FileTimeToLocalFileTime(&utc, &local);
        platform::FileTimeToSystemTime(&local, &t);
        *date = FormatSaveDate(t.wYear, t.wMonth, t.wDay, t.wDayOfWeek, t.wHour, t.wMinute);
    }
    return 0;
}

int SaveSlots::ReadSlotComment(std::string* out, int kind, int slot, int separatorKind) const {
    if (!out) return 1;
    SaveSlotHeader header;
    std::string date;
    // The codes of ReadSlotHeader pass through unchanged, and out is left alone when there is one.
    const int r = ReadSlotHeader(kind, slot, &header, &date);
    if (r != 0) return r;
    *out = SaveSlotComment(header.title, separatorKind, date);
    return 0;
}

// Replaces the excerpt inside an existing file and writes the file back whole. A null text clears
// it. Returns -1 for no file, 1 when reading or writing fails, and 2 when the header is refused.
int SaveSlots::UpdateSlotExcerpt(int kind, int slot, const char* text) {
    const std::string path = Path(kind, slot);
    if (path.empty() || !SaveFileExists(path)) return -1;
    std::vector<uint8_t> bytes;
    if (ReadWholeSaveFile(path, &bytes) != 0) return 1;
    // This check also proves that the file reaches kStateOffset, which the edits at fixed offsets
    // below depend on.
    if (ParseSaveHeader(bytes, nullptr) != 0) return 2;
    const std::string excerpt = CutSaveExcerpt(text);
    // Clearing the whole field first keeps the tail of a longer old excerpt from showing after a
    // shorter one. The copy has no limit of its own, so kExcerptBytes must hold the 139 bytes
    // CutSaveExcerpt may return.
    std::memset(bytes.data() + H::kExcerptOffset, 0, H::kExcerptBytes);
    std::memcpy(bytes.data() + H::kExcerptOffset, excerpt.data(), excerpt.size());
    return platform::WriteFileAtomically(path.c_str(), bytes.data(), bytes.size()) ? 0 : 1;
}

// The source may be a negative slot, meaning the newest automatic save, but the target must be a
// definite one. The bytes are copied unparsed, so the copy keeps the source's place, and the
// counters in the settings do not move. Returns 1 when the source is not found and 3 for the other
// failures.
int SaveSlots::CopySaveFile(int kind, int slot, int newKind, int newSlot) {
    std::string from;
    if (MakeSaveFileName(&from, kind, slot) != 0) return 1;
    const std::string to = Path(newKind, newSlot);
    if (to.empty()) return 3;
    // Copying a slot onto itself counts as done and leaves the file untouched.
    if (to == from) return 0;
    std::vector<uint8_t> bytes;
    if (ReadWholeSaveFile(from, &bytes) != 0) return 3;
    return platform::WriteFileAtomically(to.c_str(), bytes.data(), bytes.size()) ? 0 : 3;
}

// Returns 1 when there is no such file and 2 when it cannot be deleted. The settings keep what
// they recorded about the slot.
int SaveSlots::DeleteSaveFile(int kind, int slot) {
    const std::string path = Path(kind, slot);
    if (path.empty() || !SaveFileExists(path)) return 1;
    return platform::DeleteFileA(path.c_str()) ? 0 : 2;
}

bool SaveFileExists(const std::string& path) {
    const uint32_t a = platform::GetFileAttributesA(path.c_str());
    // A directory that bears the name does not count as a save.
    return a != platform::INVALID_FILE_ATTRIBUTES && (a & platform::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Returns 1 when the file cannot be opened or read in full and 2 when it is too large. An empty
// file succeeds with no bytes, and the parsers then refuse it. On failure out keeps its contents.
int ReadWholeSaveFile(const std::string& path, std::vector<uint8_t>* out) {
    const platform::HFILE f =
        platform::CreateFileA(path.c_str(), platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::OPEN_EXISTING, 0);
    if (f == platform::HFILE_ERROR) return 1;
    uint32_t high = 0;
    // The size is tested before the buffer is allocated. The limit allows an eighth of
    // kMaxUnpacked and 16 bytes on top, because a state that does not compress well can grow when
    // packed.
    const uint32_t size = platform::GetFileSize(f, &high);
    // A slot file holds at most its header and a state packed below the unpacking limit.
    if (size == platform::INVALID_FILE_SIZE || high != 0 || size > H::kStateOffset + H::kMaxUnpacked + H::kMaxUnpacked / 8 + 16) {
        platform::CloseHandle(f);
        return size == platform::INVALID_FILE_SIZE ? 1 : 2;
    }
    std::vector<uint8_t> bytes(size);
    uint32_t read = 0;
    const bool ok = size == 0 || (platform::ReadFile(f, bytes.data(), size, &read) && read == size);
    platform::CloseHandle(f);
    if (!ok) return 1;
    *out = std::move(bytes);
    return 0;
}

}  // namespace pmk
