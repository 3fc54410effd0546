// JPEG reader; a picture read is written as JPEG again and must read back
// at the same size (the coding loses colours by design).

#include "fileformats/image_file_accessor_jpg.h"
#include "format_fuzzing.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    FuzzClearFolder();
    TImageFileAccessorJpg reader;
    const TFuzzImage first = FuzzReadImage(reader, FuzzFile(QStringLiteral("in.jpg"), data, size));
    if (!first.ok())
        return 0;
    TImageFileAccessorJpg writer;
    const TFuzzImage second = FuzzReadImage(reader, FuzzWriteImage(writer, QStringLiteral("copy.jpg"), first));
    FUZZ_CHECK(second.ok());
    FUZZ_CHECK(second.color->width() == first.color->width() && second.color->height() == first.color->height());
    return 0;
}
