// AVI reader; an animation read is written as uncompressed video (no codec
// chooser is installed) and must read back to the same frames and colours:
// one video frame per frame, and with the delays expanded into repeated
// frames, each frame as often as its delay asks.

#include <vector>

#include "fileformats/animation_file_accessor_avi.h"
#include "format_fuzzing.h"
#include "fuzz_support.h"
#include "model/project/project_settings.h"

namespace {

// Expanded copies longer than this are legal but slow to fuzz.
constexpr int32_t MaxExpandedFrames = 64;

void CheckExpandedCopy(TFuzzAnimation& first)
{
    std::vector<int32_t> delays;
    for (int32_t f = 1; f <= first.frameCount; ++f)
        delays.push_back(first.project->delays[size_t(f)]);
    const int32_t frameTime = TAnimationFileAccessorAvi::FrameTime(delays);
    std::vector<int32_t> sources;
    for (int32_t f = 1; f <= first.frameCount && int32_t(sources.size()) <= MaxExpandedFrames; ++f)
        sources.insert(sources.end(), size_t(TAnimationFileAccessorAvi::Repetitions(delays[size_t(f - 1)], frameTime)),
                       f);
    if (int32_t(sources.size()) > MaxExpandedFrames)
        return;
    first.project->projectSettings()->setExpandDelayForAVI(true);
    TAnimationFileAccessorAvi writer;
    const QString copy = FuzzWriteAnimation(writer, QStringLiteral("expanded.avi"), first);
    TAnimationFileAccessorAvi reader;
    const TFuzzAnimation second = FuzzReadAnimation(reader, copy, 1);
    FUZZ_CHECK(second.ok() && second.frameCount == int32_t(sources.size()));
    for (size_t k = 0; k < sources.size(); ++k)
        FuzzCheckSameColors(*first.planes->getFrame(fctIndexedColor, sources[k]),
                            *second.planes->getFrame(fctIndexedColor, int32_t(k) + 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    FuzzClearFolder();
    TAnimationFileAccessorAvi reader;
    TFuzzAnimation first = FuzzReadAnimation(reader, FuzzFile(QStringLiteral("in.avi"), data, size), 0);
    if (!first.ok() || first.frameCount < 1)
        return 0;
    first.project->projectSettings()->setExpandDelayForAVI(false);
    TAnimationFileAccessorAvi writer;
    const QString copy = FuzzWriteAnimation(writer, QStringLiteral("copy.avi"), first);
    const TFuzzAnimation second = FuzzReadAnimation(reader, copy, 1);
    FUZZ_CHECK(second.ok());
    FuzzCheckSameFrames(*first.planes, *second.planes);
    CheckExpandedCopy(first);
    return 0;
}
