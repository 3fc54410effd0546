/*
 * Fills in frame modification events and decides which waiting events a queued one makes
 * superfluous. The factories take the project's state from the current project queries at the
 * moment of creation, so an event keeps the area and frame number of that time even if the project
 * moves on. Each plane's changed area sits in a two-slot array indexed by the plane type, next to
 * a set that tells which slots were filled. The dismissal rules first test the other event's type
 * and then compare its subject or its elements.
 */
#include "model/project/project_events.h"

#include <utility>

#include "core/current_project.h"
#include "model/paint/bitmap_brush.h"

namespace {

// Either missing part gives a default-made info, which lets the factories work without null checks
// of their own.
TFrameModificationProjectInfo InfoOf(const TProject* project)
{
    const ICurrentProjectQueries* queries = CurrentProjectQueries();
    if (project == nullptr || queries == nullptr)
        return {};
    return queries->frameModificationInfo(*project);
}

// Guards the indexing of FPixelsModifiedAreas, which has room for these two planes only.
bool IsPlane(TFrameContainerType plane)
{
    return plane == fctIndexedColor || plane == fctAlpha;
}

// The cast gives null for another kind of event, which then stays in the queue. Brushes are
// compared by address, so two events without a brush count as the same.
template <typename TEvent>
bool SameKindForSameBrush(const TEvent& event, const TAppEvent& other)
{
    const auto* waiting = dynamic_cast<const TEvent*>(&other);
    return waiting != nullptr && waiting->brush() == event.brush();
}

} // namespace

bool TProjectEvent::canDismiss(const TAppEvent& other) const
{
    const auto* waiting = dynamic_cast<const TProjectEvent*>(&other);
    // The subset test runs one way: an event with peProjectChanged and peActiveFrameChanged
    // replaces a waiting one with only peActiveFrameChanged, but not the reverse, since that would
    // lose the project change.
    return waiting != nullptr && waiting->FProject == FProject && waiting->FElements.isSubsetOf(FElements);
}

TFrameModificationEvent::TFrameModificationEvent(TProject* project) : FProject(project) {}

void TFrameModificationEvent::addAreaOnAllPlanes(const TRectangle& area, bool alphaEnabled)
{
    addPixelModifiedArea(fctIndexedColor, area);
    if (alphaEnabled)
        addPixelModifiedArea(fctAlpha, area);
}

std::unique_ptr<TFrameModificationEvent> TFrameModificationEvent::createForFrame(TProject* project,
                                                                                 const QString& layerId,
                                                                                 int32_t frameIndex)
{
    const TFrameModificationProjectInfo info = InfoOf(project);
    auto event = std::make_unique<TFrameModificationEvent>(project);
    event->FCoverage = coDefinedFrame;
    event->FLayerId = layerId;
    event->FFrameIndex = frameIndex;
    event->addAreaOnAllPlanes(info.area, info.alphaEnabled);
    return event;
}

// Needs no project queries, as the caller supplies everything. A type that is not one of the two
// planes leaves the event without any modified area.
std::unique_ptr<TFrameModificationEvent> TFrameModificationEvent::createForFrame(TProject* project,
                                                                                 const QString& layerId,
                                                                                 int32_t frameIndex,
                                                                                 const TRectangle& area,
                                                                                 TFrameContainerType plane)
{
    auto event = std::make_unique<TFrameModificationEvent>(project);
    event->FCoverage = coDefinedFrame;
    event->FLayerId = layerId;
    event->FFrameIndex = frameIndex;
    event->addPixelModifiedArea(plane, area);
    return event;
}

// Differs from createForFrame by the backup flag, which tells receivers that the active frame's
// backup is to be dealt with too.
std::unique_ptr<TFrameModificationEvent> TFrameModificationEvent::createForActiveFrame(TProject* project)
{
    const TFrameModificationProjectInfo info = InfoOf(project);
    auto event = createForFrame(project, info.activeLayerId, info.activeFrameIndex);
    event->FCoverage = coDefinedFrame;
    event->FProcessActiveFrameBackup = true;
    return event;
}

std::unique_ptr<TFrameModificationEvent> TFrameModificationEvent::createForActiveFrame(TProject* project,
                                                                                       const TRectangle& area)
{
    // The area is deliberately not used: the active frame is reported and
    // backed up whole.
    (void)area;
    return createForActiveFrame(project);
}

std::unique_ptr<TFrameModificationEvent> TFrameModificationEvent::createForActiveLayer(TProject* project)
{
    return createForActiveLayer(project, InfoOf(project).area);
}

// The area is taken as given, without clipping to the project. For a null project alpha counts as
// absent, so only the colour plane is reported. The frame number stays at -1, and receivers have
// to go by the coverage.
std::unique_ptr<TFrameModificationEvent> TFrameModificationEvent::createForActiveLayer(TProject* project,
                                                                                       const TRectangle& area)
{
    auto event = std::make_unique<TFrameModificationEvent>(project);
    event->FCoverage = coAllFramesOfLayer;
    event->addAreaOnAllPlanes(area, InfoOf(project).alphaEnabled);
    return event;
}

std::unique_ptr<TFrameModificationEvent> TFrameModificationEvent::createForAllFrames(TProject* project)
{
    return createForAllFrames(project, InfoOf(project).area);
}

std::unique_ptr<TFrameModificationEvent> TFrameModificationEvent::createForAllFrames(TProject* project,
                                                                                     const TRectangle& area)
{
    auto event = std::make_unique<TFrameModificationEvent>(project);
    event->FCoverage = coAllFramesOfAllLayers;
    event->addAreaOnAllPlanes(area, InfoOf(project).alphaEnabled);
    return event;
}

void TFrameModificationEvent::addPixelModifiedArea(TFrameContainerType plane, const TRectangle& area)
{
    if (!IsPlane(plane))
        return;
    FPixelsModifiedPlanes.include(plane);
    FPixelsModifiedAreas[static_cast<size_t>(plane)] = area;
}

// A plane that was never added gives its slot's initial value; pixelsModifiedPlanes tells whether
// an area was really reported.
TRectangle TFrameModificationEvent::getPixelModifiedArea(TFrameContainerType plane) const
{
    if (!IsPlane(plane))
        return TRectangle::emptyRectangle();
    return FPixelsModifiedAreas[static_cast<size_t>(plane)];
}

// Kept apart from the pixel planes, so a pure palette change reports no modified pixels.
void TFrameModificationEvent::addColorModified(TFrameContainerType plane)
{
    if (IsPlane(plane))
        FColorModifiedPlanes.include(plane);
}

TBrushRedefinitionEvent::TBrushRedefinitionEvent(TBitmapBrush* brush) : TBrushEvent(brush) {}

TBrushRedefinitionEvent::TBrushRedefinitionEvent(TBitmapBrush* brush, std::unique_ptr<TBitmapBrush> copy)
    : TBrushEvent(brush), FCopy(std::move(copy))
{
}

// Defined here because the header only declares TBitmapBrush, and destroying the unique_ptr needs
// the complete type.
TBrushRedefinitionEvent::~TBrushRedefinitionEvent() = default;

std::unique_ptr<TBitmapBrush> TBrushRedefinitionEvent::takeCopy()
{
    // The move leaves FCopy null, so ownership passes to the first caller and later ones get null.
    return std::move(FCopy);
}

bool TBrushRedefinitionEvent::canDismiss(const TAppEvent& other) const
{
    return SameKindForSameBrush(*this, other);
}

bool TBrushModificationEvent::canDismiss(const TAppEvent&) const
{
    return false;
}

bool TBrushActiveFrameChangedEvent::canDismiss(const TAppEvent& other) const
{
    return SameKindForSameBrush(*this, other);
}

bool TBrushPenTipRestoreRequiredEvent::canDismiss(const TAppEvent& other) const
{
    return SameKindForSameBrush(*this, other);
}

bool TToolEvent::canDismiss(const TAppEvent& other) const
{
    const auto* waiting = dynamic_cast<const TToolEvent*>(&other);
    // Only the elements are compared: a waiting teToolChanged is replaced by an event holding
    // teToolChanged and teToolCanvasOptionsChanged.
    return waiting != nullptr && waiting->FElements.isSubsetOf(FElements);
}
