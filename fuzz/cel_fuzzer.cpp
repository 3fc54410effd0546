// Game Boy tile strips with their 15-bit palette side file (the input's part
// after the side mark, when there is one). A strip read is written again and
// must read back to the same indexes; its colours lose their low bits once,
// so a second copy must read back to the colours of the first.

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
    TImageFileAccessorCel reader;
    const TFuzzImage first = FuzzReadImage(reader, FuzzFile(QStringLiteral("in.cel"), parts.main));
    if (!first.ok())
        return 0;
    TImageFileAccessorCel writer;
    const TFuzzImage once = FuzzReadImage(reader, FuzzWriteImage(writer, QStringLiteral("once.cel"), first));
    FUZZ_CHECK(once.ok());
    FUZZ_CHECK(once.color->width() == first.color->width() && once.color->height() == first.color->height());
    for (int32_t y = 0; y < first.color->height(); ++y)
        for (int32_t x = 0; x < first.color->width(); ++x)
            FUZZ_CHECK(once.color->getPixel(x, y) == first.color->getPixel(x, y));
    FuzzCheckSameImage(once, FuzzReadImage(reader, FuzzWriteImage(writer, QStringLiteral("twice.cel"), once)));
    return 0;
}
