// Animated cursor reader; an animation of the cursor size is written again
// and must read back to the same frames, colours and alpha.

#include "fileformats/animation_file_accessor_ani.h"
#include "format_fuzzing.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    FuzzClearFolder();
    TAnimationFileAccessorAni reader;
    TFuzzAnimation first = FuzzReadAnimation(reader, FuzzFile(QStringLiteral("in.ani"), data, size), 0);
    // The writer makes cursors of one size only.
    if (!first.ok() || first.frameCount < 1 || first.planes->width() != TAnimationFileAccessorAni::CursorSide
        || first.planes->height() != TAnimationFileAccessorAni::CursorSide)
        return 0;
    TAnimationFileAccessorAni writer;
    const QString copy = FuzzWriteAnimation(writer, QStringLiteral("copy.ani"), first);
    const TFuzzAnimation second = FuzzReadAnimation(reader, copy, 1);
    FUZZ_CHECK(second.ok());
    FuzzCheckSameFrames(*first.planes, *second.planes);
    return 0;
}
