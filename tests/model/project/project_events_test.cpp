/*
 * Checks what frame modification events report about planes, areas and frames, and which waiting
 * events a queue lets a newer one replace. The frame modification tests install fake project
 * queries, from which the event factories learn area, alpha state, active layer and active frame.
 * The replacement tests put two events into a fresh TAppEventQueue and read the outcome from the
 * number still queued. Project and brush pointers serve as identities: no such object exists
 * behind them, so nothing here may read through them.
 */
#include "model/project/project_events.h"

#include "core/current_project.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Projects and brushes are only referenced by the events: distinct addresses
// stand in for them.
alignas(16) char ProjectStorage[3][16];
TProject* const AlphaProject = reinterpret_cast<TProject*>(ProjectStorage[0]);
TProject* const PlainProject = reinterpret_cast<TProject*>(ProjectStorage[1]);
TProject* const UnknownProject = reinterpret_cast<TProject*>(ProjectStorage[2]);
alignas(16) char BrushStorage[2][16];
TBitmapBrush* const BrushA = reinterpret_cast<TBitmapBrush*>(BrushStorage[0]);
TBitmapBrush* const BrushB = reinterpret_cast<TBitmapBrush*>(BrushStorage[1]);

const TRectangle ProjectArea = TRectangle::fromValues(0, 0, 64, 48);
const TRectangle SmallArea = TRectangle::fromValues(3, 4, 5, 6);

// Answers for the stand-in projects: the unknown one has nothing.
class FakeQueries : public ICurrentProjectQueries
{
public:
    bool isAlphaPlaneEdited(const TProject&) const override { return false; }
    bool isIndexTransparent(const TProject&, uint8_t) const override { return false; }
    void followGradientColor(TProject&, int32_t) override {}
    int32_t alphaBitDepth(const TProject&) const override { return 8; }
    const TFrame* selectedFramePlane(const TProject&) const override { return nullptr; }
    // Tells the projects apart by address alone. UnknownProject gets the default-constructed info,
    // from which an empty area and frame index -1 are expected later.
    TFrameModificationProjectInfo frameModificationInfo(const TProject& project) const override
    {
        TFrameModificationProjectInfo info;
        if (&project == UnknownProject)
            return info;
        info.area = ProjectArea;
        // This is the one difference between AlphaProject and PlainProject, so differing plane
        // sets in the tests stem from it.
        info.alphaEnabled = &project == AlphaProject;
        info.activeLayerId = QStringLiteral("layer-7");
        info.activeFrameIndex = 12;
        return info;
    }
};

class FrameModificationEventTest : public ::testing::Test
{
protected:
    void SetUp() override { SetCurrentProjectQueries(&queries); }
    // The installed pointer refers to a member of this fixture and has to be taken back before the
    // fixture is destroyed.
    void TearDown() override { SetCurrentProjectQueries(nullptr); }

    FakeQueries queries;
};

TEST_F(FrameModificationEventTest, NewEventNamesNothing)
{
    // The constructor takes just the project. Even with queries installed, the layer, frame and
    // areas stay unset; filling them is left to the factories and the add methods.
    TFrameModificationEvent event(AlphaProject);
    EXPECT_EQ(event.project(), AlphaProject);
    EXPECT_EQ(event.frameIndex(), -1);
    EXPECT_TRUE(event.layerId().isEmpty());
    EXPECT_TRUE(event.pixelsModifiedPlanes().isEmpty());
    EXPECT_TRUE(event.colorModifiedPlanes().isEmpty());
    EXPECT_TRUE(event.getPixelModifiedArea(fctIndexedColor).isEmpty());
    EXPECT_TRUE(event.getPixelModifiedArea(fctAlpha).isEmpty());
    EXPECT_EQ(event.coverage(), TFrameModificationEvent::coDefinedFrame);
    EXPECT_FALSE(event.processActiveFrameBackup());
}

TEST_F(FrameModificationEventTest, ActiveFrameIsAlwaysReportedWhole)
{
    for (TProject* project : {AlphaProject, PlainProject}) {
        // SmallArea is passed but expected to be ignored: the event reports the full 64 x 48
        // project area on each enabled plane.
        const auto event = TFrameModificationEvent::createForActiveFrame(project, SmallArea);
        EXPECT_EQ(event->coverage(), TFrameModificationEvent::coDefinedFrame);
        EXPECT_TRUE(event->processActiveFrameBackup());
        EXPECT_EQ(event->layerId(), QStringLiteral("layer-7"));
        EXPECT_EQ(event->frameIndex(), 12);
        EXPECT_EQ(event->getPixelModifiedArea(fctIndexedColor), ProjectArea);
        EXPECT_EQ(event->pixelsModifiedPlanes().contains(fctAlpha), project == AlphaProject);
        if (project == AlphaProject) {
            EXPECT_EQ(event->getPixelModifiedArea(fctAlpha), ProjectArea);
        }
    }
}

TEST_F(FrameModificationEventTest, LayerAndAllFrameCoveragesUseTheAreaOnEveryPlane)
{
    // Here the given area does count, in contrast to the active frame event.
    const auto plain = TFrameModificationEvent::createForActiveLayer(PlainProject, SmallArea);
    EXPECT_EQ(plain->coverage(), TFrameModificationEvent::coAllFramesOfLayer);
    EXPECT_EQ(plain->pixelsModifiedPlanes(), TPlaneTypeSet{fctIndexedColor});
    EXPECT_EQ(plain->getPixelModifiedArea(fctIndexedColor), SmallArea);
    // The queries would name layer-7, but this event leaves the layer id empty; its coverage tells
    // that the active layer is meant.
    EXPECT_TRUE(plain->layerId().isEmpty());
    EXPECT_FALSE(plain->processActiveFrameBackup());

    const auto alpha = TFrameModificationEvent::createForActiveLayer(AlphaProject, SmallArea);
    EXPECT_EQ(alpha->pixelsModifiedPlanes(), (TPlaneTypeSet{fctIndexedColor, fctAlpha}));
    EXPECT_EQ(alpha->getPixelModifiedArea(fctAlpha), SmallArea);

    // With no area given, the project's area is used.
    const auto wholeLayer = TFrameModificationEvent::createForActiveLayer(AlphaProject);
    EXPECT_EQ(wholeLayer->getPixelModifiedArea(fctAlpha), ProjectArea);

    const auto all = TFrameModificationEvent::createForAllFrames(AlphaProject);
    EXPECT_EQ(all->coverage(), TFrameModificationEvent::coAllFramesOfAllLayers);
    EXPECT_EQ(all->getPixelModifiedArea(fctIndexedColor), ProjectArea);
    EXPECT_EQ(all->getPixelModifiedArea(fctAlpha), ProjectArea);
    const auto allInArea = TFrameModificationEvent::createForAllFrames(PlainProject, SmallArea);
    EXPECT_EQ(allInArea->pixelsModifiedPlanes(), TPlaneTypeSet{fctIndexedColor});
    EXPECT_EQ(allInArea->getPixelModifiedArea(fctIndexedColor), SmallArea);
}

TEST_F(FrameModificationEventTest, DefinedFrameOnOnePlaneOrWhole)
{
    // Naming a plane limits the event to it: the colour plane stays unreported although
    // AlphaProject has both.
    const auto onePlane = TFrameModificationEvent::createForFrame(AlphaProject, QStringLiteral("l2"), 3,
                                                                  SmallArea, fctAlpha);
    EXPECT_EQ(onePlane->pixelsModifiedPlanes(), TPlaneTypeSet{fctAlpha});
    EXPECT_EQ(onePlane->getPixelModifiedArea(fctAlpha), SmallArea);
    EXPECT_TRUE(onePlane->getPixelModifiedArea(fctIndexedColor).isEmpty());
    EXPECT_EQ(onePlane->layerId(), QStringLiteral("l2"));
    EXPECT_EQ(onePlane->frameIndex(), 3);

    // With neither area nor plane given, the event covers the project's whole area on its enabled
    // planes, here the colour plane alone.
    const auto whole = TFrameModificationEvent::createForFrame(PlainProject, QStringLiteral("l2"), 3);
    EXPECT_EQ(whole->pixelsModifiedPlanes(), TPlaneTypeSet{fctIndexedColor});
    EXPECT_EQ(whole->getPixelModifiedArea(fctIndexedColor), ProjectArea);
    EXPECT_FALSE(whole->processActiveFrameBackup());
}

TEST_F(FrameModificationEventTest, UnknownOrMissingProjectGivesEmptyAreas)
{
    const auto unknown = TFrameModificationEvent::createForActiveFrame(UnknownProject);
    EXPECT_TRUE(unknown->getPixelModifiedArea(fctIndexedColor).isEmpty());
    EXPECT_EQ(unknown->frameIndex(), -1);
    // The queries take the project by reference, so a null project has to be sorted out before
    // they are asked.
    const auto none = TFrameModificationEvent::createForAllFrames(nullptr);
    EXPECT_EQ(none->project(), nullptr);
    EXPECT_TRUE(none->getPixelModifiedArea(fctIndexedColor).isEmpty());
    // Without installed queries even a known project yields no area. TearDown repeats this call,
    // which changes nothing.
    SetCurrentProjectQueries(nullptr);
    EXPECT_TRUE(TFrameModificationEvent::createForFrame(AlphaProject, {}, 1)->getPixelModifiedArea(fctIndexedColor)
                    .isEmpty());
}

TEST_F(FrameModificationEventTest, AreasAreReplacedAndColoursMarkedPerPlane)
{
    TFrameModificationEvent event(PlainProject);
    event.addPixelModifiedArea(fctIndexedColor, ProjectArea);
    // SmallArea lies inside ProjectArea, so uniting the two would still give 64 x 48. Getting
    // SmallArea back proves that the later area replaces the earlier one.
    event.addPixelModifiedArea(fctIndexedColor, SmallArea);
    EXPECT_EQ(event.getPixelModifiedArea(fctIndexedColor), SmallArea);
    EXPECT_EQ(event.pixelsModifiedPlanes(), TPlaneTypeSet{fctIndexedColor});

    // Colour marks are kept apart from pixel areas and per plane: marking alpha leaves the indexed
    // colour plane unmarked.
    event.addColorModified(fctAlpha);
    EXPECT_TRUE(event.isColorModifiedArea(fctAlpha));
    EXPECT_FALSE(event.isColorModifiedArea(fctIndexedColor));

    // Not a plane: ignored rather than written past the areas.
    const auto notAPlane = static_cast<TFrameContainerType>(5);
    event.addPixelModifiedArea(notAPlane, ProjectArea);
    event.addColorModified(notAPlane);
    // Reading has to be guarded like writing, since the value would index past the areas here as
    // well.
    EXPECT_TRUE(event.getPixelModifiedArea(notAPlane).isEmpty());
    EXPECT_FALSE(event.isColorModifiedArea(notAPlane));
}

// Queues `waiting`, then `replacement`, and answers whether the waiting one survived.
bool Survives(std::unique_ptr<TAppEvent> waiting, std::unique_ptr<TAppEvent> replacement)
{
    TAppEventQueue queue;
    queue.enqueue(std::move(waiting));
    queue.enqueue(std::move(replacement));
    // Two means that both events are still queued. A smaller count is taken as the waiting event
    // having been replaced; which of the two is left is not checked.
    return queue.queuedEventCount() == 2;
}

// Returns the base pointer type, so events of different classes can be paired in Survives. Callers
// spell out the element set types because a bare braced list cannot be deduced through the
// forwarded arguments.
template <typename T, typename... Args>
std::unique_ptr<TAppEvent> Make(Args&&... args)
{
    return std::make_unique<T>(std::forward<Args>(args)...);
}

TEST(ProjectEventTest, ReplacesWaitingEventsOfTheSameProjectThatSayNoMore)
{
    const TProjectEventElementsSet frame{peActiveFrameChanged};
    const TProjectEventElementsSet both{peActiveFrameChanged, peActiveLayerChanged};
    const TProjectEventElementsSet layer{peActiveLayerChanged};

    // The waiting event also announces a layer change that the newer one lacks, so replacing it
    // would lose that news. In the next two lines the newer set contains the waiting one, and
    // nothing is lost.
    EXPECT_TRUE(Survives(Make<TProjectEvent>(both, PlainProject), Make<TProjectEvent>(frame, PlainProject)));
    EXPECT_FALSE(Survives(Make<TProjectEvent>(frame, PlainProject), Make<TProjectEvent>(both, PlainProject)));
    EXPECT_FALSE(Survives(Make<TProjectEvent>(layer, PlainProject), Make<TProjectEvent>(both, PlainProject)));
    EXPECT_FALSE(Survives(Make<TProjectEvent>(frame, PlainProject), Make<TProjectEvent>(frame, PlainProject)));
    // The element sets are equal, but the projects differ, so both events are needed.
    EXPECT_TRUE(Survives(Make<TProjectEvent>(frame, PlainProject), Make<TProjectEvent>(frame, AlphaProject)));
    // Two events without a project count as belonging to the same one.
    EXPECT_FALSE(Survives(Make<TProjectEvent>(frame, nullptr), Make<TProjectEvent>(frame, nullptr)));
    EXPECT_TRUE(Survives(Make<TRenderCanvasEvent>(SmallArea), Make<TProjectEvent>(both, PlainProject)));

    const TProjectEvent event(frame, nullptr);
    EXPECT_FALSE(event.hasProject());
    EXPECT_TRUE(TProjectEvent(frame, PlainProject).hasProject());
}

TEST(ProjectEventTest, FrameModificationsAreNeverReplaced)
{
    // Even two alike events for one project both stay queued, so a modification that is already
    // waiting is not dropped.
    EXPECT_TRUE(Survives(Make<TFrameModificationEvent>(PlainProject), Make<TFrameModificationEvent>(PlainProject)));
}

TEST(ToolEventTest, ReplacesWaitingToolEventsWhateverTheirTool)
{
    // The tools differ but the element sets match, so the later event takes over, and with it the
    // newer tool.
    EXPECT_FALSE(Survives(Make<TToolEvent>(TToolEventElementsSet{teToolChanged}, tlPipette),
                          Make<TToolEvent>(TToolEventElementsSet{teToolChanged}, tlSpray)));
    // The waiting event also carries teSelectGivenTool, which the newer one lacks; the equal tool
    // does not outweigh that.
    EXPECT_TRUE(Survives(Make<TToolEvent>(TToolEventElementsSet{teToolChanged, teSelectGivenTool}, tlPipette),
                         Make<TToolEvent>(TToolEventElementsSet{teToolChanged}, tlPipette)));
    // An empty element set is contained in any other, so comparing elements would allow the
    // replacement. The differing event classes are what prevents it.
    EXPECT_TRUE(Survives(Make<TProjectEvent>(TProjectEventElementsSet{}, nullptr),
                         Make<TToolEvent>(TToolEventElementsSet{teToolChanged})));
    EXPECT_EQ(TToolEvent(TToolEventElementsSet{teToolChanged}).toolIdentifier(), tlUndefined);
}

TEST(BrushEventTest, OnlySomeKindsReplaceTheSameKindForTheSameBrush)
{
    EXPECT_FALSE(Survives(Make<TBrushRedefinitionEvent>(BrushA), Make<TBrushRedefinitionEvent>(BrushA)));
    EXPECT_TRUE(Survives(Make<TBrushRedefinitionEvent>(BrushA), Make<TBrushRedefinitionEvent>(BrushB)));
    EXPECT_FALSE(
        Survives(Make<TBrushActiveFrameChangedEvent>(BrushA), Make<TBrushActiveFrameChangedEvent>(BrushA)));
    EXPECT_FALSE(
        Survives(Make<TBrushPenTipRestoreRequiredEvent>(BrushB), Make<TBrushPenTipRestoreRequiredEvent>(BrushB)));
    // The brush is the same, but the kinds differ, and a kind replaces just its own.
    EXPECT_TRUE(Survives(Make<TBrushActiveFrameChangedEvent>(BrushA), Make<TBrushRedefinitionEvent>(BrushA)));
    EXPECT_TRUE(Survives(Make<TBrushModificationEvent>(BrushA, false), Make<TBrushModificationEvent>(BrushA, true)));
    // Identical in brush and flag and still both kept: this kind does not take part in replacing,
    // and neither do the modification events above.
    EXPECT_TRUE(Survives(Make<TBrushAddToCurrentContainerEvent>(BrushA, true),
                         Make<TBrushAddToCurrentContainerEvent>(BrushA, true)));

    const TBrushModificationEvent modification(BrushA, true);
    EXPECT_EQ(modification.brush(), BrushA);
    EXPECT_TRUE(modification.updatePenTipStorage());
    EXPECT_TRUE(TBrushAddToCurrentContainerEvent(BrushB, true).afterFocused());
}

} // namespace
