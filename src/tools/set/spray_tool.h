#pragma once

// TSprayTool: a freehand tool with two spray types. "Dots" stamps the brush
// at random points around the cursor, denser towards the middle unless flat;
// "Airbrush" blends the drawing colour into the pixels around the cursor
// with a Gaussian fall-off, each pixel taking the nearest palette colour
// (and, with an alpha plane, gaining alpha by the same weight). Both follow
// the cursor path dot by dot, honour the symmetry and store the stroke as one
// undo step. A cursor held still does not keep spraying.
//
// The random points come from one generator of the program, seeded once at
// start-up (SeedSprayGenerator); tests seed it to get fixed points.

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/float_point.h"
#include "base/rectangle.h"
#include "model/color/color_table.h"
#include "tools/set/freehand_paint_tools.h"

// Seeds the generator of the spray points.
void SeedSprayGenerator(uint32_t seed);
// A whole number from 0 to range - 1 (0 for a range below 1).
int32_t SprayRandom(int32_t range);

class TSprayTool : public TPaintFreehandTool
{
public:
    static constexpr int32_t SprayCursor = 8;
    static constexpr int32_t MaxRadius = 255;

    explicit TSprayTool(TDrawingFramework& drawingFramework);
    ~TSprayTool() override;

    TToolIdentifier getId() const override { return tlSpray; }
    int32_t getCursor() const override;
    QString getHint() const override;
    bool usesPaintMode() const override { return true; }
    bool modifiesPixelSelection() const override;
    void reset() override;
    void cursorLeave() override;
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    void postProcessAndStoreChanges() override;
    void finish() override;
    void stop(bool toolSwitch) override;

    // The airbrush weight at an offset from the centre, for the last radius.
    float weight(int32_t dx, int32_t dy) const;
    int32_t sprayRadius() const { return FSprayRadius; }

private:
    // Rebuilds the weight table when the radius changed.
    void buildWeightTable(int32_t radius);
    // The square the spray of a point may touch.
    TRectangle sprayArea(const TPoint& point) const;
    void sprayStep(const TFloatPoint& projectPos, bool checkMovement);
    void sprayAt(int32_t x, int32_t y);
    void sprayDots(int32_t x, int32_t y);
    void sprayAirbrush(int32_t x, int32_t y, uint8_t color);

    TFloatPoint FLastStrokePos = TFloatPoint::asEmpty();
    int32_t FSprayRadius = 0;
    // Weights by [dx * WeightRowLength + dy], made for the first stroke: a
    // tool that never sprays holds none.
    static constexpr size_t WeightRowLength = MaxRadius + 2;
    std::vector<float> FGaussArray;
    std::unique_ptr<TColorTable> FAirbrushColorTable;
};
