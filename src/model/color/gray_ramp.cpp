/*
 * Builds gray tables by two routes: a temporary colour table, set to grays before its ramp is
 * made, or a plain loop over levels.
 */
#include "model/color/gray_ramp.h"

#include "model/color/color_table.h"

TRGBTable8 CreateGrayRampTable(int32_t alphaBitDepth)
{
    TColorTable table;
    table.setGrayOnly(true);
    table.createGrayRamp(alphaBitDepth);
    return table.rgbTable();
}

TRGBTable8 CreateLinearGrayRampTable()
{
    TRGBTable8 table{};
    for (int32_t i = 0; i < 256; ++i) {
        const auto level = static_cast<uint8_t>(i);
        table[i] = TRGBTableEntry{level, level, level, 0};
    }
    return table;
}
