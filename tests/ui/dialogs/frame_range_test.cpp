/*
 * Checks how a frame range is chosen, first in the plain rule functions with made-up time line
 * values and then in the dialog on a real project. Because execute does not return while the
 * dialog is open, a test that expects it to open arms WhenModalOpen first; that handler reads and
 * sets the panel's controls and closes the dialog. The answer is then read from the dialog's own
 * fields. One test uses the panel alone, without a dialog around it.
 */
#include "ui/dialogs/dlg_frame_range.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "core/message_dialog_types.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "model/project/project.h"
#include "model/project/project_layer_stack.h"
#include "model/project/time_line.h"
#include "platform/private_work_folder.h"
#include "support/modal_dialog_answer.h"
#include "ui/dialogs/frame_range_rules.h"
#include "ui/dialogs/frame_range_selection.h"

namespace {

// Gives names to the positional fields of the time line value. The selected argument is a count of
// frames, and oneRun tells whether they are adjacent.
TFrameRangeTimeLine TimeLine(int32_t frames, int32_t active, int32_t rangeStart, int32_t rangeEnd, int32_t selected,
                             bool oneRun)
{
    return {frames, active, rangeStart, rangeEnd, selected, oneRun};
}

TEST(FrameRangeRules, AutomaticChoiceFollowsTheTimeLineOrKeepsAPreset)
{
    struct Case
    {
        const char* name;
        TFrameRangeTimeLine timeLine;
        int32_t presetFirst, presetLast;
        bool preferCurrent;
        bool chosen;
        // Compared only when chosen is true; the kept preset has no span to expect.
        TFrameSpan span;
    };
    // Frames count from 1, and a preset of 0, 0 means none. With frames 4..7 selected in one run
    // the answer is 4..7, whatever the active frame is. A single selected frame is no run, so the
    // playback range 3..8 is taken. Preferring the current frame gives 6..6 only when there is no
    // such run. A real preset like 2..5 wins over everything, but one that covers all frames or
    // just one frame counts as not chosen.
    const Case cases[] = {
        {"selected run 4..7", TimeLine(10, 2, 4, 7, 4, true), 0, 0, false, true, {4, 7}},
        {"one selected frame: playback range", TimeLine(10, 2, 3, 8, 1, true), 0, 0, false, true, {3, 8}},
        {"prefer current over the whole range", TimeLine(10, 6, 1, 10, 1, true), 0, 0, true, true, {6, 6}},
        {"prefer current, split selection", TimeLine(10, 6, 1, 10, 3, false), 0, 0, true, true, {6, 6}},
        {"prefer current loses to a run", TimeLine(10, 6, 4, 7, 4, true), 0, 0, true, true, {4, 7}},
        {"preset 2..5 kept", TimeLine(10, 2, 4, 7, 4, true), 2, 5, false, false, {}},
        {"preset 1..count replaced", TimeLine(10, 2, 4, 7, 4, true), 1, 10, false, true, {4, 7}},
        {"preset single frame replaced", TimeLine(10, 2, 4, 7, 4, true), 5, 5, false, true, {4, 7}},
    };
    for (const Case& c : cases) {
        TFrameSpan span;
        EXPECT_EQ(ChooseAutomaticFrameSpan(c.timeLine, c.presetFirst, c.presetLast, c.preferCurrent, span), c.chosen)
            << c.name;
        if (c.chosen) {
            EXPECT_EQ(span, c.span) << c.name;
        }
    }
}

TEST(FrameRangeRules, FinalRangeIsOrderedAndAtLeastOne)
{
    // Reversed ends are swapped, 9 and 3 giving 3..9.
    EXPECT_EQ(FinalFrameSpan(9, 3), (TFrameSpan{3, 9}));
    // Both ends are raised to 1, so the result is still a range of one frame.
    EXPECT_EQ(FinalFrameSpan(0, -4), (TFrameSpan{1, 1}));
    EXPECT_EQ(FinalFrameSpan(2, 5), (TFrameSpan{2, 5}));
}

class FrameRangeDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FSettings.isValid());
        // Settings and text resources are in place before the project is made, and TearDown
        // destroys the project before it takes them away.
        TSettingsStore::setRootFolder(FSettings.path());
        InitializeTextResources(QString());
        project = std::make_unique<TProject>();
    }
    void TearDown() override
    {
        project.reset();
        TearDownTextResources();
        RemovePrivateWorkFolder();
        TSettingsStore::setRootFolder(QString());
    }

    void makeProject(int32_t frames, int32_t layers)
    {
        ASSERT_TRUE(project->setSize(8, 8, frames));
        TProjectLayerStack& stack = *project->layerStack();
        // Adds layers until the number is reached, so layers the project already has are counted
        // in.
        while (stack.count() < layers)
            ASSERT_NE(stack.insertLayer(stack.activeLayer(), TProjectLayer::ltMultiFrame, false), nullptr);
    }

    std::unique_ptr<TProject> project;
    QTemporaryDir FSettings;
};

TEST_F(FrameRangeDialogTest, NothingToChooseAnswersOneToOneUnshown)
{
    makeProject(1, 1);
    TDlgFrameRange dialog(project.get());
    dialog.layerSelection = flsSelected;
    dialog.allowLayerSelectionChange = true;
    EXPECT_FALSE(dialog.hasChoice());
    // No handler is armed here: with one frame and one layer execute answers at once without
    // opening.
    EXPECT_EQ(dialog.execute(), mrOk);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.firstFrame, 1);
    EXPECT_EQ(dialog.lastFrame, 1);
    // The layer choice was open to the user, so the preset flsSelected gives way to flsAll.
    EXPECT_EQ(dialog.layerSelection, flsAll);
}

TEST_F(FrameRangeDialogTest, AFixedLayerChoiceSurvivesWhenNothingIsShown)
{
    makeProject(1, 3);
    TDlgFrameRange dialog(project.get());
    dialog.layerSelection = flsCurrent;
    // The caller has fixed the layers, so the preset comes back unchanged. Even three layers then
    // give no reason to open the dialog.
    dialog.allowLayerSelectionChange = false;
    EXPECT_EQ(dialog.execute(), mrOk);
    EXPECT_EQ(dialog.layerSelection, flsCurrent);
}

TEST_F(FrameRangeDialogTest, OneFrameWithLayersToChooseShowsTheRangeDisabled)
{
    makeProject(1, 2);
    TDlgFrameRange dialog(project.get());
    dialog.allowLayerSelectionChange = true;
    // Both flags start opposite to the expected values, so the test fails if the handler never
    // runs.
    bool rangeEnabled = true;
    bool comboEnabled = false;
    WhenModalOpen<TDlgFrameRange>([&](TDlgFrameRange& shown) {
        rangeEnabled = shown.frameRangeAndLayerSelection->FirstFrameSpin->isEnabled() ||
                       shown.frameRangeAndLayerSelection->btnAll->isEnabled();
        comboEnabled = shown.frameRangeAndLayerSelection->comboboxLayerSelection->isEnabled();
        shown.OKBtn->click();
    });
    EXPECT_EQ(dialog.execute(), mrOk);
    EXPECT_FALSE(rangeEnabled);
    EXPECT_TRUE(comboEnabled);
}

TEST_F(FrameRangeDialogTest, TheTimeLineSelectionPresetsTheRangeAndAReversedOneComesBackOrdered)
{
    makeProject(10, 2);
    // No preset is given, so the selected run 4..7 is what the fields must show on opening.
    project->timeLine()->selection().select(4, 7, true);
    TDlgFrameRange dialog(project.get());
    dialog.allowLayerSelectionChange = true;
    dialog.layerSelection = flsVisible;
    int shownFirst = 0;
    int shownLast = 0;
    WhenModalOpen<TDlgFrameRange>([&](TDlgFrameRange& shown) {
        TFrameRangeAndLayerSelection& panel = *shown.frameRangeAndLayerSelection;
        shownFirst = panel.FirstFrameSpin->value();
        shownLast = panel.LastFrameSpin->value();
        // The fields accept a first frame above the last; the order is put right on OK, so 9 and 3
        // come back as 3..9.
        panel.FirstFrameSpin->setValue(9);
        panel.LastFrameSpin->setValue(3);
        panel.comboboxLayerSelection->setCurrentIndex(3);
        shown.OKBtn->click();
    });
    EXPECT_EQ(dialog.execute(), mrOk);
    EXPECT_EQ(shownFirst, 4);
    EXPECT_EQ(shownLast, 7);
    EXPECT_EQ(dialog.firstFrame, 3);
    EXPECT_EQ(dialog.lastFrame, 9);
    EXPECT_EQ(dialog.layerSelection, flsCurrent);
}

TEST_F(FrameRangeDialogTest, ButtonsFillTheRangeAndCancelAnswersCancel)
{
    makeProject(10, 1);
    project->setActiveFrameIndex(6);
    project->timeLine()->selection().select(2, 4, true);
    TDlgFrameRange dialog(project.get());
    // The preset 5..5 is shown as given, although a run 2..4 is selected and frame 6 is active.
    dialog.firstFrame = 5;
    dialog.lastFrame = 5;
    std::vector<std::pair<int, int>> seen;
    WhenModalOpen<TDlgFrameRange>([&](TDlgFrameRange& shown) {
        TFrameRangeAndLayerSelection& panel = *shown.frameRangeAndLayerSelection;
        auto read = [&] { seen.emplace_back(panel.FirstFrameSpin->value(), panel.LastFrameSpin->value()); };
        read();
        panel.btnAll->click();
        read();
        panel.btnCurrent->click();
        read();
        panel.btnRange->click();
        read();
        shown.BitBtn2->click();
    });
    EXPECT_EQ(dialog.execute(), mrCancel);
    // In order: the preset, all ten frames, the active frame 6 and the selected run 2..4.
    const std::vector<std::pair<int, int>> expected{{5, 5}, {1, 10}, {6, 6}, {2, 4}};
    EXPECT_EQ(seen, expected);
}

TEST_F(FrameRangeDialogTest, HiddenLayerChoiceStillAnswersTheDriversSelection)
{
    makeProject(4, 2);
    TFrameRangeAndLayerSelection panel;
    panel.project = project.get();
    panel.displayLayerSelection = false;
    panel.FLayerSelection = flsVisible;
    panel.initialize();
    // The panel itself is never shown, so isVisible would be false in any case. isVisibleTo asks
    // whether the combo box would appear along with the panel.
    EXPECT_FALSE(panel.comboboxLayerSelection->isVisibleTo(&panel));
    EXPECT_EQ(panel.getLayerSelection(), flsVisible);
}

} // namespace
