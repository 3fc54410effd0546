// SPR reader; an animation read is written again and must read back to the
// same frames, colours and delays.

#include "fileformats/animation_file_accessor_spr.h"
#include "format_fuzzing.h"
#include "fuzz_support.h"
#include "model/project/project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    FuzzClearFolder();
    TAnimationFileAccessorSpr reader;
    TFuzzAnimation first = FuzzReadAnimation(reader, FuzzFile(QStringLiteral("in.spr"), data, size), 0);
    if (!first.ok() || first.frameCount < 1)
        return 0;
    TAnimationFileAccessorSpr writer;
    const QString copy = FuzzWriteAnimation(writer, QStringLiteral("copy.spr"), first);
    const TFuzzAnimation second = FuzzReadAnimation(reader, copy, 1);
    FUZZ_CHECK(second.ok());
    FuzzCheckSameFrames(*first.planes, *second.planes);
    for (int32_t f = 1; f <= first.frameCount; ++f)
        FUZZ_CHECK(first.project->delays[size_t(f)] == second.project->delays[size_t(f)]);
    return 0;
}
