// The position/rotation dialog of the 3-D brush animation: what a drag does
// on each axis choice, typed values, the key frame it shows, and the round
// trip from the animation dialog's key boxes.

#include "ui/panels/dlg_rotation_position.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

#include "core/app_event_queue.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "ui/panels/dlg_create_3d_animation.h"

namespace {

// Gives each test a 64 x 32 project with three frames and a 4 x 4 brush. Key frames 1 to 3
// therefore exist and 4 is the first one missing.
class RotationPositionDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeTextResources(QString());
        InitializeAppEventQueue();
        InitializeBitmapBrush();
        ASSERT_TRUE(CurrentBitmapBrush->resize(4, 4, 1, TPlaneTypeSet{fctIndexedColor}));
        project = std::make_unique<TProject>();
        ASSERT_TRUE(project->setSize(64, 32, 3));
        project->setActiveFrameIndex(1);
        project->backupActiveFrameData();
        // This preference is global, and showing a dialog for a missing frame clears it, so it is
        // set again before each test.
        AppPresets.showFrameIn3dAnimationCreator = true;
    }
    void TearDown() override
    {
        // The project goes first, while the brush, event queue and texts set up before it still
        // exist; those then follow in the reverse order of SetUp().
        project.reset();
        TearDownBitmapBrush();
        TearDownAppEventQueue();
        TearDownTextResources();
    }

    std::unique_ptr<TDlgRotationPosition> shown(int32_t frameNr)
    {
        auto dialog = std::make_unique<TDlgRotationPosition>(*project, 4, 4);
        // The frame number is set before show(), so the dialog already knows its key frame when it
        // appears. Waiting for activation matters to the tests that rely on keyboard focus.
        dialog->FrameNr = frameNr;
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }
    // Joins the six edits in a fixed order, position x y z and then rotation x y z, so one string
    // comparison also catches an axis that should not have moved.
    static QString values(const TDlgRotationPosition& d)
    {
        QStringList texts;
        for (const QLineEdit* e : {d.editPosX, d.editPosY, d.editPosZ, d.editRotationX, d.editRotationY,
                                   d.editRotationZ})
            texts << e->text();
        return texts.join(QLatin1Char(' '));
    }

    std::unique_ptr<TProject> project;
};

TEST_F(RotationPositionDialogTest, ADragMovesOrTurnsAlongTheChosenAxes)
{
    // Drag 10 right and 4 down from a placement at (1, 2, 3), turned (4, 5, 6).
    const struct
    {
        TWireFrameDragAxes axes;
        bool rotation;
        const char* expected;
    } cases[] = {
        {daXY, false, "11 -2 3 4 5 6"}, {daXZ, false, "11 2 -17 4 5 6"}, {daZY, false, "1 -18 13 4 5 6"},
        {daX, false, "11 2 3 4 5 6"},   {daY, false, "1 -2 3 4 5 6"},    {daZ, false, "1 2 53 4 5 6"},
        {daXY, true, "1 2 3 0 15 6"},   {daXZ, true, "1 2 3 0 5 16"},    {daZY, true, "1 2 3 4 15 10"},
        {daX, true, "1 2 3 0 5 6"},     {daY, true, "1 2 3 4 15 6"},     {daZ, true, "1 2 3 4 5 16"},
    };
    for (const auto& c : cases) {
        auto dialog = shown(1);
        // At this size one mouse pixel is one project pixel, which the expected numbers rest on.
        ASSERT_EQ(dialog->PaintBox->size(), QSize(64, 32)) << "the project at its own size";
        int i = 0;
        for (QLineEdit* e : {dialog->editPosX, dialog->editPosY, dialog->editPosZ, dialog->editRotationX,
                             dialog->editRotationY, dialog->editRotationZ})
            e->setText(QString::number(++i));
        (c.rotation ? dialog->RotCheck : dialog->PosCheck)->setChecked(true);
        dialog->axisButtons[c.axes]->click();
        QTest::mousePress(dialog->PaintBox, Qt::LeftButton, {}, QPoint(20, 10));
        // Built by hand to look like a drag: no button caused the event, but the left one is held.
        // From (20, 10) to (30, 14) makes the 10 right and 4 down.
        QMouseEvent move(QEvent::MouseMove, QPointF(30, 14), dialog->PaintBox->mapToGlobal(QPointF(30, 14)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dialog->PaintBox, &move);
        QTest::mouseRelease(dialog->PaintBox, Qt::LeftButton, {}, QPoint(30, 14));
        EXPECT_EQ(values(*dialog), QString::fromLatin1(c.expected)) << int(c.axes) << (c.rotation ? " rot" : " pos");
    }
}

TEST_F(RotationPositionDialogTest, TypedValuesPlaceTheWireFrameAndEnteringAnEditChoosesTheDrag)
{
    auto dialog = shown(1);
    dialog->editPosX->setFocus();
    // Selecting the text first makes the typed digits replace the old value instead of joining it.
    dialog->editPosX->selectAll();
    QTest::keyClicks(dialog->editPosX, QStringLiteral("12"));
    EXPECT_DOUBLE_EQ(dialog->position().x, 12);
    EXPECT_DOUBLE_EQ(dialog->wireFrame().center.x, 12) << "the quad follows the typing";
    EXPECT_TRUE(dialog->PosCheck->isChecked());
    // Focus alone is enough to switch the drag from moving to turning; nothing has been typed yet.
    dialog->editRotationZ->setFocus();
    EXPECT_TRUE(dialog->RotCheck->isChecked());
    dialog->editRotationZ->selectAll();
    QTest::keyClicks(dialog->editRotationZ, QStringLiteral("30"));
    EXPECT_DOUBLE_EQ(dialog->rotation().z, 30);
    dialog->editRotationZ->selectAll();
    QTest::keyClicks(dialog->editRotationZ, QStringLiteral("x"));
    EXPECT_DOUBLE_EQ(dialog->rotation().z, 0) << "an unreadable text counts as 0";
}

TEST_F(RotationPositionDialogTest, AKeyFrameTheProjectLacksShowsNoFrameAndForgetsTheChoice)
{
    auto existing = shown(3);
    EXPECT_TRUE(existing->checkBoxShowFrame->isChecked());
    EXPECT_TRUE(existing->checkBoxShowFrame->isEnabled());
    // Rendering into a pixmap runs the paint code at once, without waiting for a paint event.
    existing->PaintBox->grab();  // paints the frame under the wire frame

    auto beyond = shown(4);
    EXPECT_FALSE(beyond->checkBoxShowFrame->isChecked());
    EXPECT_FALSE(beyond->checkBoxShowFrame->isEnabled());
    // Merely showing the dialog clears the stored preference; the box was not clicked.
    EXPECT_FALSE(AppPresets.showFrameIn3dAnimationCreator);
}

TEST_F(RotationPositionDialogTest, KeyBoxesEditTheirPlacementAndOnlyOkWritesBack)
{
    TDlgCreate3DAnimation animation;
    animation.spinEditLastFrame->setValue(2);
    QStringList seen;
    // Must be called before the click that opens the rotation dialog. That click does not return
    // until the dialog closes, so the queued timer fires inside the dialog's own event loop and
    // answers it.
    const auto inRotationDialog = [&](bool ok) {
        // The flag is captured by value because the timer fires after this lambda has returned.
        QTimer::singleShot(0, [&, ok] {
            auto* dialog = qobject_cast<TDlgRotationPosition*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Noted before the edits below, so it shows what the key box handed over: "2:3 0 0 0 0
            // 0" is frame 2 with the x of 3 typed earlier.
            seen << QString::number(dialog->FrameNr) + QLatin1Char(':') + values(*dialog);
            dialog->editRotationY->setText(QStringLiteral("45"));
            dialog->editPosZ->setText(QStringLiteral("-7"));
            (ok ? dialog->OKBtn : dialog->CancelBtn)->click();
        });
    };
    // The same scheme one level up: execute() blocks, so the whole session is queued before it and
    // ends by closing the animation dialog.
    QTimer::singleShot(0, [&] {
        animation.edits[6]->setText(QStringLiteral("3"));  // last frame's x
        inRotationDialog(true);
        QTest::mouseClick(animation.EndBox, Qt::LeftButton);
        EXPECT_EQ(project->getActiveFrameIndex(), 2) << "the key frame shows";
        inRotationDialog(false);
        QTest::mouseClick(animation.StartBox, Qt::LeftButton);
        animation.btnCancel->click();
    });
    animation.execute(*project);

    EXPECT_EQ(seen, (QStringList{QStringLiteral("2:3 0 0 0 0 0"), QStringLiteral("1:0 0 0 0 0 0")}));
    const T3dAnimationSettings s = animation.settings();
    EXPECT_DOUBLE_EQ(s.endPosition.x, 3);
    EXPECT_DOUBLE_EQ(s.endPosition.z, -7);
    EXPECT_DOUBLE_EQ(s.endRotation.y, 45);
    EXPECT_DOUBLE_EQ(s.startPosition.z, 0) << "Cancel wrote nothing back";
    EXPECT_DOUBLE_EQ(s.startRotation.y, 0);
}

} // namespace
