// CUT reader with its palette side file (the input's part after the side
// mark, when there is one); a picture read is written with its palette again
// and must read back the same.

#include "fileformats/image_file_accessor_cut.h"
#include "format_fuzzing.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    FuzzClearFolder();
    const TFuzzParts parts = FuzzSplit(data, size);
    if (parts.hasSide)
        FuzzFile(QStringLiteral("in.pal"), parts.side);
    TImageFileAccessorCut reader;
    TImageFileAccessorCut writer;
    FuzzImageRoundTrips(reader, FuzzFile(QStringLiteral("in.cut"), parts.main), {&writer});
    return 0;
}
