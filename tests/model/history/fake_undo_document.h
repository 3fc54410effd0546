/*
 * Gives undo steps a whole document in memory, so that they can run without a project. Frames sit
 * in a map by number and plane, and a step reaches them through layerFrame. There is one set of
 * backup planes for the whole document, so backupFrom has to run just before a frame changes, and
 * a step has to record that frame before the next backupFrom overwrites the planes. Tests read and
 * alter the same state directly through the public fields.
 */
#pragma once

// A document for the step tests: one layer "L" with colour and alpha frames,
// the backup planes, palettes with their sharing flags, a selection and a stencil.

#include <map>
#include <memory>

#include "model/history/undo_document.h"
#include "model/paint/stencil.h"
#include "model/project/pixel_selection.h"

class TFakeUndoDocument : public IUndoDocument
{
public:
    TFakeUndoDocument(int32_t width, int32_t height, int32_t frameCount) : FWidth(width), FHeight(height)
    {
        // The loop includes frameCount itself, because frame 0 exists beside the numbered ones: a
        // count of 3 makes frames 0, 1, 2 and 3 in each plane.
        for (int32_t i = 0; i <= frameCount; ++i)
            for (TFrameContainerType plane : AllFrameContainerTypes) {
                auto frame = std::make_unique<TFrame>();
                frame->resize(width, height);
                frames[{i, plane}] = std::move(frame);
            }
        for (TFrameContainerType plane : AllFrameContainerTypes) {
            backups[plane] = std::make_unique<TFrame>();
            backups[plane]->resize(width, height);
        }
        selection.resize(TPoint{width, height});
    }

    TFrame& frame(int32_t number, TFrameContainerType plane = fctIndexedColor) { return *frames[{number, plane}]; }
    // The backup planes take the frame as it is now.
    void backupFrom(int32_t number)
    {
        for (TFrameContainerType plane : AllFrameContainerTypes)
            backups[plane]->assign(frame(number, plane));
    }

    TFrame* layerFrame(const QString& layerId, int32_t frameNumber, TFrameContainerType plane) override
    {
        // With hasAlpha off, the alpha frames stay in the map and are only hidden here, so a test
        // can switch alpha without losing their pixels.
        if (layerId != QStringLiteral("L") || (plane == fctAlpha && !hasAlpha))
            return nullptr;
        // A lookup with find adds nothing to the map, so asking for a missing frame gives null and
        // leaves the document as it was.
        auto found = frames.find({frameNumber, plane});
        return found == frames.end() ? nullptr : found->second.get();
    }
    TFrame* backupFrame(TFrameContainerType plane) override { return backups[plane].get(); }
    TRectangle editableArea() override { return TRectangle::fromValues(FWidth, FHeight); }
    TRectangle projectArea() override { return TRectangle::fromValues(FWidth, FHeight); }
    void afterPixelRestore(const QString&, int32_t, TPlaneTypeSet, const TRectangle&) override { ++restores; }
    void ensureSpareFrame() override {}
    TPlaneTypeSet enabledPlanes() override
    {
        return hasAlpha ? TPlaneTypeSet{fctIndexedColor, fctAlpha} : TPlaneTypeSet{fctIndexedColor};
    }

    bool layerPalettesShared() override { return globalShared; }
    void setLayerPalettesShared(bool shared) override { globalShared = shared; }
    // One flag answers for whichever layer id is passed, as the document has a single layer.
    bool framePalettesShared(const QString&) override { return layerShared; }
    void setFramePalettesShared(const QString&, bool shared) override { layerShared = shared; }
    void setColorPalette(const QString& layerId, int32_t frameNumber, const TRGBTable8& table,
                         TFramePaletteStorageMode mode) override
    {
        if (TFrame* target = layerFrame(layerId, frameNumber, fctIndexedColor))
            target->setPalette(table, mode);
    }

    TPixelSelection& pixelSelection() override { return selection; }
    TStencil& stencil() override { return stencilTable; }
    void enablePixelSelection(bool enable) override { selection.setActive(enable); }
    bool restorePixelSelection() override
    {
        selection.setActive(true);
        return selection.active();
    }
    void afterSelectionRestore(const TRectangle& area) override
    {
        // restorePixelSelection switches the selection on without looking at its content, so an
        // empty one is switched off here.
        if (selection.isEmpty())
            selection.setActive(false);
        else
            selection.backup(area);
    }

    std::map<std::pair<int32_t, TFrameContainerType>, std::unique_ptr<TFrame>> frames;
    std::map<TFrameContainerType, std::unique_ptr<TFrame>> backups;
    TPixelSelection selection;
    TStencil stencilTable;
    bool hasAlpha = true;
    bool globalShared = false;
    bool layerShared = false;
    int32_t restores = 0;

private:
    int32_t FWidth;
    int32_t FHeight;
};
