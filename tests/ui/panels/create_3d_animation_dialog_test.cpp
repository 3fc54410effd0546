// The 3-D animation dialog's frame numbers decide which runs it offers.

#include "ui/panels/dlg_create_3d_animation.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "core/text_table.h"

namespace {

TEST(Create3dAnimationDialogTest, FrameNumbersEnablePreviewAndRender)
{
    // The texts are loaded before the dialog is built, and the inner block destroys the dialog
    // before they are torn down.
    InitializeTextResources(QString());
    {
        TDlgCreate3DAnimation dialog;
        struct Case { int first, last; bool preview, render; };
        // Preview needs two different frame numbers and Render a last frame not before the first:
        // 3..3 renders without a preview, 5..2 previews without a render. In these cases 10000 at
        // either end turns both off.
        for (const Case& c : {Case{1, 10, true, true}, Case{3, 3, false, true}, Case{1, 10000, false, false},
                              Case{10000, 10000, false, false}, Case{5, 2, true, false},
                              Case{10000, 2, false, false}}) {
            dialog.spinEditFirstFrame->setValue(c.first);
            dialog.spinEditLastFrame->setValue(c.last);
            EXPECT_EQ(dialog.btnPreview->isEnabled(), c.preview) << c.first << ".." << c.last;
            EXPECT_EQ(dialog.btnRender->isEnabled(), c.render) << c.first << ".." << c.last;
        }
        // Unreadable texts count as 0.
        dialog.edits[0]->setText(QStringLiteral("12"));
        // "x" gives 0 for the start's y, while edits 0 and 11 arrive as start x and end rotation
        // z.
        dialog.edits[1]->setText(QStringLiteral("x"));
        dialog.edits[11]->setText(QStringLiteral("-4.5"));
        const T3dAnimationSettings s = dialog.settings();
        EXPECT_DOUBLE_EQ(s.startPosition.x, 12);
        EXPECT_DOUBLE_EQ(s.startPosition.y, 0);
        EXPECT_DOUBLE_EQ(s.endRotation.z, -4.5);
    }
    TearDownTextResources();
}

} // namespace
