/*
 * Sends mouse events to the palette pop-up and checks what a release picks, what the status line
 * says and which cursor is shown. Points are translated to entries by a 16 x 16 grid of 16 px
 * cells, so the tests mostly probe cell borders and points just outside.
 */
#include "ui/dialogs/dlg_basic_color_palette.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/message_dialog_types.h"
#include "core/settings_store.h"
#include "platform/gui/cursor_table.h"

namespace {

class BasicColorPaletteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FConfig.isValid());
        TSettingsStore::setRootFolder(FConfig.path());
        // Red rises and green falls with the index, so each entry differs and a wrong index shows
        // in the text: entry 18 is 18, 237, 16.
        for (int i = 0; i < 256; ++i)
            popup.palette[static_cast<size_t>(i)] =
                TRGBTableEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 0x10, 0};
        popup.move(40, 50);
        popup.show();
    }
    void TearDown() override
    {
        popup.hide();
        TSettingsStore::setRootFolder(QString());
    }

    // A mouse event at a point of the pop-up (outside it too).
    void mouse(QEvent::Type type, QPoint at)
    {
        // On a release the button is the cause of the event but no longer counts as held, as in a
        // real release.
        QMouseEvent event(type, at, popup.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&popup, &event);
    }

    TDlgBasicColorPalette popup;

private:
    QTemporaryDir FConfig;
};

TEST_F(BasicColorPaletteTest, ReleaseOnTheGridPicksItsEntryAndAnywhereElseCancels)
{
    struct Case
    {
        QPoint at;
        int expectedResult;
        int expectedIndex;
    };
    // The index is y / 16 * 16 + x / 16: 17, 0 gives 1 and 0, 16 gives 16. The last pixel, 255,
    // 255, gives 255, while 256 is already outside. An expected index of -1 means colorIndex must
    // keep its old value.
    const Case cases[] = {
        {{0, 0}, mrOk, 0},        {{17, 0}, mrOk, 1},      {{0, 16}, mrOk, 16},
        {{255, 255}, mrOk, 255},  {{256, 10}, mrCancel, -1}, {{10, 256}, mrCancel, -1},
        {{10, 262}, mrCancel, -1}, {{-1, 10}, mrCancel, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        popup.colorIndex = 77;
        // A release closes the pop-up whether it picks or cancels, so each case shows it again.
        popup.show();
        mouse(QEvent::MouseButtonRelease, c.at);
        EXPECT_FALSE(popup.isVisible());
        EXPECT_EQ(popup.result(), c.expectedResult);
        EXPECT_EQ(popup.colorIndex, c.expectedIndex < 0 ? 77 : c.expectedIndex);
    }
}

TEST_F(BasicColorPaletteTest, StatusLineNamesTheEntryUnderTheMouse)
{
    EXPECT_EQ(popup.height(), 260 + popup.LabelColorIdx->height());
    mouse(QEvent::MouseMove, {33, 16});
    // Column 33 / 16 = 2 and row 16 / 16 = 1 give entry 1 * 16 + 2 = 18. In hex its parts are 12,
    // ED and 10.
    EXPECT_EQ(popup.LabelColorIdx->text(), QStringLiteral("18/18,237,16 #12ED10"));
    mouse(QEvent::MouseMove, {33, 258});
    EXPECT_EQ(popup.LabelColorIdx->text(), QStringLiteral("---"));
    mouse(QEvent::MouseMove, {300, 16});
    EXPECT_EQ(popup.LabelColorIdx->text(), QStringLiteral("---"));
}

} // namespace

namespace {

TEST(BasicColorPaletteCursor, ThePopUpShowsTheProgramsPickingCursor)
{
    // Registered before the pop-up is made, as the test only constructs it and never shows it.
    RegisterProgramCursor(28, QCursor(Qt::PointingHandCursor));
    const TDlgBasicColorPalette popup;
    EXPECT_EQ(popup.cursor().shape(), Qt::PointingHandCursor);
    // The cursor table is shared by the whole program, so it is emptied for the tests that follow.
    ClearProgramCursors();
}

} // namespace
