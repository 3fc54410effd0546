// Pixel-selection files; a selection read is saved again and must load back
// to the same mask.

#include "base/boolean_map.h"
#include "fuzz_support.h"
#include "projectio/selection_file_accessor.h"

// The reader, the writer and the second reader are separate accessors, so what is compared comes
// from the saved copy and not from state left by the first load.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    FuzzClearFolder();
    TSelectionFileAccessor reader;
    if (!reader.loadFromFile(FuzzFile(QStringLiteral("in.sel"), data, size))) {
        // A refused load must leave both an error text and a null selection.
        FUZZ_CHECK(!reader.lastError().isEmpty() && reader.selection() == nullptr);
        return 0;
    }
    const TBooleanMap& first = *reader.selection();
    const QString copy = FuzzFolder() + QStringLiteral("/copy.sel");
    TSelectionFileAccessor writer;
    FUZZ_CHECK(writer.setSelection(first) && writer.saveToFile(copy));
    TSelectionFileAccessor again;
    FUZZ_CHECK(again.loadFromFile(copy));
    const TBooleanMap& second = *again.selection();
    // Sizes are compared first, because the loops below take their bounds from the first mask and
    // index the second with them.
    FUZZ_CHECK(second.getWidth() == first.getWidth() && second.getHeight() == first.getHeight());
    for (int32_t y = 0; y < first.getHeight(); ++y)
        for (int32_t x = 0; x < first.getWidth(); ++x)
            FUZZ_CHECK(second.getValue(x, y) == first.getValue(x, y));
    return 0;
}
