/*
 * Feeds a brush's frames through a transformation provider into the project's shared floating
 * pixels overlay and, on request, writes the mapped frames back into the brush. One frame provider
 * reads the brush's own planes and serves both the overlay and applyToBrush, so it has to be read
 * again whenever the brush's pixels change. setUp binds everything, refresh and applyToBrush do
 * nothing until it has succeeded, and tearDown releases the binding.
 */
#include "tools/framework/brush_transformation_preview.h"

#include "core/app_event_queue.h"
#include "core/ui_events.h"
#include "model/image/frame_planes.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/selection/single_layer_data_provider.h"
#include "model/selection/transformation_mappers.h"
#include "tools/framework/tool_manager.h"

bool TBrushTransformationPreview::setUp(TProject& project, TBitmapBrush& brush, TTransformationProviderRef provider)
{
    // An earlier binding goes first; this is also why a missing overlay leaves the preview unbound
    // instead of tied to the previous brush.
    tearDown(&project);
    TFloatingPixelsOverlay* common = TFloatingPixelsOverlay::find(project, TFloatingPixelsOverlay::CommonFloatingPixelsId);
    if (common == nullptr)
        return false;
    FProject = &project;
    FBrush = &brush;
    FProvider = std::move(provider);
    FBrushFrameProvider = std::make_shared<TStandardFrameProvider>();
    FBrushFrameProvider->setSourceFramePlanes(&brush.framePlanes(), false);
    FBrushFrameProvider->setActiveFrameIndex(brush.currentFrameIndex());
    FBrushFrameProvider->setTransparentColorIndex(brush.transparentColor());
    FBrushFrameProvider->refresh();
    auto layerData = std::make_shared<TSingleLayerDataProvider>(FBrushFrameProvider);
    layerData->followActiveLayer(project.layerStack());
    common->setUp(layerData, FProvider, std::make_shared<TNearestNeighbourTransformationMapper>());
    return true;
}

void TBrushTransformationPreview::tearDown(const TProject* activeProject)
{
    // Only addresses are compared here. FProject is dereferenced, inside overlay(), only once it
    // has matched the active project.
    if (FProject != nullptr && FProject == activeProject)
        if (TFloatingPixelsOverlay* common = overlay())
            common->tearDown();
    FProject = nullptr;
    FBrush = nullptr;
    FProvider.reset();
    FBrushFrameProvider.reset();
}

TFloatingPixelsOverlay* TBrushTransformationPreview::overlay() const
{
    return FProject != nullptr ? TFloatingPixelsOverlay::find(*FProject, TFloatingPixelsOverlay::CommonFloatingPixelsId)
                               : nullptr;
}

void TBrushTransformationPreview::setVisible(bool visible)
{
    if (TFloatingPixelsOverlay* common = overlay())
        common->setVisible(visible);
}

void TBrushTransformationPreview::refresh()
{
    if (FBrushFrameProvider == nullptr || FBrush == nullptr)
        return;
    // The brush may have new planes of another size.
    FBrushFrameProvider->setSourceFramePlanes(&FBrush->framePlanes(), false);
    FBrushFrameProvider->setActiveFrameIndex(FBrush->currentFrameIndex());
    FBrushFrameProvider->setTransparentColorIndex(FBrush->transparentColor());
    FBrushFrameProvider->refresh();
    if (TFloatingPixelsOverlay* common = overlay()) {
        common->markChanged();
        common->setForceTransformation(true);
    }
}

bool TBrushTransformationPreview::applyToBrush()
{
    if (FBrush == nullptr || !FProvider || !FBrushFrameProvider)
        return false;
    const TTransFormationMap* map = FProvider->getTransFormationMap();
    if (map == nullptr || map->isEmpty())
        return false;
    // The result goes into separate planes because the mapper still reads the brush's own planes
    // as its source. A 40 x 20 map and three brush frames give three frames of 40 x 20.
    TFramePlanes planes(false);
    if (!planes.setDimensions(FBrush->framePlanes().enabledPlaneTypes(), map->width(), map->height(),
                              FBrush->getFrameCount()))
        return false;
    TNearestNeighbourTransformationMapper mapper;
    const int32_t activeFrame = FBrush->currentFrameIndex();
    for (int32_t i = 1; i <= FBrush->getFrameCount(); ++i) {
        // Frames count from 1. The provider is switched and read again before each transform, so
        // that the mapper gets frame i as its source.
        FBrushFrameProvider->setActiveFrameIndex(i);
        FBrushFrameProvider->refresh();
        mapper.transform(*FProvider, *FBrushFrameProvider, planes, i);
    }
    FBrushFrameProvider->setActiveFrameIndex(activeFrame);
    if (!FBrush->framePlanes().assign(planes))
        return false;
    // The loop last read the final frame, and assign has since replaced the pixels, so the
    // provider reads the restored active frame anew.
    FBrushFrameProvider->refresh();
    return true;
}

void PostBrushToolEvent(std::unique_ptr<TAppEvent> event)
{
    // Without a queue the event is simply destroyed when the parameter goes out of scope.
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

void FinishBrushTransformation()
{
    PostBrushToolEvent(std::make_unique<TObjectStartEndInfoEvent>());
    PostBrushToolEvent(std::make_unique<TObjectSizeInfoEvent>());
    PostBrushToolEvent(std::make_unique<TBrushModificationEvent>(CurrentBitmapBrush, true));
    if (TToolManager* manager = ToolManager())
        manager->gotoLastBrushDrawTool(false);
}
