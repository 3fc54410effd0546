#include <gtest/gtest.h>

#include <QColor>
#include <QLabel>
#include <QPushButton>

#include "base/pixel_types.h"
#include "model/imaging/bitmap_statistics.h"
#include "model/project/project.h"
#include "ui/dialogs/dlg_color_import.h"

namespace {

// The text colour a counter label's style sheet gives it.
QColor StyleColor(const QLabel* label)
{
    const QString style = label->styleSheet();
    const qsizetype start = style.indexOf(QStringLiteral("color:"));
    if (start < 0)
        return {};
    const qsizetype end = style.indexOf(QLatin1Char(';'), start);
    return QColor::fromString(style.mid(start + 6, end - start - 6).trimmed());
}

TEST(ColorImportDialogTest, LeftCounterIsGreenOrangeOrRedByWhatIsLeft)
{
    // A plain 8 x 8 project uses its colour 0 only; the import brings red and
    // a green transparent colour, neither in the project's palette.
    TProject project;
    ASSERT_TRUE(project.setSize(8, 8, 1));
    TDlgColorImport dialog(nullptr, project);
    TRGBTable8 colors{};
    colors[1] = {201, 3, 5, 0};
    colors[2] = {7, 203, 9, 0};
    TIntArray8 counts{};
    counts[1] = 4;
    counts[2] = 2;
    TBitmapStatistics use;
    use.setColorCounts(counts);
    use.setTransparentColor(2);
    dialog.prepare(colors, use);
    dialog.show();

    EXPECT_EQ(dialog.labelColorsLost->text(), QStringLiteral("2"));
    EXPECT_EQ(StyleColor(dialog.labelColorsLost), QColor(Qt::red));

    // A click places the first colour still left: red; the transparent one comes last.
    dialog.clickSlot(100, false);
    EXPECT_EQ(dialog.finalRgbTable()[100], colors[1]);
    EXPECT_EQ(dialog.labelColorsLost->text(), QStringLiteral("1"));
    EXPECT_EQ(StyleColor(dialog.labelColorsLost), QColor(255, 128, 39));
    EXPECT_EQ(StyleColor(dialog.labelLostColorsHeader), QColor(255, 128, 39));

    // Taken back with the right button, red is left again.
    dialog.clickSlot(100, true);
    EXPECT_EQ(StyleColor(dialog.labelColorsLost), QColor(Qt::red));

    dialog.btnAuto->click();
    EXPECT_EQ(dialog.labelColorsLost->text(), QStringLiteral("0"));
    const QColor none = StyleColor(dialog.labelColorsLost);
    EXPECT_TRUE(none.green() > 0 && none.red() == 0 && none.blue() == 0) << none.name().toStdString();
    EXPECT_EQ(dialog.labelColorsToAdd->text(), QStringLiteral("2"));
}

} // namespace
