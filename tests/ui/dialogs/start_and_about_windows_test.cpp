// The intro, the start-up tips and the about box.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include "core/language.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "ui/dialogs/dlg_about_box.h"
#include "ui/dialogs/dlg_intro.h"
#include "ui/dialogs/dlg_startup_tips.h"

namespace {

// Columns of the masked picture, left to right: how many pixels of each
// 16-pixel column show the logo, counted from the column's right edge.
std::vector<int> RevealedWidths(const TDlgIntro& intro)
{
    // Reads a single row, y = 40, which is enough because the wipe uncovers whole vertical strips.
    // Each column is scanned from its right edge to the first pixel in the key colour, so the logo
    // itself must not have that colour in this row.
    const QImage& masked = intro.maskedPicture();
    std::vector<int> widths;
    for (int left = 0; left < masked.width(); left += TDlgIntro::ColumnWidth) {
        int width = 0;
        for (int x = left + TDlgIntro::ColumnWidth - 1; x >= left; --x) {
            if (masked.pixel(x, 40) == TDlgIntro::ColorKey)
                break;
            ++width;
        }
        widths.push_back(width);
    }
    return widths;
}

// Both pictures are converted to the same format first, because images of different formats do not
// compare as equal even when they look the same.
bool FullyRevealed(const TDlgIntro& intro)
{
    return intro.maskedPicture().convertToFormat(QImage::Format_RGB32) ==
           intro.logo().convertToFormat(QImage::Format_RGB32);
}

// After step n, column i (from 0) shows 3 * (n - 1) - i pixels, kept between 0 and 16. Each step
// thus adds three pixels to a column under way, and every column runs one pixel behind its left
// neighbour.
TEST(IntroWindow, DoublesOnWideScreensAndWipesEachColumnInFromItsRightEdge)
{
    for (const auto& [screenWidth, size] : {std::pair{1920, QSize(960, 172)}, std::pair{1280, QSize(480, 86)}}) {
        TDlgIntro intro(screenWidth);
        EXPECT_EQ(intro.size(), size) << screenWidth;
        // IntroWindow() gives the intro that currently exists; the destructor clears it, which is
        // why it is null after the loop.
        EXPECT_EQ(IntroWindow(), &intro);
    }
    EXPECT_EQ(IntroWindow(), nullptr);

    TDlgIntro intro(1280);
    intro.wipeStep();
    // The first step reveals nothing yet: 3 * 0 - i is not above zero for any of the 30 columns
    // (480 / 16).
    EXPECT_EQ(RevealedWidths(intro), std::vector<int>(30, 0));
    intro.wipeStep();
    std::vector<int> expected(30, 0);
    expected[0] = 3;
    expected[1] = 2;
    expected[2] = 1;
    EXPECT_EQ(RevealedWidths(intro), expected);
    intro.wipeStep();
    expected[0] = 6;
    expected[1] = 5;
    expected[2] = 4;
    expected[3] = 3;
    expected[4] = 2;
    expected[5] = 1;
    EXPECT_EQ(RevealedWidths(intro), expected);
    // (30 columns + 16) / 3 steps reveal the whole logo.
    for (int step = 3; step < 16; ++step)
        intro.wipeStep();
    // Three steps above and thirteen in the loop make sixteen. The last column then shows 3 * 15 -
    // 29 = 16 pixels, its full width, so one step fewer would not be enough.
    EXPECT_TRUE(FullyRevealed(intro));
    EXPECT_EQ(intro.mask(), QRegion(intro.rect()));
}

TEST(IntroWindow, StaysUntilTheProgramIsReadyThenWipesOutAndFreesItself)
{
    // Outlives the test: the intro asks it until it is gone.
    auto ready = std::make_shared<bool>(false);
    // Created with new and never deleted here, because the intro frees itself when it has wiped
    // out. The QPointer turns null at that moment, which is what the test waits for.
    QPointer<TDlgIntro> intro = new TDlgIntro(1280);
    intro->start([ready] { return *ready; });
    // Full reveal alone is not enough: the wipe must also have stopped, so that the intro is at
    // rest and waiting for the program.
    ASSERT_TRUE(QTest::qWaitFor([&] { return FullyRevealed(*intro) && !intro->wiping(); }, 5000));
    EXPECT_EQ(intro->mask(), QRegion(intro->rect())) << "the whole logo shows";
    // Long enough to run the event loop for a while, so an intro that did not ask whether the
    // program is ready would start to leave here.
    QTest::qWait(300);
    EXPECT_TRUE(intro->isVisible()) << "not ready yet";
    *ready = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return intro.isNull(); }, 5000));
    EXPECT_EQ(IntroWindow(), nullptr);
}

TEST(IntroWindow, AClickWhileWipingInClosesItAtOnce)
{
    QPointer<TDlgIntro> intro = new TDlgIntro(1280);
    // This intro is never told that the program is ready, so only the click can close it.
    intro->start([] { return false; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return intro->isVisible(); }, 5000));
    // Makes sure the click comes during the wipe and not after it, which would be a different
    // case.
    ASSERT_TRUE(intro->wiping());
    QTest::mouseClick(intro.data(), Qt::LeftButton, {}, QPoint(20, 40));
    // The intro stops being the current one within the click itself, while the object may live on
    // until the event loop frees it. That is why the next line waits.
    EXPECT_EQ(IntroWindow(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return intro.isNull(); }, 2000));
}

class StartupTipsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        InitializeTextResources(folder.path());
        // The preferences are global and the tests change this one, so every test has to start
        // from a known value.
        Preferences.showStartupTips = true;
    }
    void TearDown() override
    {
        TearDownLanguage();
        TearDownTextResources();
    }
    QTemporaryDir folder;
};

// The list counts from 0 and the text keys from 1, and tip32 is left out. Index 30 is therefore
// tip31, but index 31 is already tip33, and the last index, 49, is tip51.
TEST_F(StartupTipsTest, FiftyTipsWithoutTheThirtySecondAndNextWrapsToTheFirst)
{
    TDlgStartupTips tips;
    ASSERT_EQ(tips.tips().size(), 50);
    EXPECT_EQ(tips.tips().at(30), GetText(QStringLiteral("STRING_CONST.tips.tip31")));
    EXPECT_EQ(tips.tips().at(31), GetText(QStringLiteral("STRING_CONST.tips.tip33")));
    EXPECT_FALSE(tips.tips().contains(GetText(QStringLiteral("STRING_CONST.tips.tip32"))));

    tips.show();
    // The tip is chosen at random, so the text is compared with whichever index the dialog
    // reports.
    EXPECT_EQ(tips.LabelText->text(), tips.tips().at(tips.tipIdx())) << "a tip at random on show";
    // Starts at the last tip, so the first press has to wrap to index 0. The tenth press then
    // reaches index 9, which is tip10.
    tips.showTip(49);
    for (int press = 1; press <= 10; ++press) {
        tips.BtnNextTip->click();
        EXPECT_EQ(tips.tipIdx(), press - 1);
    }
    EXPECT_EQ(tips.LabelText->text(), GetText(QStringLiteral("STRING_CONST.tips.tip10")));
}

// The preference starts as true, so false comes first: each round then has to change the stored
// value, and neither can pass because nothing was written.
TEST_F(StartupTipsTest, ClosingStoresTheShowAtStartTick)
{
    for (const bool tick : {false, true}) {
        TDlgStartupTips tips;
        tips.show();
        tips.CheckBoxShowAtStart->setChecked(tick);
        tips.CloseBtn->click();
        EXPECT_EQ(tips.result(), int(QDialog::Accepted));
        EXPECT_EQ(Preferences.showStartupTips, tick);
    }
    Preferences.showStartupTips = false;
    // With the preference off, the start-up call returns false and opens no dialog.
    EXPECT_FALSE(TDlgStartupTips::showOnStartup(nullptr));
}

// The about pictures in a folder of their own: an 840 x 512 background in
// one colour with the see-through grey at its top-left corner, a screen of
// 4 x 3 pixels with alpha levels 255, 128 and 0 by row, and a text of 4 x 6
// pixels whose index 1 is white, 0 no text.
class AboutBoxTest : public ::testing::Test
{
protected:
    // The background colour, with red 0x10, green 0x20 and blue 0x30. The three channels differ,
    // so mixed-up channels would show in the blending test.
    static constexpr QRgb Back = 0xFF102030u;

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QImage background(840, 512, QImage::Format_RGB32);
        background.fill(Back);
        // Only this one pixel has the key colour, so its neighbour at (1, 0) can show that the
        // mask cuts out nothing more.
        background.setPixel(0, 0, TDlgAboutBox::ColorKey);
        ASSERT_TRUE(background.save(path(TDlgAboutBox::BackgroundFile)));
        QImage alpha(4, 3, QImage::Format_Grayscale8);
        for (int y = 0; y < 3; ++y)
            alpha.scanLine(y)[0] = alpha.scanLine(y)[1] = alpha.scanLine(y)[2] = alpha.scanLine(y)[3] =
                static_cast<uchar>(y == 0 ? 255 : y == 1 ? 128 : 0);
        ASSERT_TRUE(alpha.save(path(TDlgAboutBox::ScreenAlphaFile)));
        QImage text(4, 6, QImage::Format_Indexed8);
        // The colour table has to be set before the pixels, because setPixel takes an index here
        // and refuses one that is not in the table.
        text.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        text.fill(0);
        // Rows 1 and 2 of the text are white at x = 1.
        text.setPixel(1, 1, 1);
        text.setPixel(1, 2, 1);
        ASSERT_TRUE(text.save(path(TDlgAboutBox::ScrollTextFile)));
    }
    QString path(const char* file) const { return folder.filePath(QString::fromLatin1(file)); }
    // Reads a pixel of the scroll screen in coordinates that start at the screen's own top-left
    // corner.
    static QRgb ScreenPixel(const TDlgAboutBox& box, int x, int y)
    {
        return box.backgroundBitmap().pixel(TDlgAboutBox::ScreenLeft + x, TDlgAboutBox::ScreenTop + y);
    }

    QTemporaryDir folder;
};

TEST_F(AboutBoxTest, TheCreditsBlendThroughTheScreenAlphaAndScrollToTheirEnd)
{
    TDlgAboutBox box(nullptr, folder.path(), 1000);
    ASSERT_EQ(box.errorText(), QString());
    box.show();
    EXPECT_FALSE(box.labelVersion->text().isEmpty());
    // The grey of the picture is see-through.
    EXPECT_FALSE(box.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(box.mask().contains(QPoint(1, 0)));
    EXPECT_TRUE(box.mask().contains(QPoint(839, 511)));
    // scrollY 0: text row 1 (white) lies on screen row 1, alpha 128.
    EXPECT_EQ(ScreenPixel(box, 1, 0), Back);
    // Alpha 128 mixes white with the background in each channel, and the added 127 rounds to the
    // nearest value. For red this is (32640 + 2032 + 127) / 255 = 136; green gives 144 and blue
    // 152.
    EXPECT_EQ(ScreenPixel(box, 1, 1), qRgb((255 * 128 + 0x10 * 127 + 127) / 255, (255 * 128 + 0x20 * 127 + 127) / 255,
                                           (255 * 128 + 0x30 * 127 + 127) / 255));
    EXPECT_EQ(ScreenPixel(box, 1, 2), Back) << "alpha 0 hides row 2";
    EXPECT_EQ(ScreenPixel(box, 0, 1), Back);
    EXPECT_TRUE(box.scrollStep());
    // scrollY 1: text row 1 on screen row 0, at full alpha.
    EXPECT_TRUE(box.scrollStep());
    EXPECT_EQ(ScreenPixel(box, 1, 0), qRgb(255, 255, 255));
    // The text's end (6 rows) is on a 3-row screen at scrollY 2.
    EXPECT_EQ(box.scrollY(), 2);
    // The return value tells whether scrolling goes on. At the end the step returns false and
    // leaves scrollY at 2, so further calls do no harm.
    EXPECT_FALSE(box.scrollStep());
    EXPECT_EQ(box.scrollY(), 2);
    // At scrollY 2 the white text row 2 lies on screen row 0 at full alpha, and the empty row 3
    // lies on screen row 1, where the plain background is back.
    EXPECT_EQ(ScreenPixel(box, 1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(ScreenPixel(box, 1, 1), Back);
}

// With two pictures gone, the message names the alpha picture: it is loaded before the text, and
// the later failure must not replace the first.
TEST_F(AboutBoxTest, AMissingCreditsPictureIsShownAndNothingScrolls)
{
    ASSERT_TRUE(QFile::remove(path(TDlgAboutBox::ScrollTextFile)));
    ASSERT_TRUE(QFile::remove(path(TDlgAboutBox::ScreenAlphaFile)));
    TDlgAboutBox box(nullptr, folder.path(), 1000);
    EXPECT_TRUE(box.errorText().startsWith(QLatin1String(TDlgAboutBox::ScreenAlphaFile))) << "the first error stays";
    box.show();
    // Waits past the time at which scrolling would normally start, otherwise scrolling() would be
    // false for the wrong reason.
    QTest::qWait(TDlgAboutBox::ScrollStartDelayMs + 300);
    EXPECT_FALSE(box.scrolling());
    EXPECT_EQ(box.scrollY(), 0);
    // A click still closes it.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(400, 100));
    EXPECT_FALSE(box.isVisible());
}

// A screen height of 1080 doubles the box and 1060 does not, although 1024 rows would fit there as
// well. The box needs some room to spare.
TEST_F(AboutBoxTest, DoublesOnHighScreensAndTheLinkIsItsInclusiveRectangle)
{
    EXPECT_EQ(TDlgAboutBox(nullptr, folder.path(), 1080).size(), QSize(1680, 1024));
    EXPECT_EQ(TDlgAboutBox(nullptr, folder.path(), 1060).size(), QSize(840, 512));
    // The link covers x from 20 to 190 and y from 480 to 500, edges included. Two opposite corners
    // lie inside, and each of the last four points is just one pixel beyond a different side.
    const struct
    {
        int x, y;
        bool link;
    } points[] = {{20, 480, true}, {190, 500, true}, {100, 490, true}, {19, 480, false},
                  {191, 500, false}, {100, 479, false}, {100, 501, false}};
    for (const auto& point : points)
        EXPECT_EQ(TDlgAboutBox::isOverLink(point.x, point.y), point.link) << point.x << "," << point.y;
}

// The program's version text is far longer than the design's "Version x":
// at every scale it shows whole and ends inside the picture's frame, and a
// small available area (a large scale factor) shrinks the whole box.
TEST_F(AboutBoxTest, TheVersionShowsWholeInsideTheFrameAtEveryScale)
{
    // An empty available size sets no limit. Otherwise the tighter side decides the scale: 800 x
    // 487 is limited by its height, 840 * 487 / 512 = 799, while 800 x 500 is limited by its
    // width, 512 * 800 / 840 = 488. Both are rounded to the nearest pixel.
    const struct
    {
        int32_t screenHeight;
        QSize available;
        QSize size;
    } cases[] = {{1000, {}, {840, 512}}, {1080, {1920, 1040}, {1680, 1024}}, {1080, {800, 487}, {799, 487}},
                 {1000, {800, 500}, {800, 488}}};
    for (const auto& c : cases) {
        TDlgAboutBox box(nullptr, folder.path(), c.screenHeight, c.available);
        box.show();
        const QString context = QStringLiteral("screen %1, available %2 x %3")
                                    .arg(c.screenHeight)
                                    .arg(c.available.width())
                                    .arg(c.available.height());
        EXPECT_EQ(box.size(), c.size) << context.toStdString();
        const QLabel* version = box.labelVersion;
        // A short text would fit anywhere, and the checks below would then prove nothing.
        ASSERT_GT(version->text().size(), 9) << "the test needs a version longer than the design's";
        const QRect shown = version->geometry();
        // The label must be at least as wide as its text in the font it really uses, or the end of
        // the version would be cut off.
        EXPECT_GE(shown.width(), version->fontMetrics().horizontalAdvance(version->text())) << context.toStdString();
        // The design positions are given for the unscaled picture, so they are multiplied by the
        // scale the box really got, taken from its width.
        const double scale = double(box.width()) / TDlgAboutBox::ClientWidth;
        EXPECT_LE(shown.right(), TDlgAboutBox::VersionRight * scale) << context.toStdString();
        EXPECT_LE(shown.bottom(), box.height()) << context.toStdString();
        EXPECT_GE(shown.left(), TDlgAboutBox::ScreenRight * scale) << "clear of the scroll screen; "
                                                                   << context.toStdString();
    }
}

} // namespace
