#pragma once

// The four selection tools: rectangle and oval (the filled shape tools run
// into the selection mask), polygon and magic wand. Keys held before a
// stroke combine it with the selection (TSelectionToolsExtraBehavior):
// nothing replaces, Shift adds, the deselect key or the right button
// subtracts; each combine mode has its own cursor.

#include <QString>

#include <cstdint>
#include <memory>

#include "base/float_point.h"
#include "base/rectangle.h"
#include "tools/framework/draw_tool.h"
#include "tools/framework/filled_bounding_rectangle_shape_tool.h"
#include "tools/framework/filled_polygon_tool.h"
#include "tools/framework/selection_tools_extra_behavior.h"

class TFilledTwoDimensionShape;

// The rectangle and oval selections differ only in shape, identifier,
// cursors and hint texts.
class TShapeSelectionTool : public TFilledBoundingRectangleShapeTool
{
public:
    ~TShapeSelectionTool() override;

    int32_t getCursor() const override;
    QString getHint() const override;
    void applyShapeDimensions() override;
    // The extended edit mode of the shape selections.
    bool isExtendedEditModeEnabled() const override;
    bool allowsShapeOptionKeys() const override;
    bool allowsExtraShapeOptionKeys() const override;
    void reset() override;
    void stop(bool toolSwitch) override;
    void finish() override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    // Keeps the press position as the current one: an adding stroke works
    // from the positions before the movement lock.
    void cursorStartDraw(TCursorDrawAction drawAction, const TFloatPoint& projectPos) override;
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;

    TSelectionToolsExtraBehavior& extraBehavior() const { return *FSelectionToolsExtraBehavior; }

protected:
    struct TLooks
    {
        int32_t firstCursor; // that of smReset; smAdd and smSubtract follow
        const char* usageHint;
        const char* dragHint;
    };

    TShapeSelectionTool(TDrawingFramework& drawingFramework, std::unique_ptr<TFilledTwoDimensionShape> shape,
                        TLooks looks);

private:
    // Shift held to add would also lock the drag to an axis.
    bool isAddingStroke() const;

    std::unique_ptr<TFilledTwoDimensionShape> FShape;
    std::unique_ptr<TSelectionToolsExtraBehavior> FSelectionToolsExtraBehavior;
    TLooks FLooks;
};

class TRectangleSelectionTool : public TShapeSelectionTool
{
public:
    explicit TRectangleSelectionTool(TDrawingFramework& drawingFramework);
    TToolIdentifier getId() const override { return tlRectangleSelection; }
};

class TOvalSelectionTool : public TShapeSelectionTool
{
public:
    explicit TOvalSelectionTool(TDrawingFramework& drawingFramework);
    TToolIdentifier getId() const override { return tlOvalSelection; }
};

class TPolygonSelectionTool : public TAbstractFilledPolygonTool, public IMultiClickSelectionTool
{
public:
    static constexpr int32_t FirstCursor = 43;

    explicit TPolygonSelectionTool(TDrawingFramework& drawingFramework);
    ~TPolygonSelectionTool() override;

    TToolIdentifier getId() const override { return tlPolygonSelection; }
    int32_t getCursor() const override;
    QString getHint() const override;
    bool usesPaintMode() const override { return false; }
    bool modifiesPixelSelection() const override { return true; }
    // The auto close setting of the polygon selection.
    bool getAutoClose() const override;
    // Subtracting mode or a right-button first click.
    bool isInverseFill() const override;
    bool hasStarted() const override;
    // Only before the first click.
    bool getAllowsTemporaryLayerMover() const override;
    void reset() override;
    void finish() override;
    // Also closes the combined step a replacing first click opened: the
    // cleared selection stays cleared, and one undo brings it back.
    void stop(bool toolSwitch) override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;

    TSelectionToolsExtraBehavior& extraBehavior() const { return *FSelectionToolsExtraBehavior; }

private:
    std::unique_ptr<TSelectionToolsExtraBehavior> FSelectionToolsExtraBehavior;
};

class TMagicWandSelectionTool : public TDrawTool
{
public:
    static constexpr int32_t FirstCursor = 46;

    explicit TMagicWandSelectionTool(TDrawingFramework& drawingFramework);
    ~TMagicWandSelectionTool() override;

    TToolIdentifier getId() const override { return tlMagicWandSelection; }
    int32_t getCursor() const override;
    QString getHint() const override;
    bool usesPaintMode() const override { return false; }
    bool modifiesPixelSelection() const override { return true; }
    void reset() override;
    bool prepare() override;
    // Puts the changed selection bits back and takes a replacing click's clearing back.
    void stop(bool toolSwitch) override;
    void finish() override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    // The whole click: detect the area and combine it into the selection.
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    // The symmetric copies, one undo step, the combined step closed.
    void postProcessAndStoreChanges() override;

    TSelectionToolsExtraBehavior& extraBehavior() const { return *FSelectionToolsExtraBehavior; }

private:
    // Detects the area at the point into the modification map (cleared
    // first) and combines it into the selection; the area's rectangle.
    TRectangle selectAreaAt(const TFloatPoint& position);
    void applySymmetricCopies();

    std::unique_ptr<TSelectionToolsExtraBehavior> FSelectionToolsExtraBehavior;
};
