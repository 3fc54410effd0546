#pragma once

// TExternalProjectEffectRenderer ("externalProjectEffectRenderer"): shows
// another open project inside the layer: chosen layers of a chosen frame of
// it, at a static offset plus an offset that grows with the frame number,
// once or tiled horizontally and vertically. The other project is named by
// its file name and found among the open projects (IOpenProjects); while it
// is not open the effect draws nothing and requiresOtherProjectToLoad says so.
//
// A project that shows itself, directly or through others, would render
// without end: a second rendering of the same effect on the same thread is
// refused, and the effect switches itself off.

#include <QString>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "base/enumerations.h"
#include "base/float_point.h"
#include "base/types.h"
#include "model/render/layer_effect_renderer.h"

enum TExternalProjectFrameSelection : int32_t { epfsOffset, epfsSingleFrame };

class TExternalProjectEffectRenderer : public TLayerEffectRenderer
{
public:
    TExternalProjectEffectRenderer(TProjectLayer* layer, TProject* project);
    ~TExternalProjectEffectRenderer() override;

    QString getTypeIdentifier() const override;
    QString getCaption() const override;
    bool requiresOtherProjectToLoad() const override;
    QString getDependentProjectFile() const override { return FProjectFile; }
    void updateDependencies() override;
    void updateDependentProjectFileName(const THashMap<QString, QString>& nameMap) override;
    void writeSerializedOptions(TEffectOptionMap& optionList, const QString& baseKey) const override;
    // Reads nothing at all unless the map holds baseKey + "frameSelection".
    void readSerializedOptions(const TEffectOptionMap& optionList, const QString& baseKey) override;
    void assignSettings(const TLayerEffectRenderer* other) override;
    void applyEffect(TBaseBitmap& destBitmap, int32_t destX, int32_t destY, const TRectangle& areaInProject,
                     int32_t frameIndex, bool useLayerOpacity) override;

    // The other project when it is open (found by the cached id, else by file
    // name; never the effect's own project by name); null otherwise.
    TProject* getExternalProject() const;
    // The other project's layer named by preselectedLayerId; never the effect's own layer.
    TProjectLayer* getPreselectedLayer() const;
    // The other project's frame shown for a frame of this project (1..N).
    int32_t getExternalFrameIndex(int32_t frameIndex) const;
    // The per-thread guard against showing a project inside itself.
    bool enterRendering();
    void leaveRendering();

    // Shows that open project (as the settings panel chooses one).
    void chooseProject(const TProject& project);
    int32_t projectId() const { return FProjectId.load(std::memory_order_relaxed); }
    const QString& projectFile() const { return FProjectFile; }
    void setProjectFile(const QString& value) { FProjectFile = value; }
    TPoint displayOffset() const { return FDisplayOffset; }
    void setDisplayOffset(const TPoint& value) { FDisplayOffset = value; }
    TFloatPoint frameMultipliedOffset() const { return FFrameMultipliedOffset; }
    void setFrameMultipliedOffset(const TFloatPoint& value) { FFrameMultipliedOffset = value; }
    bool repeatX() const { return FRepeatX; }
    void setRepeatX(bool value) { FRepeatX = value; }
    bool repeatY() const { return FRepeatY; }
    void setRepeatY(bool value) { FRepeatY = value; }
    TExternalProjectFrameSelection frameSelection() const { return FFrameSelection; }
    void setFrameSelection(TExternalProjectFrameSelection value) { FFrameSelection = value; }
    int32_t frameSelectionValue() const { return FFrameSelectionValue; }
    void setFrameSelectionValue(int32_t value) { FFrameSelectionValue = value; }
    TFrameLayerSelection layerSelection() const { return FLayerSelection; }
    void setLayerSelection(TFrameLayerSelection value) { FLayerSelection = value; }
    const QString& preselectedLayerId() const { return FPreselectedLayerId; }
    void setPreselectedLayerId(const QString& value) { FPreselectedLayerId = value; }

private:
    // Renders one rectangle of the other project into the destination.
    void renderExternalPart(TProject& project, int32_t frame, const TRectangle& sourceArea, TBaseBitmap& destBitmap,
                            int32_t destX, int32_t destY);
    // (frameIndex - 1) * factor, rounded half away from zero.
    static int32_t frameOffset(int32_t frameIndex, double factor);

    // A cache of the other project's id, filled whenever it is found by name.
    mutable std::atomic<int32_t> FProjectId{-1};
    QString FProjectFile;
    TPoint FDisplayOffset{0, 0};
    TFloatPoint FFrameMultipliedOffset{0, 0};
    bool FRepeatX = false;
    bool FRepeatY = false;
    TExternalProjectFrameSelection FFrameSelection = epfsOffset;
    int32_t FFrameSelectionValue = 0;
    TFrameLayerSelection FLayerSelection = flsVisible;
    QString FPreselectedLayerId;
    std::map<std::thread::id, int32_t> FNestingCounterMap;
    std::mutex FLock;
};
