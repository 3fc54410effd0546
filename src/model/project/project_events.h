#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/app_event_queue.h"
#include "base/rectangle.h"
#include "base/types.h"
#include "core/ui_events.h"
#include "model/image/plane_types.h"

class TProject;
class TBitmapBrush;

// The bus events by which the document and the tools report what changed.
// Publishers send them synchronously; canDismiss still says which waiting
// events a queued one replaces. Projects and brushes are referenced, never
// owned.

// --- Project events ------------------------------------------------------------------

enum TProjectEventElements : uint8_t {
    peProjectChanging,
    peProjectChanged,
    peSymmetryCenterPicked,
    peProjectSettingsChanged,
    peBeforeActiveFrameChange,
    peActiveFrameChanged,
    peBeforeActiveLayerChange,
    peActiveLayerChanged,
    peUnsavedChangesStateChanged,
    peProjectFileNamingChanged,
    peFloatingSelectionStateChanged,
};
inline constexpr int TProjectEventElementsCount = 11;
using TProjectEventElementsSet = TEnumSet<TProjectEventElements, TProjectEventElementsCount>;

// Something about a project as a whole; the project may be null.
class TProjectEvent : public TAppEvent
{
public:
    TProjectEvent(TProjectEventElementsSet elements, TProject* project)
        : FElements(elements), FProject(project) {}

    TProjectEventElementsSet elements() const { return FElements; }
    TProject* project() const { return FProject; }
    bool hasProject() const { return FProject != nullptr; }

    // Replaces a waiting event of the same project that says nothing more.
    bool canDismiss(const TAppEvent& other) const override;

private:
    TProjectEventElementsSet FElements;
    TProject* FProject;
};

// --- Frame modification --------------------------------------------------------------

// The events read a project's area, alpha plane, active layer and active
// frame through ICurrentProjectQueries::frameModificationInfo; without the
// queries, or for a null project, the area is empty, there is no alpha plane,
// no active layer and no active frame (-1).

// Pixels or colour tables of frames changed.
class TFrameModificationEvent : public TAppEvent
{
public:
    enum TCoverage : uint8_t { coDefinedFrame, coAllFramesOfLayer, coAllFramesOfAllLayers };

    // No frame (-1), no layer, no planes, empty areas, one defined frame.
    explicit TFrameModificationEvent(TProject* project);

    // The whole project area on the colour plane and, with alpha, the alpha plane.
    static std::unique_ptr<TFrameModificationEvent> createForFrame(TProject* project, const QString& layerId,
                                                                   int32_t frameIndex);
    // The area on the given plane only.
    static std::unique_ptr<TFrameModificationEvent> createForFrame(TProject* project, const QString& layerId,
                                                                   int32_t frameIndex, const TRectangle& area,
                                                                   TFrameContainerType plane);
    // The active frame of the active layer, always whole (the area does not
    // narrow it: the project backs up the whole active frame).
    static std::unique_ptr<TFrameModificationEvent> createForActiveFrame(TProject* project);
    static std::unique_ptr<TFrameModificationEvent> createForActiveFrame(TProject* project, const TRectangle& area);
    // All frames of the active layer; the layer id stays empty.
    static std::unique_ptr<TFrameModificationEvent> createForActiveLayer(TProject* project);
    static std::unique_ptr<TFrameModificationEvent> createForActiveLayer(TProject* project, const TRectangle& area);
    static std::unique_ptr<TFrameModificationEvent> createForAllFrames(TProject* project);
    static std::unique_ptr<TFrameModificationEvent> createForAllFrames(TProject* project, const TRectangle& area);

    // Replaces the plane's area; areas are not merged.
    void addPixelModifiedArea(TFrameContainerType plane, const TRectangle& area);
    TRectangle getPixelModifiedArea(TFrameContainerType plane) const;
    void addColorModified(TFrameContainerType plane);
    bool isColorModifiedArea(TFrameContainerType plane) const { return FColorModifiedPlanes.contains(plane); }

    TProject* project() const { return FProject; }
    TPlaneTypeSet pixelsModifiedPlanes() const { return FPixelsModifiedPlanes; }
    TPlaneTypeSet colorModifiedPlanes() const { return FColorModifiedPlanes; }
    int32_t frameIndex() const { return FFrameIndex; }
    const QString& layerId() const { return FLayerId; }
    TCoverage coverage() const { return FCoverage; }
    bool processActiveFrameBackup() const { return FProcessActiveFrameBackup; }

private:
    // The given area on the colour plane and, with alpha, the alpha plane.
    void addAreaOnAllPlanes(const TRectangle& area, bool alphaEnabled);

    TProject* FProject;
    TPlaneTypeSet FPixelsModifiedPlanes;
    std::array<TRectangle, 2> FPixelsModifiedAreas{};
    TPlaneTypeSet FColorModifiedPlanes;
    int32_t FFrameIndex = -1;
    QString FLayerId;
    TCoverage FCoverage = coDefinedFrame;
    bool FProcessActiveFrameBackup = false;
};

// --- Brush events --------------------------------------------------------------------

// About the brush concerned (usually the global painting brush).
class TBrushEvent : public TAppEvent
{
public:
    explicit TBrushEvent(TBitmapBrush* brush) : FBrush(brush) {}

    TBitmapBrush* brush() const { return FBrush; }

private:
    TBitmapBrush* FBrush;
};

// The brush was replaced by a new definition. A copy of the new picture,
// made beforehand where a large one costs the windows nothing, may come
// along for whoever keeps one.
class TBrushRedefinitionEvent : public TBrushEvent
{
public:
    explicit TBrushRedefinitionEvent(TBitmapBrush* brush);
    TBrushRedefinitionEvent(TBitmapBrush* brush, std::unique_ptr<TBitmapBrush> copy);
    ~TBrushRedefinitionEvent() override;

    bool canDismiss(const TAppEvent& other) const override;
    // The copy that came along, taken by the first who asks; else null.
    std::unique_ptr<TBitmapBrush> takeCopy();

private:
    std::unique_ptr<TBitmapBrush> FCopy;
};

class TBrushModificationEvent : public TBrushEvent
{
public:
    TBrushModificationEvent(TBitmapBrush* brush, bool updatePenTipStorage)
        : TBrushEvent(brush), FUpdatePenTipStorage(updatePenTipStorage) {}

    // The stored pen-tip copy is to be updated too.
    bool updatePenTipStorage() const { return FUpdatePenTipStorage; }
    // Every modification counts: never replaces a waiting one.
    bool canDismiss(const TAppEvent& other) const override;

private:
    bool FUpdatePenTipStorage;
};

// The shown frame of an animated brush changed.
class TBrushActiveFrameChangedEvent : public TBrushEvent
{
public:
    using TBrushEvent::TBrushEvent;
    bool canDismiss(const TAppEvent& other) const override;
};

// The stored pen-tip brush is to be restored.
class TBrushPenTipRestoreRequiredEvent : public TBrushEvent
{
public:
    using TBrushEvent::TBrushEvent;
    bool canDismiss(const TAppEvent& other) const override;
};

class TBrushAddToCurrentContainerEvent : public TBrushEvent
{
public:
    TBrushAddToCurrentContainerEvent(TBitmapBrush* brush, bool afterFocused)
        : TBrushEvent(brush), FAfterFocused(afterFocused) {}

    // Insert after the container's focused entry instead of appending.
    bool afterFocused() const { return FAfterFocused; }

private:
    bool FAfterFocused;
};

// --- Tool events ---------------------------------------------------------------------

enum TToolEventElements : uint8_t {
    teToolChanged,
    teToolSettingsRequested,
    teLockGridSettingsRequested,
    teSymmetrySettingsRequested,
    teSelectGivenTool,
    teToolCanvasOptionsChanged,
    teStereoDrawingSettingsChanged,
};
inline constexpr int TToolEventElementsCount = 7;
using TToolEventElementsSet = TEnumSet<TToolEventElements, TToolEventElementsCount>;

// Tool choice or tool settings.
class TToolEvent : public TAppEvent
{
public:
    explicit TToolEvent(TToolEventElementsSet elements, TToolIdentifier toolIdentifier = tlUndefined)
        : FElements(elements), FToolIdentifier(toolIdentifier) {}

    TToolEventElementsSet elements() const { return FElements; }
    TToolIdentifier toolIdentifier() const { return FToolIdentifier; }

    // Replaces a waiting tool event whose elements it holds, whatever its tool.
    bool canDismiss(const TAppEvent& other) const override;

private:
    TToolEventElementsSet FElements;
    TToolIdentifier FToolIdentifier;
};
