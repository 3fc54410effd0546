// Sprite sheets: a BMP sheet image with its side file (the input's part
// after the side mark; the fixed ".asd" form when it starts with "ASDE", the
// JSON form otherwise). Without a side file the size question is answered
// with the whole image. The frames read are written as a sheet again and must
// read back to the same frames, colours, delays and key frames.

#include "fileformats/animation_file_accessor_sprite_sheet.h"
#include "fileformats/sprite_sheet_dialogs.h"
#include "format_fuzzing.h"
#include "fuzz_support.h"
#include "model/project/project.h"

namespace {

class TFuzzSheetDialogs : public ISpriteSheetDialogs
{
public:
    int32_t requestFrameRows(int32_t, int32_t) override { return 1; }
    bool requestFrameSize(int32_t sheetWidth, int32_t sheetHeight, int32_t& frameWidth, int32_t& frameHeight) override
    {
        frameWidth = sheetWidth;
        frameHeight = sheetHeight;
        return true;
    }
};

void CheckSameKeyFrames(TProject& first, TProject& second, int32_t frameCount)
{
    for (int32_t f = 1; f <= frameCount; ++f) {
        FUZZ_CHECK(first.delays[size_t(f)] == second.delays[size_t(f)]);
        const TTimeLineKeyFrame* a = first.timeLine()->getKeyFrame(f, false);
        const TTimeLineKeyFrame* b = second.timeLine()->getKeyFrame(f, false);
        FUZZ_CHECK((a == nullptr) == (b == nullptr));
        FUZZ_CHECK(a == nullptr || (a->title == b->title && a->color == b->color));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    FuzzClearFolder();
    static TFuzzSheetDialogs dialogs;
    SetSpriteSheetDialogs(&dialogs);
    const TFuzzParts parts = FuzzSplit(data, size);
    if (parts.hasSide)
        FuzzFile(parts.side.startsWith("ASDE") ? QStringLiteral("in.asd") : QStringLiteral("in.asd.json"), parts.side);
    TAnimationFileAccessorBmp reader;
    TFuzzAnimation first = FuzzReadAnimation(reader, FuzzFile(QStringLiteral("in.bmp"), parts.main), 0);
    if (!first.ok() || first.frameCount < 1)
        return 0;
    TAnimationFileAccessorBmp writer;
    const QString copy = FuzzWriteAnimation(writer, QStringLiteral("copy.bmp"), first);
    const TFuzzAnimation second = FuzzReadAnimation(reader, copy, 1);
    FUZZ_CHECK(second.ok());
    FUZZ_CHECK(second.frameCount == first.frameCount);
    FuzzCheckSameFrames(*first.planes, *second.planes);
    CheckSameKeyFrames(*first.project, *second.project, first.frameCount);
    return 0;
}
