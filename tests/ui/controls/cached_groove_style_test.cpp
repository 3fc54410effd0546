/*
 * Sets the same values on two scroll bars, one under the caching style and one under plain Fusion,
 * and compares their pictures. The counting style beneath the cache tells how often a groove is
 * really painted.
 */
#include "ui/controls/cached_groove_style.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <memory>

#include "support/image_difference.h"

namespace {

// Fusion, counting the scroll bars it draws in full.
class TCountingStyle : public QProxyStyle
{
public:
    TCountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    mutable int grooves = 0;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        // A call that asks for other parts without the groove is passed on but not counted.
        if (control == CC_ScrollBar && (option->subControls & SC_ScrollBarGroove))
            ++grooves;
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
};

TEST(CachedGrooveStyleTest, DrawsTheGrooveOnceForManyValuesAndLooksLikeTheStyleUnderneath)
{
    auto* counting = new TCountingStyle;
    TCachedGrooveStyle cached(counting);
    // Declared before the bars, which do not own their styles, so that it outlives them.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QScrollBar bar(Qt::Horizontal);
    QScrollBar plain(Qt::Horizontal);
    bar.setStyle(&cached);
    plain.setStyle(fusion.get());
    for (QScrollBar* each : {&bar, &plain}) {
        each->setRange(0, 255);
        each->resize(200, 16);
    }
    // The ends put the slider against the buttons.
    for (int value : {1, 2, 100, 0, 255}) {
        bar.setValue(value);
        plain.setValue(value);
        EXPECT_LE(LargestChannelDifference(bar.grab().toImage(), plain.grab().toImage()), 1) << value;
    }
    // Values 1, 2 and 100 share the first groove; 0 and 255 add one each.
    EXPECT_EQ(counting->grooves, 3) << "drawn again only for the two ends";

    bar.setEnabled(false);
    plain.setEnabled(false);
    bar.setValue(50);
    plain.setValue(50);
    // The disabled state is checked by its looks alone, with no demand on the count.
    EXPECT_LE(LargestChannelDifference(bar.grab().toImage(), plain.grab().toImage()), 1);
}

} // namespace
