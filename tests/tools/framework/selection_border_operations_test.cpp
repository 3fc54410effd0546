// The selection-border command: one undo step for the new mask, the stencil
// cleared, the panels told; nothing without a selection.

#include <QStringList>

#include "processing_util_test_support.h"
#include "tools/framework/selection_border_operations.h"

namespace {

using TBMO = TBooleanMapOperations;

// Adds a record of the UI update events to the project fixture, so a test can check what the
// panels were told and, by an empty list, that they were told nothing.
class SelectionBorderTest : public ProcessingUtilTest
{
protected:
    void SetUp() override
    {
        ProcessingUtilTest::SetUp();
        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
            return dynamic_cast<const TUiUpdateEvent*>(&event) != nullptr;
        };
        // The static_cast relies on the filter above, which accepts TUiUpdateEvent alone.
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            updates.push_back(static_cast<TUiUpdateEvent&>(event).elements());
        };
        AppEventQueue()->addHandler(std::move(handler));
    }

    // A 2 x 2 selection at (3, 2) of the 8 x 6 project, committed.
    void selectSquare()
    {
        ASSERT_TRUE(project->enablePixelSelection(true));
        project->pixelSelection()->map()->fill(TRectangle::fromValues(3, 2, 2, 2), true);
        // Copies the mask into the backup, so the command starts from a committed selection, with
        // both masks equal.
        project->pixelSelection()->backup();
    }
    // Draws the mask with one string per row, '#' for selected, so a failed comparison prints
    // readable pictures.
    QStringList rows() const
    {
        QStringList result;
        const TBooleanMap& map = *project->pixelSelection()->map();
        for (int y = 0; y < map.getHeight(); ++y) {
            QString row;
            for (int x = 0; x < map.getWidth(); ++x)
                row += map.getValue(x, y) ? u'#' : u'.';
            result << row;
        }
        return result;
    }

    std::vector<TUiUpdateElementsSet> updates;
};

const QStringList Square = {"........", "........", "...##...", "...##...", "........", "........"};

TEST_F(SelectionBorderTest, GrowIsOneUndoStepAndClearsTheStencil)
{
    selectSquare();
    // Gives the stencil content, without which the check for an empty stencil below would prove
    // nothing.
    project->stencil()->setStencil(5);
    const int32_t before = history().getPosition();

    // With a circle of size 1 only direct neighbours join: (3, 2) brings in (3, 1) and (2, 2) but
    // not the corner (2, 1). The 4 pixels become 4 + 8 = 12.
    ASSERT_TRUE(TSelectionUtilsUI::modifySelectionBorder(*project, TBMO::sbmmGrow, 1, TBMO::stCircle));
    const QStringList grown = {"........", "...##...", "..####..", "..####..", "...##...", "........"};
    EXPECT_EQ(rows(), grown);
    EXPECT_EQ(history().getPosition(), before + 1);
    EXPECT_FALSE(history().isCombinedOperationOpen());
    EXPECT_TRUE(project->stencil()->isEmpty());
    // back() needs a non-empty list, so this check has to stop the test. Only the last update is
    // examined.
    ASSERT_FALSE(updates.empty());
    EXPECT_TRUE(updates.back().contains(uePixelSelectionChanged));
    EXPECT_TRUE(updates.back().contains(ueEnablePixelSelectionDisplay));
    EXPECT_TRUE(updates.back().contains(ueCanvasOverlaysChanged));
    EXPECT_TRUE(project->pixelSelection()->mapBackup()->equalsOther(*project->pixelSelection()->map()))
        << "the new mask is committed";

    history().undo();
    EXPECT_EQ(rows(), Square);
    history().redo();
    EXPECT_EQ(rows(), grown);
}

TEST_F(SelectionBorderTest, InsideBorderOfASmallSquareKeepsIt)
{
    selectSquare();
    // Each pixel of a 2 x 2 square lies on its edge, so an inside border one pixel wide is the
    // whole square.
    ASSERT_TRUE(TSelectionUtilsUI::modifySelectionBorder(*project, TBMO::sbmmInsideBorder, 1, TBMO::stSquare));
    EXPECT_EQ(rows(), Square);
    // For the same reason shrinking by 1 removes all four pixels; an empty result still returns
    // true.
    ASSERT_TRUE(TSelectionUtilsUI::modifySelectionBorder(*project, TBMO::sbmmShrink, 1, TBMO::stSquare));
    EXPECT_TRUE(project->pixelSelection()->map()->isEmpty());
}

TEST_F(SelectionBorderTest, WithoutASelectionNothingIsRecorded)
{
    const int32_t before = history().getPosition();
    // The result is true here as well, so it does not tell whether a step was recorded; the
    // position, the enabled state and the update list do.
    EXPECT_TRUE(TSelectionUtilsUI::modifySelectionBorder(*project, TBMO::sbmmGrow, 3, TBMO::stSquare));
    EXPECT_EQ(history().getPosition(), before);
    EXPECT_FALSE(project->isPixelSelectionEnabled());
    EXPECT_TRUE(updates.empty());
}

} // namespace
