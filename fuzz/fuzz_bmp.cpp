// Arbitrary bytes as a BMP photograph: LoadPicture reads the file and DrawPicture draws it
// at an offset.
#include <cstdint>

#include "fuzz/pictures.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::StartPictureTarget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::LoadAndDraw(data, size, false);
    return 0;
}
