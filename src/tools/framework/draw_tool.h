#pragma once

// TDrawTool: the base of every canvas tool that changes the pixels of a layer
// frame or the project's pixel selection. While a stroke runs the tool writes
// straight into the target (the project's backups keep the state before it)
// and grows FModifiedArea; storeModification turns that area into one undo
// step and announces the change, revertAllModified puts the backups back.

#include <initializer_list>
#include <memory>

#include "base/rectangle.h"
#include "model/image/plane_types.h"
#include "model/project/i_frame_modification_processing.h"
#include "tools/framework/canvas_tool.h"

class TBitmapBrush;
class TProjectLayer;
class TSymmetry;

class TDrawTool : public TCanvasTool
{
public:
    static TCanvasModificationProcessingOptions defaultPostProcessingOptions();

    explicit TDrawTool(TDrawingFramework& drawingFramework);
    ~TDrawTool() override;

    // --- Virtual operations -------------------------------------------------------------
    // Null here; brush tools answer the current brush.
    virtual TBitmapBrush* getBrushUsed() const;
    // The active layer of the active project.
    virtual TProjectLayer* getTargetLayer() const;
    virtual bool usesPaintMode() const;
    // True makes the tool draw into the selection mask instead of the pixels.
    virtual bool modifiesPixelSelection() const;

    void reset() override;
    bool getRespectLayerLock() const override;
    bool canApplyOperation() const override;
    bool isDrawTool() const override { return true; }
    bool isStereoDrawingEnabled(std::initializer_list<TStereoDrawMode> modes) const override;

    // --- The stroke pipeline ------------------------------------------------------------
    // At a stroke start: fixes a floating selection, prepares selection drawing.
    void preProcessCanvasChanges();
    // Selection-drawing tools: makes sure a pixel selection exists.
    void ensurePixelSelection(bool fillIfEmpty);
    // Stores FModifiedArea as one undo step, clears the modification map and,
    // when asked, closes the history's open combined step.
    void storeModification(bool closeCombinedOperation);
    // Post-processing without undo data for the live preview; the whole affected area.
    TRectangle processCanvasChanges(const TRectangle& area, TCanvasModificationProcessingOptions options);
    // The same, and the views get what was written: a pattern's copies one by
    // one rather than the whole project, which would redraw both views on
    // every dab.
    TRectangle processCanvasChangesAndShow(const TRectangle& area, TCanvasModificationProcessingOptions options);
    void revertAllModified();
    void revertModified(const TRectangle& area);
    void includeAreaForViewUpdate(const TRectangle& area);
    // PMCycle: the next colour of the selected gradient becomes the drawing colour.
    void applyColorCycleStep(bool onlyForeground);
    // A new symmetry with the project's settings, calculated for the point.
    std::unique_ptr<TSymmetry> createSymmetryFor(const TFloatPoint& referencePoint) const;
    void disableEmptyPixelSelection();
    void disableEmptyPixelSelectionAndNotify();

    // --- Properties ---------------------------------------------------------------------
    bool supportsAlpha() const { return FSupportsAlpha; }
    bool supportsPressure() const { return FSupportsPressure; }
    bool supportsSmartCopy() const { return FSupportsSmartCopy; }
    TCanvasModificationProcessingOptions postProcessingOptions() const { return FPostProcessingOptions; }
    void setPostProcessingOptions(TCanvasModificationProcessingOptions options) { FPostProcessingOptions = options; }
    void clearModifiedArea()
    {
        FModifiedArea = TRectangle::emptyRectangle();
        FPreviewArea = TRectangle::emptyRectangle();
    }
    void includeModifiedArea(const TRectangle& area) { FModifiedArea.include(area); }
    // The planes of the layer stack being edited.
    TPlaneTypeSet editablePlanes() const;

protected:
    void storeFrameModification();
    void storePixelSelectionModification();
    // The post-processing options with the smart-copy rule applied.
    TCanvasModificationProcessingOptions withSmartCopyRule(TCanvasModificationProcessingOptions options) const;

    bool FSupportsAlpha = false;
    bool FSupportsPressure = false;
    bool FSupportsSmartCopy = false;
    TCanvasModificationProcessingOptions FPostProcessingOptions;
    // Everything the live previews of the running stroke wrote. Tile copies
    // depend on the cells a preview was given, so the engine's last
    // propagation does not cover the copies of earlier dabs: a revert needs this.
    TRectangle FPreviewArea;

private:
    TRectangle processPreview(const TRectangle& area, TCanvasModificationProcessingOptions options, bool show);
};
