/*
 * Tests the colour helpers without opening a dialog: a palette picker and a colour editor are
 * installed as callbacks that record what they are given and return a prepared answer. The helpers
 * write back through a reference and report success separately, so the tests look at both.
 * TearDown removes the callbacks, which capture local variables of the test.
 */
#include "ui/common/color_dialog_util.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPoint>
#include <QWidget>

#include <optional>

namespace {

// Puts the default dialogs back after each test.
class ColorDialogUtilTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SetPaletteEntryPicker({});
        SetColorEditor({});
    }
};

TEST_F(ColorDialogUtilTest, PaletteEntryIsPickedUnderTheSwatch)
{
    QWidget window;
    window.setGeometry(100, 80, 200, 100);
    QWidget swatch(&window);
    swatch.setGeometry(20, 30, 40, 16);
    window.show();
    TRGBTable8 palette{};
    palette[7] = TRGBTableEntry{1, 2, 3, 0};

    uint8_t index = 7;
    // Without a picker the call fails at once and leaves the index as it was.
    EXPECT_FALSE(TColorDialogUtil::selectColorPaletteEntry(&swatch, palette, index)) << "no picker installed";
    EXPECT_EQ(index, 7);

    QPoint shownAt;
    uint8_t offered = 0;
    std::optional<uint8_t> answer = 42;
    SetPaletteEntryPicker([&](QWidget*, const QPoint& topLeft, const TRGBTable8& shown, uint8_t& pick) {
        shownAt = topLeft;
        offered = pick;
        EXPECT_EQ(shown[7].blue, 3);
        pick = 99; // a cancelled picker may leave anything here
        if (!answer)
            return false;
        pick = *answer;
        return true;
    });
    EXPECT_TRUE(TColorDialogUtil::selectColorPaletteEntry(&swatch, palette, index));
    EXPECT_EQ(index, 42);
    EXPECT_EQ(offered, 7);
    // The swatch is 16 high, so this point is its lower left corner, turned into screen
    // coordinates.
    EXPECT_EQ(shownAt, swatch.mapToGlobal(QPoint(0, 16)));

    answer.reset();
    EXPECT_FALSE(TColorDialogUtil::selectColorPaletteEntry(&swatch, palette, index));
    EXPECT_EQ(index, 42) << "cancelling keeps the index";
}

TEST_F(ColorDialogUtilTest, SelectColorReportsOnlyARealChange)
{
    struct TCase
    {
        std::optional<uint32_t> chosen;
        bool changed;
        uint32_t result;
    };
    // 0xFF102030 differs from the start colour only in its top byte, which does not count as a
    // change and is not written back.
    for (const TCase& c : {TCase{std::nullopt, false, 0x102030}, TCase{0x102030, false, 0x102030},
                           TCase{0xFF102030, false, 0x102030}, TCase{0xA0B0C0, true, 0xA0B0C0}}) {
        uint32_t edited = 0;
        QString key;
        SetColorEditor([&](QWidget*, uint32_t rgb, const QString& picksKey) {
            edited = rgb;
            key = picksKey;
            return c.chosen;
        });
        uint32_t color = 0x102030;
        EXPECT_EQ(TColorDialogUtil::selectColor(color), c.changed);
        EXPECT_EQ(color, c.result);
        EXPECT_EQ(edited, 0x102030u);
        EXPECT_EQ(key, QStringLiteral("colorEdit.picks.general"));
    }
}

TEST_F(ColorDialogUtilTest, SwatchAndLabelShowTheColourAndItsValue)
{
    QWidget swatch;
    QLabel label;
    TColorDialogUtil::printColor(&swatch, &label, 0x0A0BFC);
    // Read as red, green, blue from the high byte down, and padded to six digits so the leading
    // zero stays.
    EXPECT_EQ(label.text(), QStringLiteral("0A0BFC"));
    EXPECT_EQ(swatch.palette().color(QPalette::Window), QColor(0x0A, 0x0B, 0xFC));

    TRGBTable8 palette{};
    // Red is the first field, so 0xC8 becomes the red of the colour below. The label shows the
    // index 200 instead of the colour value.
    palette[200] = TRGBTableEntry{0xC8, 0x10, 0x01, 0};
    TColorDialogUtil::printColorIndexed(&swatch, &label, palette, 200);
    EXPECT_EQ(label.text(), QStringLiteral("200"));
    EXPECT_EQ(swatch.palette().color(QPalette::Window), QColor(0xC8, 0x10, 0x01));
}

} // namespace
