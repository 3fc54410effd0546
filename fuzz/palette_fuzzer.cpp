// Every palette format reads the same bytes; a palette read is written in its
// format again and must read back the same (the 5-bit format after one trip).

#include <memory>
#include <vector>

#include "fileformats/palette_files.h"
#include "fuzz_support.h"

namespace {

bool SameColours(const TRGBTable8& a, const TRGBTable8& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (!ColorsEqualRgb(a[i], b[i]))
            return false;
    return true;
}

// The palette after saving and loading it in the accessor's format.
TRGBTable8 RoundTrip(TPaletteFileAccessor& accessor, const TRGBTable8& palette)
{
    const QString path = FuzzFolder() + QStringLiteral("/out.") + accessor.getFileExtension();
    FUZZ_CHECK(accessor.saveToFile(path, palette));
    TRGBTable8 back{};
    FUZZ_CHECK(accessor.loadFromFile(path, back));
    return back;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    const QString path = FuzzFile(QStringLiteral("in.pal"), data, size);
    std::vector<std::unique_ptr<TPaletteFileAccessor>> accessors;
    accessors.push_back(std::make_unique<TRGBPaletteFileAccessor>());
    accessors.push_back(std::make_unique<TRGB555PaletteFileAccessor>());
    accessors.push_back(std::make_unique<TMSPaletteFileAccessor>());
    accessors.push_back(std::make_unique<TGimpPaletteFileAccessor>());
    accessors.push_back(std::make_unique<TJascPaletteFileAccessor>());
    for (const auto& accessor : accessors) {
        TRGBTable8 palette{};
        if (!accessor->loadFromFile(path, palette))
            continue;
        const TRGBTable8 once = RoundTrip(*accessor, palette);
        const bool lossy = dynamic_cast<TRGB555PaletteFileAccessor*>(accessor.get()) != nullptr;
        FUZZ_CHECK(SameColours(lossy ? RoundTrip(*accessor, once) : once, lossy ? once : palette));
    }
    return 0;
}
