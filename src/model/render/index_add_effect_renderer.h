#pragma once

// TIndexAddEffectRenderer ("IndexAddEffectRenderer"): shows, in place of the
// layer's own pixels, the pixels of the visible layer directly below it,
// re-coloured through palette indexes: wherever both layers have a visible
// pixel, the lower index (optionally plus the own index, optionally kept
// inside groups of palette entries) is looked up in the lower layer's
// palette, the own layer's palette or a palette file.
//
// The palette file is read once, on the first render after a forced reload;
// a failed read keeps its reason in error() and the own palette serves.

#include <QString>

#include <mutex>

#include "base/pixel_types.h"
#include "model/render/layer_effect_renderer.h"

class TIndexAddEffectRenderer : public TLayerEffectRenderer
{
public:
    TIndexAddEffectRenderer(TProjectLayer* layer, TProject* project);

    QString getTypeIdentifier() const override;
    QString getCaption() const override;
    void writeSerializedOptions(TEffectOptionMap& optionList, const QString& baseKey) const override;
    void readSerializedOptions(const TEffectOptionMap& optionList, const QString& baseKey) override;
    void assignSettings(const TLayerEffectRenderer* other) override;
    void applyEffect(TBaseBitmap& destBitmap, int32_t destX, int32_t destY, const TRectangle& areaInProject,
                     int32_t frameIndex, bool useLayerOpacity) override;

    // Reads the palette file unless it was read already and force is false;
    // nothing while the file is not used.
    void loadPaletteFile(bool force);
    // The visible image layer directly below the effect's layer; null when none.
    TProjectLayer* getLayerBelow() const;
    // The index shown for a lower index and an own index.
    int32_t combineIndexes(int32_t lowerIndex, int32_t ownIndex) const;

    bool addIndices() const { return FAddIndices; }
    void setAddIndices(bool value) { FAddIndices = value; }
    bool grouping() const { return FGrouping; }
    void setGrouping(bool value) { FGrouping = value; }
    // 0 stands for 256.
    int32_t groupSize() const { return FGroupSize; }
    void setGroupSize(int32_t value) { FGroupSize = value; }
    int32_t groupStart() const { return FGroupStart; }
    void setGroupStart(int32_t value) { FGroupStart = value; }
    bool replacePalette() const { return FReplacePalette; }
    void setReplacePalette(bool value) { FReplacePalette = value; }
    const QString& paletteFileName() const { return FPaletteFileName; }
    void setPaletteFileName(const QString& value) { FPaletteFileName = value; }
    bool usePaletteFile() const { return FUsePaletteFile; }
    void setUsePaletteFile(bool value) { FUsePaletteFile = value; }
    QString error() const;

private:
    // The palette the colours come from.
    TRGBTable8 choosePalette(const TRGBTable8& ownPalette, const TRGBTable8& lowerPalette);

    bool FAddIndices = false;
    bool FGrouping = false;
    int32_t FGroupSize = 4;
    int32_t FGroupStart = 1;
    bool FReplacePalette = false;
    TRGBTable8 FPalette{};
    QString FPaletteFileName;
    bool FPaletteLoaded = false;
    bool FUsePaletteFile = false;
    QString FError;
    // Guards the palette file state, which stripes may load at once.
    mutable std::mutex FPaletteLock;
};
