/*
 * Tests that the number dialog accepts any typed number but confirms only one within its limits.
 * The text drives value(), the OK button and the range hint together, and Enter follows the same
 * rule as OK.
 */
#include "ui/dialogs/dlg_number_edit.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "core/message_dialog_types.h"

namespace {

TEST(NumberEditDialogTest, OnlyANumberWithinTheLimitsCanBeConfirmed)
{
    TDlgNumberEdit dialog;
    // Limits 1 and 12 with 5 as the start value, so OK is enabled from the beginning.
    dialog.setLimits(1, 12, 5);
    dialog.show();
    EXPECT_TRUE(dialog.OkBtn->isEnabled());

    // Typed, not clamped: 13 shows as refused, and Enter leaves it open.
    dialog.SpinEdit->selectAll();
    QTest::keyClicks(dialog.SpinEdit, QStringLiteral("13"));
    EXPECT_EQ(dialog.value(), 13);
    EXPECT_FALSE(dialog.OkBtn->isEnabled());
    // Beside the greyed OK: the limits.
    const auto* hint = dialog.findChild<QLabel*>(QStringLiteral("labelRangeHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->isHidden());
    EXPECT_EQ(hint->text(), QStringLiteral("Allowed: 1 to 12"));
    QTest::keyClick(dialog.SpinEdit, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    // click() on a disabled button does nothing, so the dialog has to stay open.
    dialog.OkBtn->click();
    EXPECT_TRUE(dialog.isVisible());

    // 0 lies just below the lower limit, and -3 shows that a minus sign can be typed and is
    // refused as well.
    for (const char* refused : {"0", "-3"}) {
        dialog.SpinEdit->selectAll();
        QTest::keyClicks(dialog.SpinEdit, QString::fromLatin1(refused));
        EXPECT_FALSE(dialog.OkBtn->isEnabled()) << refused;
    }

    dialog.SpinEdit->selectAll();
    // The upper limit itself is allowed.
    QTest::keyClicks(dialog.SpinEdit, QStringLiteral("12"));
    EXPECT_TRUE(dialog.OkBtn->isEnabled());
    EXPECT_TRUE(hint->isHidden());
    QTest::keyClick(dialog.SpinEdit, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_EQ(dialog.value(), 12);
}

} // namespace
