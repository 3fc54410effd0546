/*
 * Drives the dialog through its real widgets while applyCommand is replaced by a recorder, so a
 * test sees the arguments OK passes on without any selection being changed. The tests get their
 * dialog from the fixture's open, click or type in it, and then read the applied list. Remembered
 * values go to a temporary settings folder that belongs to one test, so they pass between two
 * dialogs of that test but not from one test to the next.
 */
#include "ui/dialogs/dlg_selection_border_modification.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "core/settings_store.h"
#include "core/text_table.h"
#include "model/project/project.h"

namespace {

using TBMO = TBooleanMapOperations;

struct TApplied
{
    TBMO::TSelectionBorderModifcationMode mode;
    int32_t size;
    TBMO::TShapeType shape;
};

class SelectionBorderDialogTest : public ::testing::Test
{
protected:
    // The folder does not exist, so the titles compared below cannot come from a language file in
    // it.
    static void SetUpTestSuite() { InitializeTextResources(QStringLiteral("/nonexistent-language-folder/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps gtest from running the test body, so no dialog opens
        // without a settings folder.
        ASSERT_TRUE(FConfig.isValid());
        TSettingsStore::setRootFolder(FConfig.path());
    }
    void TearDown() override { TSettingsStore::setRootFolder(QString()); }

    // A dialog for the mode, shown, whose OK records what it runs.
    std::unique_ptr<TDlgSelectionBorderModification> open(TBMO::TSelectionBorderModifcationMode mode)
    {
        auto dialog = std::make_unique<TDlgSelectionBorderModification>();
        dialog->modificationMode = mode;
        dialog->project = &project;
        // The recorder captures the fixture, so a dialog must not outlive it; the tests hold
        // theirs in locals or temporaries.
        dialog->applyCommand = [this](TProject& target, TBMO::TSelectionBorderModifcationMode m, int32_t size,
                                      TBMO::TShapeType shape) {
            EXPECT_EQ(&target, &project);
            applied.push_back({m, size, shape});
        };
        dialog->show();
        return dialog;
    }

    TProject project;
    std::vector<TApplied> applied;

private:
    QTemporaryDir FConfig;
};

TEST_F(SelectionBorderDialogTest, TitleFollowsTheMode)
{
    const std::pair<TBMO::TSelectionBorderModifcationMode, const char*> titles[] = {
        {TBMO::sbmmGrow, "Grow Selection"},
        {TBMO::sbmmShrink, "Shrink Selection"},
        {TBMO::sbmmInsideBorder, "Select inside Border"},
        {TBMO::sbmmOutsideBorder, "Select outside Border"},
    };
    for (const auto& [mode, title] : titles)
        EXPECT_EQ(open(mode)->windowTitle(), QString::fromLatin1(title));
}

TEST_F(SelectionBorderDialogTest, OkRunsTheCommandWithTheControlsAndTheyAreRemembered)
{
    auto first = open(TBMO::sbmmShrink);
    // Nothing is stored yet, so these are the starting values: size 1 and the round shape.
    EXPECT_EQ(first->SpinEditSize->value(), 1);
    EXPECT_EQ(first->SpinEditSize->maximum(), 256);
    EXPECT_TRUE(first->RadioButtonRound->isChecked());
    first->SpinEditSize->setValue(5);
    first->RadioButtonSquare->setChecked(true);
    first->OkBtn->click();
    EXPECT_EQ(first->result(), QDialog::Accepted);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].mode, TBMO::sbmmShrink);
    EXPECT_EQ(applied[0].size, 5);
    EXPECT_EQ(applied[0].shape, TBMO::stSquare);

    // A new dialog in another mode shows 5 and square, so the values come from the settings and
    // are not kept apart by mode.
    auto second = open(TBMO::sbmmGrow);
    EXPECT_EQ(second->SpinEditSize->value(), 5);
    EXPECT_TRUE(second->RadioButtonSquare->isChecked());
    second->CancelBtn->click();
    EXPECT_EQ(applied.size(), 1u) << "Cancel runs nothing";
}

TEST_F(SelectionBorderDialogTest, EnterInTheSizeFieldClicksOk)
{
    auto dialog = open(TBMO::sbmmOutsideBorder);
    dialog->SpinEditSize->setFocus();
    QTest::keyClick(dialog->SpinEditSize, Qt::Key_Return);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].mode, TBMO::sbmmOutsideBorder);
    // Neither shape button was touched, so the round default arrives as stCircle.
    EXPECT_EQ(applied[0].shape, TBMO::stCircle);
    EXPECT_FALSE(dialog->isVisible());
}

} // namespace
