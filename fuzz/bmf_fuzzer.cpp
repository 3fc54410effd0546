// BMF font reader; a font image read is written as a font again and must
// read back the same.

#include "fileformats/image_file_accessor_bmf.h"
#include "format_fuzzing.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    FuzzClearFolder();
    TImageFileAccessorBmf reader;
    TImageFileAccessorBmf writer;
    FuzzImageRoundTrips(reader, FuzzFile(QStringLiteral("in.bmf"), data, size), {&writer});
    return 0;
}
