/*
 * Grabs two equal line edits, one under the caching style and one under plain Fusion, and compares
 * their pictures. A counting style beneath the cache shows how often the frame is really painted.
 */
#include "ui/controls/cached_frame_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <memory>

#include "support/image_difference.h"

namespace {

// Fusion, counting the line-edit frames it draws.
class TCountingStyle : public QProxyStyle
{
public:
    TCountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    // Mutable because drawPrimitive is const.
    mutable int frames = 0;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_PanelLineEdit)
            ++frames;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

TEST(CachedFrameStyleTest, DrawsTheFrameOnceForManyTextsAndLooksLikeTheStyleUnderneath)
{
    auto* counting = new TCountingStyle;
    TCachedFrameStyle cached(counting);
    // setStyle does not take ownership, so both styles are declared before the edits and outlive
    // them.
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
        EXPECT_LE(LargestChannelDifference(shown, plain.grab().toImage()), 1) << text;
    }
    // Three grabs with three texts share one frame; the plain edit has its own Fusion and adds
    // nothing to the count.
    EXPECT_EQ(counting->frames, 1);

    edit.resize(140, 24);
    plain.resize(140, 24);
    // Size and state change together before the next grab, so one more frame is expected, not two.
    edit.setEnabled(false);
    plain.setEnabled(false);
    EXPECT_LE(LargestChannelDifference(edit.grab().toImage(), plain.grab().toImage()), 1);
    EXPECT_EQ(counting->frames, 2) << "a new size and state draw the frame again";
}

} // namespace
