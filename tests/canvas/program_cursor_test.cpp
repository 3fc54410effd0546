#include "canvas/input_utils.h"
#include "platform/gui/cursor_table.h"

#include <QPixmap>

#include <gtest/gtest.h>

namespace {

TEST(ProgramCursorTest, ToolCursorNumbersShowTheRegisteredCursors)
{
    QPixmap image(32, 32);
    image.fill(Qt::transparent);
    RegisterProgramCursor(7, QCursor(image, 11, 15));
    RegisterProgramCursor(0, QCursor(image, 1, 1));  // not a program cursor number
    RegisterProgramCursor(60, QCursor(image, 1, 1));
    EXPECT_EQ(RegisteredProgramCursorCount(), 1);

    EXPECT_EQ(CursorOfNumber(7).shape(), Qt::BitmapCursor);
    EXPECT_EQ(CursorOfNumber(7).hotSpot(), QPoint(11, 15));
    EXPECT_EQ(CursorOfNumber(8).shape(), Qt::CrossCursor); // not made yet
    EXPECT_EQ(CursorOfNumber(0).shape(), Qt::ArrowCursor);

    ClearProgramCursors();
    EXPECT_EQ(CursorOfNumber(7).shape(), Qt::CrossCursor);
}

} // namespace
