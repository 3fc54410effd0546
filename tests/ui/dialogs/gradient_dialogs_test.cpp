// The gradient editor, the gradient manager and picker on a project: what OK
// and Cancel leave behind, the refusals, and the one shared list moving
// between its hosts.

#include "ui/dialogs/dlg_edit_gradient.h"
#include "ui/dialogs/dlg_gradient_select.h"
#include "ui/dialogs/dlg_gradients.h"
#include "ui/dialogs/frame_gradient_list.h"

#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "model/history/operation_history.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "platform/private_work_folder.h"
#include "support/modal_dialog_answer.h"
#include "ui/common/dialog_presenters.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives each test a project with at least three gradients. Gradient 0 is the range 16..31 and
// gradient 1 holds the loose colors 5, 1 and 9, so one can be cycled and the other cannot.
class GradientDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cache.isValid());
        // Cache and settings both live inside the temporary folder, and are redirected before the
        // project is made.
        SetCacheFolderOverride(cache.path());
        TSettingsStore::setRootFolder(cache.filePath(QStringLiteral("config")));
        InitializeTextResources(QString());
        InitializeAppEventQueue();
        // Must come before the project, whose history is fetched through TOperationHistory::of a
        // few lines below.
        TOperationHistory::installProjectHistoryFactory();
        project = std::make_unique<TProject>();
        ASSERT_TRUE(project->setSize(8, 8, 1));
        gradients = project->getGradients();
        history = TOperationHistory::of(*project);
        while (gradients->getCount() < 3)
            gradients->addGradient();
        gradients->getGradient(0)->setRange(16, 31);
        gradients->getGradient(0)->title = QStringLiteral("range");
        gradients->getGradient(1)->appendKeySlots({5, 1, 9});
        gradients->setGradientIndex(0);
        // Records the text and answers at once, so a refusal can be counted and does not stop the
        // test in a message box.
        SetMessagePresenter([this](const QString& text, TMsgDlgType, TMsgDlgButtons) {
            messages << text;
            return int32_t{mrOk};
        });
    }
    void TearDown() override
    {
        SetMessagePresenter({});
        // The shared list outlives the dialogs, so it is freed while the project whose gradients
        // it shows still exists.
        TFrameGradientList::freeInstance();
        project.reset();
        TearDownAppEventQueue();
        TearDownTextResources();
        TSettingsStore::setRootFolder(QString());
        SetCacheFolderOverride(QString());
    }

    QTemporaryDir cache;
    std::unique_ptr<TProject> project;
    TGradientCollection* gradients = nullptr;
    TOperationHistory* history = nullptr;
    QStringList messages;
};

} // namespace

TEST_F(GradientDialogsTest, EditorCancelLeavesGradientAndHistoryOkRecordsOneStep)
{
    TGradient* gradient = gradients->getGradient(0);
    const int32_t steps = history->getCount();
    {
        TDlgEditGradient editor(nullptr, project.get(), true);
        editor.setGradient(gradient);
        // Pressing slot 1 selects it, and removeSlots then takes out that one slot.
        editor.row().press(1, false, false);
        ASSERT_TRUE(editor.row().removeSlots());
        editor.editTitle->setText(QStringLiteral("changed"));
        editor.BitBtn2->click();
        EXPECT_EQ(editor.result(), mrCancel);
    }
    // The editor worked on a copy, so after Cancel all 16 slots, the title and the history are as
    // before.
    EXPECT_EQ(gradient->getLength(), 16);
    EXPECT_EQ(gradient->title, QStringLiteral("range"));
    EXPECT_EQ(history->getCount(), steps);

    {
        TDlgEditGradient editor(nullptr, project.get(), true);
        editor.setGradient(gradient);
        editor.row().press(1, false, false);
        ASSERT_TRUE(editor.row().removeSlots());
        editor.editTitle->setText(QStringLiteral("changed"));
        editor.OKBtn->click();
        EXPECT_EQ(editor.result(), mrOk);
    }
    EXPECT_EQ(gradient->getLength(), 15);
    EXPECT_EQ(gradient->title, QStringLiteral("changed"));
    // Title and slots are recorded together as one step.
    EXPECT_EQ(history->getCount(), steps + 1);
    history->undo();
    // The gradient is asked for again through the collection, so the check does not depend on undo
    // keeping the same object.
    EXPECT_EQ(gradients->getGradient(0)->getLength(), 16);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(GradientDialogsTest, EditorRefusesCyclingWithoutRangeAndMultiShadeWithDoubles)
{
    TGradient* gradient = gradients->getGradient(1);
    TDlgEditGradient editor(nullptr, project.get(), true);
    editor.setGradient(gradient);
    // The colors 5, 1 and 9 form no range, so the tick is taken back with a message.
    editor.checkBoxCyclingEnabled->click();
    EXPECT_FALSE(editor.checkBoxCyclingEnabled->isChecked());
    EXPECT_FALSE(editor.gradientToEdit().cycleEnabled);
    // The speed bar ticks the box, which is refused once more.
    editor.speedScrollbar->setValue(30);
    EXPECT_FALSE(editor.checkBoxCyclingEnabled->isChecked());
    EXPECT_EQ(messages.size(), 2);

    // Color 5 is already in the gradient, so this makes the double that multi-shade does not
    // allow. It goes into the editor's copy, and the original keeps its three slots.
    editor.row().insertColors({5}, false);
    editor.checkBoxMultiShade->click();
    editor.OKBtn->click();
    // A result of 0 means that neither OK nor Cancel has finished the dialog.
    EXPECT_EQ(editor.result(), 0) << "stays open";
    EXPECT_EQ(messages.size(), 3);
    EXPECT_EQ(gradient->getLength(), 3);
}

TEST_F(GradientDialogsTest, EditorShapesFollowTheRowAndDropsMoveSlots)
{
    TGradient* gradient = gradients->getGradient(0);
    TDlgEditGradient editor(nullptr, project.get(), false);
    editor.setGradient(gradient);
    // Shape widths depend on the panel, so its size is fixed to make the 24 below repeatable.
    editor.panelSlotShapes->setFixedSize(589, 42);
    editor.updateSlotShapes();
    // The 16 slots and one hidden slot at the end.
    ASSERT_EQ(editor.slotShapes().size(), 17u);
    EXPECT_EQ(editor.slotShapes()[1]->width(), 24);
    EXPECT_TRUE(editor.slotShapes().back()->gradientSlot->isHiddenSlot());
    // Shape 0 holds entry 16 (the copy recalculated with the palette).
    EXPECT_EQ(editor.slotShapes()[0]->gradientSlot->paletteIndex, 16);
    // Entry 16 moves from slot 0 to slot 3 and the cursor goes with it.
    editor.dropShape(0, 3);
    EXPECT_EQ(editor.gradientToEdit().getSlot(3)->paletteIndex, 16);
    EXPECT_EQ(editor.row().cursor(), 3);
    EXPECT_EQ(gradient->getSlot(0)->paletteIndex, 16) << "only the copy changes";
}

TEST_F(GradientDialogsTest, ManagerLimitsAndRemovalAndTheListMovesBetweenHosts)
{
    // Fills the project up to its limit of 64 gradients.
    while (gradients->getCount() < 64)
        gradients->addGradient();
    const int32_t steps = history->getCount();
    // Kept outside the block because the list is checked again after the manager is gone.
    TFrameGradientList* list = nullptr;
    {
        TDlgGradients manager(nullptr, *project);
        list = manager.frameGradientList;
        EXPECT_EQ(list->parentWidget(), manager.panelGradientList);
        manager.show();
        EXPECT_EQ(list->entries().size(), 64u);
        // Adding and duplicating are each refused with one message, and neither leaves a history
        // step: the count below grows only by the removal.
        manager.btnAddGradient->click();
        manager.btnDuplicate->click();
        EXPECT_EQ(messages.size(), 2);
        EXPECT_EQ(gradients->getCount(), 64);

        // Removing the selected (first) one selects the next.
        TGradient* second = gradients->getGradient(1);
        manager.btnRemove->click();
        EXPECT_EQ(gradients->getCount(), 63);
        EXPECT_EQ(manager.getSelectedGradient(), second);
        EXPECT_EQ(history->getCount(), steps + 1);
        // Entries are reused: the spare one is hidden and holds nothing.
        EXPECT_EQ(list->entries().size(), 64u);
        EXPECT_EQ(list->entries().back()->gradient(), nullptr);
        EXPECT_FALSE(list->entries().back()->isVisible());

        // The double click edits: the editor opens on the gradient.
        bool editorSeen = false;
        // Armed before the double click, which does not return until the editor is closed.
        WhenModalOpen<TDlgEditGradient>([&](TDlgEditGradient& editor) {
            editorSeen = true;
            editor.BitBtn2->click();
        });
        list->entryDoubleClicked(list->getSelectedGradientEntry());
        EXPECT_TRUE(editorSeen);
        manager.BitBtn2->click();
    }
    // The manager is destroyed here. It has let go of the list and cleared both callbacks; a
    // callback left behind would call into a dead dialog.
    EXPECT_EQ(list->parentWidget(), nullptr);
    EXPECT_FALSE(list->onGradientSelect);
    EXPECT_FALSE(list->onGradientDoubleClick);

    while (gradients->getCount() > 1)
        gradients->removeGradient(gradients->getGradient(0));
    TDlgGradients manager(nullptr, *project);
    manager.show();
    // The last gradient stays: the removal is refused with a message.
    manager.btnRemove->click();
    EXPECT_EQ(gradients->getCount(), 1);
    EXPECT_EQ(messages.last(), GetText(QStringLiteral("STRING_CONST.gradient.atLeastOneGradientRequired")));
}

TEST_F(GradientDialogsTest, ManagerAddCancelledLeavesNoTrace)
{
    const int32_t count = gradients->getCount();
    const int32_t steps = history->getCount();
    TDlgGradients manager(nullptr, *project);
    manager.show();
    // Cancel in the editor must also take back the new gradient, so neither the count nor the
    // history moves.
    WhenModalOpen<TDlgEditGradient>([](TDlgEditGradient& editor) { editor.BitBtn2->click(); });
    manager.addGradient();
    EXPECT_EQ(gradients->getCount(), count);
    EXPECT_EQ(history->getCount(), steps);
    WhenModalOpen<TDlgEditGradient>([](TDlgEditGradient& editor) {
        editor.row().insertColors({40, 41}, false);
        editor.OKBtn->click();
    });
    manager.addGradient();
    ASSERT_EQ(gradients->getCount(), count + 1);
    EXPECT_EQ(history->getCount(), steps + 1);
    // The new gradient is appended, so its index is the old count, and it becomes the selected
    // one.
    EXPECT_EQ(manager.getSelectedGradient(), gradients->getGradient(count));
}

TEST_F(GradientDialogsTest, AlphaGradientsHaveNoToggles)
{
    TGradientCollection* alpha = project->gradients(fctAlpha);
    ASSERT_NE(alpha, nullptr);
    if (alpha->isEmpty())
        alpha->addGradient();
    TFrameGradientList* list = TFrameGradientList::getInstance();
    list->initialize(alpha);
    list->redrawList();
    ASSERT_FALSE(list->entries().empty());
    EXPECT_FALSE(list->entries().front()->btnGradientColorCyclingEnabled->isEnabled());
    EXPECT_FALSE(list->entries().front()->btnGradientEnabledForMultiShade->isEnabled());
    // The same list goes over to the color gradients. Its entries are reused, so the toggles
    // locked for alpha must be unlocked again.
    list->initialize(gradients);
    list->redrawList();
    EXPECT_TRUE(list->entries().front()->btnGradientColorCyclingEnabled->isEnabled());
    list->release();
}

TEST_F(GradientDialogsTest, PickerClosesOnThePressedGradient)
{
    TDlgGradientSelect picker(*project, nullptr);
    // showModal blocks until the picker closes, so the press is queued first and runs once its
    // event loop starts.
    QTimer::singleShot(0, &picker, [&] {
        TFrameGradientList* list = picker.frameGradientList;
        EXPECT_EQ(list->parentWidget(), picker.panelGradients);
        // One press is enough: it chooses the third gradient and closes the picker with mrOk.
        list->entryPressed(list->entries()[2]);
    });
    EXPECT_EQ(picker.showModal(QPoint(40, 50)), mrOk);
    EXPECT_EQ(picker.selectedGradient, gradients->getGradient(2));
    EXPECT_FALSE(picker.gotoGradientEditor);
    // The picker still exists here, so the list is given back on closing and not only on
    // destruction.
    EXPECT_EQ(picker.frameGradientList->parentWidget(), nullptr);
}
