/*
 * Wraps libvorbisfile behind a table of function pointers that callers get by asking for a DLL
 * name. A state goes from NewState through opening, reading or seeking, and Clear to FreeState.
 * Its open flag guards each library call, so a null or unopened state yields a fixed result and
 * never reaches the library.
 */
#include "platform/modules/OggVorbisModule.h"

#include <vorbis/vorbisfile.h>

#include <strings.h>
#include <cstring>

namespace platform {

struct OggVorbisState {
    OggVorbis_File file;
    bool open = false;
};

namespace {

// The parentheses matter: they zero the file field as well as setting open to false.
OggVorbisState* NewState() { return new OggVorbisState(); }
// Closes a stream that is still open before deleting; null is accepted.
void FreeState(OggVorbisState* s) {
    if (s && s->open) ::ov_clear(&s->file);
    delete s;
}

int OpenCallbacks(void* source, OggVorbisState* s, const char* initial, long initialBytes, OggVorbisCallbacks cb) {
    // An open state is refused, since opening over it would lose the first stream; Clear it first.
    if (!s || s->open) return OV_EFAULT;
    ov_callbacks lib;
    lib.read_func = cb.read;
    lib.seek_func = cb.seek;
    lib.close_func = cb.close;
    lib.tell_func = cb.tell;
    int r = ::ov_open_callbacks(source, &s->file, initial, initialBytes, lib);
    // Set only on success. After a failure the source still belongs to the caller and FreeState
    // does not touch the library.
    if (r == 0) s->open = true;
    return r;
}

int Clear(OggVorbisState* s) {
    if (!s || !s->open) return 0;
    // Cleared first, so a second Clear or a later FreeState does not release the stream twice.
    s->open = false;
    return ::ov_clear(&s->file);
}

long Seekable(OggVorbisState* s) { return s && s->open ? ::ov_seekable(&s->file) : 0; }

// Either output pointer may be null; on false neither is written.
bool Info(OggVorbisState* s, int link, int* channels, long* rate) {
    if (!s || !s->open) return false;
    vorbis_info* vi = ::ov_info(&s->file, link);
    if (!vi) return false;
    if (channels) *channels = vi->channels;
    if (rate) *rate = vi->rate;
    return true;
}

// OV_EINVAL is negative, so it cannot be mistaken for a length or position; the double results
// carry it converted.
double TimeTotal(OggVorbisState* s, int link) { return s && s->open ? ::ov_time_total(&s->file, link) : OV_EINVAL; }
int64_t PcmTotal(OggVorbisState* s, int link) { return s && s->open ? ::ov_pcm_total(&s->file, link) : OV_EINVAL; }
int64_t RawTell(OggVorbisState* s) { return s && s->open ? ::ov_raw_tell(&s->file) : OV_EINVAL; }
int RawSeek(OggVorbisState* s, int64_t pos) { return s && s->open ? ::ov_raw_seek(&s->file, pos) : OV_EINVAL; }
int TimeSeek(OggVorbisState* s, double seconds) { return s && s->open ? ::ov_time_seek(&s->file, seconds) : OV_EINVAL; }
double TimeTell(OggVorbisState* s) { return s && s->open ? ::ov_time_tell(&s->file) : OV_EINVAL; }
int64_t PcmTell(OggVorbisState* s) { return s && s->open ? ::ov_pcm_tell(&s->file) : OV_EINVAL; }
// One call may deliver fewer bytes than length, so callers loop until it returns 0.
long Read(OggVorbisState* s, char* buffer, int length, int bigEndian, int word, int sgned, int* bitstream) {
    if (!s || !s->open) return OV_EINVAL;
    return ::ov_read(&s->file, buffer, length, bigEndian, word, sgned, bitstream);
}

// Entries are matched by position and must follow the member order of OggVorbisModule. Swapping
// two of the same signature, such as RawTell and PcmTell, would still compile.
const OggVorbisModule kModule = {
    NewState, FreeState, OpenCallbacks, Clear,    Seekable, Info,    TimeTotal,
    PcmTotal, RawTell,   RawSeek,       TimeSeek, TimeTell, PcmTell, Read,
};

}  // namespace

const OggVorbisModule* LoadOggVorbisModule(const char* path) {
    if (!path) return nullptr;
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        // Both separators count, so "music\WUVORBIS.DLL" leaves "WUVORBIS.DLL" to compare. A path
        // ending in a separator leaves an empty name and gives null.
        if (*p == '\\' || *p == '/') name = p + 1;
    }
    return strcasecmp(name, "wuvorbis.dll") == 0 ? &kModule : nullptr;
}

}  // namespace platform
