// IFF pictures, chunky (PBM) and planar (ILBM); a picture read is written in
// both forms and each copy must read back the same.

#include "fileformats/image_file_accessor_lbm.h"
#include "format_fuzzing.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    FuzzClearFolder();
    TImageFileAccessorLbm reader;
    TImageFileAccessorLbm chunky;
    TImageFileAccessorIff planar;
    FuzzImageRoundTrips(reader, FuzzFile(QStringLiteral("in.lbm"), data, size), {&chunky, &planar});
    return 0;
}
