#pragma once

// TPaletteFileLoader: reads a palette file for the layer effects, its format
// found by content: each palette format tries the file in turn and the first
// that reads it wins.

#include "model/render/render_services.h"

class TPaletteFileLoader : public IPaletteFiles
{
public:
    bool loadPalette(const QString& fileName, TRGBTable8& palette, QString& error) const override;
};
