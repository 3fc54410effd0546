// The pixel transformation tool base, through a small tool that mirrors its
// source horizontally: the lifting of the selection, cancel and the undo
// guard, placing brush frames, the quality switch, and the clipboard
// commands of TToolUtils that work on an active transformation.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/text_table.h"
#include "model/history/operation_history.h"
#include "model/history/undo_data_files.h"
#include "model/image/four_point_transformation.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/floating_pixels_overlay.h"
#include "model/selection/floating_selection_utils.h"
#include "model/selection/four_point_transformation_operation.h"
#include "model/selection/frame_clipboard.h"
#include "model/selection/transformation_mappers.h"
#include "platform/private_work_folder.h"
#include "tool_test_support.h"
#include "tools/framework/pixel_transformation_tool.h"
#include "tools/framework/tool_settings.h"
#include "tools/framework/tool_utils.h"

namespace {

// Mirrors a source of the given size horizontally onto the area at position.
class TMirrorProvider : public ITransformationProvider
{
public:
    // Each map entry holds the source coordinates that a target pixel reads from. With a width of
    // 2, target x 0 reads source x 1 and target x 1 reads source x 0, while y stays the same.
    TMirrorProvider(const TPoint& position, const TPoint& size) : FPosition(position), FSize(size)
    {
        FMap.setSize(size.x, size.y);
        for (int32_t y = 0; y < size.y; ++y)
            for (int32_t x = 0; x < size.x; ++x)
                FMap.setEntry(x, y, static_cast<float>(size.x - 1 - x), static_cast<float>(y));
    }

    const TTransFormationMap* getTransFormationMap() const override { return &FMap; }
    TPoint getTargetPosition() const override { return FPosition; }
    // This rectangle starts at (0, 0), relative to the transformation, while
    // getEffectiveTargetArea is the same size moved to the position in the project.
    TRectangle getTargetLimit() const override { return TRectangle::fromValues(0, 0, FSize.x, FSize.y); }
    TRectangle getEffectiveTargetArea() const override
    {
        // A test sets emptyArea to make the transformation cover nothing, which leaves a copy
        // without pixels to store.
        return emptyArea ? TRectangle::emptyRectangle() : TRectangle::fromValues(FPosition, FSize.x, FSize.y);
    }
    // A constant is enough, because the map is filled once in the constructor and update changes
    // nothing.
    uint32_t getHash(bool /*moveIgnoring*/) const override { return 1; }
    void update(const TRectangle& /*targetLimit*/) override {}

    bool emptyArea = false;

private:
    TPoint FPosition;
    TPoint FSize;
    TTransFormationMap FMap;
};

class TMirrorTool : public TAbstractPixelTransformationTool
{
public:
    TMirrorTool(TDrawingFramework& framework, QStringList& log) : TAbstractPixelTransformationTool(framework), FLog(log)
    {
    }

    void setSourceType(TSourceType sourceType) { FSourceType = sourceType; }
    // The cast is unchecked and the pointer is dereferenced, so call this only after
    // createTransformationProvider has run, which means after the tool has started.
    TMirrorProvider& provider() { return static_cast<TMirrorProvider&>(*FTransformationProvider); }

    // With a floating pixel definition the target starts at its offset, so the mirrored pixels
    // land where they were lifted. Without one it starts at (0, 0). The provider is kept in the
    // base's member as well as returned, since transformFrames and provider() read it from there.
    TTransformationProviderRef createTransformationProvider() override
    {
        const TPoint position =
            FFloatingPixelDefinition != nullptr ? FFloatingPixelDefinition->offset() : TPoint{0, 0};
        FTransformationProvider = std::make_shared<TMirrorProvider>(position, getSourceFrameSize());
        return FTransformationProvider;
    }
    void transformToBrush(TBitmapBrush& /*brush*/) override { FLog << "toBrush"; }
    // Logs the first frame, the frame count and the mapper in use, then maps one source frame
    // after another into the target planes. The tests compare the log text literally, so its
    // format is part of what they check.
    void transformFrames(IFrameProvider& frames, int32_t firstFrameIndex, TFramePlanes& targetPlanes) override
    {
        // The mapper's type is read at the moment of the call, because the quality during a
        // placement can differ from that of the preview.
        const bool bilinear = dynamic_cast<TBilinearTransformationMapper*>(FTransformationMapper.get()) != nullptr;
        FLog << QStringLiteral("frames %1 x%2 %3")
                    .arg(firstFrameIndex)
                    .arg(targetPlanes.frameCount())
                    .arg(bilinear ? "bilinear" : "nearest");
        // The loop moves the provider's active frame, so the index is kept here and put back
        // afterwards for whoever uses the provider next.
        const int32_t active = frames.getActiveFrameIndex();
        for (int32_t i = 0; i < targetPlanes.frameCount(); ++i) {
            frames.setActiveFrameIndex(firstFrameIndex + i);
            frames.refresh();
            // Source frames count from firstFrameIndex, but target planes count from 1, hence i +
            // 1. With firstFrameIndex 3 and two planes, source frames 3 and 4 go to planes 1 and
            // 2.
            FTransformationMapper->transform(*FTransformationProvider, frames, targetPlanes, i + 1);
        }
        frames.setActiveFrameIndex(active);
        frames.refresh();
    }
    // The log entry lets the cut test see whether the pixels were really removed, as opposed to
    // only copied.
    void removeAndStop(bool /*toolSwitch*/) override
    {
        FLog << "removeAndStop";
        finish();
    }
    void postProcessAndStoreChanges() override {}
    TToolIdentifier getId() const override { return tlFourPointPixelTransformation; }
    QString getHint() const override { return QString(); }

private:
    // A reference to the fixture's log, which therefore has to outlive the tool.
    QStringList& FLog;
};

class PixelTransformationToolTest : public ToolFrameworkTest
{
protected:
    static void SetUpTestSuite() { InitializeTextResources(QStringLiteral("/nonexistent-language-folder/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }

    void SetUp() override
    {
        // The cache folder is redirected to a temporary directory before anything else is set up,
        // so files written during a test stay out of the real cache.
        ASSERT_TRUE(FCache.isValid());
        SetCacheFolderOverride(FCache.path());
        ToolFrameworkTest::SetUp();
        // The project again, now with a history, a floating selection and its overlays.
        CurrentProject = nullptr;
        // The base fixture's project was made before the factories below were installed. It is
        // dropped here and a new one is created after them, so that the history, the floating
        // selection and the overlays belong to it.
        project.reset();
        TOperationHistory::installProjectHistoryFactory();
        TFloatingPixelDefinition::installProjectPart();
        SetProjectOverlayFactory(nullptr);
        TFloatingPixelsOverlay::installOverlayFactory();
        InitializeFrameClipboard();
        project = std::make_unique<TProject>();
        // Three frames with the first one active leave room to place a brush on following frames
        // and to see that a later one stays untouched.
        project->setSize(16, 8, 3);
        // Colour 0 is transparent, so a pixel cut out of the frame reads 0 in the tests.
        project->layerStack()->activeLayer()->setTransparentColor(0);
        project->setActiveFrameIndex(1);
        CurrentProject = project.get();
        FPreviousShortcuts = NamedShortcuts();
        SetNamedShortcuts(&shortcuts);
        // The tool settings are global. This copy is written back in TearDown, so a test may
        // change them freely.
        FSettings = ToolSettings().transformation;
    }

    // The global settings and shortcuts are put back first, then the base fixture is torn down,
    // and only then the clipboard and the factories go. The cache override is lifted last, after
    // the private work folder has been removed.
    void TearDown() override
    {
        ToolSettings().transformation = FSettings;
        SetNamedShortcuts(FPreviousShortcuts);
        ToolFrameworkTest::TearDown();
        FinalizeFrameClipboard();
        SetProjectOverlayFactory(nullptr);
        SetProjectHistoryFactory(nullptr);
        UndoDataFiles::setWriterFactory(nullptr);
        UndoDataFiles::setReaderFactory(nullptr);
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
    }

    // The default tool and the mirror tool with the given source; the mirror tool is not active yet.
    TMirrorTool& startMirrorTool(TAbstractPixelTransformationTool::TSourceType sourceType)
    {
        TToolCreationTable table;
        table.add(tlPaintContinuous, [this](TDrawingFramework& drawingFramework) {
            return std::make_unique<TRecordingTool>(drawingFramework, tlPaintContinuous, log);
        });
        // sourceType is captured by value because the table keeps this function beyond the lambda
        // expression. The type is set on the new tool before the manager receives it, so the first
        // activation already uses it.
        table.add(tlFourPointPixelTransformation, [this, sourceType](TDrawingFramework& drawingFramework) {
            auto tool = std::make_unique<TMirrorTool>(drawingFramework, log);
            tool->setSourceType(sourceType);
            return tool;
        });
        InitializeToolManager(framework(), table);
        // Drops what the default tool logged while the manager was starting, so that a test sees
        // only its own entries.
        log.clear();
        // The cast holds because the table entry for this identifier creates a TMirrorTool and
        // nothing else.
        return static_cast<TMirrorTool&>(*manager().findTool(tlFourPointPixelTransformation));
    }

    TFrame& frame(int32_t index)
    {
        return *project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, index);
    }
    TOperationHistory& history() { return *TOperationHistory::of(*project); }
    TFloatingPixelDefinition& floating() { return *TFloatingPixelDefinition::of(*project); }
    TFloatingPixelsOverlay& overlay(const QString& id) { return *TFloatingPixelsOverlay::find(*project, id); }

    // Pixels 5 and 6 at (2, 2) and (3, 2), selected.
    void selectTwoPixels()
    {
        frame(1).setPixel(2, 2, 5);
        frame(1).setPixel(3, 2, 6);
        TPixelSelectionUtil::ensurePixelSelection(*project, false);
        // The rectangle is given as x, y, width and height, so (2, 2, 2, 1) covers just the two
        // pixels set above.
        project->pixelSelection()->map()->fill(TRectangle::fromValues(2, 2, 2, 1), true);
        project->pixelSelection()->backup();
    }

    // A 2 x 2 brush of four frames, frame i all colour 10 + i, on frame 3.
    static void makeFourFrameBrush()
    {
        TFramePlanes planes(false);
        // A failed ASSERT leaves only this helper, not the calling test, which would then go on
        // with the brush as it was.
        ASSERT_TRUE(planes.setDimensions(TPlaneTypeSet{fctIndexedColor}, 2, 2, 4));
        for (int32_t i = 1; i <= 4; ++i)
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x < 2; ++x)
                    planes.getFrame(fctIndexedColor, i)->setPixel(x, y, static_cast<uint8_t>(10 + i));
        CurrentBitmapBrush->applyFrames(planes);
        CurrentBitmapBrush->setTransparentColor(0);
        // The current frame is 3 rather than 1, so that a placement starting at the first brush
        // frame by mistake would show.
        CurrentBitmapBrush->setCurrentFrameIndex(3);
    }

    TDefaultNamedShortcuts shortcuts;

private:
    QTemporaryDir FCache;
    INamedShortcuts* FPreviousShortcuts = nullptr;
    TTransformationSettings FSettings;
};

TEST_F(PixelTransformationToolTest, ACanvasStartLiftsTheSelectionInOneStepAndCancelUndoesIt)
{
    TMirrorTool& tool = startMirrorTool(TAbstractPixelTransformationTool::stCanvas);
    selectTwoPixels();
    // The later checks are relative to this position. The history's count includes its initial
    // state, so with nothing to redo the count is the position plus 1.
    const int32_t start = history().getPosition();
    manager().setActiveTool(tlFourPointPixelTransformation);

    ASSERT_EQ(manager().getActiveTool(false), &tool);
    EXPECT_EQ(tool.mode(), TAbstractPixelTransformationTool::tmTransform);
    EXPECT_EQ(history().getPosition(), start + 1) << "the lift is one step";
    EXPECT_EQ(history().getCount(), start + 2);
    // The first bookmark is the position before the lift, to which a cancel returns. The second is
    // the position just after the lift, below which an undo does not go while the tool runs.
    EXPECT_EQ(tool.undoHistoryBookmark(), start);
    EXPECT_EQ(tool.undoHistoryBookmarkInitialCutOperation(), start + 1);
    EXPECT_TRUE(floating().isActive());
    EXPECT_FALSE(floating().enabled()) << "the tool shows the pixels itself";
    EXPECT_FALSE(overlay(TFloatingPixelsOverlay::ProjectFloatingSelectionId).visible());
    EXPECT_TRUE(overlay(TFloatingPixelsOverlay::PixelTransformationId).isReady());
    EXPECT_EQ(frame(1).getPixel(2, 2), 0) << "cut out of the frame";

    // The cancel key acts on release.
    EXPECT_FALSE(tool.processKeyToggle(0x1B, {}, true));
    EXPECT_TRUE(tool.processKeyToggle(0x1B, {}, false));
    EXPECT_EQ(tool.mode(), TAbstractPixelTransformationTool::tmNone);
    EXPECT_EQ(history().getPosition(), start);
    EXPECT_EQ(history().getCount(), start + 1) << "the lift is gone from the history";
    EXPECT_FALSE(floating().isActive());
    EXPECT_EQ(frame(1).getPixel(2, 2), 5);
    EXPECT_EQ(frame(1).getPixel(3, 2), 6);
    EXPECT_FALSE(overlay(TFloatingPixelsOverlay::PixelTransformationId).isReady());
}

TEST_F(PixelTransformationToolTest, WithoutASelectionToLiftACanvasToolDoesNotStart)
{
    TMirrorTool& tool = startMirrorTool(TAbstractPixelTransformationTool::stCanvas);
    manager().setActiveTool(tlFourPointPixelTransformation);
    // Activation is refused because nothing is selected, and the tool must not be left half
    // started: its mode stays tmNone.
    EXPECT_NE(manager().getActiveTool(false), &tool);
    EXPECT_EQ(tool.mode(), TAbstractPixelTransformationTool::tmNone);
    // The count of 1 is the initial state alone, so the refused start has left no step behind.
    EXPECT_EQ(history().getCount(), 1);
}

TEST_F(PixelTransformationToolTest, UndoStopsAtTheToolsStartAndCancelDropsOnlyTheToolsSteps)
{
    TMirrorTool& tool = startMirrorTool(TAbstractPixelTransformationTool::stCanvas);
    // An earlier step, then the tool's lift and one quad step of its own.
    TFourPointTransformation quad;
    quad.initialize(TFloatPoint::from(0.5, 0.5), {2, 1}, {2, 1});
    // The operation is given the address of quad and writes to it on undo, so quad has to stay
    // alive as long as the history may run the step. State and previous state are equal here, as
    // only the step itself matters.
    history().append(std::make_unique<TFourPointTransformationOperation>(&history(), QString(), &quad, quad));
    selectTwoPixels();
    manager().setActiveTool(tlFourPointPixelTransformation);
    // Position 1 is the earlier step and position 2 the lift.
    ASSERT_EQ(history().getPosition(), 2);
    TFourPointTransformation before;
    // The copy is taken before the corners move, because it is what the undo step has to bring
    // back.
    before.assign(quad);
    quad.moveCorners(TFloatPoint::from(3, 0));
    history().append(std::make_unique<TFourPointTransformationOperation>(&history(), QString(), &quad, before));
    ASSERT_EQ(history().getPosition(), 3);

    // The first undo takes back the quad step, from 3 to 2, and moves the corner to its old place.
    // The second would reach the lift and is held at 2.
    history().undo();
    EXPECT_EQ(history().getPosition(), 2) << "the tool's own step";
    EXPECT_EQ(PositionText(quad.getPosition(hetTopLeft)), "0.5,0.5");
    history().undo();
    EXPECT_EQ(history().getPosition(), 2) << "the lift is not undone while the tool runs";
    EXPECT_TRUE(floating().isActive());

    // Stopping the tool takes back the lift as well, from position 2 to 1. It also drops the quad
    // step that was still there to be redone, so the count falls to 2.
    tool.stop(false);
    EXPECT_EQ(history().getPosition(), 1);
    EXPECT_EQ(history().getCount(), 2) << "the earlier step stays";
    EXPECT_EQ(frame(1).getPixel(2, 2), 5);
    history().undo();
    EXPECT_EQ(history().getPosition(), 0) << "the guard ends with the tool";
}

// Steps that were undone before the tool started stay to be redone when
// the tool goes without adding any.
TEST_F(PixelTransformationToolTest, AToolThatAddedNothingKeepsTheRedoSteps)
{
    // A brush source lifts nothing from the canvas, so starting the tool adds no step that would
    // cut off the redo branch.
    startMirrorTool(TAbstractPixelTransformationTool::stBrush);
    makeFourFrameBrush();
    TFourPointTransformation quad;
    quad.initialize(TFloatPoint::from(0.5, 0.5), {2, 1}, {2, 1});
    history().append(std::make_unique<TFourPointTransformationOperation>(&history(), QString(), &quad, quad));
    history().undo();
    // Position 0 with a count of 2 means that one step is waiting to be redone.
    ASSERT_EQ(history().getPosition(), 0);

    manager().setActiveTool(tlFourPointPixelTransformation);
    // Switching to another tool ends the mirror tool. Its cleanup may remove only steps added
    // since its start, and here there are none.
    manager().setActiveTool(tlPaintContinuous);
    EXPECT_EQ(history().getCount(), 2);
    history().redo();
    EXPECT_EQ(history().getPosition(), 1);
}

TEST_F(PixelTransformationToolTest, AllFramesOfABrushArePlacedFromItsCurrentFrameOnwards)
{
    TMirrorTool& tool = startMirrorTool(TAbstractPixelTransformationTool::stBrush);
    makeFourFrameBrush();
    manager().setActiveTool(tlFourPointPixelTransformation);
    ASSERT_EQ(tool.mode(), TAbstractPixelTransformationTool::tmPlace);

    // The brush's frame 3 belongs to project frame 1: frames 3 and 4 land
    // on project frames 1 and 2, and nothing reaches frame 3.
    const TRectangle area = tool.placeTransformedPixels({5, 4}, true);
    // The brush has two frames left from its current frame 3, and the project three from its frame
    // 1, so the smaller number, 2, is placed.
    EXPECT_EQ(log.filter("frames"), QStringList{"frames 3 x2 nearest"});
    EXPECT_EQ(area, TRectangle::fromValues(5, 4, 2, 2));
    EXPECT_EQ(frame(1).getPixel(5, 4), 13);
    // Brush frame 4 is filled with 14, and (6, 5) is the far corner of the 2 x 2 area that starts
    // at (5, 4).
    EXPECT_EQ(frame(2).getPixel(6, 5), 14);
    EXPECT_EQ(frame(3).getPixel(5, 4), 0);
    // Two project frames changed, yet the count grows only from 1 to 2, so a single undo covers
    // the whole placement.
    EXPECT_EQ(history().getCount(), 2) << "one combined step";
    EXPECT_FALSE(history().isCombinedOperationOpen());

    // A single frame: the brush's current frame onto the project's.
    log.clear();
    // The project moves to frame 3 while the brush stays on its own frame 3, so the one logged
    // frame is again read from brush frame 3, with colour 13.
    project->setActiveFrameIndex(3);
    tool.placeTransformedPixels({0, 0}, false);
    EXPECT_EQ(log.filter("frames"), QStringList{"frames 3 x1 nearest"});
    EXPECT_EQ(frame(3).getPixel(0, 0), 13);
}

TEST_F(PixelTransformationToolTest, PlacementUsesTheConfiguredQualityAndThePreviewNearestNeighbour)
{
    // Both settings are made before the tool starts, because the preview mapper is in place as
    // soon as it is active.
    ToolSettings().transformation.postprocessing = tpoBilinear;
    ToolSettings().transformation.previewProcessing = false;
    TMirrorTool& tool = startMirrorTool(TAbstractPixelTransformationTool::stBrush);
    makeFourFrameBrush();
    manager().setActiveTool(tlFourPointPixelTransformation);
    // The mapper is fetched anew on each call, since a placement exchanges it and a pointer kept
    // from earlier would show an outdated state.
    auto isNearest = [&tool] {
        return dynamic_cast<TNearestNeighbourTransformationMapper*>(tool.transformationMapper().get()) != nullptr;
    };
    EXPECT_TRUE(isNearest()) << "the preview";
    tool.placeTransformedPixels({0, 0}, false);
    // The log was written inside transformFrames and so shows the mapper used for the placement,
    // whereas isNearest shows the one in place afterwards.
    EXPECT_EQ(log.filter("frames"), QStringList{"frames 3 x1 bilinear"});
    EXPECT_TRUE(isNearest()) << "back to the preview quality";

    // With full quality asked for in the preview, the preview is bilinear too.
    ToolSettings().transformation.previewProcessing = true;
    // Activating the tool that is already active restarts it, and the changed preview setting
    // takes effect.
    manager().setActiveTool(tlFourPointPixelTransformation);
    EXPECT_FALSE(isNearest());
}

TEST_F(PixelTransformationToolTest, OnlyATransformationSendsItsBrushToTheContainer)
{
    const uint16_t key = 'B';
    shortcuts.setShortCut(QStringLiteral("shortCutSendBrushToContainer"), ShortCut(key, {}));
    int sent = 0;
    auto handler = std::make_unique<TEmbeddedAppEventHandler>();
    // The handler accepts only the event that adds a brush to the container, so other events in
    // the queue do not change the count.
    handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
        return dynamic_cast<const TBrushAddToCurrentContainerEvent*>(&event) != nullptr;
    };
    handler->onEmbeddedAppEventProcess = [&sent](TAppEvent& event) {
        EXPECT_FALSE(static_cast<TBrushAddToCurrentContainerEvent&>(event).afterFocused());
        ++sent;
    };
    AppEventQueue()->addHandler(std::move(handler));

    TMirrorTool& tool = startMirrorTool(TAbstractPixelTransformationTool::stBrush);
    makeFourFrameBrush();
    manager().setActiveTool(tlFourPointPixelTransformation);
    ASSERT_EQ(tool.mode(), TAbstractPixelTransformationTool::tmPlace);
    // While a brush is being placed the shortcut is not claimed, and pressing it neither renders a
    // brush nor sends the event.
    EXPECT_FALSE(tool.isShortCutUsed(ShortCut(key, {})));
    EXPECT_FALSE(tool.processKeyToggle(key, {}, true));
    EXPECT_EQ(sent, 0);
    EXPECT_FALSE(log.contains("toBrush"));

    // The source type is only a field of the tool. It takes effect with the restart two lines
    // below, which now lifts the selection and enters tmTransform.
    tool.setSourceType(TAbstractPixelTransformationTool::stCanvas);
    selectTwoPixels();
    manager().setActiveTool(tlFourPointPixelTransformation);
    ASSERT_EQ(tool.mode(), TAbstractPixelTransformationTool::tmTransform);
    EXPECT_TRUE(tool.isShortCutUsed(ShortCut(key, {})));
    // The result is false even though the brush was sent, so the result alone does not tell
    // whether the shortcut had an effect.
    EXPECT_FALSE(tool.processKeyToggle(key, {}, true)) << "the key goes on";
    EXPECT_EQ(sent, 1);
    EXPECT_TRUE(log.contains("toBrush"));
}

TEST_F(PixelTransformationToolTest, CopyTakesTheTransformedPixelsOfACanvasTransformationOnly)
{
    TMirrorTool& tool = startMirrorTool(TAbstractPixelTransformationTool::stCanvas);
    selectTwoPixels();
    manager().setActiveTool(tlFourPointPixelTransformation);
    EXPECT_TRUE(TToolUtils::isFourPointPixelTransformationToolActive());

    ASSERT_TRUE(TToolUtils::copyCanvasTransformationToolDataToClipboard(false));
    TFloatingPixelDefinition* copy = FrameClipboard()->frameData();
    ASSERT_NE(copy, nullptr);
    // The copy remembers where its pixels lie in the project: a 2 x 1 area at the place of the
    // selection, since mirroring keeps the size.
    EXPECT_EQ(copy->projectArea(), TRectangle::fromValues(2, 2, 2, 1));
    const TFrame& copied = *copy->pixelData()->layers().front()->planes()->getFrame(fctIndexedColor, 1);
    // The selected pixels were 5 and 6 from left to right. Target x 0 reads source x 1, so the
    // copy starts with 6.
    EXPECT_EQ(copied.getPixel(0, 0), 6) << "mirrored";
    EXPECT_EQ(copied.getPixel(1, 0), 5);
    EXPECT_TRUE(copy->selectionMap()->getValue(0, 0));
    EXPECT_EQ(tool.mode(), TAbstractPixelTransformationTool::tmTransform) << "a copy leaves the tool running";

    // A brush transformation leaves copying to the caller.
    tool.setSourceType(TAbstractPixelTransformationTool::stBrush);
    manager().setActiveTool(tlFourPointPixelTransformation); // restarts it
    EXPECT_EQ(tool.mode(), TAbstractPixelTransformationTool::tmPlace);
    // False tells the caller that nothing was copied here and that the ordinary copy or cut is
    // still to be done. For a canvas transformation the result is true.
    EXPECT_FALSE(TToolUtils::copyCanvasTransformationToolDataToClipboard(false));
    EXPECT_FALSE(TToolUtils::cutCanvasTransformationToolDataToClipboard(false));
    // The tool is still running in tmPlace, but this query counts only a transformation of canvas
    // pixels.
    EXPECT_FALSE(TToolUtils::isFourPointPixelTransformationToolActive());
}

TEST_F(PixelTransformationToolTest, CutRemovesOnlyWhatItsOwnCopyStored)
{
    TMirrorTool& tool = startMirrorTool(TAbstractPixelTransformationTool::stCanvas);
    selectTwoPixels();
    manager().setActiveTool(tlFourPointPixelTransformation);

    // Older clipboard content, and a copy that makes no floating pixels.
    TFramePlanes old(false);
    ASSERT_TRUE(old.setDimensions(TPlaneTypeSet{fctIndexedColor}, 3, 3, 1));
    auto oldData = std::make_unique<TFloatingPixelDefinition>(nullptr);
    ASSERT_TRUE(oldData->setup(old, 0));
    // The plain pointer is taken before ownership moves to the clipboard. It serves only to
    // recognise the old content by its address.
    TFloatingPixelDefinition* oldPointer = oldData.get();
    FrameClipboard()->setData(std::move(oldData));
    tool.provider().emptyArea = true;
    // Even without a copy the cut counts as handled, so that the caller does not start an ordinary
    // cut beside the running transformation.
    EXPECT_TRUE(TToolUtils::cutCanvasTransformationToolDataToClipboard(false)) << "handled";
    EXPECT_EQ(FrameClipboard()->frameData(), oldPointer) << "the clipboard stays";
    // Removing the pixels without a stored copy would lose them, as the clipboard still holds the
    // older content. The cut therefore depends on its own copy and not on whether the clipboard
    // has any data.
    EXPECT_FALSE(log.contains("removeAndStop")) << "the pixels stay where they are";
    EXPECT_EQ(tool.mode(), TAbstractPixelTransformationTool::tmTransform);

    // With an area again the same call stores new content first and then removes the pixels.
    tool.provider().emptyArea = false;
    EXPECT_TRUE(TToolUtils::cutCanvasTransformationToolDataToClipboard(false));
    EXPECT_NE(FrameClipboard()->frameData(), oldPointer);
    EXPECT_TRUE(log.contains("removeAndStop"));
}

} // namespace
