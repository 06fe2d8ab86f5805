// Whole OZG files through the decoder, the loader manager and the surfaces.
#include "fuzz/ImageFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pmk::OzgDecoder decoder;
    pmk::fuzz::Exercise(decoder, data, size);
    return 0;
}
