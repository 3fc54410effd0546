/*
 * Declares three brush pick-up tools that share the TBrushPickupTool base and differ in how the
 * area is chosen. Each one overrides the same stroke and life-cycle hooks, from beginStroke() to
 * reset() and cursorLeave(), and keeps its selection in its own members between those calls. The
 * rectangle tool holds a bounding rectangle, the polygon tool a selection processor with a mask,
 * and the wand tool a mask alone. Read-only accessors expose that state without copying it.
 */
#pragma once

// The three brush pick-up tools: a dragged rectangle, a clicked polygon and
// a magic-wand area (everything up to a limit colour, or of similar colour)
// become the current brush. The right button cuts the pixels out. After a
// grab the tool manager returns to a brush drawing tool.

#include <QString>

#include <cstdint>
#include <memory>

#include "base/boolean_map.h"
#include "tools/framework/bounding_rectangle_definition.h"
#include "tools/framework/brush_pickup_tool.h"

// Forward declarations are enough because the classes below hold these types only through pointers
// and references.
class TMovementLockProcessor;
class TPolygonCanvasSelectionProcessor;

class TRectangularBrushPickupTool : public TBrushPickupTool
{
public:
    static constexpr int32_t PickupCursor = 9;

    explicit TRectangularBrushPickupTool(TDrawingFramework& drawingFramework);

    TToolIdentifier getId() const override { return tlRectangularBrushPickup; }
    int32_t getCursor() const override;
    QString getHint() const override;
    bool isShortCutUsed(TShortCut shortCut) const override;
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    void finish() override;
    void stop(bool toolSwitch) override;
    void reset() override;
    void cursorLeave() override;

    // The reference is to the live member, so its content follows the tool's later changes and it
    // must not outlive the tool.
    const TBoundingRectangleDefinition& boundingRectangle() const { return FBoundingRectangleDefinition; }

private:
    void updateRubberBand(const TFloatPoint& projectPos);
    // Takes the end of the stroke as well as using the stored rectangle, since assignHandle()
    // needs to know where the drag stopped.
    void grabRectangle(const TFloatPoint& strokeEnd);
    // The brush handle after a grab of `area` that ended at strokeEnd.
    void assignHandle(const TRectangle& area, const TFloatPoint& strokeEnd) const;

    TBoundingRectangleDefinition FBoundingRectangleDefinition;
    TPoint FLastPixel = UndefinedPoint;
};

class TPolygonalBrushPickupTool : public TBrushPickupTool
{
public:
    static constexpr int32_t PickupCursor = 16;

    explicit TPolygonalBrushPickupTool(TDrawingFramework& drawingFramework);
    // Must be defined where TPolygonCanvasSelectionProcessor is a complete type. An implicit
    // inline destructor would have to delete the unique_ptr's target while it is only forward
    // declared.
    ~TPolygonalBrushPickupTool() override;

    TToolIdentifier getId() const override { return tlPolygonalBrushPickup; }
    int32_t getCursor() const override;
    QString getHint() const override;
    bool isShortCutUsed(TShortCut shortCut) const override;
    bool getAllowsTemporaryPipette() const override;
    bool getAllowsTemporaryLayerMover() const override;
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    void finish() override;
    void stop(bool toolSwitch) override;
    void reset() override;
    void cursorLeave() override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;

    // Dereferences without a check, so the processor must exist whenever this is called.
    TPolygonCanvasSelectionProcessor& polygonProcessor() const { return *FPolygonCanvasSelectionProcessor; }
    const TBooleanMap& overallMask() const { return FOverallMask; }

private:
    void grabPolygon();

    std::unique_ptr<TPolygonCanvasSelectionProcessor> FPolygonCanvasSelectionProcessor;
    TBooleanMap FOverallMask;
    // Never delete this pointer here. It is valid only while the processor list still holds the
    // object.
    TMovementLockProcessor* FMovementLockProcessor = nullptr; // owned through the processor list
    bool FTemporaryToolsRefused = false;
};

// Unlike the other two tools it does not override isShortCutUsed(), so the inherited behaviour
// applies. The limit types number 0, 1 and 2 in declaration order, and as these are setting
// values, reordering them would change what an existing setting selects.
class TMagicWandBrushPickupTool : public TBrushPickupTool
{
public:
    static constexpr int32_t PickupCursor = 23;
    // "magicWandBrushPickup.limitType" values.
    enum TLimitType : int32_t { ltColorSimilarity, ltBackgroundColor, ltTransparentColor };

    explicit TMagicWandBrushPickupTool(TDrawingFramework& drawingFramework);

    TToolIdentifier getId() const override { return tlMagicWandBrushPickup; }
    int32_t getCursor() const override;
    QString getHint() const override;
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    void finish() override;
    void stop(bool toolSwitch) override;
    void reset() override;
    void cursorLeave() override;

    const TBooleanMap& overallMask() const { return FOverallMask; }

private:
    TBooleanMap FOverallMask;
};
