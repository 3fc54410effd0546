// PCX reader; a picture read is written again and must read back the same.

#include "fileformats/image_file_accessor_pcx.h"
#include "format_fuzzing.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    FuzzClearFolder();
    TImageFileAccessorPcx reader;
    TImageFileAccessorPcx writer;
    FuzzImageRoundTrips(reader, FuzzFile(QStringLiteral("in.pcx"), data, size), {&writer});
    return 0;
}
