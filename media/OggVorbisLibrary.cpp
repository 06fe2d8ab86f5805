/*
 * Opens Ogg Vorbis sounds through a loaded decoder module and offers them to the sound decoder
 * manager. OpenDecoder wraps its file in a FileReadStream and passes it to OpenDecoderOnStream,
 * which builds a VorbisDecoder and turns failures into an error code. The file's claim moves only
 * on success; after a failure the caller still holds it.
 */
#include "media/OggVorbisLibrary.h"

#include <new>

#include "framework/core/File.h"
#include "framework/core/StreamBase.h"
#include "media/VorbisDecoder.h"
#include "resources/SllDecoderManager.h"

namespace pmk {

OggVorbisLibrary::OggVorbisLibrary(const char* path) : module_(platform::LoadOggVorbisModule(path)) {}

SoundDecoder* OggVorbisLibrary::OpenDecoderOnStream(StreamBase* stream, int* error) {
    int code = 0;
    VorbisDecoder* decoder = nullptr;
    if (!module_) {
        code = -2;
    } else if (!stream) {
        code = 5;
    } else {
        try {
            decoder = new (std::nothrow) VorbisDecoder(module_);
            if (!decoder) {
                code = 8;
            } else {
                code = decoder->Open(stream);
            }
        } catch (int thrown) {
            // A thrown int is passed on unchanged as the error code.
            code = thrown;
        } catch (...) {
            code = 12;
        }
        // Also reached when construction threw or gave null; deleting a null decoder does nothing.
        if (code != 0) {
            delete decoder;
            decoder = nullptr;
            stream->Seek(0);  // the next module reads from the start
        }
    }
    // Written on success too, as 0.
    if (error) *error = code;
    return decoder;
}

int RegisterOggVorbisDecoder(SllDecoderManager* manager) {
    auto* library = new (std::nothrow) OggVorbisLibrary("wuvorbis.dll");
    if (!library) return 2;
    // The manager has not been given the library yet, so it must be deleted here.
    if (!manager || !library->IsLoaded()) {
        delete library;
        return 1;
    }
    return manager->RegisterBuiltIn(library, "OGG\0", "Ogg Vorbis format", 2, nullptr, nullptr, nullptr);
}

}  // namespace pmk

namespace pmk {

namespace {

// The file as the decoder's read stream. Once the decoder has opened, the
// file's one claim is the decoder's: it goes when the decoder closes.
class FileReadStream : public StreamBase {
public:
    explicit FileReadStream(File* file) : file_(file) {}
    ~FileReadStream() override {
        if (ownsFile_) file_->Release();
    }
    void TakeFile() { ownsFile_ = true; }

    uint32_t GetSize() override { return file_->GetSize(); }
    uint32_t Tell() override { return file_->Tell(); }
    bool IsEof() override { return file_->IsEof(); }
    int Seek(uint32_t offset) override { return file_->Seek(int32_t(offset)) == 0 ? 0 : 1; }
    int SeekRelative(int32_t delta) override { return file_->SeekRelative(delta) == 0 ? 0 : 1; }
    int SeekFromEnd(uint32_t distance) override { return file_->SeekFromEnd(int32_t(distance)) == 0 ? 0 : 1; }
    uint32_t Read(void* buffer, uint32_t count) override { return file_->Read(buffer, count); }

private:
    File* file_;
    // Stays false until the open succeeds, so destroying the stream after a failed open leaves the
    // file unreleased.
    bool ownsFile_ = false;
};

}  // namespace

SoundDecoder* OggVorbisLibrary::OpenDecoder(File* file, int* error) {
    if (!module_ || !file) {
        // A missing module takes precedence: with both absent the code is -2, not 5.
        if (error) *error = !module_ ? -2 : 5;
        return nullptr;
    }
    auto* stream = new (std::nothrow) FileReadStream(file);
    if (!stream) {
        if (error) *error = 8;
        return nullptr;
    }
    SoundDecoder* decoder = OpenDecoderOnStream(stream, error);
    // Must come before the Release below, which destroys the stream if no decoder holds it.
    if (decoder) stream->TakeFile();
    stream->Release();  // the decoder holds its own claim on the stream
    return decoder;
}

}  // namespace pmk
