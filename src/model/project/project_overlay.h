#pragma once

// TProjectOverlay: something drawn inside the layer composition of a project
// (the brush preview, floating pixels), with the areas it needs repainted.
// TProjectOverlays: the named overlays of one layer stack, owned, in the order
// they were added. The concrete overlays belong to the canvas and tool layers,
// which install a factory that fills a new stack's list.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/rectangle.h"

class TBaseBitmap;
class TProject;
class TProjectLayer;
class TProjectLayerStack;

class TProjectOverlay
{
public:
    TProjectOverlay(TProject* project, const QString& id) : FProject(project), FId(id) {}
    virtual ~TProjectOverlay() = default;
    TProjectOverlay(const TProjectOverlay&) = delete;
    TProjectOverlay& operator=(const TProjectOverlay&) = delete;

    // Marks the overlay changed when the flag changes.
    virtual void setVisible(bool visible);
    virtual void prepareRendering() {}
    // Draws the overlay's part of inProjectArea for the layer being composed
    // (each overlay decides whether it draws for that layer); the area's
    // top-left pixel lands at (destX, destY). Render stripes may call it at
    // once from several threads.
    virtual void render(TBaseBitmap& /*destBitmap*/, int32_t /*destX*/, int32_t /*destY*/, int32_t /*opacity*/,
                        const TRectangle& /*inProjectArea*/, const TProjectLayer* /*layer*/, int32_t /*frameIndex*/)
    {
    }
    // True when the overlay hides the layer's own pixels under its render areas.
    virtual bool replacesLayerPixels(const TProjectLayer* /*layer*/) const { return false; }
    virtual std::vector<TRectangle> getRenderAreas() const { return {}; }

    void addPendingRenderArea(const TRectangle& area) { FPendingAreas.push_back(area); }
    void addPendingRenderAreas(const std::vector<TRectangle>& areas);
    // While changed: the previously rendered areas, then the pending ones.
    void collectPendingRenderAreas(std::vector<TRectangle>& areas) const;
    // While changed the pending areas become the previous ones; then the
    // pending list is emptied and the changed mark reset.
    void finalizeRendering();

    bool visible() const { return FVisible; }
    bool hasChanged() const { return FHasChanged; }
    void markChanged() { FHasChanged = true; }
    const QString& id() const { return FId; }
    TProject* project() const { return FProject; }

private:
    TProject* FProject;
    QString FId;
    bool FVisible = false;
    bool FHasChanged = false;
    std::vector<TRectangle> FPendingAreas;
    std::vector<TRectangle> FPreviousAreas;
};

class TProjectOverlays
{
public:
    // Appends the overlay unless that very object is listed already: then the
    // list keeps its one entry and the second owner gives its claim up.
    void add(std::unique_ptr<TProjectOverlay> overlay);
    // Null when absent.
    TProjectOverlay* find(const QString& id) const;
    const std::vector<std::unique_ptr<TProjectOverlay>>& items() const { return FOverlays; }

private:
    std::vector<std::unique_ptr<TProjectOverlay>> FOverlays;
};

// Adds the overlays every layer stack carries ("brushPreview",
// "commonFloatingPixels", "projectFloatingSelection", "pixelTransformation").
using ProjectOverlayFactory = std::function<void(TProjectLayerStack& stack, TProjectOverlays& overlays)>;
void SetProjectOverlayFactory(ProjectOverlayFactory factory);
// The installed factory (empty when none), so that a later one can add to it.
ProjectOverlayFactory InstalledProjectOverlayFactory();
void AddProjectOverlays(TProjectLayerStack& stack, TProjectOverlays& overlays);
