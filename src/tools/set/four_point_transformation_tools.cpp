/*
 * Binds each four-point tool to its id, its pixel source and the single transformation mode its
 * handles offer. The leaf constructor does the work: it passes the mode to the abstract base, then
 * derives the layer requirements from the source. The concrete classes add no state or behaviour
 * and only choose arguments, so a new variant needs just another constructor here.
 */
#include "tools/set/four_point_transformation_tools.h"

using THandler = TFourPointTransformationHandler;

// The body runs after the base constructor, which must already have created
// FFourPointTransformationHandler, because the corner snap mode is set through it. The base cannot
// see the source type during its own construction, as FSourceType is assigned only here.
TFourPointPixelTransformationLeafTool::TFourPointPixelTransformationLeafTool(TDrawingFramework& drawingFramework,
                                                                             TToolIdentifier id,
                                                                             TSourceType sourceType,
                                                                             THandler::TMode mode)
    : TAbstractFourPointPixelTransformationTool(drawingFramework, mode), FId(id)
{
    FSourceType = sourceType;
    // Both flags follow from the source: stBrush turns them on and stCanvas turns them off, so
    // canvas tools demand neither a visible layer nor one with frames.
    FRespectLayerVisibility = sourceType == stBrush;
    FRequiresLayerWithFrames = sourceType == stBrush;
    // Free transformations keep their corners on pixel centres.
    if (mode == THandler::fptmFree)
        FFourPointTransformationHandler->setCornerSnapMode(THandler::csmOnCornerMove);
}

TFreeFourPointBrushTransformationTool::TFreeFourPointBrushTransformationTool(TDrawingFramework& drawingFramework)
    : TFourPointPixelTransformationLeafTool(drawingFramework, tlFourPointBrushTransformation, stBrush,
                                            THandler::fptmFree)
{
}

TBrushRotationTool::TBrushRotationTool(TDrawingFramework& drawingFramework)
    : TFourPointPixelTransformationLeafTool(drawingFramework, tlRotateBrush, stBrush, THandler::fptmRotateOnly)
{
}

TBrushSkewTool::TBrushSkewTool(TDrawingFramework& drawingFramework)
    : TFourPointPixelTransformationLeafTool(drawingFramework, tlSkewBrush, stBrush, THandler::fptmSkewOnly)
{
}

TFreeFourPointFloatingSelectionTransformationTool::TFreeFourPointFloatingSelectionTransformationTool(
    TDrawingFramework& drawingFramework)
    : TFourPointPixelTransformationLeafTool(drawingFramework, tlFourPointPixelTransformation, stCanvas,
                                            THandler::fptmFree)
{
}

TPixelRotationTool::TPixelRotationTool(TDrawingFramework& drawingFramework)
    : TFourPointPixelTransformationLeafTool(drawingFramework, tlRotatePixels, stCanvas, THandler::fptmRotateOnly)
{
}

TPixelScaleTool::TPixelScaleTool(TDrawingFramework& drawingFramework)
    : TFourPointPixelTransformationLeafTool(drawingFramework, tlScalePixels, stCanvas, THandler::fptmResizeOnly)
{
}

TPixelSkewTool::TPixelSkewTool(TDrawingFramework& drawingFramework)
    : TFourPointPixelTransformationLeafTool(drawingFramework, tlSkewPixels, stCanvas, THandler::fptmSkewOnly)
{
}
