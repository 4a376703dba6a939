// Arbitrary rows after a record file's header, read by the series reader and analysed.
#include <cstdint>

#include "fuzz/fuzzing.h"
#include "fuzz/seriesfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string broken = fuzzing::CheckSeriesText(fuzzing::RecordFileText(data, size), SeriesFileKind::Record);
    fuzzing::Require(broken.empty(), broken.c_str());
    return 0;
}
