#pragma once

// TPipetteTool: picks what lies under the cursor. The left button takes the
// colour index as foreground colour, the right button as background colour;
// the alpha level can become the drawing opacity. With keys held it replaces
// a colour in the frame (Alt), toggles the palette entry in the palette
// window (Shift) or picks the opacity (Shift with Ctrl or Alt); a double
// click opens the single-colour editor on the foreground colour. The pipette
// acts on the button press. Held by its activation key (Alt or Ctrl alone)
// it comes in temporarily over the active tool, which is stopped.
//
// Its reading of the pixel under the cursor is the program's rule: the
// position processor reports it, the stencil tool reads the same layer.

#include <QObject>

#include <memory>

#include "base/geometry_types.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/draw_tool.h"

class TProject;
class TProjectLayer;

class TPipetteTool : public TDrawTool, public IColorUnderCursorSource
{
public:
    static constexpr int32_t PipetteCursor = 28;
    // Milliseconds between a double click and the start of the colour editor.
    static constexpr int32_t EditorStartDelayMs = 100;

    explicit TPipetteTool(TDrawingFramework& drawingFramework);
    ~TPipetteTool() override;

    // The layer whose pixel is read at a pixel, by the pipette's layer
    // selection: 0 `current`, 1 the first opaque visible layer from the
    // active one down, 2 from the top; `current` when no layer is opaque there
    // or the pixel lies outside the project.
    static TProjectLayer* layerToReadAt(const TProject& project, const TPoint& pixel, int32_t layerSelection,
                                        TProjectLayer* current);

    TProjectLayer* getPipetteAccessLayer(const TPoint& projectPos) const;
    // The byte of the edited plane (colour, or alpha when only alpha is edited); 0 where nothing is read.
    uint8_t getColorIndexUnderCursor(const TPoint& discretePosition) const;
    // -1 when the layer has no alpha plane.
    int32_t getAlphaUnderCursor(const TPoint& discretePosition) const;
    void getColorUnderCursor(const TPoint& position, int32_t& colorIndex, int32_t& alphaValue) const override;

    bool activateTemporaryOnKeyStroke(const TFloatPoint& position, uint16_t key) override;
    TShortCut temporaryActivationShortCut() const override { return FTemporaryActivationShortCut; }
    void setTemporaryActivationShortCut(TShortCut shortCut) { FTemporaryActivationShortCut = shortCut; }

    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    void postProcessAndStoreChanges() override;
    void reset() override;
    bool prepare() override;
    void stop(bool toolSwitch) override;
    void finish() override;
    TToolIdentifier getId() const override { return tlPipette; }
    QString getHint() const override;
    int32_t getCursor() const override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    bool canApplyOperation() const override;
    bool isShortCutUsed(TShortCut shortCut) const override;
    TProjectLayer* getTargetLayer() const override;

private:
    bool isTemporaryTool() const;
    uint16_t replaceKey() const;
    uint16_t paletteKey() const;
    // The steps of a press; each answers whether it handled the press.
    bool pickOpacityWithModifiers(const TPoint& pixel);
    bool replaceColor(const TPoint& pixel);
    bool selectPaletteEntry(const TPoint& pixel);
    void pickNormally(const TPoint& pixel);
    void startDoubleClickEdit(const TPoint& pixel);
    void editColor(const TPoint& pixel);

    TShortCut FTemporaryActivationShortCut = 0;
    TProjectLayer* FModifiedLayer = nullptr;
    // Pending editor starts die with it.
    std::unique_ptr<QObject> FTimerContext;
};
