// The clipboard commands and the guard of TToolUtils that work on an active
// pixel transformation tool.

#include "tools/framework/tool_utils.h"

#include <memory>

#include "model/selection/floating_pixel_definition.h"
#include "model/selection/frame_clipboard.h"
#include "tools/framework/pixel_transformation_tool.h"
#include "tools/framework/tool_manager.h"

namespace {

// The active tool when it transforms pixels in mode tmTransform; null otherwise.
TAbstractPixelTransformationTool* TransformingTool()
{
    TToolManager* manager = ToolManager();
    auto* tool = manager != nullptr ? dynamic_cast<TAbstractPixelTransformationTool*>(manager->getActiveTool(true))
                                    : nullptr;
    return tool != nullptr && tool->mode() == TAbstractPixelTransformationTool::tmTransform ? tool : nullptr;
}

TAbstractPixelTransformationTool* CanvasTransformingTool()
{
    TAbstractPixelTransformationTool* tool = TransformingTool();
    return tool != nullptr && tool->sourceType() == TAbstractPixelTransformationTool::stCanvas ? tool : nullptr;
}

// The copy; stored tells whether this copy put data into the clipboard.
bool CopyTransformation(bool merge, bool& stored)
{
    stored = false;
    TAbstractPixelTransformationTool* tool = CanvasTransformingTool();
    if (tool == nullptr)
        return false;
    std::unique_ptr<TFloatingPixelDefinition> pixels = tool->createFloatingPixelsFromTransformation();
    if (pixels && (!merge || pixels->merge()) && FrameClipboard() != nullptr) {
        FrameClipboard()->setData(std::move(pixels));
        stored = true;
    }
    return true;
}

} // namespace

bool TToolUtils::copyCanvasTransformationToolDataToClipboard(bool merge)
{
    bool stored = false;
    return CopyTransformation(merge, stored);
}

bool TToolUtils::cutCanvasTransformationToolDataToClipboard(bool merge)
{
    bool stored = false;
    const bool handled = CopyTransformation(merge, stored);
    // Only pixels this copy kept may go: an older clipboard content is no copy of them.
    if (handled && stored && !FrameClipboard()->isEmpty())
        if (TAbstractPixelTransformationTool* tool = CanvasTransformingTool())
            tool->removeAndStop(false);
    return handled;
}

bool TToolUtils::isFourPointPixelTransformationToolActive()
{
    return TransformingTool() != nullptr;
}
