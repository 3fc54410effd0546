// The time-line strip: its geometry and hit test, what it paints, clicks
// that navigate and select, and frame drags that move or copy as one step.

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/time_line.h"
#include "support/layer_tree_fixture.h"
#include "ui/panels/frame_number_glyphs.h"
#include "ui/panels/frame_time_line.h"
#include "ui/panels/time_line_layout.h"

namespace {

// --- Geometry ----------------------------------------------------------------------------------

TEST(TimeLineLayoutTest, SizesScaleWithTheHeightAndBoxesShareTheirBorders)
{
    // Height 28 is the base size. Height 56 doubles it to 64 x 44 with padding 6, while height 20
    // gives the same sizes as 28, so a low strip does not shrink its boxes. At 42 the factor is
    // 1.5: the width 32 becomes 48, and the padding 3 * 1.5 = 4.5 comes out as 4.
    struct TCase
    {
        int height;
        int boxWidth;
        int boxHeight;
        int topPadding;
    };
    for (const TCase& c : {TCase{20, 32, 22, 3}, TCase{28, 32, 22, 3}, TCase{56, 64, 44, 6}, TCase{42, 48, 33, 4}}) {
        TTimeLineLayout layout;
        // The arguments are strip width, strip height, frame count and first shown frame; the last
        // two have no influence on the box sizes checked here.
        layout.calculate(400, c.height, 100, 1);
        EXPECT_EQ(layout.frameBoxWidth, c.boxWidth) << c.height;
        EXPECT_EQ(layout.frameBoxHeight, c.boxHeight) << c.height;
        EXPECT_EQ(layout.topPadding, c.topPadding) << c.height;
    }
    TTimeLineLayout layout;
    // (1600 - 8) div 30 boxes fit; fewer are drawn near the end.
    layout.calculate(1600, 28, 9999, 1);
    EXPECT_EQ(layout.maxFrameCount, 53);
    EXPECT_EQ(layout.numFrameBoxes, 53);
    // Frames 9990 to 9999 are 10 boxes although 53 would fit, so numFrameBoxes can be smaller than
    // maxFrameCount.
    layout.calculate(1600, 28, 9999, 9990);
    EXPECT_EQ(layout.numFrameBoxes, 10);
    // Frame 9991 is the second shown box: 4 pixels of left padding plus one step of 30 gives x =
    // 34. The step is 2 less than the box width of 32, which is how neighbours come to share a
    // border.
    EXPECT_EQ(layout.frameBoxRect(9991), QRect(34, 3, 32, 22));
}

TEST(TimeLineLayoutTest, HitTestTruncatesTowardZeroAndKeepsToTheFrames)
{
    TTimeLineLayout layout;
    // Frames 5 to 12 fill 8 boxes although (400 - 8) div 30 = 13 would fit, so there is empty room
    // on the right for the cases that hit beyond the last frame.
    layout.calculate(400, 28, 12, 5);
    struct TCase
    {
        int x;
        bool afterLast;
        int frame;
    };
    // The expected frame is 5 + (x - 4) div 30, clamped to the frames that exist. For x = 34 that
    // is 5 + 1 = 6, for -26 it is 5 - 1 = 4, and -500 gives -11, which is raised to 1. At x = 400
    // the sum is 18; it is cut to 12, or to 13 when the place after the last frame counts as a
    // target. That flag leaves a hit on a real box alone: 214 gives 5 + 7 = 12 either way.
    const TCase cases[] = {
        {4, false, 5},    {33, false, 5},  {34, false, 6},
        // Left of the first box: -1 div 30 is 0 (toward zero), so still the first shown frame.
        {3, false, 5},    {-25, false, 5}, {-26, false, 4},
        {-500, false, 1}, {400, false, 12}, {400, true, 13},
        {214, true, 12},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(layout.frameAtPosition(c.x, c.afterLast), c.frame) << c.x << (c.afterLast ? " after last" : "");
}

// --- Numbers -----------------------------------------------------------------------------------

TEST(FrameNumberGlyphsTest, NumbersLookAsTheFontDrawsTheirTextAndShareOneRunPerColour)
{
    // The same font feeds the glyphs, the metrics and the reference painter. The pictures are
    // compared pixel for pixel, so a different family, size or weight in one of them would break
    // the comparison.
    const QFont font(QStringLiteral("Tahoma"), 8, QFont::Bold);
    TFrameNumberGlyphs glyphs(font);
    ASSERT_TRUE(glyphs.isValid());
    const QFontMetrics metrics(font);
    const auto blank = [] {
        QImage image(200, 20, QImage::Format_RGB32);
        image.fill(Qt::gray);
        return image;
    };
    // Several numbers and both pens queued before one flush, as the strip does it.
    const int numbers[] = {0, 7, 10, 305, 9947, 1234567};
    // One picture gets its numbers from the glyph runs, the other from drawText at the same
    // positions. Both start from the same grey, so a remaining difference comes from how the
    // digits are drawn.
    QImage queued = blank();
    QImage asText = blank();
    QPainter text(&asText);
    text.setFont(font);
    int x = 2;
    for (const int number : numbers) {
        const QString digits = QString::number(number);
        // The glyph width may be fractional while horizontalAdvance returns whole pixels, hence
        // the rounding before the comparison.
        EXPECT_EQ(std::lround(glyphs.width(number)), metrics.horizontalAdvance(digits)) << number;
        // Even numbers are black and odd ones white, so both pens are already mixed in the queue
        // when it is flushed: 0 and 10 go in black, 7, 305, 9947 and 1234567 in white.
        const QColor pen = number % 2 == 0 ? QColor(Qt::black) : QColor(Qt::white);
        // add takes the baseline position, as drawText does, and paints nothing yet; the digits
        // reach the picture in flush.
        glyphs.add(number, QPointF(x, 14), pen);
        text.setPen(pen);
        text.drawText(x, 14, digits);
        x += metrics.horizontalAdvance(digits) + 4;
    }
    text.end();
    QPainter painter(&queued);
    glyphs.flush(painter);
    // If the first flush left its numbers queued, this one would paint them a second time, and
    // blended glyph edges would then differ from the text drawn once.
    glyphs.flush(painter); // the queue is empty now
    painter.end();
    EXPECT_EQ(queued, asText);
}


TEST(FrameNumberGlyphsTest, AKeptNumberBoxIsTheBoxWithItsTextAndLeavesQueuedNumbersQueued)
{
    const QFont font(QStringLiteral("Tahoma"), 8, QFont::Bold);
    TFrameNumberGlyphs glyphs(font);
    ASSERT_TRUE(glyphs.isValid());
    // This number is queued before numberBox is called and flushed after it. A numberBox that used
    // up or dropped the shared queue would leave the last picture of this test plain grey.
    glyphs.add(42, QPointF(2, 14), Qt::black);
    struct TCase
    {
        int number;
        QColor background;
        QColor pen;
    };
    const TCase cases[] = {{7, QColor(200, 200, 200), Qt::black}, {9947, QColor(40, 40, 90), Qt::white}};
    for (const TCase& c : cases) {
        QImage asText(26, 22, QImage::Format_RGB32);
        asText.fill(c.background);
        QPainter text(&asText);
        text.setFont(font);
        text.setPen(c.pen);
        text.drawText(1, 12, QString::number(c.number));
        text.end();
        const QImage& box = glyphs.numberBox(c.number, QSize(26, 22), QPoint(1, 12), c.background, c.pen);
        EXPECT_EQ(box, asText) << c.number;
        // Asked again: the kept picture.
        EXPECT_EQ(&glyphs.numberBox(c.number, QSize(26, 22), QPoint(1, 12), c.background, c.pen), &box);
    }
    QImage queued(40, 20, QImage::Format_RGB32);
    queued.fill(Qt::gray);
    QPainter painter(&queued);
    glyphs.flush(painter);
    painter.end();
    QImage untouched(40, 20, QImage::Format_RGB32);
    untouched.fill(Qt::gray);
    EXPECT_NE(queued, untouched) << "the queued 42 is drawn by the flush";
}


// Each frame carries its original number in its pixels and its delay, so a test can read from the
// project where a frame went after a move, copy or undo. The strip belongs to this derived fixture
// and is therefore destroyed before the members of LayerTreeFixture.
class FrameTimeLineTest : public LayerTreeFixture
{
protected:
    // Frames whose pixel (0, 0) holds their own number, delays 10 x frame.
    TProject& makeFrames(int32_t count)
    {
        TProject& project = makeProject(count);
        for (int32_t frame = 1; frame <= count; ++frame) {
            // The number is stored in one byte, so frames are told apart up to 255; beyond that
            // the values repeat. The tests that read the order back use at most 6 frames.
            pixels(project)->getFrame(fctIndexedColor, frame)->setPixel(0, 0, static_cast<uint8_t>(frame));
            // delays is indexed by the frame number itself, starting at 1, not by a position
            // starting at 0.
            project.delays[static_cast<size_t>(frame)] = static_cast<uint16_t>(10 * frame);
        }
        return project;
    }
    static TFramePlanes* pixels(TProject& project) { return project.layerStack()->layer(0)->framePlanes(); }
    // Reads the stored numbers back in the current frame order. After frames 2 and 3 are moved
    // behind 5 the result is 1, 4, 5, 2, 3, 6.
    static std::vector<int> frameOrder(TProject& project)
    {
        std::vector<int> order;
        for (int32_t frame = 1; frame <= project.getFrameCount(); ++frame)
            order.push_back(pixels(project)->getFrame(fctIndexedColor, frame)->getPixel(0, 0));
        return order;
    }
    static std::vector<int> delays(TProject& project)
    {
        std::vector<int> values;
        for (int32_t frame = 1; frame <= project.getFrameCount(); ++frame)
            values.push_back(project.delays[static_cast<size_t>(frame)]);
        return values;
    }

    // A strip 400 x 28 on the project; a frame asked for becomes active.
    void show(TProject& project)
    {
        strip.resize(400, 28);
        // The strip asks for a frame and the owner activates it; this callback plays the owner.
        // Without it a click would not reach setActiveFrameIndex here. It keeps a reference to the
        // project, so the project has to stay alive as long as the strip can call it.
        strip.frameChangeRequestedCallback = [this, &project](int32_t frame) {
            requested.push_back(frame);
            project.setActiveFrameIndex(frame);
        };
        strip.updateFromProject(&project);
        strip.show();
    }
    // A move with buttons and keys held, as the hand does it.
    void moveTo(const QPoint& position, Qt::MouseButtons buttons = Qt::LeftButton,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The event names no button as its cause, because a move is not a press, and lists the
        // held ones in buttons. Building it by hand lets a test change the modifiers in the middle
        // of a drag, which QTest::mouseMove has no parameter for.
        QMouseEvent move(QEvent::MouseMove, QPointF(position), QPointF(strip.mapToGlobal(position)), Qt::NoButton,
                         buttons, modifiers);
        // sendEvent returns after the strip has handled the move, so its drag state can be checked
        // on the next line.
        QApplication::sendEvent(&strip, &move);
    }
    // The middle of a box (first shown frame 1).
    static QPoint boxCentre(int32_t frame) { return {4 + (frame - 1) * 30 + 16, 14}; }

    TFrameTimeLine strip;
    std::vector<int32_t> requested;
};

TEST_F(FrameTimeLineTest, PaintsActiveSelectedAndKeyFramesWithReadableNumbers)
{
    TProject& project = makeFrames(6);
    project.setActiveFrameIndex(2);
    TTimeLine& timeLine = *project.timeLine();
    // Selection and key frames are set before show, so the first update from the project has to
    // bring them in.
    timeLine.selection().select(4, true);
    // All three colour parts are equal, so the order of red and blue in the number has no effect
    // on the result.
    timeLine.getKeyFrame(5, true)->color = 0x202020; // dark grey
    timeLine.getKeyFrame(6, true)->color = 0xF0F0F0; // light grey
    show(project);
    const QImage& image = strip.image();
    ASSERT_EQ(image.size(), QSize(400, 28));
    const auto at = [&image](int x, int y) { return QColor(image.pixel(x, y)); };
    // The active frame's frame lies 2 pixels outside its box.
    const QRect active = strip.layout().frameBoxRect(2);
    // The offsets 10 and 20 keep the samples away from the corners, and 2 pixels above and below
    // the box lie outside its own border.
    EXPECT_EQ(at(active.left() + 10, active.top() - 2), TFrameTimeLine::activeFrameColor());
    EXPECT_EQ(at(active.left() + 20, active.bottom() + 2), TFrameTimeLine::activeFrameColor());
    // A selected frame's inner box.
    const QRect selected = strip.layout().frameBoxRect(4);
    EXPECT_EQ(at(selected.left() + 3, selected.top() + 3), TFrameTimeLine::selectedFrameColor());
    // Numbers are white on the dark key frame and black on the light one.
    const auto textColours = [&image](const QRect& box) {
        QSet<QRgb> colours;
        for (int y = box.top() + 2; y < box.bottom() - 2; ++y)
            for (int x = box.left() + 2; x < box.right() - 2; ++x)
                colours.insert(image.pixel(x, y) & 0xFFFFFF);
        return colours;
    };
    EXPECT_TRUE(textColours(strip.layout().frameBoxRect(5)).contains(0xFFFFFF));
    // Black must be absent, since dark digits on the dark grey box would be unreadable.
    EXPECT_FALSE(textColours(strip.layout().frameBoxRect(5)).contains(0x000000));
    EXPECT_TRUE(textColours(strip.layout().frameBoxRect(6)).contains(0x000000));
}

TEST_F(FrameTimeLineTest, FourDigitNumbersStayInsideTheirBoxesBorders)
{
    // makeProject is enough here: the test looks only at the strip, and numbers up to 1100 would
    // not fit the one-byte marks of makeFrames.
    TProject& project = makeProject(1100);
    project.setActiveFrameIndex(1);
    project.timeLine()->setLastAutoRangeResetFrame(1);
    project.timeLine()->setDisplayStartPosition(1000);
    show(project);
    // The scrolled start has to survive the update although the active frame 1 is out of view. If
    // it did not, the loop below would check short numbers and prove nothing about four digits.
    ASSERT_EQ(strip.layout().firstShownFrame, 1000);
    const QImage& image = strip.image();
    const QRgb border = strip.palette().color(QPalette::Dark).rgb();
    const int b = TTimeLineLayout::BorderThickness;
    for (int32_t frame = 1000; frame <= strip.layout().lastShownFrame(); ++frame) {
        const QRect box = strip.layout().frameBoxRect(frame);
        bool ink = false;
        // The top and bottom border rows are left out; digits that are too wide would run into the
        // left and right columns.
        for (int y = box.top() + b; y <= box.bottom() - b; ++y) {
            for (int x = box.left(); x < box.left() + b; ++x) {
                ASSERT_EQ(image.pixel(x, y), border) << frame << " left border at " << x << ", " << y;
                // This is the mirrored column: x = left maps to right, and left + 1 to right - 1.
                // One loop thus covers both borders.
                ASSERT_EQ(image.pixel(box.right() - x + box.left(), y), border) << frame << " right border";
            }
            // Pure black between the borders counts as part of a digit. Without this check a strip
            // that drew no numbers would pass the border test.
            for (int x = box.left() + b; x <= box.right() - b; ++x)
                ink = ink || (image.pixel(x, y) & 0xFFFFFF) == 0;
        }
        EXPECT_TRUE(ink) << "frame " << frame << " shows its number";
    }
}

// A window's first arrangement passes the strip through other widths before
// its last one: the frames shown follow each width, so that the active frame
// stays in view and no room is left empty while frames before it are hidden.
TEST_F(FrameTimeLineTest, ShownFramesFollowANewWidthThatChangesTheBoxesThatFit)
{
    TProject& project = makeFrames(4);
    project.setActiveFrameIndex(4);
    show(project);
    ASSERT_EQ(strip.layout().firstShownFrame, 1);
    struct TCase
    {
        int32_t boxes;
        int32_t firstShown;
    };
    // Narrowed, widened again, then wide enough for all.
    for (const TCase& step : {TCase{3, 2}, TCase{2, 3}, TCase{3, 2}, TCase{13, 1}}) {
        SCOPED_TRACE(step.boxes);
        // The inverse of the capacity formula: 3 boxes need 2 * 4 + 3 * 30 = 98 pixels, from which
        // (98 - 8) div 30 gives 3 again.
        strip.resize(2 * TTimeLineLayout::LeftPadding + step.boxes * 30, 28);
        QApplication::processEvents();
        ASSERT_EQ(strip.layout().maxFrameCount, step.boxes);
        EXPECT_EQ(strip.layout().firstShownFrame, step.firstShown);
        EXPECT_EQ(strip.layout().lastShownFrame(), 4);
    }

    // A width that fits as many boxes keeps the frames the user scrolled to.
    project.timeLine()->setDisplayStartPosition(2);
    // The width goes from 398 to 408, and (408 - 8) div 30 is still 13. The start at 2 therefore
    // stays, even though there is room for frame 1.
    strip.resize(strip.width() + 10, 28);
    QApplication::processEvents();
    EXPECT_EQ(strip.layout().firstShownFrame, 2);
}

TEST_F(FrameTimeLineTest, ClicksNavigateAndOnlyAClickOnTheActiveFrameTogglesItsSelection)
{
    TProject& project = makeFrames(6);
    show(project);
    TItemSelection& selection = project.timeLine()->selection();

    // x = 1 lies in the padding left of the first box; -3 div 30 is 0, so it still hits frame 1.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(1, 14));
    EXPECT_EQ(project.getActiveFrameIndex(), 1);
    // 386 div 30 is 12, which would be frame 13; it is cut to the last frame, 6.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(390, 14));
    EXPECT_EQ(project.getActiveFrameIndex(), 6) << "right of the last box";
    EXPECT_TRUE(selection.isEmpty()) << "a click on another frame only activates it";

    // Frame 6 is already active from the click before, so this click toggles its selection instead
    // of navigating.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, boxCentre(6));
    EXPECT_TRUE(selection.isSelected(6));
    QTest::mouseClick(&strip, Qt::LeftButton, {}, boxCentre(6));
    EXPECT_FALSE(selection.isSelected(6));

    // Ctrl with an empty selection takes the active frame along.
    QTest::mouseClick(&strip, Qt::LeftButton, Qt::ControlModifier, boxCentre(3));
    // The clicked 3 joins the active 6, and the indexes come back in ascending order.
    EXPECT_EQ(selection.getSelectionIndexes(false), (TIntegerArray{3, 6}));
    // A plain click on an unselected frame other than the active one clears it.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, boxCentre(1));
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_EQ(project.getActiveFrameIndex(), 1);
}

TEST_F(FrameTimeLineTest, ADragNeedsSixPixelsAndASelectionOrAlt)
{
    TProject& project = makeFrames(6);
    show(project);
    // The count is taken after the setup, so the test does not depend on steps the fixture may
    // have recorded.
    const int32_t steps = historyOf(project).getCount();
    // No selection, no Alt: scrubbing only.
    QTest::mousePress(&strip, Qt::LeftButton, {}, boxCentre(2));
    // The mouse travels 90 pixels, far beyond the drag threshold, so it is the missing selection
    // that keeps this from being a drag.
    moveTo(boxCentre(5));
    EXPECT_FALSE(strip.isDragging());
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, boxCentre(5));
    EXPECT_EQ(project.getActiveFrameIndex(), 5) << "the active frame follows the mouse";
    // Following the mouse changes the active frame without adding an undo step.
    EXPECT_EQ(historyOf(project).getCount(), steps);

    // With Alt the pressed frame is dragged; 5 pixels are not enough.
    QTest::mousePress(&strip, Qt::LeftButton, Qt::AltModifier, boxCentre(1));
    moveTo(boxCentre(1) + QPoint(5, 0), Qt::LeftButton, Qt::AltModifier);
    EXPECT_FALSE(strip.isDragging());
    moveTo(boxCentre(1) + QPoint(6, 0), Qt::LeftButton, Qt::AltModifier);
    EXPECT_TRUE(strip.isDragging());
    // Alt has selected the pressed frame by itself; nothing was selected in this test before.
    EXPECT_EQ(project.timeLine()->selection().getSelectionIndexes(false), (TIntegerArray{1}));
    QTest::mouseRelease(&strip, Qt::LeftButton, Qt::AltModifier, boxCentre(1) + QPoint(6, 0));
    EXPECT_FALSE(strip.isDragging());
}

TEST_F(FrameTimeLineTest, AMoveIsOneStepRestoringPixelsDelaysAndKeyFrames)
{
    TProject& project = makeFrames(6);
    project.timeLine()->getKeyFrame(2, true)->title = QStringLiteral("Walk");
    show(project);
    // The first click makes frame 2 active and the second one selects it; the Ctrl click then adds
    // frame 3.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, boxCentre(2));
    QTest::mouseClick(&strip, Qt::LeftButton, {}, boxCentre(2));
    QTest::mouseClick(&strip, Qt::LeftButton, Qt::ControlModifier, boxCentre(3));
    ASSERT_EQ(project.timeLine()->selection().getSelectionIndexes(false), (TIntegerArray{2, 3}));
    const int32_t steps = historyOf(project).getCount();

    // The press lands on a selected frame, so both selected frames are dragged without Alt.
    QTest::mousePress(&strip, Qt::LeftButton, {}, boxCentre(3));
    moveTo(boxCentre(4));
    moveTo(boxCentre(5));
    ASSERT_TRUE(strip.isDragging());
    EXPECT_EQ(strip.dragTargetFrame(), 5);
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, boxCentre(5));

    // The block is taken out, leaving 1, 4, 5, 6, and put in behind target frame 5. Dragging to
    // the right thus places it after the target, and the pressed frame 3 ends at position 5.
    EXPECT_EQ(frameOrder(project), (std::vector<int>{1, 4, 5, 2, 3, 6}));
    EXPECT_EQ(delays(project), (std::vector<int>{10, 40, 50, 20, 30, 60}));
    // Frame 2 is now at position 4, and its key frame went with it. The pointer is checked first
    // because the next line reads through it.
    ASSERT_NE(project.timeLine()->getEntry(4), nullptr);
    EXPECT_EQ(project.timeLine()->getEntry(4)->title, QStringLiteral("Walk"));
    // Pixels, delays and key frames changed together, yet one step was added; a single undo below
    // has to restore all three.
    EXPECT_EQ(historyOf(project).getCount(), steps + 1);

    historyOf(project).undo();
    EXPECT_EQ(frameOrder(project), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(delays(project), (std::vector<int>{10, 20, 30, 40, 50, 60}));
    ASSERT_NE(project.timeLine()->getEntry(2), nullptr);
    EXPECT_EQ(project.timeLine()->getEntry(2)->title, QStringLiteral("Walk"));
}

TEST_F(FrameTimeLineTest, ACopyDragMayLandOnePastTheLastFrame)
{
    TProject& project = makeFrames(3);
    show(project);
    project.timeLine()->selection().select(1, true);
    // Ctrl held while dragging copies, as does the right button.
    QTest::mousePress(&strip, Qt::LeftButton, {}, boxCentre(1));
    // x = 395 gives 391 div 30 = 13, far behind the 3 frames. A copy may be dropped at 4, one past
    // the end, because it adds a frame; a move cannot.
    moveTo(QPoint(395, 14), Qt::LeftButton, Qt::ControlModifier);
    ASSERT_TRUE(strip.isDragging());
    EXPECT_EQ(strip.dragTargetFrame(), 4);
    // The same position without Ctrl: the target is worked out again from the keys of each move,
    // so copy and move can alternate within one drag.
    moveTo(QPoint(395, 14), Qt::LeftButton);
    EXPECT_EQ(strip.dragTargetFrame(), 3) << "a move stops at the last frame";
    moveTo(QPoint(395, 14), Qt::LeftButton, Qt::ControlModifier);
    QTest::mouseRelease(&strip, Qt::LeftButton, Qt::ControlModifier, QPoint(395, 14));
    EXPECT_EQ(frameOrder(project), (std::vector<int>{1, 2, 3, 1}));

    // The selection is set anew so that the second drag does not depend on what the copy left
    // selected.
    project.timeLine()->selection().clear();
    project.timeLine()->selection().select(2, true);
    QTest::mousePress(&strip, Qt::RightButton, {}, boxCentre(2));
    moveTo(QPoint(395, 14), Qt::RightButton);
    ASSERT_TRUE(strip.isDragging());
    // The project has 4 frames after the first copy, so one past the end is now 5. No Ctrl is
    // held: the right button alone makes it a copy.
    EXPECT_EQ(strip.dragTargetFrame(), 5);
    QTest::mouseRelease(&strip, Qt::RightButton, {}, QPoint(395, 14));
    EXPECT_FALSE(strip.popupMenu()->isVisible()) << "a drag with the right button opens no menu";
}

TEST_F(FrameTimeLineTest, MenuActionsSelectSetThePlaybackRangeAndReverse)
{
    TProject& project = makeFrames(5);
    show(project);
    // The actions are fetched by name and triggered directly, so the menu need not be open.
    strip.action(QStringLiteral("ActionSelectAllFrames"))->trigger();
    EXPECT_EQ(project.timeLine()->selection().getSelectionIndexes(false), (TIntegerArray{1, 2, 3, 4, 5}));
    strip.action(QStringLiteral("ActionSelectNone"))->trigger();
    // Selects the range 2 to 4. The playback limits and the reversal below both take their frames
    // from it.
    project.timeLine()->selection().select(2, 4, true);
    strip.action(QStringLiteral("ActionSetAsPlaybackLimit"))->trigger();
    EXPECT_EQ(project.timeLine()->playbackStartFrame(), 2);
    EXPECT_EQ(project.timeLine()->playbackEndFrame(), 4);
    strip.action(QStringLiteral("ActionReverse"))->trigger();
    // Only the selected frames 2 to 4 are mirrored; 1 and 5 keep their places.
    EXPECT_EQ(frameOrder(project), (std::vector<int>{1, 4, 3, 2, 5}));
    historyOf(project).undo();
    EXPECT_EQ(frameOrder(project), (std::vector<int>{1, 2, 3, 4, 5}));
    strip.action(QStringLiteral("ActionResetPlaybackLimit"))->trigger();
    // After the reset the playback end is the last frame again, 5 instead of 4.
    EXPECT_EQ(project.timeLine()->playbackEndFrame(), 5);
}

} // namespace
