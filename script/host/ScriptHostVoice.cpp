// ScriptHostBase: the voice-character table and the host state file.
#include <cstring>
#include <memory>

#include "framework/core/Lzss.h"
#include "platform/files/GlobalMemory.h"
#include "script/host/ScriptHostBase.h"
#include "script/vm/SaveFolderName.h"
#include "script/vm/ScriptFileAccess.h"

namespace pmk {

namespace {

// n bytes holding a NUL-terminated string that ends exactly at the last byte.
bool ReadCounted(ByteReader& r, uint32_t n, std::string* out) {
    // The count includes the NUL, so an empty string has a count of 1 and a count of 0 is refused.
    // A NUL earlier in the field ends the string there.
    const uint8_t* p = r.Span(n);
    if (!p || n == 0 || p[n - 1] != 0) return false;
    out->assign(reinterpret_cast<const char*>(p));
    return true;
}

// The extension is read up to its NUL; bytes after it in the field are slack.
bool ReadExtension(ByteReader& r, uint32_t n, std::string* out) {
    // A field of 8 bytes holding "ab", a NUL and five more bytes gives "ab"; a field without any
    // NUL is refused.
    const uint8_t* p = r.Span(n);
    if (!p) return false;
    const void* nul = std::memchr(p, 0, n);
    if (!nul) return false;
    out->assign(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(nul) - p);
    return true;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool PlausibleUnpackedSize(uint32_t packed, uint32_t unpacked) {
    return uint64_t{unpacked} <= uint64_t{packed} * 9 + 18;
}

// The outputs are filled along the way and may be half done when this fails, so callers pass
// temporaries. The data is the extension, the total of prefixes, the count of characters, then for
// each character its name, alternative name, prefix count and prefixes.
bool ParseVoiceInfo(const std::vector<uint8_t>& bytes, std::string* extension, std::vector<VoiceCharacter>* characters,
                    std::vector<VoiceNamePrefix>* prefixes) {
    ByteReader r(bytes.data(), bytes.size());
    const uint8_t n = r.U8();
    if (n) {
        if (!ReadExtension(r, n, extension) || extension->size() > 7) return false;
    }
    const uint32_t p = r.U32();
    const uint32_t count = r.U32();
    // Each prefix takes at least 2 bytes and each character at least 7.
    if (!r.Ok() || p > r.Remaining() / 2 || count > r.Remaining() / 7) return false;
    // The check above ties this allocation to the bytes left: 700 remaining bytes allow 100
    // characters. Seven is a name's length byte and NUL, the next length byte and a four-byte
    // prefix count.
    characters->resize(count);
    for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
        VoiceCharacter& c = (*characters)[static_cast<size_t>(i)];
        if (!ReadCounted(r, r.U8(), &c.name)) return false;
        // This byte is both a flag and a length. 0 means no alternative name; 1 sets hiddenName
        // and has a single byte to pass over; 2 or more sets hiddenName and counts the alternative
        // name with its NUL.
        const uint8_t e = r.U8();
        if (e >= 1) c.hiddenName = 1;
        if (e >= 2) {
            if (!ReadCounted(r, e, &c.altName)) return false;
            c.hasAltName = true;
        } else if (e == 1) {
            r.Skip(1);
        }
        const uint32_t k = r.U32();
        // p is the total for all characters, so k may use only what is left: with p 5 and 3
        // prefixes read, at most 2. The same check keeps the subtraction from wrapping.
        if (!r.Ok() || k > p - prefixes->size()) return false;
        for (uint32_t j = 0; j < k; ++j) {
            VoiceNamePrefix prefix;
            prefix.character = i;
            if (!ReadCounted(r, r.U8(), &prefix.prefix)) return false;
            prefixes->push_back(std::move(prefix));
        }
    }
    return r.Ok();
}

}  // namespace

int ScriptHostBase::LoadVoiceInfo(const char* path) {
    // Cleared before anything can fail, and filled only from a complete parse, so no mix of old
    // and new entries can remain.
    voices_.Clear();
    std::vector<uint8_t> bytes;
    if (!path || !Files().ReadWhole(path, bytes)) return 0;
    std::string extension;
    std::vector<VoiceCharacter> characters;
    std::vector<VoiceNamePrefix> prefixes;
    if (!ParseVoiceInfo(bytes, &extension, &characters, &prefixes)) return 0;
    voices_.Assign(extension, std::move(characters), std::move(prefixes));
    return 0;
}

bool ScriptHostBase::SetHostStateFileName(const char* name) {
    if (!name) return false;
    // The name is not checked here but when a file is written or loaded. Once it is set, the
    // destructor writes the file too.
    hostStateName_ = name;
    hasHostStateName_ = true;
    return true;
}

int ScriptHostBase::WriteHostStateFile(const char* name) {
    if (!name) name = hasHostStateName_ ? hostStateName_.c_str() : nullptr;
    if (!name) return 1;
    if (!IsPlainName(name)) return 3;
    std::vector<uint8_t> body;
    // The count, then six bytes per character: four for the volume and one for each flag.
    // LoadHostStateFile depends on this size and order.
    PutU32(body, static_cast<uint32_t>(voices_.Characters().size()));
    for (const VoiceCharacter& c : voices_.Characters()) {
        PutU32(body, static_cast<uint32_t>(c.volume));
        body.push_back(c.voiceEnabled);
        body.push_back(c.hiddenName);
    }
    // The variable block follows the voice settings directly, with no length of its own.
    if (SaveVariables(&body, 1, false) != 0) return -1;

    uint32_t storedSize = static_cast<uint32_t>(body.size());
    uint32_t unpacked = 0;
    void* packed = nullptr;
    auto lzss = std::make_unique<Lzss>();
    // storedSize is both the input size and the place for the packed size, so it is set again
    // below when packing did not succeed.
    const int packResult = lzss->Compress(body.data(), &packed, storedSize, &storedSize, true);
    // Running out of memory ends the save, whereas other failures to pack store the body plain
    // with an unpacked size of 0.
    if (packResult == 2) return 2;
    const uint8_t* stored = body.data();
    if (packResult == 0) {
        stored = static_cast<const uint8_t*>(packed);
        unpacked = static_cast<uint32_t>(body.size());
    } else {
        storedSize = static_cast<uint32_t>(body.size());
    }
    std::vector<uint8_t> file;
    PutU32(file, storedSize);
    PutU32(file, unpacked);
    file.insert(file.end(), stored, stored + storedSize);
    // stored may point into this buffer, so it is freed only after the copy into file.
    if (packed) platform::GlobalFree(packed);
    return Files().WriteWhole(SaveFolder(), name, file) ? 0 : 3;
}

int ScriptHostBase::LoadHostStateFile(const char* name) {
    if (!name) name = hasHostStateName_ ? hostStateName_.c_str() : nullptr;
    if (!name || !IsPlainName(name)) return 1;
    std::vector<uint8_t> file;
    if (!Files().ReadWhole(SaveFolder() + name, file)) return 1;
    ByteReader r(file.data(), file.size());
    const uint32_t storedSize = r.U32();
    const uint32_t unpackedSize = r.U32();
    const uint8_t* stored = r.Span(storedSize);
    // A stored size of 0 may come without a pointer; if the body is then empty, reading its count
    // fails below.
    if (!r.Ok() || (!stored && storedSize)) return 2;
    std::vector<uint8_t> body;
    if (unpackedSize != 0) {
        if (!PlausibleUnpackedSize(storedSize, unpackedSize)) return 2;
        auto lzss = std::make_unique<Lzss>();
        void* out = nullptr;
        if (lzss->Decompress(stored, storedSize, &out, unpackedSize, true) != 0) return 2;
        body.assign(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + unpackedSize);
        platform::GlobalFree(out);
    } else {
        body.assign(stored, stored + storedSize);
    }

    ByteReader b(body.data(), body.size());
    const uint32_t count = b.U32();
    // Dividing the bytes left avoids a product that could overflow.
    if (!b.Ok() || count > b.Remaining() / 6) return 2;
    // Taking the span also moves b on to the variable block that LoadVariables reads.
    const uint8_t* settings = b.Span(size_t{count} * 6);
    // The variables first, undone when their block is broken, so that a
    // failed read changes nothing; the voice settings only after that.
    std::vector<uint8_t> before;
    SaveVariables(&before, 2, false);
    if (LoadVariables(b) != 0) {
        ByteReader undo(before.data(), before.size());
        LoadVariables(undo);
        return 2;
    }
    // Settings are matched to characters by position alone. When the table has another number of
    // characters they are passed over, while the variables stay loaded and the result is still 0.
    if (count == voices_.Characters().size()) {
        ByteReader s(settings, size_t{count} * 6);
        for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
            VoiceCharacter& c = *voices_.CharacterAt(i);
            c.volume = s.I32();
            c.voiceEnabled = s.U8();
            c.hiddenName = s.U8();
        }
    }
    return 0;
}

// A failed host state file ends the save before the read log is tried. With only a read log named,
// its result is returned; with neither named, 2.
int ScriptHostBase::SaveHostState() {
    bool wrote = false;
    if (hasHostStateName_) {
        const int result = WriteHostStateFile(nullptr);
        if (result != 0) return result;
        wrote = true;
    }
    if (HasReadLogFileName()) return SaveReadLog(nullptr);
    return wrote ? 0 : 2;
}

}  // namespace pmk
