/*
 * Checks which interface elements are refreshed after tile-map history steps have been processed.
 * Steps are built by hand, without running undo, and go through a fresh connector; the base
 * fixture collects the resulting updates and render requests in uiUpdates and renders. Expected is
 * one update per run holding the union of what the steps need, and no render request.
 */
#include <gtest/gtest.h>

#include "model/history/combined_operation.h"
#include "model/selection/processed_operation_ui_connector.h"
#include "model/tilemap/clear_tile_maps_operation.h"
#include "model/tilemap/tile_engine_operation.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_layer_operation.h"
#include "model/tilemap/tile_map_operation.h"
#include "selection_test_support.h"

namespace
{

// What the undo refresh posts after the steps of a tile-map project.
class UiConnectorTileStepsTest : public SelectionTestBase
{
protected:
    void SetUp() override
    {
        SelectionTestBase::SetUp();
        TTileMapEngine::installFactory();
    }
    // Takes down in the reverse order of SetUp: the engine factory is removed while the base
    // fixture is still in place.
    void TearDown() override
    {
        SetTileMapEngineFactory(nullptr);
        SelectionTestBase::TearDown();
    }

    // 32 x 24 pixels of 8 x 8 tiles, three frames, frame 1 active.
    TProject& tileMapProject()
    {
        TProject& project = makeProject(32, 24, 3);
        project.projectType = ptTileMap;
        EXPECT_TRUE(project.initTileMappingEnine(8, 8));
        return project;
    }

    // A map-cell step of the frame holding the cells under the area.
    std::unique_ptr<TTileMapOperation> mapCellStep(TProject& project, int32_t frame, const TRectangle& area)
    {
        // The caller owns the step and has to keep it alive while the connector works on the raw
        // pointer.
        auto step = std::make_unique<TTileMapOperation>(&history(project), QString(), QString(), frame);
        EXPECT_TRUE(step->store(area));
        return step;
    }

    void process(TProject& project, const std::vector<TProcessedOperation*>& steps)
    {
        // Drops what building the project and the steps has posted, so that the counts in the
        // tests cover this one run.
        clearEvents();
        TProcessedOperationUiConnector connector(&project);
        connector.process(steps);
    }
};

TEST_F(UiConnectorTileStepsTest, AMapCellStepOfAnotherFrameActivatesItAndRedrawsTheWholeFrame)
{
    TProject& project = tileMapProject();
    // The project starts on frame 1, so a step for frame 2 forces a frame change, which adds the
    // animation settings and palettes to the pixel display.
    auto step = mapCellStep(project, 2, TRectangle::fromValues(4, 4, 8, 8));
    process(project, {step.get()});
    EXPECT_EQ(project.getActiveFrameIndex(), 2);
    ASSERT_EQ(uiUpdates.size(), 1u);
    EXPECT_EQ(uiUpdates[0], (TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueAnimationSettings, ueColorPalettes}));
    EXPECT_TRUE(renders.empty());

    // On the active frame: the pixels of the frame only.
    process(project, {step.get()});
    EXPECT_EQ(project.getActiveFrameIndex(), 2);
    ASSERT_EQ(uiUpdates.size(), 1u);
    EXPECT_EQ(uiUpdates[0], TUiUpdateElementsSet{ueActiveFramePixelDisplay});
    EXPECT_TRUE(renders.empty());
}

TEST_F(UiConnectorTileStepsTest, EachTileStepPostsItsElements)
{
    TProject& project = tileMapProject();
    TTileMapLayerOperation layerStep(&history(project), QString());
    TClearTileMapsOperation clearStep(&history(project), QString(), flsAll, 1, 3);
    TTileEngineOperation engineStep(&history(project), QString(), nullptr, nullptr);
    TTileEngineSyncDisableOperation syncStep(&history(project), QString());
    const TUiUpdateElementsSet engineElements{ueActiveFramePixelDisplay, ueTileMappingEditOptions, ueTileLibrary};
    const struct
    {
        TProcessedOperation* step;
        TUiUpdateElementsSet expected;
    } cases[] = {
        {&layerStep, {ueActiveFramePixelDisplay, ueLayers}},
        {&clearStep, {ueActiveFramePixelDisplay}},
        {&engineStep, engineElements},
        {&syncStep, engineElements},
    };
    for (const auto& c : cases) {
        process(project, {c.step});
        // An assertion rather than an expectation, because the next line reads element 0.
        ASSERT_EQ(uiUpdates.size(), 1u);
        EXPECT_EQ(uiUpdates[0], c.expected);
        EXPECT_TRUE(renders.empty());
        // None of these steps may move the project away from the frame it started on.
        EXPECT_EQ(project.getActiveFrameIndex(), 1);
    }
}

TEST_F(UiConnectorTileStepsTest, AStrokeOfCellAndEngineStepsPostsOneUpdateAndNoRender)
{
    TProject& project = tileMapProject();
    // Makes the frame of the cell step active beforehand. Otherwise the frame change would add
    // animation settings and palettes to the update, as in the first test.
    project.setActiveFrameIndex(3);
    TCombinedOperation stroke(&history(project), QString());
    stroke.addOperation(mapCellStep(project, 3, TRectangle::fromValues(0, 0, 16, 8)));
    stroke.addOperation(std::make_unique<TTileEngineOperation>(&history(project), QString(), nullptr, nullptr));
    process(project, {&stroke});
    ASSERT_EQ(uiUpdates.size(), 1u);
    // The cell step needs the pixel display, the engine step needs that and two tile elements;
    // merged, the shared element counts once and three remain.
    EXPECT_EQ(uiUpdates[0], (TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueTileMappingEditOptions, ueTileLibrary}));
    EXPECT_TRUE(renders.empty());
    EXPECT_EQ(project.getActiveFrameIndex(), 3);
}

} // namespace
