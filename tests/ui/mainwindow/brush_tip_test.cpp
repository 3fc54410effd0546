// The packed tips of the brush-tip menu, their captions and their glyphs.

#include <gtest/gtest.h>

#include <QImage>

#include "core/text_table.h"
#include "ui/mainwindow/brush_tip.h"

namespace {

// The smallest rectangle holding the glyph's drawn pixels.
QRect DrawnArea(const QImage& glyph)
{
    QRect area;
    for (int y = 0; y < glyph.height(); ++y)
        for (int x = 0; x < glyph.width(); ++x)
            if (glyph.pixelColor(x, y).alpha() != 0)
                area |= QRect(x, y, 1, 1);
    return area;
}

} // namespace

TEST(BrushTipTest, TagsHoldShapeAndTwelveBitsASide)
{
    EXPECT_EQ(EncodeBrushTipTag({BtOval, 1, 1}), (2u << 28) + (1u << 16) + 1u);
    EXPECT_EQ(EncodeBrushTipTag({BtRectangle, 16, 16}), (1u << 28) + (16u << 16) + 16u);
    const TBrushTip widest{BtOval, 4095, 7};
    EXPECT_EQ(DecodeBrushTipTag(EncodeBrushTipTag(widest)), widest);

    // What a tag cannot hold gets none, instead of a tag for another tip.
    for (const TBrushTip& tip : {TBrushTip{BtOval, 4096, 7}, TBrushTip{BtRectangle, 3, 5000}, TBrushTip{BtOval, 0, 3},
                                 TBrushTip{BtPicture, 3, 3}})
        EXPECT_EQ(EncodeBrushTipTag(tip), 0u) << tip.width << "x" << tip.height;
    EXPECT_FALSE(DecodeBrushTipTag(0).has_value());
    EXPECT_FALSE(DecodeBrushTipTag((3u << 28) + (2u << 16) + 2u).has_value());
}

TEST(BrushTipTest, CaptionNamesShapeAndSize)
{
    InitializeTextResources(QStringLiteral("/nonexistent-language-folder/"));
    EXPECT_EQ(BrushTipCaption({BtOval, 7, 3}), QStringLiteral("Round 7x3"));
    EXPECT_EQ(BrushTipCaption({BtRectangle, 2, 2}), QStringLiteral("Square 2x2"));
}

TEST(BrushTipTest, GlyphScalesLargeTipsKeepingTheirAspectAndCentresThem)
{
    struct TCase
    {
        TBrushTip tip;
        int glyph;
        QRect expected;
    };
    const TCase cases[] = {
        {{BtOval, 100, 10}, 23, QRect(0, 10, 23, 2)},  // 10 / 100 x 23 = 2.3
        {{BtOval, 10, 100}, 23, QRect(10, 0, 2, 23)},  // the taller side takes the width
        {{BtRectangle, 1000, 1}, 16, QRect(0, 7, 16, 1)}, // never thinner than a pixel
        {{BtOval, 7, 3}, 16, QRect(4, 6, 7, 3)},        // fits: centred at its size
        {{BtRectangle, 1, 1}, 23, QRect(11, 11, 1, 1)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(BrushTipCaption(c.tip).toStdString());
        EXPECT_EQ(BrushTipGlyphRect(c.glyph, c.glyph, c.tip), c.expected);
        const QImage glyph = DrawBrushTipGlyph(c.glyph, c.glyph, c.tip, Qt::black);
        EXPECT_EQ(glyph.size(), QSize(c.glyph, c.glyph));
        EXPECT_TRUE(c.expected.contains(DrawnArea(glyph)));
        EXPECT_EQ(DrawnArea(glyph).height(), c.expected.height());
    }
}

TEST(BrushTipTest, RoundGlyphsAreOvalsAndSquareOnesFilled)
{
    const QImage round = DrawBrushTipGlyph(16, 16, {BtOval, 15, 15}, Qt::black);
    const QImage square = DrawBrushTipGlyph(16, 16, {BtRectangle, 15, 15}, Qt::black);
    // The corner of the tip's area: outside an oval, inside a square.
    EXPECT_EQ(round.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(square.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(round.pixelColor(7, 7), QColor(Qt::black));
    EXPECT_EQ(square.pixelColor(15, 15).alpha(), 0);
}
