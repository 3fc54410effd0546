#pragma once

// TProject: one open document. It owns its layer stack, time line, per-frame
// delays, pixel selection, stencil, settings, backup planes, spare frame and
// fixed background, and reaches the parts built on top of it (undo history,
// tile-map engine, floating selection, canvas elements, playback, brush
// container) through the narrow interfaces of this folder; each is optional.
//
// Frame numbers run from 1 to getFrameCount(); at most 9999 frames (the size
// of the delay table) and 256 layers. Operations on the whole document answer
// false when memory runs short and leave the document as it was.

#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/boolean_map.h"
#include "base/enumerations.h"
#include "base/float_point.h"
#include "base/rectangle.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/image/snap_grid.h"
#include "model/image/symmetry.h"
#include "model/paint/bitmap_font.h"
#include "model/paint/color_constraints.h"
#include "model/paint/gradient_collection.h"
#include "model/paint/stencil.h"
#include "model/project/grid_settings.h"
#include "model/project/i_project_history.h"
#include "model/project/i_tile_map_engine.h"
#include "model/project/pattern_draw_processor.h"
#include "model/project/pixel_selection.h"
#include "model/project/project_events.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_parts.h"
#include "model/project/project_settings.h"
#include "model/project/stereo_draw_processor.h"
#include "model/project/time_line.h"
#include "platform/avi_compress_options.h"

class TAppEventHandler;

enum TProjectType : int32_t { ptUnspecified, ptTileMap, ptBitmapFont };
enum TFileNameLabelMode : int32_t { fnlmProjectOnly, fnlmImageAnimIfNoProject, fnlmAll };

// Per-frame display times in milliseconds, indexed by frame number; entry 0
// holds the delay a frame inserted before frame 1 takes over.
inline constexpr int32_t DelayTableSize = 10000;
using TDelays = std::array<uint16_t, DelayTableSize>;

struct TFrameExportSettings
{
    int32_t firstFrame = -1;
    int32_t lastFrame = -1;
    TFrameLayerSelection layerSelection = flsVisible;
    bool flattenLayers = true;
    bool flattenToBackgroundColor = false;
    bool includeEffects = true;
    bool defined = false;
    QString imageSeriesFileNamePrefix;
    QString imageSeriesFileNameStartIndex;
    QString imageSeriesExportFolder;
    QString imageSeriesExportFileType = QStringLiteral("png");
    int32_t zoomValue = 1;
    bool scalePixelSize = true;

    // Every field but the frame range and the defined flag.
    bool equals(const TFrameExportSettings& other) const;
    bool hasIndivdualFrameRange() const { return firstFrame > 0 && lastFrame > 0; }
};

struct TLightTableLayerSettingsEntry
{
    bool show = false;
    int32_t opacity = 0;
};

struct TLightTableSettings
{
    std::array<TLightTableLayerSettingsEntry, 11> backwardFrames{};
    std::array<TLightTableLayerSettingsEntry, 11> forwardFrames{};
    TLightTableLayerSettingsEntry activeFrame;
    uint32_t backwardLayerColor = 0;
    bool backwardLayerColorEnabled = false;
    uint32_t forwardLayerColor = 0;
    bool forwardLayerColorEnabled = false;
    bool keyFramesOnly = false;
    bool tint = false;
    bool limit = false;
};

class TProject
{
public:
    // A complete document with one layer and one frame. A hidden project is
    // an internal scratch document: no floating selection, no canvas elements.
    explicit TProject(bool hiddenUsageMode = false);
    ~TProject();
    TProject(const TProject&) = delete;
    TProject& operator=(const TProject&) = delete;

    // The caption of a new document that has no file yet: "Untitled" and the
    // project's running number, so the n-th project of a session is "Untitled n".
    QString untitledName() const;

    // --- Identity ---------------------------------------------------------------------------

    const QString& uid() const { return FUid; }
    void setUid(const QString& uid) { FUid = uid; }
    int32_t integerId() const { return FIntegerId; }
    float fileVersion() const { return FFileVersion; }
    void setFileVersion(float value) { FFileVersion = value; }
    const QString& fileName() const { return FFilename; }
    // A ".tsr" name is kept whole; any other is reduced to its file-name part.
    void setFileName(const QString& fileName);
    bool hasProjectFile() const;
    QString getFilenameShortLabel(TFileNameLabelMode filenameLabelMode) const;
    // The name the project's tab shows, without the unsaved-changes mark: what
    // questions, notices and reports call the project ("Untitled n" before it has a name).
    QString tabName() const;
    // The name of the project an emergency backup was made of, which the
    // project opened from that backup shows until it is saved to a file of
    // its own; empty for any other project.
    const QString& rescuedName() const { return FRescuedName; }
    void setRescuedName(const QString& name) { FRescuedName = name; }
    // The flag, or unsaved brushes in the project's brush container.
    bool unsavedChanges() const;
    // Always announces peUnsavedChangesStateChanged; false marks the history saved.
    void setUnsavedChanges(bool value);
    const QString& windowLayoutName() const { return FWindowLayoutName; }
    void setWindowLayoutName(const QString& name);

    // --- Owned parts ------------------------------------------------------------------------

    TProjectLayerStack* layerStack() const { return FLayerStack.get(); }
    // Null while no history is installed.
    IProjectHistory* operationHistory() const { return FOperationHistory.get(); }
    TPixelSelection* pixelSelection() const { return FPixelSelection.get(); }
    TStencil* stencil() const { return FStencil.get(); }
    TTimeLine* timeLine() const { return FTimeLine.get(); }
    TProjectSettings* projectSettings() const { return FProjectSettings.get(); }
    TBooleanMap* modificationMap() const { return FModificationMap.get(); }
    TColorConstraintSettings* colorConstraintSettings() const { return FColorConstraintSettings.get(); }
    TGradientCollection* gradients(TFrameContainerType planeType) const;
    TBitmapFont* bitmapFont() const { return FBitmapFont.get(); }
    TFrame* indicatorLayer() const { return FIndicatorLayer.get(); }
    ITileMapEngine* tileMapEngine() const { return FTileMapEngine.get(); }
    IProjectFloatingSelection* floatingSelection() const { return FFloatingSelection.get(); }
    IProjectCanvasElements* canvasElementStack() const { return FCanvasElements.get(); }
    IProjectPlayback* playback() const { return FPlayback.get(); }
    IProjectBrushContainer* brushContainer() const { return FBrushContainer.get(); }
    TFramePlanes* spareFrame() const { return FSpareFrame.get(); }
    bool isHidden() const { return FHidden; }
    // The symmetry of drawing; its centre follows the canvas centre on setSize.
    TSymmetry* symmetry() const { return FSymmetry.get(); }
    // The snap (lock) grid.
    TSnapGrid* lockGrid() const { return FLockgrid.get(); }
    TStereoDrawProcessor* stereoDrawProcessor() const { return FStereoDrawProcessor.get(); }

    // --- Plain document state ------------------------------------------------------------------

    TDelays delays{};
    TFrameExportSettings frameExportSettings;
    // The AVI compression chosen for this project; once defined, exports
    // reuse it without asking.
    TAviCompressOptions AviCompressOptions;
    bool AviCompressOptionsDefined = false;
    TLightTableSettings lightTableSettings;
    TGridSettings gridSettings;
    TProjectType projectType = ptUnspecified;
    QString animationFileName;
    QString animationFileType;
    int32_t spriteSheetRows = 0;
    uint32_t lastSaveTime = 0;
    uint32_t lastBackupTime = 0;
    float ZoomLevel = 0.0f;
    float ZoomValueZSP = 0.0f;
    float ZoomLevelAnimWindow = 0.0f;
    TFloatPoint zoomCenter;
    int32_t playbackFrame() const { return FPlaybackFrame; }
    void setPlaybackFrame(int32_t frame) { FPlaybackFrame = frame; }

    // --- Small queries and switches ------------------------------------------------------------

    bool isAlphaEnabled() const { return FLayerStack->enabledPlanes().contains(fctAlpha); }
    bool isTileMappingEnabled() const { return projectType == ptTileMap; }
    bool isFontProject() const { return projectType == ptBitmapFont; }
    bool isPatternDrawingEnabled() const { return FPatternDrawingEnabled; }
    bool isStereoDrawingEnabled() const { return FStereoDrawProcessor->settings().mode != tdmNone; }
    bool isStereoDrawingSmartCopyEnabled() const { return FStereoDrawProcessor->settings().mode == tdmSmartCopy; }
    // The grid positions snap to: on a tile-map project the tile grid, else
    // the lock grid while it is enabled; null when nothing snaps.
    const TGrid* getActiveSnapGrid() const;
    // The grid the dots of lines snap to: the lock grid while it is enabled
    // with dotLines; null otherwise.
    const TGrid* getActiveDotSnapGrid() const;
    // The engine stays either way; the caller sets projectType.
    bool initTileMappingEnine(int32_t tileWidth, int32_t tileHeight);
    void removeTileMapEngine();
    bool isColorConstraintsErrorDetectionEnabled() const { return FIndicatorLayer != nullptr; }
    void updateColorConstraintsErrorDetection(bool enable, bool disableIfNoError);
    int32_t transparentColorIndex() const;
    void setTransparentColorIndex(int32_t index);
    bool isMainLayerTransparent() const { return transparentColorIndex() != -1; }
    TFrameSettings* getActiveFrameSettings() const;
    void clearModificationMap();

    // --- Size and geometry ---------------------------------------------------------------------

    int32_t getWidth(bool givePatternSizeIfEnabled = false) const;
    int32_t getHeight(bool givePatternSizeIfEnabled = false) const;
    TRectangle getSizeAsRectangle(bool givePatternSizeIfEnabled = false) const;
    bool setSize(int32_t width, int32_t height, int32_t frameCount);
    void crop(TRectangle area);
    bool rotate(TRotationMode rotation);
    void flip(TFlipMode flipMode);
    bool enableAlpha(bool enable, int32_t alphaBitDepth);
    bool disableAlpha() { return enableAlpha(false, 8); }

    // --- Frames ----------------------------------------------------------------------------------

    int32_t getFrameCount() const { return FLayerStack->frameCount(); }
    // Added frames are cleared unless left Unset for a caller that sets them.
    bool setFrameCount(int32_t newFrameCount, TNewFramePixels pixels = TNewFramePixels::Cleared);
    bool insertFrame(int32_t frameIndexToInsertBefore, bool copyPrevious);
    bool insertFrames(int32_t frameIndexToInsertBefore, int32_t numberOfFramesToInsert, bool copyPrevious);
    void removeFrames(int32_t frameIndexToRemoveFrom, int32_t numberOfFramesToRemove);
    void revertFrames(int32_t firstFrame, int32_t lastFrame, TFrameLayerSelection layerSelection);
    void revertFrameBookmarksAndDelays(int32_t firstFrame, int32_t lastFrame);

    // --- Active frame and look-ups -----------------------------------------------------------------

    int32_t getActiveFrameIndex() const { return FActiveFrameIndex; }
    int32_t getActiveFrameIndexWithPlayback() const;
    void setActiveFrameIndex(int32_t frameIndex);
    // As above, backing up only that area of the new active frame: for a
    // caller that reads the backup nowhere else until it backs up again.
    void setActiveFrameIndex(int32_t frameIndex, const TRectangle& backupArea);
    void selectNextFrame();
    void selectPreviousFrame();
    // frameIndex + delta wrapped into 1 .. frame count.
    int32_t calculateDeltaFrameIndex(int32_t frameIndex, int32_t delta) const;
    TFramePlanes* getCurrentLayerPlanes() const;
    TFrameContainer* getSelectedLayerFrameContainer(TFrameContainerType planeType) const;
    TFrameContainer* getSelectedLayerFrameContainer() const;
    TFrame* getSelectedFramePlane() const;
    TFrame* getSelectedFramePlane(TFrameContainerType planeType) const;
    TFrame* getSelectedFramePlane(int32_t idx) const;
    TFrame* getCurrentAlphaPlaneFrame(bool onlyIfNotMainEditPlane) const;
    // Frame idx of the plane, wrapped around the frame count.
    TFrame* getFramePlane(int32_t idx, TFrameContainerType planeType) const;

    // --- Backup planes, restores, selection masking --------------------------------------------------

    TFrame* getPlaneBackupFrame(TFrameContainerType planeType);
    TFrame* getPlaneBackupFrameSelected();
    void backupActiveFrameData();
    // Takes copies of the active frame made elsewhere (colour, and alpha
    // where the project has alpha) as its backup, so that a large project
    // made of read pixels is not copied on the windows' thread; false, and
    // nothing taken, where they do not fit or the backup needs more than
    // the frames (tile maps, the stencil).
    bool takeActiveFrameBackup(std::unique_ptr<TFrame>& color, std::unique_ptr<TFrame>& alpha);
    void backupActiveFrameData(const TRectangle& area);
    void backupActiveFrameData(TFrameContainerType plane);
    void backupActiveFrameData(TFrameContainerType plane, const TRectangle& area);
    void backupFrameData(int32_t frameIdx);
    void backupFrameData(const TProjectLayer* layer, int32_t frameIdx);
    void backupFrameData(const TProjectLayer* layer, int32_t frameIdx, const TRectangle& area);
    void backupFrameData(const TProjectLayer* layer, int32_t frameIdx, TRectangle area, TFrameContainerType plane);
    void restoreFramePlanes(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void restoreFramePlanes(const TRectangle& area);
    void restoreNotInPixelSelection(int32_t frameIdx, TRectangle area);
    void restoreNotInPixelSelection(const TProjectLayer* layer, int32_t frameIdx, TRectangle area);
    bool enablePixelSelection(bool enable);
    bool isPixelSelectionEnabled() const { return FPixelSelection->active(); }
    bool restorePixelSelection();
    void backupPixelSelection();
    void backupPixelSelection(const TRectangle& area);
    void restorePixelSelectionFromBackup(const TRectangle& area);
    void applyStencilToMask();
    void clearFrame(int32_t index, int32_t color, int32_t alpha);
    void clearFrame(const TProjectLayer* layer, int32_t index, int32_t color, int32_t alpha);
    // The tool framework's anti-aliasing of the pixels just drawn into frame
    // FrameNumber of the active layer (wrapped around), corners inclusive;
    // nothing while the tool framework has installed none.
    void antiAlias(int32_t FrameNumber, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

    // --- Spare frame and fixed background --------------------------------------------------------------

    bool createSpareFrame();
    void deleteSpareFrame() { FSpareFrame.reset(); }
    bool isSpareFrameEnabled() const { return FSpareFrame != nullptr; }
    TFrame* getSpareFrame(TFrameContainerType planeType) const;
    bool swapFrameWithSpareFrame(const TProjectLayer* layer, int32_t frameIndex);
    bool copyFrameToSpareFrame(const TProjectLayer* layer, int32_t frameIndex);
    bool copySpareFrameToFrame(const TProjectLayer* layer, int32_t frameIndex);
    bool isBackgroundFixed() const { return FFixedBackground != nullptr; }
    TFramePlanes* fixedBackground() const { return FFixedBackground.get(); }
    bool fixBackGround(bool enable);
    void releaseFixedBackground() { FFixedBackground.reset(); }
    void restoreBackground(int32_t x, int32_t y, int32_t width, const uint8_t* maskData, uint8_t maskByte);
    void restoreBackground(int32_t x, int32_t y, int32_t width, const uint8_t* maskData, uint8_t maskByte,
                           uint8_t* outColor, uint8_t* outAlpha) const;

    // --- Palettes, gradients and colour counts -----------------------------------------------

    // Every layer when all layers share one palette; the dependent tile-map
    // projects are the engine's business.
    void setColorPalette(const QString& layerId, int32_t frameIndex, const TRGBTable8& palette,
                         TFramePaletteStorageMode storageMode);
    void setAlphaPalette(const TRGBTable8& palette);
    void setAlphaBitDepth(int32_t alphaBitDepth);
    TGradientCollection* getGradients() const { return gradients(FLayerStack->mainEditPlane()); }
    void initColorGradients();
    void initAlphaGradients();
    // From the table of the active frame of the plane of the active layer with frames.
    void updateGradients(TFrameContainerType planeType);
    // Distinct RGB values in use over the frames of the selection's image layers.
    int32_t countColors(TFrameLayerSelection layerSelection, int32_t firstFrame, int32_t lastFrame) const;
    bool isIndexTransparent(uint8_t index) const;

    // --- Pattern drawing -------------------------------------------------------------------

    TPatternDrawProcessor* getPatternDrawProcessor();
    // True when nothing had to change. Switching on enlarges every layer to the
    // repeated canvas; when memory runs short nothing changes and it answers false.
    bool enablePatternDrawing(bool enable);
    // Repeats the area of the frame (every frame for -1) over all cells of every image layer.
    void applyTiling(int32_t frameIdx, const TRectangle& modifiedArea);

    // --- Backup copies and grids ----------------------------------------------------------------

    // Rotates the backup copies of the project file when they are due; empty
    // on success (or when nothing was due), else the error of the first
    // failed copy, at which the rotation stopped.
    QString rotateBackups();
    QString rotateBackups(std::chrono::steady_clock::time_point now);
    // Recomputes the line flags of every patterned grid.
    void calculateGridLineDefinitions();

private:
    class TProjectEventHandler;

    void sendProjectEvent(TProjectEventElements element);
    // The short label without the unsaved-changes mark.
    QString filenameLabel(TFileNameLabelMode filenameLabelMode) const;
    // Brings the backup frames to the project size (and the engine's backup map).
    void prepareBackupPlanes();
    bool isBackupFrameSized(const TFrame* frame) const;
    // The planes restoreBackground handles.
    TPlaneTypeSet restoredBackgroundPlanes() const;
    bool insertFrameRange(int32_t frameIndexToInsertBefore, int32_t numberOfFramesToInsert, bool copyPrevious,
                          bool moveFirstFrameOne);
    void adjustExportRangeOnRemove(int32_t oldCount, int32_t from, int32_t count);
    void shiftDelaysUp(int32_t from, int32_t oldCount, int32_t count);
    void resizeModificationMap();
    void wrapAroundFrameIndex(int32_t& index, int32_t frameCount) const;

    bool FHidden;
    QString FUid;
    QString FFilename;
    QString FRescuedName;
    bool FUnsavedChanges = false;
    int32_t FActiveFrameIndex = 0;
    int32_t FIntegerId = 0;
    float FFileVersion = 8.0f;
    int32_t FPlaybackFrame = -1;
    bool FPatternDrawingEnabled = false;
    QString FWindowLayoutName;
    std::unique_ptr<TProjectSettings> FProjectSettings;
    std::unique_ptr<IProjectBrushContainer> FBrushContainer;
    std::array<std::unique_ptr<TGradientCollection>, 2> FGradients;
    std::unique_ptr<IProjectPlayback> FPlayback;
    std::unique_ptr<TProjectLayerStack> FLayerStack;
    std::unique_ptr<TPixelSelection> FPixelSelection;
    std::unique_ptr<IProjectCanvasElements> FCanvasElements;
    TAppEventHandler* FEventHandler = nullptr;
    std::unique_ptr<IProjectFloatingSelection> FFloatingSelection;
    std::unique_ptr<TTimeLine> FTimeLine;
    std::unique_ptr<IProjectHistory> FOperationHistory;
    std::unique_ptr<TBooleanMap> FModificationMap;
    std::unique_ptr<TStencil> FStencil;
    std::unique_ptr<TFramePlanes> FFixedBackground;
    std::unique_ptr<TColorConstraintSettings> FColorConstraintSettings;
    std::unique_ptr<TBitmapFont> FBitmapFont;
    std::unique_ptr<TFrame> FIndicatorLayer;
    std::unique_ptr<ITileMapEngine> FTileMapEngine;
    std::unique_ptr<TFrame> FBackupColorFrame;
    std::unique_ptr<TFrame> FBackupAlphaFrame;
    std::unique_ptr<TFramePlanes> FSpareFrame;
    std::unique_ptr<TPatternDrawProcessor> FPatternDrawProcessor;
    std::unique_ptr<TStereoDrawProcessor> FStereoDrawProcessor;
    std::unique_ptr<TSymmetry> FSymmetry;
    std::unique_ptr<TSnapGrid> FLockgrid;
    // Unset until the first copy: a new project is due at once.
    std::optional<std::chrono::steady_clock::time_point> FLastBackupTime;
};
