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

const TFrame* SelectedFramePlane()
{
    const ICurrentProjectQueries* queries = CurrentProjectQueries();
    if (!CurrentProject || !queries)
        return nullptr;
    return queries->selectedFramePlane(*CurrentProject);
}

} // namespace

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
    // The flag first: setPalette grays the entries of a gray-only table, so
    // a palette installed before the flag is cleared would come out gray.
    if (const TFrame* frame = SelectedFramePlane()) {
        table->setGrayOnly(IsCurrentProjectEditingAlpha());
        table->setPalette(*frame->getRgbTablePtr());
    } else {
        table->setGrayOnly(false);
        table->setPalette(DefaultPalette);
    }
    return table;
}
