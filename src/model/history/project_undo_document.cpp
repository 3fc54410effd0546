/*
 * Gives undo steps access to a live project, so that a step can name a layer by id and a frame by
 * number instead of keeping pointers. Lookups answer null for what no longer exists, and the
 * palette setters then do nothing. Palette writes follow the current sharing flags, so a caller
 * restoring both must set the flags first. After pixels or a mask are put back, the matching
 * after-restore method must run to renew the backup copies, from which steps may take their next
 * before state.
 */
#include "model/history/project_undo_document.h"

#include "model/project/i_frame_modification_processing.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"

TProjectLayer* TProjectUndoDocument::layer(const QString& layerId) const
{
    return FProject.layerStack() != nullptr ? FProject.layerStack()->getLayerById(layerId) : nullptr;
}

TFrame* TProjectUndoDocument::layerFrame(const QString& layerId, int32_t frameNumber, TFrameContainerType plane)
{
    // Frame 0 is the spare frame, which belongs to the project, so the layer id is not looked at.
    // Layer frames count from 1: with 5 frames, 5 is found and 6 gives null.
    if (frameNumber == 0)
        return FProject.getSpareFrame(plane);
    TProjectLayer* found = layer(layerId);
    if (found == nullptr || found->framePlanes() == nullptr)
        return nullptr;
    TFramePlanes* planes = found->framePlanes();
    if (frameNumber < 1 || frameNumber > planes->frameCount())
        return nullptr;
    return planes->getFrame(plane, frameNumber);
}

TFrame* TProjectUndoDocument::backupFrame(TFrameContainerType plane)
{
    return FProject.getPlaneBackupFrame(plane);
}

TRectangle TProjectUndoDocument::editableArea()
{
    return TRectangle::fromValues(FProject.getWidth(true), FProject.getHeight(true));
}

TRectangle TProjectUndoDocument::projectArea()
{
    return FProject.getSizeAsRectangle(false);
}

void TProjectUndoDocument::afterPixelRestore(const QString& layerId, int32_t frameNumber, TPlaneTypeSet planes,
                                             const TRectangle& area)
{
    // The restored pattern cell is repeated over the canvas again; the undo
    // data covers the cell only.
    if (FProject.isPatternDrawingEnabled())
        if (auto processing = CreateFrameModificationProcessing(FProject, false, planes))
            processing->processModification(layerId, frameNumber, area, {cmpoPatternCopy});
    // Runs after the pattern copy, so the backup takes over the copied pixels inside the area too.
    for (TFrameContainerType plane : AllFrameContainerTypes)
        if (planes.contains(plane))
            FProject.backupActiveFrameData(plane, area);
}

void TProjectUndoDocument::ensureSpareFrame()
{
    // An existing spare frame is kept.
    if (!FProject.isSpareFrameEnabled())
        FProject.createSpareFrame();
}

TPlaneTypeSet TProjectUndoDocument::enabledPlanes()
{
    // Without a layer stack only the indexed colour plane counts as enabled.
    return FProject.layerStack() != nullptr ? FProject.layerStack()->enabledPlanes() : TPlaneTypeSet{fctIndexedColor};
}

bool TProjectUndoDocument::layerPalettesShared()
{
    return FProject.layerStack() != nullptr && FProject.layerStack()->isLayerColorPalettesEqual();
}

void TProjectUndoDocument::setLayerPalettesShared(bool shared)
{
    if (FProject.layerStack() != nullptr)
        FProject.layerStack()->setLayerColorPalettesEqual(shared);
}

bool TProjectUndoDocument::framePalettesShared(const QString& layerId)
{
    TProjectLayer* found = layer(layerId);
    return found != nullptr && found->isIndexedColorTablesEqual();
}

void TProjectUndoDocument::setFramePalettesShared(const QString& layerId, bool shared)
{
    if (TProjectLayer* found = layer(layerId))
        found->setIndexedColorTablesEqual(shared);
}

// Writes the table to the named frame and then to the frames that share it. With 3 layers of 4
// frames and all palettes shared, the named frame is written first and the other 11 follow. If the
// frame isn't found, the sharing frames aren't touched either.
void TProjectUndoDocument::setColorPalette(const QString& layerId, int32_t frameNumber, const TRGBTable8& table,
                                           TFramePaletteStorageMode mode)
{
    TFrame* target = layerFrame(layerId, frameNumber, fctIndexedColor);
    if (target == nullptr)
        return;
    target->setPalette(table, mode);
    auto spreadOver = [&](TProjectLayer* each) {
        if (each == nullptr || each->framePlanes() == nullptr)
            return;
        // The target is left out because it already has the table.
        for (int32_t i = 1; i <= each->framePlanes()->frameCount(); ++i)
            if (TFrame* frame = each->framePlanes()->getFrame(fctIndexedColor, i); frame != nullptr && frame != target)
                frame->setPalette(table, mode);
    };
    // Sharing across layers is tested first, as it includes the frames of the named layer. A true
    // answer also proves that the layer stack exists, so it is used unchecked.
    if (layerPalettesShared()) {
        for (TProjectLayer* each : FProject.layerStack()->layers())
            spreadOver(each);
    } else if (framePalettesShared(layerId)) {
        spreadOver(layer(layerId));
    }
}

TPixelSelection& TProjectUndoDocument::pixelSelection()
{
    // The project must have a selection object, even while the selection is off; callers get a
    // reference and can't test for null.
    return *FProject.pixelSelection();
}

TStencil& TProjectUndoDocument::stencil()
{
    return *FProject.stencil();
}

void TProjectUndoDocument::enablePixelSelection(bool enable)
{
    FProject.enablePixelSelection(enable);
}

bool TProjectUndoDocument::restorePixelSelection()
{
    return FProject.restorePixelSelection();
}

void TProjectUndoDocument::afterSelectionRestore(const TRectangle& area)
{
    // A restored mask without a selected pixel means no selection, so it is switched off rather
    // than left active and empty.
    if (FProject.pixelSelection()->isEmpty())
        FProject.enablePixelSelection(false);
    else
        FProject.backupPixelSelection(area);
}
