#pragma once

// IUndoDocument: what the pixel, palette and selection steps read and write
// of the document their history belongs to. The history answers one for its
// project; tests give a history a document of their own.

#include <QString>

#include <cstdint>

#include "base/rectangle.h"
#include "base/types.h"
#include "model/image/frame.h"
#include "model/image/plane_types.h"

class TPixelSelection;
class TStencil;

class IUndoDocument
{
public:
    virtual ~IUndoDocument() = default;

    // --- Pixels ------------------------------------------------------------------

    // Frame `frameNumber` of the plane of the layer; null when the layer, the
    // plane or the frame does not exist. Frame 0 is the spare frame.
    virtual TFrame* layerFrame(const QString& layerId, int32_t frameNumber, TFrameContainerType plane) = 0;
    // The copy of the active frame taken before the running change (backup planes).
    virtual TFrame* backupFrame(TFrameContainerType plane) = 0;
    // Where changes may be recorded: the pattern cell while pattern drawing
    // is on, else the whole project.
    virtual TRectangle editableArea() = 0;
    // The whole project.
    virtual TRectangle projectArea() = 0;
    // After pixels were put back: repeats a pattern cell and refreshes the backup planes.
    virtual void afterPixelRestore(const QString& layerId, int32_t frameNumber, TPlaneTypeSet planes,
                                   const TRectangle& area) = 0;
    // Frame 0 (the spare frame) is made when missing.
    virtual void ensureSpareFrame() = 0;
    // The planes the layers have.
    virtual TPlaneTypeSet enabledPlanes() = 0;

    // --- Colour tables ------------------------------------------------------------

    // All layers share one table.
    virtual bool layerPalettesShared() = 0;
    virtual void setLayerPalettesShared(bool shared) = 0;
    // All frames of the layer share one table.
    virtual bool framePalettesShared(const QString& layerId) = 0;
    virtual void setFramePalettesShared(const QString& layerId, bool shared) = 0;
    // Sets the table and spreads it to whatever shares it.
    virtual void setColorPalette(const QString& layerId, int32_t frameNumber, const TRGBTable8& table,
                                 TFramePaletteStorageMode mode) = 0;

    // --- Pixel selection ---------------------------------------------------------

    virtual TPixelSelection& pixelSelection() = 0;
    virtual TStencil& stencil() = 0;
    virtual void enablePixelSelection(bool enable) = 0;
    // Switches a selection on with its last committed mask; false when there is none.
    virtual bool restorePixelSelection() = 0;
    // After a mask was put back: repeats a pattern cell, then switches an empty
    // selection off or commits the area of the mask.
    virtual void afterSelectionRestore(const TRectangle& area) = 0;
};
