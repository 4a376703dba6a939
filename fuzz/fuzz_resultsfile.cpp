// Arbitrary rows after a results file's header lines, read by the series reader and analysed.
#include <cstdint>

#include "fuzz/fuzzing.h"
#include "fuzz/seriesfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string broken = fuzzing::CheckSeriesText(fuzzing::ResultsFileText(data, size), SeriesFileKind::Results);
    fuzzing::Require(broken.empty(), broken.c_str());
    return 0;
}
