/*
 * Builds a document from its parts, tears it down in a fixed order, and answers small questions
 * about its name, saved state, grids and transparent colour. Parts that come from the installed
 * factories may be null, so the methods using them test first. A handler registered on the
 * application event queue copies changes of the active frame into the backup planes and repeats
 * the colour constraint check when the active frame or layer changes. Layer switches arrive
 * separately, through a callback on the layer stack that renews the modification map and the
 * backup. The short label and the tab caption share one label builder.
 */
#include "model/project/project.h"

#include <QFileInfo>
#include <QUuid>

#include <algorithm>

#include "core/app_event_queue.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "model/project/grid_settings_io.h"
#include "model/project/untitled_name.h"

namespace
{
// The running number of the projects made since the program started.
int32_t ProjectCounter = 0;
} // namespace

// --- Bus handler --------------------------------------------------------------------------

class TProject::TProjectEventHandler : public TAppEventHandler
{
public:
    explicit TProjectEventHandler(TProject* project) : FProject(project) {}

    // Compares project pointers, so with several documents open each handler takes only the events
    // of its own project.
    bool canProcess(const TAppEvent& event) override
    {
        if (const auto* frameEvent = dynamic_cast<const TFrameModificationEvent*>(&event))
            return frameEvent->project() == FProject;
        if (const auto* projectEvent = dynamic_cast<const TProjectEvent*>(&event))
            return projectEvent->project() == FProject;
        return false;
    }

    // Passing the current state as the enable argument refreshes the indicator layer when
    // detection is on and changes nothing when it is off. The false keeps detection on even if the
    // newly active frame has no errors.
    void process(TAppEvent& event) override
    {
        if (const auto* frameEvent = dynamic_cast<const TFrameModificationEvent*>(&event))
            processFrameModification(*frameEvent);
        else if (const auto* projectEvent = dynamic_cast<const TProjectEvent*>(&event))
            if (projectEvent->elements().contains(peActiveFrameChanged)
                || projectEvent->elements().contains(peActiveLayerChanged))
                FProject->updateColorConstraintsErrorDetection(FProject->isColorConstraintsErrorDetectionEnabled(),
                                                               false);
    }

private:
    // Keeps the backup planes in step with changes of the active frame.
    void processFrameModification(const TFrameModificationEvent& event)
    {
        // The sender can opt out of the backup update through this flag; the backup then keeps its
        // earlier pixels.
        if (!event.processActiveFrameBackup())
            return;
        TProjectLayer* active = FProject->layerStack()->activeLayer();
        // These two coverages name one layer. The backup follows the active layer, so a change to
        // another layer must not be copied into it.
        const bool layerBound = event.coverage() == TFrameModificationEvent::coDefinedFrame
                             || event.coverage() == TFrameModificationEvent::coAllFramesOfLayer;
        if (layerBound && (active == nullptr || event.layerId() != active->id()))
            return;
        // A change to frame 3 while frame 5 is active leaves the backup alone, since it stands for
        // frame 5.
        if (event.coverage() == TFrameModificationEvent::coDefinedFrame
            && event.frameIndex() != FProject->getActiveFrameIndex())
            return;
        for (TFrameContainerType plane : AllFrameContainerTypes) {
            if (!event.pixelsModifiedPlanes().contains(plane))
                continue;
            // Each plane has its own modified area, so only the touched part is copied; a plane
            // whose area is out of bounds is skipped.
            const TRectangle area = event.getPixelModifiedArea(plane);
            if (!area.isOutOfBounds())
                FProject->backupFrameData(active, event.frameIndex(), area, plane);
        }
    }

    // Not owned. The project takes the handler off the queue before it goes away, or this pointer
    // would dangle.
    TProject* FProject;
};

// --- Records ---------------------------------------------------------------------------------

bool TFrameExportSettings::equals(const TFrameExportSettings& other) const
{
    return layerSelection == other.layerSelection && flattenLayers == other.flattenLayers
        && flattenToBackgroundColor == other.flattenToBackgroundColor && includeEffects == other.includeEffects
        && imageSeriesFileNamePrefix == other.imageSeriesFileNamePrefix
        && imageSeriesFileNameStartIndex == other.imageSeriesFileNameStartIndex
        && imageSeriesExportFolder == other.imageSeriesExportFolder
        && imageSeriesExportFileType == other.imageSeriesExportFileType && zoomValue == other.zoomValue
        && scalePixelSize == other.scalePixelSize;
}

// --- Creation and destruction -------------------------------------------------------------------

TProject::TProject(bool hiddenUsageMode) : FHidden(hiddenUsageMode)
{
    try {
        FUid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        const TProjectPartFactories& parts = ProjectPartFactories();
        FProjectSettings = std::make_unique<TProjectSettings>(this);
        // A factory that is not installed leaves its part null; the same goes for playback, canvas
        // elements and the floating selection below.
        if (parts.brushContainer)
            FBrushContainer = parts.brushContainer(*this);
        FGradients[fctIndexedColor] = std::make_unique<TGradientCollection>(fctIndexedColor);
        FGradients[fctAlpha] = std::make_unique<TGradientCollection>(fctAlpha);
        if (parts.playback)
            FPlayback = parts.playback(*this);
        FLayerStack = std::make_unique<TProjectLayerStack>(this);
        FPixelSelection = std::make_unique<TPixelSelection>();
        if (!hiddenUsageMode && parts.canvasElements)
            FCanvasElements = parts.canvasElements(*this);
        // The queue takes ownership of the handler. FEventHandler is only kept to name it on
        // removal, and stays null when there is no queue.
        if (TAppEventQueue* queue = AppEventQueue())
            FEventHandler = queue->addHandler(std::make_unique<TProjectEventHandler>(this));
        // The map and the backup both describe the active layer, so both are renewed as soon as
        // another layer becomes active.
        FLayerStack->setOnActiveLayerChangedCallback([this](TProjectLayer*) {
            clearModificationMap();
            backupActiveFrameData();
        });
        if (!hiddenUsageMode && parts.floatingSelection)
            FFloatingSelection = parts.floatingSelection(*this);

        // Bound to the project on the first setSize, which also places the
        // right image at half the width then known.
        FStereoDrawProcessor = std::make_unique<TStereoDrawProcessor>();
        TProjectDefaults defaults;
        TGridSettingsIO gridDefaults(gridSettings);
        LoadProjectDefaults(defaults, &gridDefaults);
        FProjectSettings->loadDefaults(defaults);
        // Has to follow the loading of the defaults, because the line flags are computed from the
        // grids held in gridSettings.
        calculateGridLineDefinitions();
        initColorGradients();
        initAlphaGradients();

        FTimeLine = std::make_unique<TTimeLine>(this);
        FTimeLine->setFrameCount(1);
        FSymmetry = std::make_unique<TSymmetry>();
        // 20 ms per frame is 50 frames a second. Entry 1 belongs to the first frame; the entries
        // from 2 up keep the 0 of their initialiser.
        delays[0] = 20;
        delays[1] = 20;

        // These calls come after loadDefaults, so their values replace whatever the defaults set
        // for the same settings.
        FProjectSettings->setChannels(TChannelBitDepthSettings{8, 8, 8, 8});
        FProjectSettings->setTileWindowZoomFactor(2.0f);
        FProjectSettings->setPixelSize(TPoint{1, 1});
        frameExportSettings.imageSeriesExportFolder = AppPresets.animationSaveAsSingleImagesFolder;

        FOperationHistory = CreateProjectHistory(*this);
        // Incremented before use, so the first project gets 1. Hidden projects take a number too,
        // and numbers are not given back when a project closes.
        FIntegerId = ++ProjectCounter;

        FModificationMap = std::make_unique<TBooleanMap>();
        FStencil = std::make_unique<TStencil>();
        FLockgrid = std::make_unique<TSnapGrid>();
        FColorConstraintSettings = std::make_unique<TColorConstraintSettings>();
        FBitmapFont = std::make_unique<TBitmapFont>();

        // The active frame shows at opacity 100 and the first entry on either side at 50; the
        // other ten entries of each array stay hidden.
        lightTableSettings.activeFrame = {true, 100};
        lightTableSettings.backwardFrames[0] = {true, 50};
        lightTableSettings.forwardFrames[0] = {true, 50};
        lightTableSettings.backwardLayerColor = 0x008000;
        lightTableSettings.backwardLayerColorEnabled = true;
        lightTableSettings.forwardLayerColor = 0x0000FF;
        lightTableSettings.forwardLayerColorEnabled = true;

        // The map and the selection both take the canvas size, so this has to wait until the layer
        // stack and the map exist.
        resizeModificationMap();
        FPixelSelection->resize(TPoint{getWidth(), getHeight()});
        // Until this call the index is 0, for which getActiveFrameSettings answers null.
        setActiveFrameIndex(1);
    } catch (...) {
        // The destructor does not run when a constructor throws. The smart pointers free the
        // parts, but the queue would keep a handler pointing at a dead project.
        if (FEventHandler != nullptr && AppEventQueue() != nullptr)
            AppEventQueue()->removeHandler(FEventHandler);
        throw;
    }
}

TProject::~TProject()
{
    // The explicit resets set the order of destruction, which would otherwise be the reverse of
    // the member declarations. The layer stack, for example, goes before the time line and the
    // history, and the project settings outlive all three.
    FFixedBackground.reset();
    FSymmetry.reset();
    FCanvasElements.reset();
    gridSettings.grids.clear();
    FPatternDrawProcessor.reset();
    FStereoDrawProcessor.reset();
    FBitmapFont.reset();
    FLockgrid.reset();
    FLayerStack.reset();
    FTimeLine.reset();
    FOperationHistory.reset();
    FModificationMap.reset();
    FPixelSelection.reset();
    FStencil.reset();
    FTileMapEngine.reset();
    FBrushContainer.reset();
    FIndicatorLayer.reset();
    FColorConstraintSettings.reset();
    FFloatingSelection.reset();
    FGradients[fctIndexedColor].reset();
    FGradients[fctAlpha].reset();
    FProjectSettings.reset();
    FBackupColorFrame.reset();
    FBackupAlphaFrame.reset();
    FSpareFrame.reset();
    FPlayback.reset();
    // The queue is asked for again here, since it may be gone by the time a project is destroyed.
    if (FEventHandler != nullptr && AppEventQueue() != nullptr)
        AppEventQueue()->removeHandler(FEventHandler);
}

QString TProject::untitledName() const
{
    return GetText(QStringLiteral("STRING_CONST.UNTITLED")) + QLatin1Char(' ') + QString::number(FIntegerId);
}

// Looks at the counter without advancing it: after two projects it answers with 3, however often
// it is called. Any project made in the meantime, hidden ones included, takes that number.
QString NextUntitledProjectName()
{
    return GetText(QStringLiteral("STRING_CONST.UNTITLED")) + QLatin1Char(' ') + QString::number(ProjectCounter + 1);
}

void TProject::sendProjectEvent(TProjectEventElements element)
{
    // Without a queue the announcement is simply dropped.
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TProjectEvent>(TProjectEventElementsSet{element}, this));
}

// --- Identity ------------------------------------------------------------------------------------

void TProject::setFileName(const QString& fileName)
{
    const QFileInfo info(fileName);
    // The suffix test ignores case: "/work/a.TSR" is kept whole, while "/work/a.png" becomes
    // "a.png".
    if (info.suffix().toLower() == QStringLiteral("tsr"))
        FFilename = fileName;
    else
        FFilename = info.fileName();
}

bool TProject::hasProjectFile() const
{
    const QFileInfo info(FFilename);
    // The slash tells a stored path from a bare name. "a.png" fails here even if a file of that
    // name lies in the working directory.
    return FFilename.contains(QLatin1Char('/')) && info.exists() && info.isFile();
}

QString TProject::getFilenameShortLabel(TFileNameLabelMode filenameLabelMode) const
{
    QString label = filenameLabel(filenameLabelMode);
    // The mark is added even to an empty label, so a changed project without any name shows just
    // "*".
    if (unsavedChanges())
        label += QLatin1Char('*');
    return label;
}

QString TProject::tabName() const
{
    const QString label = filenameLabel(fnlmImageAnimIfNoProject);
    return label.isEmpty() ? untitledName() : label;
}

QString TProject::filenameLabel(TFileNameLabelMode filenameLabelMode) const
{
    const QString projectName = QFileInfo(FFilename).fileName();
    const QString animationName = QFileInfo(animationFileName).fileName();
    // Null when the active index lies outside the time line; the image name then counts as empty.
    const TFrameSettings* settings = getActiveFrameSettings();
    const QString imageName = settings != nullptr ? QFileInfo(settings->imageFileName).fileName() : QString();
    QString label;
    switch (filenameLabelMode) {
    case fnlmProjectOnly:
        label = projectName;
        break;
    case fnlmImageAnimIfNoProject:
        // The first name found wins: project file, rescued name, animation, image. Animation
        // "walk.gif" with image "a.png" gives "walk.gif|a.png".
        if (hasProjectFile())
            label = projectName;
        else if (!FRescuedName.isEmpty())
            label = FRescuedName;
        else if (!animationName.isEmpty())
            label = imageName.isEmpty() ? animationName : animationName + QLatin1Char('|') + imageName;
        else
            label = imageName;
        break;
    case fnlmAll:
        // An opened backup has no file of its own: it goes by its project's name.
        label = projectName.isEmpty() ? FRescuedName : projectName;
        if (!animationName.isEmpty())
            label += QLatin1Char('|') + animationName;
        if (!imageName.isEmpty())
            label += QLatin1Char('|') + imageName;
        break;
    }
    // Catches a project name whose file does not exist: the mode above passes it over, and it is
    // used here when no other name was found.
    if (label.isEmpty())
        label = projectName;
    return label;
}

bool TProject::unsavedChanges() const
{
    // setUnsavedChanges(false) resets only the flag, so unsaved brushes can still make this answer
    // true afterwards.
    return FUnsavedChanges || (FBrushContainer != nullptr && FBrushContainer->hasUnsavedChanges());
}

void TProject::setUnsavedChanges(bool value)
{
    FUnsavedChanges = value;
    if (!value && FOperationHistory != nullptr)
        FOperationHistory->markSaved();
    // Saved to a file of its own, the project goes by that file's name.
    if (!value)
        FRescuedName.clear();
    // Sent last, so a listener that asks for the label or the state finds the flag, the history
    // and the rescued name already updated.
    sendProjectEvent(peUnsavedChangesStateChanged);
}

void TProject::setWindowLayoutName(const QString& name)
{
    FWindowLayoutName = name;
    if (isTileMappingEnabled() && FTileMapEngine != nullptr)
        FTileMapEngine->forwardWindowLayoutName(name);
}

// --- Small queries and switches ---------------------------------------------------------------------

TGradientCollection* TProject::gradients(TFrameContainerType planeType) const
{
    // Any plane type other than alpha gets the indexed colour collection.
    return planeType == fctAlpha ? FGradients[fctAlpha].get() : FGradients[fctIndexedColor].get();
}

bool TProject::initTileMappingEnine(int32_t tileWidth, int32_t tileHeight)
{
    FTileMapEngine = CreateTileMapEngine(*this);
    // The size test also guards the divisions below against zero.
    if (FTileMapEngine == nullptr || tileWidth <= 0 || tileHeight <= 0)
        return false;
    // Integer division counts whole tiles only: a 320 x 200 canvas with 16 x 16 tiles gives 20 x
    // 12, leaving the last 8 rows outside the map.
    return FTileMapEngine->initialize(getWidth() / tileWidth, getHeight() / tileHeight, tileWidth, tileHeight,
                                      isAlphaEnabled());
}

void TProject::removeTileMapEngine()
{
    FTileMapEngine.reset();
    projectType = ptUnspecified;
    // Clearing the history drops the steps recorded while the engine was there, so removing it
    // cannot be undone.
    if (FOperationHistory != nullptr)
        FOperationHistory->clear();
}

void TProject::updateColorConstraintsErrorDetection(bool enable, bool disableIfNoError)
{
    // The existence of the indicator layer is the on/off state itself, so dropping it switches
    // detection off.
    if (!enable) {
        FIndicatorLayer.reset();
        return;
    }
    if (FIndicatorLayer == nullptr)
        FIndicatorLayer = std::make_unique<TFrame>();
    // On this early return, and on the one for a missing colour frame, the indicator layer stays,
    // so detection still counts as enabled.
    if (!FIndicatorLayer->resize(getWidth(), getHeight()))
        return;
    TProjectLayer* layer = FLayerStack->activeLayerWithFrames();
    TFrame* colors = layer != nullptr && layer->hasFrames()
                         ? layer->framePlanes()->getFrame(fctIndexedColor, FActiveFrameIndex)
                         : nullptr;
    if (colors == nullptr)
        return;
    TColorConstraintProcessor processor;
    processor.setSettings(*FColorConstraintSettings);
    const bool satisfied = processor.checkConstraints(*colors, *FIndicatorLayer);
    // With disableIfNoError set, a frame that meets the constraints ends detection by itself.
    if (disableIfNoError && satisfied)
        FIndicatorLayer.reset();
}

int32_t TProject::transparentColorIndex() const
{
    // Only the first animation layer speaks for the project. -1 means no transparent colour, which
    // isMainLayerTransparent relies on.
    const TProjectLayer* first = FLayerStack->getFirstAnimationLayer();
    return first != nullptr ? first->transparentColor() : -1;
}

void TProject::setTransparentColorIndex(int32_t index)
{
    if (TProjectLayer* first = FLayerStack->getFirstAnimationLayer())
        first->setTransparentColor(index);
}

TFrameSettings* TProject::getActiveFrameSettings() const
{
    // Frame numbers start at 1, so 0 is rejected just like a number past the end.
    if (FTimeLine == nullptr || FActiveFrameIndex < 1 || FActiveFrameIndex > FTimeLine->getFrameCount())
        return nullptr;
    return FTimeLine->getFrameSettings(FActiveFrameIndex);
}

const TGrid* TProject::getActiveSnapGrid() const
{
    // On a tile map the lock grid is ignored even when enabled; it is consulted only if the engine
    // is absent.
    if (isTileMappingEnabled() && FTileMapEngine != nullptr)
        return FTileMapEngine->tileGrid();
    return FLockgrid != nullptr && FLockgrid->Enabled ? FLockgrid.get() : nullptr;
}

const TGrid* TProject::getActiveDotSnapGrid() const
{
    // Placed tiles snap to the tile grid.
    if (isTileMappingEnabled() && FTileMapEngine != nullptr && FTileMapEngine->isPlacingTiles())
        return getActiveSnapGrid();
    return FLockgrid != nullptr && FLockgrid->Enabled && FLockgrid->dotLines ? FLockgrid.get() : nullptr;
}

void TProject::clearModificationMap()
{
    // The layer callback is installed in the constructor before the map is made, so a null map has
    // to be tolerated.
    if (FModificationMap != nullptr)
        FModificationMap->clear();
}

void TProject::resizeModificationMap()
{
    // Unlike clearModificationMap this does not test for null, so the map must have been created
    // first.
    FModificationMap->resize(getWidth(), getHeight(), false);
}
