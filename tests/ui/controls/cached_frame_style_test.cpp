#include "ui/controls/cached_frame_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Fusion, counting the line-edit frames it draws.
class TCountingStyle : public QProxyStyle
{
public:
    TCountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    mutable int frames = 0;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_PanelLineEdit)
            ++frames;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

// The largest difference of one channel between two pictures of one size.
int LargestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

TEST(CachedFrameStyleTest, DrawsTheFrameOnceForManyTextsAndLooksLikeTheStyleUnderneath)
{
    auto* counting = new TCountingStyle;
    TCachedFrameStyle cached(counting);
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QLineEdit edit(QStringLiteral("FF0000"));
    QLineEdit plain(QStringLiteral("FF0000"));
    edit.setStyle(&cached);
    plain.setStyle(fusion.get());
    for (QLineEdit* line : {&edit, &plain})
        line->resize(120, 24);

    for (const char* text : {"FF0000", "FF0100", "FF0200"}) {
        edit.setText(QString::fromLatin1(text));
        plain.setText(QString::fromLatin1(text));
        const QImage shown = edit.grab().toImage();
        ASSERT_EQ(shown.size(), plain.grab().toImage().size());
        EXPECT_LE(LargestDifference(shown, plain.grab().toImage()), 1) << text;
    }
    EXPECT_EQ(counting->frames, 1);

    edit.resize(140, 24);
    plain.resize(140, 24);
    edit.setEnabled(false);
    plain.setEnabled(false);
    EXPECT_LE(LargestDifference(edit.grab().toImage(), plain.grab().toImage()), 1);
    EXPECT_EQ(counting->frames, 2) << "a new size and state draw the frame again";
}

} // namespace
