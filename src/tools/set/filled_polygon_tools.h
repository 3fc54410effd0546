#pragma once

// The filled polygon tool: drag freehand outlines and click straight lines;
// closing the polygon fills it with the current paint mode or shape-fill
// mode (gradients ask for their direction afterwards).

#include "tools/framework/filled_polygon_tool.h"

class TFilledPolygonTool : public TAbstractFilledPolygonTool
{
public:
    // Cursor number where the base gives the default cursor.
    static constexpr int32_t PolygonCursor = 18;

    explicit TFilledPolygonTool(TDrawingFramework& drawingFramework);

    TToolIdentifier getId() const override { return tlFilledPolygon; }
    int32_t getCursor() const override;
    QString getHint() const override;
    bool usesPaintMode() const override;
    bool modifiesPixelSelection() const override;
    bool getAutoClose() const override;
};
