#pragma once

// TProjectLayerStack: the ordered layers of one project (index 0 at the top),
// the active layer, the index-based layer selection, and the size, frame count
// and planes that every layer with frames shares.
//
// Operations on all layers visit them from the top and skip groups. When one
// layer cannot be resized or extended (memory), the layers already done are
// set back and the operation answers false, so that all layers always keep one
// size and frame count. The stack keeps at least one animation layer: removing
// the last one is refused. At most MaxLayers layers and MaxFrames frames.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/enumerations.h"
#include "base/rectangle.h"
#include "base/numeric.h"
#include "base/types.h"
#include "core/ui_events.h"
#include "model/image/base_bitmap.h"
#include "model/image/frame.h"
#include "model/image/plane_types.h"
#include "model/project/item_selection.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_overlay.h"

class TProject;

using TActiveLayerChangedCallback = std::function<void(TProjectLayer* layer)>;
using TProjectLayerList = std::vector<TProjectLayer*>;

class TProjectLayerStack
{
public:
    static constexpr int32_t MaxLayers = 256;
    static constexpr int32_t MaxFrames = 9999;

    enum TFilterOption : uint8_t { foNotLocked, foVisible, foIncludeLayersOfSelectedGroups };
    using TFilterOptions = TEnumSet<TFilterOption, 3>;
    using TLayerTypes = TProjectLayer::TLayerTypes;

    // One visible, active animation layer of 16 x 16 pixels and one frame.
    explicit TProjectLayerStack(TProject* project);
    ~TProjectLayerStack();
    TProjectLayerStack(const TProjectLayerStack&) = delete;
    TProjectLayerStack& operator=(const TProjectLayerStack&) = delete;

    TProject* project() const { return FProject; }
    int32_t count() const { return static_cast<int32_t>(FLayers.size()); }
    TProjectLayer* layer(int32_t index) const;
    TProjectLayerList layers() const;
    TProjectLayer* activeLayer() const { return FActiveLayer; }
    TItemSelection& selection() { return FSelection; }
    const TItemSelection& selection() const { return FSelection; }
    int32_t width() const { return FWidth; }
    int32_t height() const { return FHeight; }
    int32_t frameCount() const { return FFrameCount; }
    TPlaneTypeSet enabledPlanes() const { return FEnabledPlanes; }
    TPlaneTypeSet visiblePlanes() const { return FVisiblePlanes; }
    void setVisiblePlanes(TPlaneTypeSet planes) { FVisiblePlanes = planes; }
    TProjectOverlays& overlays() { return FOverlays; }
    void setOnActiveLayerChangedCallback(TActiveLayerChangedCallback callback)
    {
        FOnActiveLayerChangedCallback = std::move(callback);
    }

    bool enabled = true;
    TLayerBackgroundMode backGroundMode = lbmTransparencyPattern;
    uint32_t backgroundColor = 0;
    int32_t backgroundColorIndex = 0;

    // --- Structure -------------------------------------------------------------------

    // Null when the planes cannot be sized or the stack is full. The frames
    // take the transparent colour, or stay 0 for a caller that fills them
    // when Unset.
    TProjectLayer* appendLayer(TProjectLayer::TLayerType layerType,
                               TNewFramePixels pixels = TNewFramePixels::Cleared);
    TProjectLayer* insertLayer(TProjectLayer* layerToInsertOn, TProjectLayer::TLayerType layerType,
                               bool addGroupAsSubGroup);
    // The copy lands directly above the source; position receives its index
    // (-1 when no copy was made).
    TProjectLayer* duplicateLayer(TProjectLayer* layerToDuplicate, int32_t& position);
    // Inserts a layer object (the stack takes it) directly above the layer with
    // that id, or at the bottom when no layer has it. False (layer freed) when full.
    bool insertLayer(std::unique_ptr<TProjectLayer> layerToInsert, const QString& layerIdToInsertBefore);
    // False, nothing removed, for a layer not in the stack and for the last
    // animation layer.
    bool removeLayer(TProjectLayer* layer);
    // The stack's own layers in a new order; layers left out are freed.
    void setLayers(const TProjectLayerList& newLayersList);

    // --- Look-up --------------------------------------------------------------------

    TProjectLayer* getLayerById(const QString& id) const;
    int32_t getLayerPosition(const TProjectLayer* layer) const;
    int32_t getLayerPosition(const QString& layerId) const;
    QString getNextLayerId(const QString& layerIdBefore, TLayerTypes layerTypes) const;
    QString getPreviousLayerId(const QString& layerId) const;
    TProjectLayer* getPreviousLayer(const TProjectLayer* layer) const;
    TProjectLayer* getNextLayer(const TProjectLayer* layer) const;
    TProjectLayer* getFirstAnimationLayer() const;
    TProjectLayer* getOtherAnimationLayer(const TProjectLayer* layerNotToFind) const;
    QString getLastLayerId() const;
    bool hasSingleImageLayer() const;
    std::vector<TFrameContainer*> getFrameContainers(TFrameContainerType planeType) const;
    // False when position is outside 0 .. count - 1.
    bool moveTo(TProjectLayer* layer, int32_t position);
    void moveUp(TProjectLayer* layer);
    void moveDown(TProjectLayer* layer);

    // --- Active layer ------------------------------------------------------------------

    void setActiveLayer(TProjectLayer* activeLayer, bool resetSelection);
    void deactivateLayersExcept(const TProjectLayer* layerToKeepActive);
    // Opens the collapsed groups above the layer.
    void openParentGroups(TProjectLayer* layer);

    // --- Frames of every layer ----------------------------------------------------------

    bool insertFrame(int32_t frameIndexToInsertBefore, bool copyPrevious);
    bool insertFrames(int32_t frameIndexToInsertBefore, int32_t numberOfFramesToInsert, bool copyPrevious);
    void removeFrame(int32_t index);
    void removeFrames(int32_t frameIndexToRemoveFrom, int32_t numberOfFramesToRemove);
    void copyFrame(int32_t sourceIndex, int32_t destIndex);
    void clearFrame(int32_t index, bool clearSingleImageLayers);
    // Added frames are cleared unless left Unset for a caller that sets them.
    bool setFrameCount(int32_t newFrameCount, TNewFramePixels pixels = TNewFramePixels::Cleared);

    // --- Size and geometry --------------------------------------------------------------

    bool setDimensions(TPlaneTypeSet enabledPlaneTypes, int32_t width, int32_t height, int32_t frameCount);
    bool crop(const TRectangle& area);
    bool rotate(TRotationMode rotation);
    void flip(TFlipMode flipMode);
    void updateSizeInfo(int32_t width, int32_t height);
    TRectangle getSizeAsRectangle() const { return TRectangle::fromValues(0, 0, FWidth, FHeight); }

    // --- Overlays and render passes -------------------------------------------------------

    void prepareRendering();
    void collectAreasToRender(std::vector<TRectangle>& collectedAreasToRender);
    void finalizeRendering();
    // Made on first request at the stack's size and remade when the size
    // changes; null when that fails.
    TBaseBitmap* getSingleLayerRenderBitmap();

    // --- Queries (new lists, in stack order) --------------------------------------------------

    TProjectLayerList getLayers(TFrameLayerSelection layerSelection, TLayerTypes layerTypes,
                                TFilterOptions filterOptions) const;
    TProjectLayerList getChildLayers(const TProjectLayer* layer, TLayerTypes layerTypes,
                                     TFilterOptions filterOptions) const;
    // getLayerById of each id; null for ids no layer has.
    TProjectLayerList getLayers(const QStringList& ids) const;
    QStringList getLayerIds(TFrameLayerSelection layerSelection, TLayerTypes layerTypes,
                            TFilterOptions filterOptions) const;
    int32_t getLayerCount(TFrameLayerSelection layerSelection, TLayerTypes layerTypes,
                          TFilterOptions filterOptions) const;
    bool isAllLayersLocked(const QStringList& ids) const;
    bool isLayerEffectivelyLocked(const QString& layerId) const;
    bool isLayerTransparentColorsEqual(TFrameLayerSelection layerSelection) const;
    int32_t getLowestLayerTransparentColorIndex(TFrameLayerSelection layerSelection) const;
    TRectangle findMinOpaqueArea(TFrameLayerSelection layerSelection, const TIntegerArray& framesIndices) const;
    TProjectLayer* getFirstNonTransparentLayer(int32_t frameIndex, int32_t x, int32_t y,
                                               const TProjectLayer* startLayer) const;
    int32_t getNumberOfAnimationLayers() const;
    bool hasOpaqueLayer() const;
    static bool haveAllLayersFullOpacity(const TProjectLayerList& layers);
    static bool haveBlendModesToFlatten(const TProjectLayerList& layers);

    // --- Selection -----------------------------------------------------------------------

    void storeSelectionStatesToLayers();
    void readSelectionStatesFromLayers();
    void selectVisible();
    void selectLocked();
    void selectAll();
    void selectNone();
    void invertSelection();
    void setSelectedVisible(bool visible, TProjectLayer* targetLayer);
    void lockSelected(bool lock, TProjectLayer* targetLayer);
    void enableOnionSkinForSelected(bool enable, TProjectLayer* targetLayer);
    void gotoNextLayer();
    void gotoPreviousLayer();
    TProjectLayer* getFirstSelectedLayer() const;
    bool isLayerSelected(const TProjectLayer* layer) const;
    QStringList getSelectedIds() const;
    void setSelected(const QStringList& layerIds);
    void unselectLayersExcept(const TProjectLayer* layerToKeepSelected);

    // --- Solo mode -------------------------------------------------------------------------

    bool isSoloModeEnabled(const QString& layerId) const;
    void enableSoloMode(const QString& layerId);
    void restoreSoloModeLayers(const QString& layerId);
    void emptySoloModeLayerStore() { FSoloLayerStorage.clear(); }

    // --- Planes, palettes, transparency, background -------------------------------------------

    bool addAlphaPlane(int32_t alphaBitDepth);
    void removeAlphaPlane();
    void setAlphaBitDepth(int32_t alphaBitDepth);
    TPlaneEditMode planeEditMode() const { return FPlaneEditMode; }
    void setPlaneEditMode(TPlaneEditMode mode);
    TFrameContainerType mainEditPlane() const;
    TPlaneTypeSet editablePlanes() const;
    TProjectLayer* activeLayerWithFrames() const;
    bool isPlaneVisible(TFrameContainerType plane) const { return FVisiblePlanes.contains(plane); }

    // "allLayers" (or the alpha plane) addresses every layer with frames; an
    // empty id the active layer.
    void setColorPalette(const QString& layerId, int32_t frameIndex, TFrameContainerType planeType,
                         const TRGBTable8& palette, TFramePaletteStorageMode storageMode);
    bool isLayerColorPalettesEqual() const { return FLayerColorPalettesEqual; }
    void setLayerColorPalettesEqual(bool value) { FLayerColorPalettesEqual = value; }
    bool scanIfLayerColorPalettesEqual() const;
    void setTransparentColor(int32_t index);
    void autoConfigureBackgroundAndTransparency();
    bool isColorIndexWhiteOnActiveLayer(int32_t index) const;

    bool hasEffectsToBeRendered() const;
    TRectangle getEnlargedEffectRenderArea(const TRectangle& areaOfProjectToRender) const;
    bool updateLoadedLayerProjects();
    bool isAllLayerProjectsLoaded() const;

    static const QString AllLayersId;

private:
    std::unique_ptr<TProjectLayer> createLayer(TProjectLayer::TLayerType layerType,
                                               TNewFramePixels pixels = TNewFramePixels::Cleared);
    TProjectLayer* placeLayer(std::unique_ptr<TProjectLayer> layer, int32_t index);
    void updateFrameCountFromFirstAnimationLayer();
    bool isFull() const { return count() >= MaxLayers; }
    // Layers with frames, from the top.
    TProjectLayerList layersWithFrames() const;
    // Copies of the layers' planes, to put back after a failure; false without memory.
    static bool cloneFramePlanes(const TProjectLayerList& targets,
                                 std::vector<std::unique_ptr<TFramePlanes>>& copies);
    void sendProjectEvent(TProjectEventElements element);
    // Adds the members of every group in the list (stack order, each once).
    void inflateLayersByTouchedGroups(TProjectLayerList& list) const;
    static bool matchesFilter(const TProjectLayer& layer, TLayerTypes types, TFilterOptions options);
    TProjectLayerList targetsOf(TProjectLayer* targetLayer) const;

    TProject* FProject;
    std::vector<std::unique_ptr<TProjectLayer>> FLayers;
    TProjectLayer* FActiveLayer = nullptr;
    TPlaneTypeSet FVisiblePlanes{fctIndexedColor};
    TPlaneEditMode FPlaneEditMode = pemColorOnly;
    TProjectOverlays FOverlays;
    TItemSelection FSelection;
    int32_t FWidth = 16;
    int32_t FHeight = 16;
    int32_t FFrameCount = 1;
    TPlaneTypeSet FEnabledPlanes{fctIndexedColor};
    TActiveLayerChangedCallback FOnActiveLayerChangedCallback;
    bool FLayerColorPalettesEqual = true;
    std::map<QString, QStringList> FSoloLayerStorage;
    std::unique_ptr<TBaseBitmap> FSingleLayerRenderBitmap;
};
