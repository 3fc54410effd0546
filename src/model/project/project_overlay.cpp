/*
 * Tracks for each overlay which project areas a repaint has to cover, and keeps the overlays of
 * one stack in an owning list. Areas gather in the pending list, are handed out together with the
 * previously drawn ones, and become the previous ones on finalizing, so collecting has to come
 * before finalizing. One factory, shared by the whole process, fills the list of a stack.
 */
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

void TProjectOverlays::add(std::unique_ptr<TProjectOverlay> overlay)
{
    if (overlay == nullptr)
        return;
    // Compares addresses, not ids: two different overlays with the same id are both listed, and
    // find then returns the one added first.
    for (const auto& listed : FOverlays)
        if (listed.get() == overlay.get())
        {
            // Owned by the list already: freeing it here would free a listed overlay.
            static_cast<void>(overlay.release());
            return;
        }
    FOverlays.push_back(std::move(overlay));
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
    // Returned as a copy, so a caller can wrap it in a new factory and install that without the
    // wrapper calling itself.
    return InstalledFactory();
}

void AddProjectOverlays(TProjectLayerStack& stack, TProjectOverlays& overlays)
{
    if (InstalledFactory())
        InstalledFactory()(stack, overlays);
}
