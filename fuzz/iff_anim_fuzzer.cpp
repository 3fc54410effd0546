// IFF ANIM reader (read only): every input ends with frames or an error text.

#include "fileformats/animation_file_accessor_iff.h"
#include "format_fuzzing.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    FuzzClearFolder();
    TAnimationFileAccessorIff reader;
    const TFuzzAnimation read = FuzzReadAnimation(reader, FuzzFile(QStringLiteral("in.iff"), data, size), 0);
    (void)read;
    return 0;
}
