/*
 * Checks which widget and which top-level window are found under the cursor, and which windows are
 * marked as handling the wheel themselves. The fixture shows a window with a child; the tests then
 * move the real cursor, open a modal dialog or set the mark, and compare the answers.
 */
#include "platform/gui/form_under_cursor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QWidget>

namespace {

// A shown window with a child; the cursor parked far outside any window.
class FormUnderCursorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form.setGeometry(100, 100, 200, 150);
        child.setGeometry(10, 10, 50, 50);
        form.show();
        // Without this, a test would start with the cursor wherever the one before left it.
        QCursor::setPos(5000, 5000);
    }

    QWidget form;
    QWidget child{&form};
};

TEST_F(FormUnderCursorTest, TheTopLevelWindowOfTheWidgetUnderTheCursor)
{
    EXPECT_EQ(GetWindowUnderCursor(), nullptr);
    EXPECT_EQ(GetFormUnderCursor(), nullptr);

    QCursor::setPos(child.mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(GetWindowUnderCursor(), &child);
    EXPECT_EQ(GetFormUnderCursor(), &form);
}

TEST_F(FormUnderCursorTest, AnOpenModalWindowIsTheFormWhereverTheCursorIs)
{
    QCursor::setPos(child.mapToGlobal(QPoint(5, 5)));
    QDialog dialog;
    dialog.setModal(true);
    // Clear of the form, which ends before 300, so the cursor stays over the child and only the
    // form's answer changes.
    dialog.setGeometry(600, 600, 100, 100);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    EXPECT_EQ(GetFormUnderCursor(), &dialog);
    EXPECT_EQ(GetWindowUnderCursor(), &child);
    dialog.hide();
    EXPECT_EQ(GetFormUnderCursor(), &form);
}

TEST_F(FormUnderCursorTest, OnlyMarkedWindowsHandleTheWheelThemselves)
{
    EXPECT_FALSE(HasMouseWheelHandler(nullptr));
    EXPECT_FALSE(HasMouseWheelHandler(&form));
    SetOwnWheelHandling(&form, true);
    EXPECT_TRUE(HasMouseWheelHandler(&form));
    EXPECT_FALSE(HasMouseWheelHandler(&child)) << "the mark belongs to the window, not its children";
    SetOwnWheelHandling(&form, false);
    EXPECT_FALSE(HasMouseWheelHandler(&form));
    SetOwnWheelHandling(nullptr, true); // nothing to mark
}

} // namespace
