#pragma once

#include <cstdint>

#include "core/preferences.h"
#include "model/color/color_table.h"
#include "model/paint/global_palette.h"
#include "ui/mainwindow/main_form_dialogs.h"

// Asks how a true-colour file is reduced to 256 colours and tells the reader
// (an image or an animation reader, or a brush loader's); false when the user
// cancelled. With the current palette in use, fullTableWithActivePalette asks
// for all 256 of its colours; capForAlpha leaves one colour for the
// transparent pixels of a file with alpha.
template <typename TReader>
bool PrepareTrueColorReduction(TReader& reader, const TMainFormDialogSlots& dialogs, bool fullTableWithActivePalette,
                               bool capForAlpha)
{
    TColorQuantizationPresets presets = AppPresets.colorQuantizationPresets;
    if (dialogs.colorQuantization) {
        if (!dialogs.colorQuantization(presets))
            return false;
        AppPresets.colorQuantizationPresets = presets;
    }
    reader.setQuantizeDither(presets.method == cqmFloidSteinberg);
    const bool useColorTable = presets.paletteBuildMode == pbmCustom;
    reader.setQuantizeUseColorTable(useColorTable);
    int32_t colorCount = presets.reduceNumColors;
    if (useColorTable) {
        if (const TColorTable* active = GetActiveColorTable()) {
            reader.setQuantizeColorTable(active->rgbTable());
            if (fullTableWithActivePalette)
                colorCount = 256;
        }
    }
    if (capForAlpha && reader.isAlphaEnabled() && colorCount > 255)
        colorCount = 255;
    reader.setQuantizeColorCount(colorCount);
    return true;
}
