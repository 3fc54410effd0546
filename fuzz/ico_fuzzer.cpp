// Icon and cursor reader; an icon read is written again (a cursor as a
// cursor) and must read back to the same colours, alpha and hot spot.

#include "fileformats/image_file_accessor_ico.h"
#include "format_fuzzing.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    FuzzClearFolder();
    TImageFileAccessorIco reader;
    const TFuzzImage first = FuzzReadImage(reader, FuzzFile(QStringLiteral("in.ico"), data, size));
    if (!first.ok())
        return 0;
    const bool cursor = reader.iconDir().idType == 2;
    TImageFileAccessorIco writer;
    if (cursor) {
        writer.hotX = reader.hotX;
        writer.hotY = reader.hotY;
    }
    TImageFileAccessorIco again;
    FuzzCheckSameImage(first, FuzzReadImage(again, FuzzWriteImage(writer, QStringLiteral("copy.ico"), first),
                                            first.alpha ? 1 : 0));
    FUZZ_CHECK((again.iconDir().idType == 2) == cursor);
    FUZZ_CHECK(!cursor || (again.hotX == reader.hotX && again.hotY == reader.hotY));
    return 0;
}
