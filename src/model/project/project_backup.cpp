// The project's backup planes, restores, selection masking, spare frame and
// fixed background.

#include <algorithm>
#include <vector>

#include "core/preferences.h"
#include "model/image/frame_container.h"
#include "model/project/i_frame_modification_processing.h"
#include "model/project/project.h"

// --- Backup planes ---------------------------------------------------------------------------

bool TProject::isBackupFrameSized(const TFrame* frame) const
{
    // A null frame counts as wrongly sized, so callers can catch a missing and an outdated backup
    // plane with one test.
    return frame != nullptr && frame->width() == getWidth() && frame->height() == getHeight();
}

// Runs each time a backup plane is fetched through getPlaneBackupFrame, so the planes follow a
// changed project size or alpha setting without a separate step. The alpha frame exists only while
// alpha is enabled, which makes a null FBackupAlphaFrame a normal state that callers have to check
// for.
void TProject::prepareBackupPlanes()
{
    if (FBackupColorFrame == nullptr)
        FBackupColorFrame = std::make_unique<TFrame>();
    const bool colorSized = FBackupColorFrame->resize(getWidth(), getHeight());
    if (isAlphaEnabled()) {
        if (FBackupAlphaFrame == nullptr)
            FBackupAlphaFrame = std::make_unique<TFrame>();
        // The alpha frame follows only when the colour resize reported true; callers therefore
        // still test the size with isBackupFrameSized before they read or write a plane.
        if (colorSized)
            FBackupAlphaFrame->resize(getWidth(), getHeight());
    } else {
        FBackupAlphaFrame.reset();
    }
    if (isTileMappingEnabled() && FTileMapEngine != nullptr)
        FTileMapEngine->prepareBackupMap();
}

// The project keeps ownership. The result is null for fctAlpha while alpha is disabled, and any
// type other than fctAlpha yields the colour frame. Don't hold the pointer for long:
// takeActiveFrameBackup puts other frame objects in place, and switching alpha off frees the alpha
// one.
TFrame* TProject::getPlaneBackupFrame(TFrameContainerType planeType)
{
    prepareBackupPlanes();
    return planeType == fctAlpha ? FBackupAlphaFrame.get() : FBackupColorFrame.get();
}

TFrame* TProject::getPlaneBackupFrameSelected()
{
    return getPlaneBackupFrame(FLayerStack->mainEditPlane());
}

void TProject::backupActiveFrameData()
{
    backupActiveFrameData(getSizeAsRectangle());
}

// Adopts ready-made frames as the backup planes, which spares the pixel copy that
// backupActiveFrameData would do. On false nothing has been moved and the caller still owns both
// frames; on true the colour frame has been taken over, and the alpha frame too if alpha is
// enabled.
bool TProject::takeActiveFrameBackup(std::unique_ptr<TFrame>& color, std::unique_ptr<TFrame>& alpha)
{
    // Tile mapping and an enabled stencil are refused because backupFrameData does more than copy
    // pixels in those cases: it also backs up the tile map and may rework the selection mask.
    // Moving frames in would skip that work.
    if (!isBackupFrameSized(color.get()) || (isAlphaEnabled() && !isBackupFrameSized(alpha.get()))
        || isTileMappingEnabled() || FStencil->isEnabled(false))
        return false;
    FBackupColorFrame = std::move(color);
    if (isAlphaEnabled())
        FBackupAlphaFrame = std::move(alpha);
    else
        FBackupAlphaFrame.reset();
    return true;
}

void TProject::backupActiveFrameData(const TRectangle& area)
{
    backupFrameData(FLayerStack->activeLayer(), FActiveFrameIndex, area);
}

void TProject::backupActiveFrameData(TFrameContainerType plane)
{
    backupActiveFrameData(plane, getSizeAsRectangle());
}

void TProject::backupActiveFrameData(TFrameContainerType plane, const TRectangle& area)
{
    backupFrameData(FLayerStack->activeLayer(), FActiveFrameIndex, area, plane);
}

void TProject::backupFrameData(int32_t frameIdx)
{
    backupFrameData(FLayerStack->activeLayer(), frameIdx);
}

void TProject::backupFrameData(const TProjectLayer* layer, int32_t frameIdx)
{
    backupFrameData(layer, frameIdx, getSizeAsRectangle());
}

// The colour pass has to run even if only alpha matters to the caller, since the tile map backup
// and the stencil update hang on it. Without an alpha plane the second call finds no backup frame
// and returns.
void TProject::backupFrameData(const TProjectLayer* layer, int32_t frameIdx, const TRectangle& area)
{
    backupFrameData(layer, frameIdx, area, fctIndexedColor);
    backupFrameData(layer, frameIdx, area, fctAlpha);
}

// The worker behind the other overloads. Frame numbers start at 1, and a missing layer, a number
// out of range or an area that clips to nothing leaves the backup as it was.
void TProject::backupFrameData(const TProjectLayer* layer, int32_t frameIdx, TRectangle area,
                               TFrameContainerType plane)
{
    if (layer == nullptr || !layer->hasFrames())
        return;
    TFramePlanes& planes = *layer->framePlanes();
    if (frameIdx < 1 || frameIdx > planes.frameCount())
        return;
    // With pattern drawing the requested area is ignored and the whole frame is saved. This comes
    // before the clipping, so the widened area is still cut to the size of the layer's planes.
    if (isPatternDrawingEnabled())
        area = getSizeAsRectangle();
    area.clip(planes.getSizeAsRectangle());
    if (area.isEmpty() || area.isOutOfBounds())
        return;
    TFrame* backup = getPlaneBackupFrame(plane);
    const TFrame* source = planes.getFrame(plane, frameIdx);
    if (backup == nullptr || source == nullptr || !isBackupFrameSized(backup))
        return;
    source->copyTo(backup, area);
    // Both tables: a palette step recorded from the backup planes gives them back.
    backup->setPalettes(*source);
    // The steps below belong to the frame as a whole rather than to one plane, so tying them to
    // the colour pass runs them once when both planes are backed up.
    if (plane != fctIndexedColor)
        return;
    if (isTileMappingEnabled() && FTileMapEngine != nullptr)
        FTileMapEngine->backupMapArea(*layer, frameIdx, area);
    // The stencil judges the live plane, not the backup. If alpha is the edited plane, its backup
    // is copied only after this colour pass and would still hold older pixels here.
    if (FStencil->isEnabled(false) && AppPresets.autoUpdateStencilOnSwitch && FPixelSelection->active()
        && FPixelSelection->map() != nullptr)
        if (const TFrame* judged = getSelectedFramePlane(FLayerStack->mainEditPlane()))
            FStencil->applyToMask(*FPixelSelection->map(), *judged, area);
}

void TProject::restoreFramePlanes(const TRectangle& area)
{
    // Turns position and size into inclusive corners: left 10 and width 5 become x1 = 10 and x2 =
    // 14.
    restoreFramePlanes(area.left, area.top, area.left + area.width - 1, area.top + area.height - 1);
}

// Copies the backup planes back into the selected frame, row by row, without regard to the pixel
// selection. The corners are inclusive and may come in either order.
void TProject::restoreFramePlanes(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!isBackupFrameSized(FBackupColorFrame.get())
        || (FBackupAlphaFrame != nullptr && !isBackupFrameSized(FBackupAlphaFrame.get())))
        prepareBackupPlanes();
    if (!isBackupFrameSized(FBackupColorFrame.get()))
        return;
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    // Must stay ahead of the clamping. An area wholly to the left, such as x1 = -5 and x2 = -2,
    // would clamp to x1 = 0 and x2 = -2, and the row length below would come out as -1.
    if (x2 < 0 || y2 < 0 || x1 >= getWidth() || y1 >= getHeight())
        return;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, getWidth() - 1);
    y2 = std::min(y2, getHeight() - 1);
    TProjectLayer* layer = FLayerStack->activeLayerWithFrames();
    if (layer == nullptr || !layer->hasFrames())
        return;
    const int32_t count = x2 - x1 + 1;
    std::vector<uint8_t> row(static_cast<size_t>(count));
    // Both planes store one byte per pixel, so they share the single row buffer.
    const auto restorePlane = [&](TFrameContainerType plane, const TFrame* backup) {
        TFrame* target = getSelectedFramePlane(plane);
        if (backup == nullptr || target == nullptr)
            return;
        for (int32_t y = y1; y <= y2; ++y) {
            backup->getPixels(x1, y, row.data(), count);
            target->setPixels(x1, y, row.data(), count);
        }
    };
    restorePlane(fctIndexedColor, FBackupColorFrame.get());
    if (isAlphaEnabled() && isBackupFrameSized(FBackupAlphaFrame.get()))
        restorePlane(fctAlpha, FBackupAlphaFrame.get());
    // Converts the inclusive pixel corners to inclusive cell numbers. With tiles 8 wide, x1 = 5
    // and x2 = 20 give cells 0 to 2, so a cell that the area only touches is restored as well. The
    // size check guards the divisions against zero.
    if (isTileMappingEnabled() && FTileMapEngine != nullptr) {
        const int32_t tileWidth = FTileMapEngine->tileWidth();
        const int32_t tileHeight = FTileMapEngine->tileHeight();
        if (tileWidth > 0 && tileHeight > 0)
            FTileMapEngine->restoreMapCells(*FLayerStack->activeLayer(), FActiveFrameIndex, x1 / tileWidth,
                                            y1 / tileHeight, x2 / tileWidth, y2 / tileHeight);
    }
}

// Undoes an edit wherever the selection does not reach, by writing backup pixels over the
// unselected ones. The backup planes must therefore still hold the frame as it was before the
// edit. Without an active selection nothing is limited and nothing is restored.
void TProject::restoreNotInPixelSelection(int32_t frameIdx, TRectangle area)
{
    if (!FPixelSelection->active() || FPixelSelection->map() == nullptr)
        return;
    area.clip(getSizeAsRectangle());
    if (area.width <= 0 || area.height <= 0)
        return;
    TPlaneTypeSet planes;
    // Editing the colour plane can bring alpha along, so both are restored; editing alpha leaves
    // the colour plane alone.
    if (FLayerStack->mainEditPlane() == fctIndexedColor) {
        planes.include(fctIndexedColor);
        if (isAlphaEnabled())
            planes.include(fctAlpha);
    } else {
        planes.include(fctAlpha);
    }
    std::vector<TPlaneTypeSet> unused;
    std::vector<uint8_t> selected(static_cast<size_t>(area.width));
    std::vector<uint8_t> pixels(static_cast<size_t>(area.width));
    std::vector<uint8_t> outside(static_cast<size_t>(area.width));
    for (TFrameContainerType plane : AllFrameContainerTypes) {
        if (!planes.contains(plane))
            continue;
        TFrame* target = getFramePlane(frameIdx, plane);
        TFrame* backup = getPlaneBackupFrame(plane);
        if (target == nullptr || !isBackupFrameSized(backup))
            continue;
        for (int32_t y = area.top; y < area.top + area.height; ++y) {
            FPixelSelection->map()->getAsBytes(area.left, y, area.width, selected.data());
            // Turns the selection bytes round, so that the mask marks the pixels to restore:
            // selected bytes 0, 1, 1, 0 become 1, 0, 0, 1.
            for (int32_t i = 0; i < area.width; ++i)
                outside[static_cast<size_t>(i)] = selected[static_cast<size_t>(i)] == 0 ? 1 : 0;
            backup->getPixels(area.left, y, pixels.data(), area.width);
            target->setPixels(area.left, y, pixels.data(), area.width, outside.data());
        }
    }
}

// Works like the overload above, but on a frame of the given layer, whose frame number it checks
// itself. Here alpha is restored whenever it is enabled, whichever plane is being edited.
void TProject::restoreNotInPixelSelection(const TProjectLayer* layer, int32_t frameIdx, TRectangle area)
{
    if (!FPixelSelection->active() || FPixelSelection->map() == nullptr || layer == nullptr || !layer->hasFrames())
        return;
    area.clip(getSizeAsRectangle());
    if (area.width <= 0 || area.height <= 0)
        return;
    TPlaneTypeSet planes;
    if (FLayerStack->mainEditPlane() == fctIndexedColor)
        planes.include(fctIndexedColor);
    if (isAlphaEnabled())
        planes.include(fctAlpha);
    std::vector<uint8_t> selected(static_cast<size_t>(area.width));
    std::vector<uint8_t> pixels(static_cast<size_t>(area.width));
    std::vector<uint8_t> outside(static_cast<size_t>(area.width));
    for (TFrameContainerType plane : AllFrameContainerTypes) {
        if (!planes.contains(plane) || frameIdx < 1 || frameIdx > layer->framePlanes()->frameCount())
            continue;
        TFrame* target = layer->framePlanes()->getFrame(plane, frameIdx);
        TFrame* backup = getPlaneBackupFrame(plane);
        if (target == nullptr || !isBackupFrameSized(backup))
            continue;
        for (int32_t y = area.top; y < area.top + area.height; ++y) {
            FPixelSelection->map()->getAsBytes(area.left, y, area.width, selected.data());
            for (int32_t i = 0; i < area.width; ++i)
                outside[static_cast<size_t>(i)] = selected[static_cast<size_t>(i)] == 0 ? 1 : 0;
            backup->getPixels(area.left, y, pixels.data(), area.width);
            target->setPixels(area.left, y, pixels.data(), area.width, outside.data());
        }
    }
}

// --- Pixel selection and stencil ---------------------------------------------------------------------

bool TProject::enablePixelSelection(bool enable)
{
    // The state is read back from the selection, so the caller learns what is in force rather than
    // what was asked for.
    FPixelSelection->setActive(enable);
    return FPixelSelection->active();
}

// Switches the selection back on and, if the stencil follows switches automatically, applies it
// again to the whole map, judged by the live pixels of the edited plane.
bool TProject::restorePixelSelection()
{
    const bool result = enablePixelSelection(true);
    if (FPixelSelection->active() && FStencil->isEnabled(false) && AppPresets.autoUpdateStencilOnSwitch
        && FPixelSelection->map() != nullptr)
        if (const TFrame* judged = getSelectedFramePlane(FLayerStack->mainEditPlane()))
            FStencil->applyToMask(*FPixelSelection->map(), *judged);
    return result;
}

void TProject::backupPixelSelection()
{
    if (FPixelSelection->active())
        FPixelSelection->backup();
}

void TProject::backupPixelSelection(const TRectangle& area)
{
    if (FPixelSelection->active())
        FPixelSelection->backup(area);
}

void TProject::restorePixelSelectionFromBackup(const TRectangle& area)
{
    FPixelSelection->restoreBackup(area);
}

// Rebuilds the selection mask from the stencil. Work goes on only if isEnabled(true) holds. If
// just isEnabled(false) holds, the selection is switched off; if neither does, the selection is
// left as it is.
void TProject::applyStencilToMask()
{
    bool enabled = FStencil->isEnabled(false);
    if (enabled) {
        if (!FStencil->isEnabled(true)) {
            enablePixelSelection(false);
            return;
        }
    } else {
        enabled = FStencil->isEnabled(true);
    }
    if (!enabled)
        return;
    enablePixelSelection(true);
    // Judges the backup plane, so pixels changed since the last backup don't affect the mask.
    const TFrame* judged = getPlaneBackupFrameSelected();
    if (FPixelSelection->map() == nullptr || judged == nullptr)
        return;
    FStencil->applyToMask(*FPixelSelection->map(), *judged);
    // Backs up the map after the stencil has worked on it, so that restorePixelSelectionFromBackup
    // brings back the stencilled mask.
    FPixelSelection->backup();
}

// --- Clearing -----------------------------------------------------------------------------------------

void TProject::clearFrame(int32_t index, int32_t color, int32_t alpha)
{
    clearFrame(FLayerStack->activeLayer(), index, color, alpha);
}

// Clears to the fixed background if there is one, ignoring both colour values, and otherwise fills
// the planes. A value of -1 leaves its plane untouched. An active floating selection lifts the
// limit to the pixel selection in both cases.
void TProject::clearFrame(const TProjectLayer* layer, int32_t index, int32_t color, int32_t alpha)
{
    if (layer == nullptr || !layer->hasFrames() || index < 1 || index > layer->framePlanes()->frameCount())
        return;
    const bool floatingActive = FFloatingSelection != nullptr && FFloatingSelection->isActive();
    if (FFixedBackground != nullptr) {
        // The background is copied over the whole frame first, and the unselected pixels are then
        // fetched back from the backup planes. Those must hold this frame's content from before
        // the clearing.
        FFixedBackground->copyFrame(1, *layer->framePlanes(), index, 0, 0);
        if (FPixelSelection->active() && !floatingActive)
            restoreNotInPixelSelection(layer, index, getSizeAsRectangle());
        return;
    }
    // A switched-off selection keeps its map but limits nothing.
    const TBooleanMap* mask = floatingActive || !FPixelSelection->active() ? nullptr : FPixelSelection->map();
    if (color != -1)
        if (TFrame* frame = layer->framePlanes()->getFrame(fctIndexedColor, index))
            frame->fillArea(static_cast<uint8_t>(color), frame->getRectangle(), mask);
    if (isAlphaEnabled() && alpha != -1)
        if (TFrame* frame = layer->framePlanes()->getFrame(fctAlpha, index))
            frame->fillArea(static_cast<uint8_t>(alpha), frame->getRectangle(), mask);
}

// Hands the work to a pass registered with the frame modification services and does nothing if
// none is set. The pass gets the current planes together with their backups; both alpha pointers
// are null without alpha. The corners are inclusive, so x1 = 4 and x2 = 9 make a width of 6.
void TProject::antiAlias(int32_t FrameNumber, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const AntiAliasModifiedPixelsFunction& pass = FrameModificationServices().antiAliasModifiedPixels;
    TFrame* colorFrame = getFramePlane(FrameNumber, fctIndexedColor);
    if (!pass || colorFrame == nullptr)
        return;
    TFrame* alphaFrame = isAlphaEnabled() ? getFramePlane(FrameNumber, fctAlpha) : nullptr;
    pass(colorFrame, alphaFrame, getPlaneBackupFrame(fctIndexedColor), getPlaneBackupFrame(fctAlpha),
         FModificationMap.get(), FPixelSelection->map(), TRectangle::fromValues(x1, y1, x2 - x1 + 1, y2 - y1 + 1));
}

// --- Spare frame -------------------------------------------------------------------------------------------

bool TProject::createSpareFrame()
{
    if (FSpareFrame != nullptr)
        return true;
    auto spare = std::make_unique<TFramePlanes>(false);
    if (!spare->setDimensions(FLayerStack->enabledPlanes(), getWidth(), getHeight(), 1))
        return false;
    if (TProjectLayer* layer = FLayerStack->activeLayerWithFrames(); layer != nullptr && layer->hasFrames()) {
        // The active frame number may lie outside this layer's range, so it is brought into 1 to
        // frameCount: with 4 frames, 7 becomes 4 and -1 becomes 1.
        const int32_t frame = std::clamp(FActiveFrameIndex, 1, layer->framePlanes()->frameCount());
        layer->framePlanes()->copyFrame(frame, *spare, 1);
        // Clears after the copy, so a new spare frame starts in the layer's transparent colour and
        // not with the active frame's picture.
        spare->clearFrames(layer->transparentColor());
    }
    FSpareFrame = std::move(spare);
    return true;
}

TFrame* TProject::getSpareFrame(TFrameContainerType planeType) const
{
    return FSpareFrame != nullptr ? FSpareFrame->getFrame(planeType, 1) : nullptr;
}

// Exchanges the contents, so a second call with the same frame puts both back.
bool TProject::swapFrameWithSpareFrame(const TProjectLayer* layer, int32_t frameIndex)
{
    if (layer == nullptr || !layer->hasFrames() || frameIndex < 1 || frameIndex > layer->framePlanes()->frameCount())
        return false;
    if (!createSpareFrame())
        return false;
    layer->framePlanes()->swapFrames(frameIndex, *FSpareFrame, 1);
    return true;
}

bool TProject::copyFrameToSpareFrame(const TProjectLayer* layer, int32_t frameIndex)
{
    if (layer == nullptr || !layer->hasFrames() || frameIndex < 1 || frameIndex > layer->framePlanes()->frameCount())
        return false;
    if (!createSpareFrame())
        return false;
    layer->framePlanes()->copyFrame(frameIndex, *FSpareFrame, 1, 0, 0);
    return true;
}

// Unlike the two methods above, this creates no spare frame: without one there is nothing to copy,
// and the call fails.
bool TProject::copySpareFrameToFrame(const TProjectLayer* layer, int32_t frameIndex)
{
    if (layer == nullptr || !layer->hasFrames() || FSpareFrame == nullptr || frameIndex < 1
        || frameIndex > layer->framePlanes()->frameCount())
        return false;
    FSpareFrame->copyFrame(1, *layer->framePlanes(), frameIndex, 0, 0);
    return true;
}

// --- Fixed background ----------------------------------------------------------------------------------------

bool TProject::fixBackGround(bool enable)
{
    TProjectLayer* layer = FLayerStack->activeLayer();
    if (layer == nullptr || !layer->hasFrames())
        return false;
    if (!enable) {
        releaseFixedBackground();
        return true;
    }
    auto background = std::make_unique<TFramePlanes>(false);
    if (!background->setDimensions(layer->framePlanes()->enabledPlaneTypes(), getWidth(), getHeight(), 1))
        return false;
    const int32_t frame = std::clamp(FActiveFrameIndex, 1, layer->framePlanes()->frameCount());
    layer->framePlanes()->copyFrame(frame, *background, 1, 0, 0);
    FFixedBackground = std::move(background);
    return true;
}

TPlaneTypeSet TProject::restoredBackgroundPlanes() const
{
    if (FLayerStack->planeEditMode() != pemColorAndAlpha)
        return {FLayerStack->mainEditPlane()};
    return {fctIndexedColor, fctAlpha};
}

// Puts one row of the background back into the selected frame, limited by both the given mask and
// the pixel selection map.
void TProject::restoreBackground(int32_t x, int32_t y, int32_t width, const uint8_t* maskData, uint8_t maskByte)
{
    TProjectLayer* layer = FLayerStack->activeLayer();
    if (FFixedBackground == nullptr || layer == nullptr || !layer->hasFrames() || width <= 0)
        return;
    std::vector<uint8_t> row(static_cast<size_t>(width));
    const TPlaneTypeSet planes = restoredBackgroundPlanes();
    for (TFrameContainerType plane : AllFrameContainerTypes) {
        const TFrame* source = FFixedBackground->getFrame(plane, 1);
        TFrame* target = getSelectedFramePlane(plane);
        if (!planes.contains(plane) || source == nullptr || target == nullptr)
            continue;
        source->getPixels(x, y, row.data(), width);
        target->setPixelsExclude(x, y, row.data(), width, maskByte, FPixelSelection->map(), maskData);
    }
}

// Writes to the caller's buffers instead of the frame and leaves the pixel selection out of
// account. A null buffer skips its plane, but maskData must be given, and it and the buffers must
// hold at least width entries.
void TProject::restoreBackground(int32_t x, int32_t y, int32_t width, const uint8_t* maskData, uint8_t maskByte,
                                 uint8_t* outColor, uint8_t* outAlpha) const
{
    const TProjectLayer* layer = FLayerStack->activeLayer();
    if (FFixedBackground == nullptr || layer == nullptr || !layer->hasFrames() || width <= 0)
        return;
    std::vector<uint8_t> row(static_cast<size_t>(width));
    const TPlaneTypeSet planes = restoredBackgroundPlanes();
    for (TFrameContainerType plane : AllFrameContainerTypes) {
        uint8_t* out = plane == fctAlpha ? outAlpha : outColor;
        const TFrame* source = FFixedBackground->getFrame(plane, 1);
        if (!planes.contains(plane) || source == nullptr || out == nullptr)
            continue;
        source->getPixels(x, y, row.data(), width);
        for (int32_t i = 0; i < width; ++i)
            if (maskData[i] != maskByte)
                out[i] = row[static_cast<size_t>(i)];
    }
}
