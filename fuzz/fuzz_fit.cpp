// The circle fits on small pictures and start circles made from arbitrary bytes (fuzz/fits.h).
#include <cstdint>

#include "fuzz/fits.h"
#include "fuzz/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string broken = fuzzing::CheckFits(data, size);
    fuzzing::Require(broken.empty(), broken.c_str());
    return 0;
}
