#pragma once

// The floating selection: pixels lifted out of the layer frames (from layers,
// the clipboard or a brush), held with a mask of their shape and a project
// position so that they can be moved, flipped, rotated, placed back or dropped.
//
// TFloatingPixelLayer   one lifted layer: its frames (owned planes behind a
//                       frame provider), its id, tile maps, caption, blend mode, opacity.
// TFloatingPixelData    the lifted layers, shared by reference between the
//                       definition, the overlay and transformation tools.
// TFloatingPixelDefinition  mask, position and size around the data; active
//                       exactly while it holds data. Every project owns one;
//                       the clipboard keeps others without a project.
//
// Lifted frame i (1-based) belongs to project frame getProjectFrameIndex(i):
// the stored frame numbers are relative to the first one (project frames 5,
// 7, 8 are stored as 1, 3, 4) and are placed from firstProjectFrameIndex on,
// wrapping once past the project's frame count.
//
// Set-ups answer false when memory runs short and leave the definition
// released; nothing here shows a message.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/boolean_map.h"
#include "base/enumerations.h"
#include "base/float_point.h"
#include "base/geometry_types.h"
#include "base/numeric.h"
#include "base/pixel_types.h"
#include "base/rectangle.h"
#include "core/work_progress.h"
#include "model/image/frame_planes.h"
#include "model/image/frame_provider.h"
#include "model/project/project_parts.h"
#include "model/selection/layer_data_provider.h"
#include "model/tilemap/tile_map.h"

class TAppEventHandler;
class TProject;
class TProjectLayer;
class TProjectLayerStack;
class TTileMapEngine;

class TFloatingPixelLayer
{
public:
    explicit TFloatingPixelLayer(const QString& layerId);
    ~TFloatingPixelLayer();
    TFloatingPixelLayer(const TFloatingPixelLayer&) = delete;
    TFloatingPixelLayer& operator=(const TFloatingPixelLayer&) = delete;

    // A copy of the other layer's planes, transparent colour, tile maps,
    // caption, blend mode and opacity; false when memory runs short.
    bool assign(const TFloatingPixelLayer& other);
    // Stores the cells of tileArea of the map in slot mapIdx (slots before it stay empty).
    bool setTileMapData(const TTileMap& sourceTileMap, int32_t mapIdx, const TRectangle& tileArea);

    const TFrameProviderRef& frameProvider() const { return FFrameProvider; }
    // The lifted planes (owned by the provider); null before they are set.
    TFramePlanes* planes() const { return FFrameProvider->getSourceFramePlanes(); }
    // Hands the planes to the provider, which owns them from then on.
    void setPlanes(std::unique_ptr<TFramePlanes> planes);
    int32_t transparentColor() const { return FFrameProvider->getTransparentColorIndex(); }
    void setTransparentColor(int32_t color) { FFrameProvider->setTransparentColorIndex(color); }

    const QString& layerId() const { return FLayerId; }
    void setLayerId(const QString& layerId) { FLayerId = layerId; }
    const QString& caption() const { return FCaption; }
    void setCaption(const QString& caption) { FCaption = caption; }
    const QString& blendModeId() const { return FBlendModeId; }
    void setBlendModeId(const QString& id) { FBlendModeId = id; }
    // The source layer's opacity percent; -1 when not taken from a layer.
    int32_t opacity() const { return FOpacity; }
    void setOpacity(int32_t opacity) { FOpacity = opacity; }
    // Slot i holds the cells under lifted frame i; slot 0 stays empty.
    std::vector<std::unique_ptr<TTileMap>>& tileMaps() { return FTileMaps; }
    const std::vector<std::unique_ptr<TTileMap>>& tileMaps() const { return FTileMaps; }
    bool containsTileMapData() const { return !FTileMaps.empty(); }

private:
    TFrameProviderRef FFrameProvider;
    QString FLayerId;
    std::vector<std::unique_ptr<TTileMap>> FTileMaps;
    int32_t FOpacity = -1;
    QString FCaption;
    QString FBlendModeId;
};

class TFloatingPixelData : public ILayerDataProvider
{
public:
    TFloatingPixelData() = default;
    ~TFloatingPixelData() override;
    TFloatingPixelData(const TFloatingPixelData&) = delete;
    TFloatingPixelData& operator=(const TFloatingPixelData&) = delete;

    void release();
    // Size and frames without layers.
    void setup(int32_t width, int32_t height, const TIntegerArray& frameIndices, TPlaneTypeSet enabledFramePlanes,
               int32_t firstProjectFrameIndex, int32_t projectFrameCount);
    // Lifts `area` of the given project frames of the layers; the pixels
    // outside the selection (when given) become transparent. Tile maps are
    // taken from the engine when asked and an engine is given.
    bool setup(const std::vector<TProjectLayer*>& projectLayers, TTileMapEngine* tileMapEngine,
               const TIntegerArray& projectFrameIndices, int32_t activeProjectFrame, int32_t projectFrameCount,
               const TBooleanMap* pixelSelection, const TRectangle& area, bool createTileMaps);
    // One layer whose frame k is `area` of frame frameIndices[k] of the planes.
    bool setup(const TFramePlanes& framePlanes, const QString& layerId, const TIntegerArray& frameIndices,
               int32_t firstProjectFrameIndex, int32_t projectFrameCount, int32_t activeFrameIdx,
               const TRectangle& area, int32_t transparentColor);
    // One anonymous layer holding a copy of all frames of the planes.
    bool setup(const TFramePlanes& framePlanes, int32_t transparentColor);
    bool assign(const TFloatingPixelData& other);
    // Appends a layer of cleared frames of the data's size and planes.
    bool addLayer(const QString& layerId, int32_t transparentColor);

    TFloatingPixelLayer* getLayer(const QString& layerId) const;
    void removeLayerIds();
    // Gives the only layer a new id; nothing with more or fewer layers.
    void realignSingleLayer(const QString& newId);

    // --- ILayerDataProvider ------------------------------------------------------------------
    TFrameProviderRef getFrames(const QString& layerId) const override;
    QStringList getLayerIds() const override;
    TPlaneTypeSet getEnabledFramePlanes() const override { return FEnabledFramePlanes; }
    int32_t getWidth() const override { return FWidth; }
    int32_t getHeight() const override { return FHeight; }
    void setFrameProcessor(const TFrameProcessorRef& processor) override;
    void refresh() override;

    // --- Frame mapping -----------------------------------------------------------------------
    int32_t getProjectFrameIndex(int32_t frameIdx) const;
    // The lowest lifted frame shown at the project frame; -1 when none.
    int32_t getFrameIndex(int32_t projectFrameIdx) const;
    bool isValidProjectFrameIndex(int32_t projectFrameIdx) const { return getFrameIndex(projectFrameIdx) != -1; }
    int32_t lastProjectFrameIndex() const;
    void setActiveProjectFrameIndex(int32_t projectFrameIndex);
    void setActiveFrameIndex(int32_t frameIndex);

    // What fitting the lifted layers to the layers of a stack takes from the
    // stack, read beforehand so that the pixels may be fitted on a thread of
    // their own: for each lifted layer, in order, the id it takes and, when a
    // layer with frames has that id, that layer's transparent colour and the
    // table of its frame under each lifted frame.
    struct THarmony
    {
        struct TLayer
        {
            QString id;
            bool targetFound = false;
            int32_t targetTransparent = -1;
            // For lifted frame i at i - 1; none where no frame of the target lies under it.
            std::vector<std::optional<TRGBTable8>> tables;
        };
        std::vector<TLayer> layers;
    };
    // Lifted layers whose ids the stack does not know take the active layer
    // with frames and those after it.
    THarmony harmonyWith(const TProjectLayerStack& layerStack) const;
    // Takes the ids, and maps each lifted frame onto its target's table
    // (keeping the target's transparent colour for transparent pixels).
    void harmonize(const THarmony& harmony, const TWorkSpan& span = {});
    // Fits the lifted layers to the layers of a stack they are pasted into.
    void harmonize(const TProjectLayerStack& layerStack) { harmonize(harmonyWith(layerStack)); }
    bool rotate(TRotationMode rotation);
    void flip(TFlipMode flipMode);
    void removeAlpha();
    bool addAlpha();
    // A new list of every layer's provider, in list order.
    std::unique_ptr<TFrameProviderList> getFrameProviders() const;

    const std::vector<std::unique_ptr<TFloatingPixelLayer>>& layers() const { return FLayers; }
    const TIntegerArray& frameIndices() const { return FFrameIndices; }
    int32_t frameCount() const { return static_cast<int32_t>(FFrameIndices.size()); }
    int32_t firstProjectFrameIndex() const { return FFirstProjectFrameIndex; }
    void setFirstProjectFrameIndex(int32_t value) { FFirstProjectFrameIndex = value; }
    int32_t projectFrameCount() const { return FProjectFrameCount; }
    void setProjectFrameCount(int32_t value) { FProjectFrameCount = value; }
    TPlaneTypeSet enabledFramePlanes() const { return FEnabledFramePlanes; }
    int32_t activeFrameIndex() const { return FActiveFrameIndex; }
    bool containsTileMapData() const { return !FLayers.empty() && FLayers.front()->containsTileMapData(); }

    // One layer whose frame k is `area` of frame sourceFrames[k] of the
    // planes; the stored relative numbers are storedIndices.
    bool setupFromFrames(const TFramePlanes& framePlanes, const QString& layerId, const TIntegerArray& sourceFrames,
                          const TIntegerArray& storedIndices, int32_t firstProjectFrameIndex,
                          int32_t projectFrameCount, int32_t activeFrameIdx, const TRectangle& area,
                          int32_t transparentColor);
private:
    void refreshActiveFrame();
    // The 1-based place of the project frame in the list; -1 when absent.
    static int32_t getFrameIndexFromList(const TIntegerArray& projectFrames, int32_t projectFrame);
    static int32_t wrap(int32_t frame, int32_t frameCount);

    std::vector<std::unique_ptr<TFloatingPixelLayer>> FLayers;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TPlaneTypeSet FEnabledFramePlanes;
    TIntegerArray FFrameIndices;
    int32_t FFirstProjectFrameIndex = 0;
    int32_t FProjectFrameCount = 0;
    int32_t FActiveFrameIndex = 0;
};

using TFloatingPixelDataRef = std::shared_ptr<TFloatingPixelData>;

class TFloatingPixelDefinition : public IProjectFloatingSelection
{
public:
    // Inactive; follows the frame changes of the project (none for clipboard copies).
    explicit TFloatingPixelDefinition(TProject* project);
    ~TFloatingPixelDefinition() override;
    TFloatingPixelDefinition(const TFloatingPixelDefinition&) = delete;
    TFloatingPixelDefinition& operator=(const TFloatingPixelDefinition&) = delete;

    // The definition a project holds; null when it has none.
    static TFloatingPixelDefinition* of(const TProject& project);
    // Start-up: every non-hidden project made from now on gets a definition.
    static void installProjectPart();

    void release();
    bool isActive() const override { return FPixelDataRef != nullptr; }
    int32_t firstProjectFrame() const override;
    int32_t lastProjectFrame() const override;
    std::optional<uint32_t> liftedTileCell(const QString& layerId, int32_t projectFrame, int32_t column,
                                           int32_t row) const override;

    // Lifts the selected pixels of the layers over the frames.
    bool setup(const TProjectLayerStack& layerStack, const QStringList& selectedLayerIds,
               TTileMapEngine* tileMapEngine, const TIntegerArray& selectedFrameIndices, int32_t activeProjectFrame,
               int32_t projectFrameCount, const TBooleanMap* selectionSourceMap);
    // Empty data of an area (clear mask, no layers).
    bool setup(const TRectangle& area, const TIntegerArray& frameIndices, TPlaneTypeSet enabledFramePlanes,
               int32_t projectStartFrame, int32_t projectFrameCount);
    // All frames of the planes as one anonymous layer; no position yet.
    bool setup(const TFramePlanes& framePlanes, int32_t transparentColor);
    bool assign(const TFloatingPixelDefinition& other);
    // Takes the other's data, mask, position and marks without copying a
    // pixel; the other is left released.
    void takeOver(TFloatingPixelDefinition& other);
    // All lifted layers merged into one; lifted frame k takes merged frame k.
    bool merge();
    bool createSelectionFromPixels();
    bool inSelection(const TFloatPoint& projectPos) const;
    void rotate(TRotationMode rotation);
    void flip(TFlipMode flipMode);

    const TPoint& offset() const { return FOffset; }
    void setOffset(const TPoint& offset) { FOffset = offset; }
    const TPoint& size() const { return FSize; }
    TRectangle projectArea() const { return TRectangle::fromValues(FOffset, FSize.x, FSize.y); }
    // Null while inactive.
    TBooleanMap* selectionMap() const { return FSelectionMap.get(); }
    TFloatingPixelData* pixelData() const { return FPixelDataRef.get(); }
    const TFloatingPixelDataRef& pixelDataRef() const { return FPixelDataRef; }
    bool createdByPaste() const { return FCreatedByPaste; }
    void setCreatedByPaste(bool value) { FCreatedByPaste = value; }
    bool selectionMapGiven() const { return FSelectionMapGiven; }
    bool enabled() const { return FEnabled; }
    void setEnabled(bool value) { FEnabled = value; }
    TProject* project() const { return FProject; }

private:
    class TLocalAppEventHandler;

    std::unique_ptr<TBooleanMap> FSelectionMap;
    TPoint FOffset = UndefinedPoint;
    TPoint FSize;
    TFloatingPixelDataRef FPixelDataRef;
    TProject* FProject;
    bool FCreatedByPaste = false;
    bool FSelectionMapGiven = false;
    bool FEnabled = true;
    TAppEventHandler* FLocalAppEventHandler = nullptr;
};
