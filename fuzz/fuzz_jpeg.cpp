// Arbitrary bytes as a JPEG photograph: LoadPicture reads the header, SetJpegScale chooses
// the decoding scale and DrawPicture decodes the picture and draws it at an offset.
#include <cstdint>

#include "fuzz/pictures.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::StartPictureTarget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::LoadAndDraw(data, size, true);
    return 0;
}
