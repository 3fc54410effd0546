/*
 * Checks which canvas elements a new project holds while the canvas element factory is installed,
 * and that it holds none when the project is hidden or the factory is removed. The fixture
 * registers a counting factory for a different project part first and then installs the canvas
 * element factory beside it. The tests construct projects on that ground, read their stacks
 * through CanvasElementStackOf and use the counter to see that the other factory is still called.
 */
#include <gtest/gtest.h>

#include "canvas/canvas_element.h"
#include "canvas/canvas_element_stack.h"
#include "core/app_event_queue.h"
#include "model/project/project.h"
#include "model/project/project_parts.h"
#include "tools/framework/project_canvas_elements.h"
#include "tools/framework/tool_interoperator_canvas_overlay.h"

class ProjectCanvasElementsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeAppEventQueue();
        // Another part's factory stays in place.
        TProjectPartFactories factories;
        // Only the count matters here, so the project is handed a null playback.
        factories.playback = [this](TProject&) -> std::unique_ptr<IProjectPlayback> {
            ++playbacksMade;
            return nullptr;
        };
        SetProjectPartFactories(factories);
        // Comes after SetProjectPartFactories, which takes a whole set: its canvasElements entry
        // is empty here, so the reverse order would drop the installed factory.
        InstallCanvasElementFactory();
    }
    void TearDown() override
    {
        // The playback factory captures this fixture, so it must be gone before the fixture is
        // destroyed.
        SetProjectPartFactories({});
        TearDownAppEventQueue();
    }

    int playbacksMade = 0;
};

TEST_F(ProjectCanvasElementsTest, NewProjectGetsTheThirteenStandardElementsByZOrder)
{
    TProject project;
    const TCanvasElementStack* stack = CanvasElementStackOf(&project);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(playbacksMade, 1);
    QStringList ids;
    std::vector<int32_t> zOrders;
    for (const TCanvasElement* element : stack->elements()) {
        ids << element->id();
        zOrders.push_back(element->zOrderPosition());
    }
    EXPECT_EQ(ids, (QStringList{"CANVAS_ELEMENT_FOCUSED_RECTANGLE", "CANVAS_ELEMENT_LIME_SHAPE",
                                "CANVAS_ELEMENT_SELECTION_CROSSES", "CANVAS_ELEMENT_SINGLE_PIXEL_POSITION",
                                "CANVAS_ELEMENT_DIRECTION_LINE", "CANVAS_ELEMENT_GRID_DISPLAY",
                                "CANVAS_ELEMENT_SYMMETRY_AXIS", "CANVAS_ELEMENT_SYMMETRY_POSITION_SELECTION",
                                "CANVAS_ELEMENT_TILE_INDICES", "CANVAS_ELEMENT_PIXEL_AREA_LIMIT",
                                "CANVAS_ELEMENT_SELECTION_SHAPE", "CANVAS_ELEMENT_TOOL_INTEROPERATOR",
                                "CANVAS_ELEMENT_TEMPORARY_TOOL_INTEROPERATOR"}));
    // Entry i belongs to id i above. The first four elements share position 100, so the id list
    // also fixes the order among equals.
    EXPECT_EQ(zOrders, (std::vector<int32_t>{100, 100, 100, 100, 200, 300, 400, 401, 600, 9000, 9010, 10000, 100000}));

    const TCanvasElement* interoperator = stack->findElement(TToolInteroperatorCanvasOverlay::ToolInteroperatorId);
    const TCanvasElement* temporary =
        stack->findElement(TToolInteroperatorCanvasOverlay::TemporaryToolInteroperatorId);
    for (const TCanvasElement* element : {interoperator, temporary}) {
        EXPECT_TRUE(element->visible());
        EXPECT_TRUE(element->interactive());
        EXPECT_FALSE(element->canvasViewBound());
    }
    EXPECT_TRUE(interoperator->enabled());
    EXPECT_FALSE(temporary->enabled());
}

TEST_F(ProjectCanvasElementsTest, HiddenProjectsAndRemovedFactoryGiveNoElements)
{
    TProject hidden(true);
    EXPECT_EQ(CanvasElementStackOf(&hidden), nullptr);
    RemoveCanvasElementFactory();
    TProject plain;
    EXPECT_EQ(CanvasElementStackOf(&plain), nullptr);
    // One call for the hidden project and one for the plain one: 1 + 1 = 2.
    EXPECT_EQ(playbacksMade, 2); // the other factory is still there
    EXPECT_EQ(CanvasElementStackOf(nullptr), nullptr);
}
