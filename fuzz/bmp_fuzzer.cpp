// BMP reader; a picture read is written by the indexed and the true-colour
// writer and each copy must read back to the same colours and alpha.

#include "fileformats/image_file_accessor_bmp.h"
#include "format_fuzzing.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    FuzzClearFolder();
    TImageFileAccessorBmp reader;
    TImageFileAccessorBmp indexed;
    TImageFileAccessorBmp24 trueColor;
    FuzzImageRoundTrips(reader, FuzzFile(QStringLiteral("in.bmp"), data, size), {&indexed, &trueColor});
    return 0;
}
