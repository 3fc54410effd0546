#pragma once

// TProjectUndoDocument: the document of the undo steps for a project.

#include "model/history/undo_document.h"

class TProject;
class TProjectLayer;

class TProjectUndoDocument : public IUndoDocument
{
public:
    explicit TProjectUndoDocument(TProject& project) : FProject(project) {}

    TFrame* layerFrame(const QString& layerId, int32_t frameNumber, TFrameContainerType plane) override;
    TFrame* backupFrame(TFrameContainerType plane) override;
    TRectangle editableArea() override;
    TRectangle projectArea() override;
    void afterPixelRestore(const QString& layerId, int32_t frameNumber, TPlaneTypeSet planes,
                           const TRectangle& area) override;
    void ensureSpareFrame() override;
    TPlaneTypeSet enabledPlanes() override;

    bool layerPalettesShared() override;
    void setLayerPalettesShared(bool shared) override;
    bool framePalettesShared(const QString& layerId) override;
    void setFramePalettesShared(const QString& layerId, bool shared) override;
    // The table goes to the frame, to every frame of the layer while they
    // share one, and to every layer while all layers share one.
    void setColorPalette(const QString& layerId, int32_t frameNumber, const TRGBTable8& table,
                         TFramePaletteStorageMode mode) override;

    TPixelSelection& pixelSelection() override;
    TStencil& stencil() override;
    void enablePixelSelection(bool enable) override;
    bool restorePixelSelection() override;
    void afterSelectionRestore(const TRectangle& area) override;

private:
    TProjectLayer* layer(const QString& layerId) const;

    TProject& FProject;
};
