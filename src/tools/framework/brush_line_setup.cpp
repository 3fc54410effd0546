/*
 * Copies tool settings and project state into a brush line; it must run before the line's
 * prepare(), which reads the snap grid, the handler and the gradient.
 */
#include "tools/framework/brush_line_setup.h"

#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/brush_line.h"
#include "tools/framework/tool_settings.h"

void SetUpBrushLine(TAbstractBrushLine& line, const TProject& project, TPaintModeDrawHandler* paintModeDrawHandler,
                    bool animPainting)
{
    line.lineSettings = ToolSettings().lines;
    // Without a gradient collection the line keeps the gradient it had, null on a new line.
    if (TGradientCollection* gradients = project.gradients(project.layerStack()->mainEditPlane()))
        line.gradient = gradients->selectedGradient();
    line.paintModeDrawHandler = paintModeDrawHandler;
    line.snapGrid = project.getActiveDotSnapGrid();
    line.animPainting = animPainting;
}
