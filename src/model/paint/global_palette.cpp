#include "model/paint/global_palette.h"

#include "core/current_project.h"
#include "model/color/default_palette.h"
#include "model/color/color_table.h"
#include "model/image/frame.h"

#include <memory>

namespace {

std::unique_ptr<TColorTable>& GlobalColorTable()
{
    static std::unique_ptr<TColorTable> table;
    return table;
}

TSelectedFramePlaneProvider& FramePlaneProvider()
{
    static TSelectedFramePlaneProvider provider;
    return provider;
}

const TFrame* SelectedFramePlane()
{
    if (!CurrentProject || !FramePlaneProvider())
        return nullptr;
    return FramePlaneProvider()();
}

} // namespace

void SetSelectedFramePlaneProvider(TSelectedFramePlaneProvider provider)
{
    FramePlaneProvider() = std::move(provider);
}

void InitializeGlobalColorTable()
{
    GlobalColorTable() = std::make_unique<TColorTable>();
}

void TearDownGlobalColorTable()
{
    GlobalColorTable().reset();
}

TColorTable* GetActiveColorTable()
{
    TColorTable* table = GlobalColorTable().get();
    if (!table)
        return nullptr;
    if (const TFrame* frame = SelectedFramePlane()) {
        table->setPalette(*frame->getRgbTablePtr());
        table->setGrayOnly(IsCurrentProjectEditingAlpha());
    } else {
        table->setPalette(DefaultPalette);
        table->setGrayOnly(false);
    }
    return table;
}
