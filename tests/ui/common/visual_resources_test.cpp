/*
 * Checks how icon strips are cut into cells, scaled and handed to buttons, and how colour-coded
 * cells turn into cursors. The earlier tests build small images in memory, so the expected pixels
 * can be worked out by hand. The last two construct the resource object itself, which publishes a
 * global pointer and fills a global cursor table; its destructor has to undo both, or later tests
 * would see them.
 */
#include "ui/common/visual_resources.h"

#include "platform/gui/cursor_table.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

QImage Cell(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A 16 x 16 strip of three icons: a red square on transparency, then plain
// colours, and a partial cell at the end that is dropped.
QImage Strip()
{
    QImage strip(16 * 3 + 5, 16, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    // The square covers pixels 4 to 11 both ways, inside a clear border. At a scaling of 1.25 its
    // edges move to 5 and 15, so (10, 10) lies inside it and (0, 0) outside.
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            strip.setPixel(x, y, qRgba(255, 0, 0, 255));
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 48; ++x)
            strip.setPixel(x, y, x < 32 ? qRgba(0, 255, 0, 255) : qRgba(0, 0, 255, 255));
    return strip;
}

TEST(IconHandlerTest, ScalesNearOneAreCopiesOthersResampleOnce)
{
    const TIconList source = TIconList::fromStrip(Strip(), QSize(16, 16));
    ASSERT_EQ(source.count(), 3);

    // At 1.05 a computed size of 16.8 would also truncate to 16, so only comparing the whole image
    // tells a copy from a resampled icon. At 0.95 the size itself would drop to 15.
    for (const double scaling : {1.0, 1.05, 0.95}) {
        const TIconHandler copy(source, scaling);
        EXPECT_EQ(copy.imageList().cellSize(), QSize(16, 16)) << scaling;
        EXPECT_EQ(copy.imageList().icon(0), source.icon(0)) << scaling;
    }

    const TIconHandler scaled(source, 1.25);
    ASSERT_EQ(scaled.imageList().count(), 3);
    const QImage icon = scaled.imageList().icon(0);
    EXPECT_EQ(icon.size(), QSize(20, 20));
    EXPECT_EQ(icon.devicePixelRatio(), 1.25); // still 16 logical pixels
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);   // the clear border stays clear
    EXPECT_EQ(icon.pixel(10, 10), qRgba(255, 0, 0, 255));
    // No dark fringe: what the edge keeps of the square is red.
    for (int x = 0; x < 20; ++x) {
        // Row 10 runs through the square and crosses both of its blended edges. Blending with
        // transparent black without weighting by alpha would darken the red there; 250 instead of
        // 255 leaves room for rounding.
        const QRgb pixel = icon.pixel(x, 10);
        if (qAlpha(pixel) > 0) {
            EXPECT_GE(qRed(pixel), 250) << x;
        }
    }
    EXPECT_EQ(scaled.imageList().icon(2).pixel(10, 10), qRgba(0, 0, 255, 255));
    EXPECT_EQ(TIconHandler(source, 2.0).imageList().cellSize(), QSize(32, 32));
    EXPECT_EQ(TIconHandler(source, 1.3).imageList().cellSize(), QSize(20, 20)); // truncated
}

// A palette strip lower than its cells, as a strip file is read: each cell
// comes out in 32 bits with the strip's colours and clear rows below, and a
// button's pixmap shares the cell instead of copying it.
TEST(IconHandlerTest, CutsPaletteStripCellsWhenAskedFor)
{
    // Two rows lower than the 8 pixel cells, so rows 6 and 7 of a cell have no source pixels.
    QImage strip(8 * 3, 6, QImage::Format_Indexed8);
    strip.setColorTable({qRgba(0, 0, 0, 0), qRgb(200, 10, 10), qRgb(10, 200, 10)});
    strip.fill(0);
    // In an indexed image setPixel takes a palette index, not a colour. This line fills row 2 of
    // the second cell; the pixel at x = 20 below falls in the third cell at 20 - 16 = 4.
    for (int x = 8; x < 16; ++x)
        strip.setPixel(x, 2, 1);
    strip.setPixel(20, 5, 2);
    const TIconList list = TIconList::fromStrip(strip, QSize(8, 8));
    ASSERT_EQ(list.count(), 3);

    const QImage cell = list.icon(1);
    EXPECT_EQ(cell.format(), QImage::Format_ARGB32);
    EXPECT_EQ(cell.size(), QSize(8, 8));
    EXPECT_EQ(cell.pixel(3, 2), qRgb(200, 10, 10));
    EXPECT_EQ(qAlpha(cell.pixel(3, 1)), 0);
    EXPECT_EQ(qAlpha(cell.pixel(3, 7)), 0); // below the strip
    EXPECT_EQ(list.icon(2).pixel(4, 5), qRgb(10, 200, 10));
    EXPECT_EQ(qAlpha(list.icon(7).pixel(0, 0)), 0); // outside the list

    const TIconHandler handler(list, 1);
    const QImage premultiplied = handler.imageList().premultipliedIcon(1);
    EXPECT_EQ(premultiplied.format(), QImage::Format_ARGB32_Premultiplied);
    // Equal addresses, unlike equal pixels, show that one buffer is shared. The local image keeps
    // that buffer alive through both checks, so a freed block that is reused cannot make them
    // pass.
    EXPECT_EQ(handler.pixmap(1).toImage().constBits(), premultiplied.constBits());
    EXPECT_EQ(handler.imageList().premultipliedIcon(1).constBits(), premultiplied.constBits()); // cut once
}

TEST(IconHandlerTest, ButtonsShowTheFourCellsOfARun)
{
    TIconList list(QSize(8, 8));
    const QRgb colours[] = {qRgb(10, 0, 0), qRgb(20, 0, 0), qRgb(30, 0, 0), qRgb(40, 0, 0)};
    for (const QRgb colour : colours)
        list.append(Cell(QSize(8, 8), colour));
    const TIconHandler handler(list, 1);
    // The run starts at cell 0 and supplies, in order, the normal, active, disabled and on
    // pictures. Each cell has its own red value, so one pixel tells which cell was used.
    const QIcon icon = handler.runIcon(0);
    const auto colourOf = [&](QIcon::Mode mode, QIcon::State state) {
        return icon.pixmap(QSize(8, 8), mode, state).toImage().pixel(4, 4);
    };
    EXPECT_EQ(colourOf(QIcon::Normal, QIcon::Off), colours[0]);
    EXPECT_EQ(colourOf(QIcon::Active, QIcon::Off), colours[1]);
    EXPECT_EQ(colourOf(QIcon::Disabled, QIcon::Off), colours[2]);
    EXPECT_EQ(colourOf(QIcon::Normal, QIcon::On), colours[3]);

    // Starts with another size and a format without alpha, so the checks pass only if assignIcon
    // replaces the image instead of painting into it.
    QImage image(3, 3, QImage::Format_RGB32);
    handler.assignIcon(image, 2);
    EXPECT_EQ(image.size(), QSize(8, 8));
    EXPECT_EQ(image.pixel(0, 0), colours[2]);
    handler.assignIcon(image, 99); // outside the list: a clear cell
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);

    QToolButton button;
    handler.assignIcon(&button, 0);
    EXPECT_EQ(button.iconSize(), QSize(8, 8));
    EXPECT_FALSE(button.icon().isNull());
}

TEST(CursorImageTest, ColourCodeGivesShownPixelsAndHotSpot)
{
    struct Case
    {
        QRgb cell;
        QRgb shown;
        bool marker;
    };
    // A shown value of 0 is a clear pixel. Clear, grey, white and black each have a marker colour
    // that also sets the hot spot: magenta, cyan, green and dark green. The red shade at the end
    // has no code of its own and comes out black.
    const Case cases[] = {
        {qRgba(0, 0, 0, 0), 0, false},
        {qRgba(255, 255, 255, 0), 0, false},
        {qRgb(128, 128, 128), 0, false},
        {qRgb(255, 0, 255), 0, true},
        {qRgb(0, 0, 255), qRgb(128, 128, 128), false}, // would invert the screen
        {qRgb(0, 255, 255), qRgb(128, 128, 128), true},
        {qRgb(255, 255, 255), qRgb(255, 255, 255), false},
        {qRgb(0, 255, 0), qRgb(255, 255, 255), true},
        {qRgb(0, 128, 0), qRgb(0, 0, 0), true},
        {qRgb(200, 30, 30), qRgb(0, 0, 0), false},
    };
    for (const Case& c : cases) {
        QImage cell = Cell(QSize(32, 32), qRgba(0, 0, 0, 0));
        cell.setPixel(5, 7, c.cell);
        const TCursorImage cursor = CursorImageFromCell(cell, false);
        EXPECT_EQ(cursor.image.pixel(5, 7), c.shown) << std::hex << c.cell;
        EXPECT_EQ(cursor.hotSpot, c.marker ? QPoint(5, 7) : QPoint(0, 0)) << std::hex << c.cell;
    }
}

TEST(CursorImageTest, LastMarkerWinsAndDoubleSizeDoublesIt)
{
    QImage cell = Cell(QSize(32, 32), qRgba(0, 0, 0, 0));
    cell.setPixel(20, 3, qRgb(0, 255, 0));
    cell.setPixel(5, 7, qRgb(255, 0, 255)); // later in reading order
    EXPECT_EQ(CursorImageFromCell(cell, false).hotSpot, QPoint(5, 7));

    const TCursorImage doubled = CursorImageFromCell(cell, true);
    EXPECT_EQ(doubled.image.size(), QSize(64, 64));
    // The marker pixel becomes a 2 x 2 block and the hot spot is its lower right pixel: 5 * 2 + 1
    // = 11 and 7 * 2 + 1 = 15.
    EXPECT_EQ(doubled.hotSpot, QPoint(11, 15));
    EXPECT_EQ(doubled.image.pixel(41, 7), qRgb(255, 255, 255));

    // An empty cell: a clear cursor with its hot spot at the corner.
    const TCursorImage empty = CursorImageFromCell(QImage(), false);
    EXPECT_EQ(empty.image.size(), QSize(32, 32));
    EXPECT_EQ(empty.hotSpot, QPoint(0, 0));
    EXPECT_EQ(qAlpha(empty.image.pixel(16, 16)), 0);
}

TEST(VisualResourcesTest, ShippedStripsGiveIconsAndAllCursors)
{
    {
        const TDlgVisualResources resources(QCoreApplication::applicationDirPath(), 2.0, false);
        EXPECT_EQ(VisualResources(), &resources);
        EXPECT_GE(resources.iconHandler32x32().imageList().count(), 160);
        EXPECT_EQ(resources.iconHandler32x32().imageList().cellSize(), QSize(64, 64));
        EXPECT_EQ(resources.iconHandlerMulti16x16().imageList().cellSize(), QSize(32, 32));
        // A run of four that starts at 44 reaches cell 47, so 48 is the least count that serves
        // it.
        EXPECT_GE(resources.iconHandlerMulti16x16().imageList().count(), 48); // title-bar runs 36, 40, 44
        EXPECT_GE(resources.iconHandlerSingle13x13().imageList().count(), 10);
        // The cursor strip is never scaled.
        EXPECT_EQ(resources.iconHandlerCursors32x32().scaling(), 1.0);
        EXPECT_EQ(resources.iconHandlerCursors32x32().imageList().count(), ProgramCursorCount);

        EXPECT_EQ(RegisteredProgramCursorCount(), ProgramCursorCount);
        const std::optional<QCursor> cursor = ProgramCursor(1);
        ASSERT_TRUE(cursor.has_value());
        EXPECT_EQ(cursor->shape(), Qt::BitmapCursor);
        EXPECT_EQ(cursor->hotSpot(), QPoint(10, 10));
    }
    EXPECT_EQ(VisualResources(), nullptr);
    EXPECT_EQ(RegisteredProgramCursorCount(), 0);
}

TEST(VisualResourcesTest, MissingStripsGiveEmptyListsAndClearCursors)
{
    QTemporaryDir empty;
    const TDlgVisualResources resources(empty.path(), 1.0, true);
    EXPECT_EQ(resources.iconHandler32x32().imageList().count(), 0);
    EXPECT_EQ(RegisteredProgramCursorCount(), ProgramCursorCount);
    const QCursor cursor = *ProgramCursor(59);
    // Without a marker the hot spot stays at the corner even at double size; the 2n + 1 rule for
    // markers would give (1, 1).
    EXPECT_EQ(cursor.hotSpot(), QPoint(0, 0));
    EXPECT_EQ(cursor.pixmap().size(), QSize(64, 64));
}

} // namespace
