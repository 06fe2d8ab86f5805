// Whole BMP files through the decoder, the loader manager and the surfaces.
// Run-length files may claim pictures far larger than themselves: they are
// fuzzed as they come, since refusing or filling them cheaply is the decoder's job.
#include "fuzz/ImageFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pmk::BmpDecoder decoder;
    pmk::fuzz::Exercise(decoder, data, size);
    return 0;
}
