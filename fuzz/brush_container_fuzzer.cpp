// Brush container files; the brushes read are saved again and must load back
// the same: slots, kinds, sizes, frames and colours.

#include "fuzz_support.h"
#include "format_fuzzing.h"
#include "model/paint/bitmap_brush.h"
#include "projectio/brush_container.h"
#include "projectio/project_file_formats.h"

namespace {

// Slots are compared by position. One that gives no brush in the first container must give none in
// the second either, and is then skipped, since neither local brush was loaded.
void CheckSameBrushes(const TBrushContainer& first, const TBrushContainer& second)
{
    FUZZ_CHECK(first.getNumberOfEntries() == second.getNumberOfEntries());
    for (int32_t i = 0; i < first.getNumberOfEntries(); ++i) {
        TBitmapBrush a;
        TBitmapBrush b;
        const bool hasA = first.getBrush(i, a);
        FUZZ_CHECK(hasA == second.getBrush(i, b));
        if (!hasA)
            continue;
        FUZZ_CHECK(a.brushType() == b.brushType() && a.transparentColor() == b.transparentColor());
        FUZZ_CHECK(a.width() == b.width() && a.height() == b.height());
        FuzzCheckSameFrames(a.framePlanes(), b.framePlanes());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    FuzzClearFolder();
    FuzzKeepPngLibrary(QStringLiteral(TESSARY_FUZZ_PNGIO_DIR));
    SetProjectFilePngLibraryFolder(QStringLiteral(TESSARY_FUZZ_PNGIO_DIR));
    TBrushContainer first;
    // Loading and saving return an error text, empty on success. Input refused here ends the run
    // quietly, but once a container has loaded, a failure to save it or to load the copy counts as
    // an error.
    if (!first.loadFromFile(FuzzFile(QStringLiteral("in.brc"), data, size)).isEmpty())
        return 0;
    const QString copy = FuzzFolder() + QStringLiteral("/copy.brc");
    FUZZ_CHECK(first.saveToFile(copy).isEmpty());
    TBrushContainer second;
    FUZZ_CHECK(second.loadFromFile(copy).isEmpty());
    // The copy is loaded into a fresh container, so nothing left over from the first can hide a
    // slot that was not saved.
    CheckSameBrushes(first, second);
    return 0;
}
