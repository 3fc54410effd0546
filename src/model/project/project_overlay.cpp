#include "model/project/project_overlay.h"

#include <utility>

namespace
{
ProjectOverlayFactory& InstalledFactory()
{
    static ProjectOverlayFactory factory;
    return factory;
}
} // namespace

void TProjectOverlay::setVisible(bool visible)
{
    if (visible != FVisible)
        FHasChanged = true;
    FVisible = visible;
}

void TProjectOverlay::addPendingRenderAreas(const std::vector<TRectangle>& areas)
{
    FPendingAreas.insert(FPendingAreas.end(), areas.begin(), areas.end());
}

void TProjectOverlay::collectPendingRenderAreas(std::vector<TRectangle>& areas) const
{
    if (!FHasChanged)
        return;
    areas.insert(areas.end(), FPreviousAreas.begin(), FPreviousAreas.end());
    areas.insert(areas.end(), FPendingAreas.begin(), FPendingAreas.end());
}

void TProjectOverlay::finalizeRendering()
{
    if (FHasChanged)
        FPreviousAreas = FPendingAreas;
    FPendingAreas.clear();
    FHasChanged = false;
}

TProjectOverlay* TProjectOverlays::find(const QString& id) const
{
    for (const auto& overlay : FOverlays)
        if (overlay->id() == id)
            return overlay.get();
    return nullptr;
}

void SetProjectOverlayFactory(ProjectOverlayFactory factory)
{
    InstalledFactory() = std::move(factory);
}

ProjectOverlayFactory InstalledProjectOverlayFactory()
{
    return InstalledFactory();
}

void AddProjectOverlays(TProjectLayerStack& stack, TProjectOverlays& overlays)
{
    if (InstalledFactory())
        InstalledFactory()(stack, overlays);
}
