#include "media/OggVorbisLibrary.h"

#include <new>

#include "framework/StreamBase.h"
#include "media/VorbisDecoder.h"
#include "resources/SllDecoderManager.h"

namespace pmk {

OggVorbisLibrary::OggVorbisLibrary(const char* path)
    : module_(platform::LoadOggVorbisModule(path)) {}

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
      code = thrown;
    } catch (...) {
      code = 12;
    }
    if (code != 0) {
      delete decoder;
      decoder = nullptr;
      stream->Seek(0);  // the next module reads from the start
    }
  }
  if (error) *error = code;
  return decoder;
}

int RegisterOggVorbisDecoder(SllDecoderManager* manager) {
  auto* library = new (std::nothrow) OggVorbisLibrary("wuvorbis.dll");
  if (!library) return 2;
  if (!manager || !library->IsLoaded()) {
    delete library;
    return 1;
  }
  return manager->RegisterBuiltIn(library, "OGG\0", "Ogg Vorbis format", 2, nullptr, nullptr,
                                  nullptr);
}

}  // namespace pmk

namespace pmk {

SoundDecoder* OggVorbisLibrary::OpenDecoder(File* file, int* error) {
  if (error) *error = !module_ ? -2 : (file ? 12 : 5);
  return nullptr;
}

}  // namespace pmk
