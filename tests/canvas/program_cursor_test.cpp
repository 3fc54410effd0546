/*
 * Checks the table that maps tool cursor numbers to registered cursors, given either ready-made or
 * as a function that makes them on demand. The table is global, so each test clears it at the end.
 */
#include "canvas/input_utils.h"
#include "platform/gui/cursor_table.h"

#include <QPixmap>

#include <cstdint>

#include <gtest/gtest.h>

namespace {

TEST(ProgramCursorTest, ToolCursorNumbersShowTheRegisteredCursors)
{
    QPixmap image(32, 32);
    image.fill(Qt::transparent);
    RegisterProgramCursor(7, QCursor(image, 11, 15));
    RegisterProgramCursor(0, QCursor(image, 1, 1));  // not a program cursor number
    RegisterProgramCursor(60, QCursor(image, 1, 1));
    // Only number 7 was taken; 0 and 60 lie just outside the range 1 to 59.
    EXPECT_EQ(RegisteredProgramCursorCount(), 1);

    EXPECT_EQ(CursorOfNumber(7).shape(), Qt::BitmapCursor);
    EXPECT_EQ(CursorOfNumber(7).hotSpot(), QPoint(11, 15));
    EXPECT_EQ(CursorOfNumber(8).shape(), Qt::CrossCursor); // not made yet
    EXPECT_EQ(CursorOfNumber(0).shape(), Qt::ArrowCursor);

    ClearProgramCursors();
    EXPECT_EQ(CursorOfNumber(7).shape(), Qt::CrossCursor);
}

// A cursor registered by its maker is made when first asked for, and only once.
TEST(ProgramCursorTest, MakesARegisteredCursorOnFirstUseOnly)
{
    int32_t made = 0;
    RegisterProgramCursorMaker(3, [&made] {
        ++made;
        QPixmap image(16, 16);
        image.fill(Qt::transparent);
        return QCursor(image, 4, 5);
    });
    // A maker counts as registered before its cursor exists.
    EXPECT_EQ(RegisteredProgramCursorCount(), 1);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(CursorOfNumber(3).hotSpot(), QPoint(4, 5));
    EXPECT_EQ(CursorOfNumber(3).hotSpot(), QPoint(4, 5));
    // Two lookups, one call: the finished cursor is kept.
    EXPECT_EQ(made, 1);

    ClearProgramCursors();
    EXPECT_EQ(RegisteredProgramCursorCount(), 0);
    EXPECT_EQ(CursorOfNumber(3).shape(), Qt::CrossCursor);
}

} // namespace
