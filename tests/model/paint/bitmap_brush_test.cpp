/*
 * Tests a brush that holds animated colour frames and optional alpha frames, from its defaults
 * through shapes, pictures, picked areas and text to cloning. The fixture publishes a drawing
 * state with foreground 5 and background 9, from which shapes and text take their colours, so
 * those numbers recur in the expected pixels. Much of the checking concerns the transparent index:
 * it must differ from the drawing colour, it fills new frames, and it is translated to and from
 * alpha. Small frames are compared pixel by pixel, and size limits are probed on both sides.
 */
#include "model/paint/bitmap_brush.h"

#include <gtest/gtest.h>

#include <QDir>

#include "core/app_event_queue.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "support/frame_test_support.h"
#include "model/image/bitmap.h"
#include "model/paint/bitmap_font.h"

namespace {

// A system font whose characters are 2 x 2 blocks (spaces leave a gap).
class BlockFont : public ISystemFontText
{
public:
    int32_t textHeight(const QString&) const override { return 2; }
    // Spaces count towards the width like other characters, so "a b" is 6 wide even though
    // drawText leaves its middle empty.
    int32_t textWidth(const QString& text) const override { return static_cast<int32_t>(text.size()) * 2; }
    void drawText(TBitmap& bitmap, int32_t x, int32_t y, const QString& text) const override
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == QLatin1Char(' '))
                continue;
            // Rows without a scan line and columns past the right edge are skipped, so drawing
            // over those borders of the bitmap writes nothing. The value 255 merely marks ink; the
            // finished brush has the drawing colour instead.
            for (int32_t dy = 0; dy < 2; ++dy)
                for (int32_t dx = 0; dx < 2; ++dx)
                    if (uint8_t* row = bitmap.scanLine(y + dy); row != nullptr && x + 2 * i + dx < bitmap.width())
                        row[x + 2 * i + dx] = 255;
        }
    }
};

class BitmapBrushTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeTextResources(QDir::tempPath() + QStringLiteral("/w5-no-language/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }

    void SetUp() override
    {
        // The global points into the fixture object, which GoogleTest creates anew for each test.
        // TearDown has to clear it, or it would dangle once the fixture is destroyed.
        SharedGlobalUIValues = &FState;
        FState.setForegroundDrawingColor(5);
        FState.setBackgroundDrawingColor(9);
    }
    void TearDown() override { SharedGlobalUIValues = nullptr; }

    // A one-frame picture brush holding `pixels` row by row.
    static void MakePicture(TBitmapBrush& brush, int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                            uint8_t transparent = 0)
    {
        // Set before resize, because resize fills the new frames with the transparent index. A
        // failing ASSERT_TRUE leaves just this helper, not the calling test.
        brush.setTransparentColor(transparent);
        ASSERT_TRUE(brush.resize(width, height, 1, TPlaneTypeSet{fctIndexedColor}));
        FillFrame(*brush.getFrame(fctIndexedColor, 1), width, height, pixels);
    }

    TSharedGlobalUIValues FState;
};

TEST_F(BitmapBrushTest, NewBrushIsTransparentTenByTenPicture)
{
    TBitmapBrush brush;
    EXPECT_EQ(brush.width(), 10);
    EXPECT_EQ(brush.height(), 10);
    EXPECT_EQ(brush.brushType(), BtPicture);
    EXPECT_EQ(brush.getFrameCount(), 1);
    EXPECT_EQ(CountOf(*brush.getCurrentFrame(fctIndexedColor), 0), 100);
    EXPECT_EQ(brush.transparentColor(), 0);
    EXPECT_EQ(brush.color(), 255);
    EXPECT_EQ(brush.handle.handleType, bhtCenter);
    EXPECT_EQ(brush.playbackMode(), abpForward);
    EXPECT_EQ(brush.playbackStep(), 1);
    EXPECT_EQ(brush.alphaBitDepth(), 8);
    EXPECT_FALSE(brush.isAlphaEnabled());
    EXPECT_EQ(brush.getCurrentFrame(fctAlpha), nullptr);
    EXPECT_EQ(brush.unscaledSize(), (TPoint{10, 10}));
}

TEST_F(BitmapBrushTest, FrameNumbersWrapIntoTheFrameRange)
{
    TBitmapBrush brush;
    ASSERT_TRUE(brush.resize(2, 2, 5, TPlaneTypeSet{fctIndexedColor}));
    // Numbers wrap in both directions over frames 1 to 5: 6 becomes 1, 12 becomes 2, 0 becomes 5
    // and -1 becomes 4. The setter and getFrame must agree on this.
    for (auto [requested, expected] : {std::pair{0, 5}, {6, 1}, {12, 2}, {-1, 4}, {3, 3}}) {
        brush.setCurrentFrameIndex(requested);
        EXPECT_EQ(brush.currentFrameIndex(), expected) << requested;
        EXPECT_EQ(brush.getFrame(fctIndexedColor, requested), brush.getFrame(fctIndexedColor, expected));
    }
    // The smallest 32-bit integer, written as a difference because its positive part does not fit
    // an int literal. Subtracting 1 from it to get a zero-based index would overflow, so the test
    // asks for a result within range.
    brush.setCurrentFrameIndex(-2147483647 - 1);
    EXPECT_GE(brush.currentFrameIndex(), 1);
    EXPECT_LE(brush.currentFrameIndex(), 5);
}

TEST_F(BitmapBrushTest, PlaybackStepsThroughFramesByMode)
{
    struct Case
    {
        TAnimBrushPlaybackMode mode;
        int32_t step;
        std::vector<int32_t> frames;
    };
    // The lists start with the frame after the first step, not with frame 1. Forward by 2 over
    // three frames goes 1, 3, then 5 wraps to 2, then 4 wraps to 1. Ping-pong turns round at the
    // ends without showing the end frame twice.
    const Case cases[] = {
        {abpPingPong, 1, {2, 3, 2, 1, 2, 3}},
        {abpForward, 2, {3, 2, 1, 3}},
        {abpBackward, 1, {3, 2, 1, 3}},
        {abpNone, 1, {1, 1}},
    };
    for (const Case& c : cases) {
        TBitmapBrush brush;
        ASSERT_TRUE(brush.resize(1, 1, 3, TPlaneTypeSet{fctIndexedColor}));
        brush.setPlaybackMode(c.mode);
        brush.setPlaybackStep(c.step);
        std::vector<int32_t> seen;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            brush.playAnimBrush();
            seen.push_back(brush.currentFrameIndex());
        }
        EXPECT_EQ(seen, c.frames) << c.mode;
    }

    TBitmapBrush random;
    ASSERT_TRUE(random.resize(1, 1, 4, TPlaneTypeSet{fctIndexedColor}));
    random.setPlaybackMode(abpRandom);
    for (int i = 0; i < 50; ++i) {
        // Random order cannot be compared with a list, so fifty steps are checked for staying
        // within 1 to 4.
        random.playAnimBrush(1, false);
        ASSERT_GE(random.currentFrameIndex(), 1);
        ASSERT_LE(random.currentFrameIndex(), 4);
    }

    TBitmapBrush single;
    single.setPlaybackMode(abpForward);
    // With a single frame, even the largest 32-bit value has to end on frame 1.
    single.playAnimBrush(2147483647, true);
    EXPECT_EQ(single.currentFrameIndex(), 1);
}

TEST_F(BitmapBrushTest, ResizeCapsFramesKeepsPaletteAndFallsBack)
{
    TBitmapBrush brush;
    brush.getFrame(fctIndexedColor, 1)->setPalette(TableWithEntry(4, 9, 8, 7), fpsOverrideBackup);
    brush.setTransparentColor(6);
    ASSERT_TRUE(brush.resize(2, 1, 20000, TPlaneTypeSet{fctIndexedColor, fctAlpha}));
    // The frame count is capped at 9999 without counting as a failure. Checking the last frame
    // shows that the table of the old frame 1 reaches the whole range, that new colour pixels hold
    // the transparent index 6, and that new alpha is 0.
    EXPECT_EQ(brush.getFrameCount(), 9999);
    const TFrame* last = brush.getFrame(fctIndexedColor, 9999);
    EXPECT_EQ(last->getRgbTableEntry(4), (TRGBTableEntry{9, 8, 7, 0}));
    EXPECT_EQ(last->getBackupRgbTablePtr()->at(4), (TRGBTableEntry{9, 8, 7, 0}));
    EXPECT_EQ(CountOf(*last, 6), 2);
    EXPECT_EQ(CountOf(*brush.getFrame(fctAlpha, 9999), 0), 2);
    EXPECT_EQ(brush.getFrame(fctAlpha, 1)->getRgbTableEntry(255).red, 255);

    // Sizes no frame can take fall back to 16 x 16 instead of failing hard.
    for (auto [w, h] : {std::pair{40000, 1}, {0, 4}, {-5, -5}}) {
        // The call reports failure but leaves a usable brush with one frame instead of three. Note
        // that unscaledSize still returns the size asked for, not the 16 x 16 in effect.
        EXPECT_FALSE(brush.resize(w, h, 3, TPlaneTypeSet{fctIndexedColor}));
        EXPECT_EQ(brush.width(), 16);
        EXPECT_EQ(brush.height(), 16);
        EXPECT_EQ(brush.getFrameCount(), 1);
        EXPECT_EQ(brush.unscaledSize(), (TPoint{w, h}));
    }
}

TEST_F(BitmapBrushTest, RectanglesAreSolidInTheDrawingColour)
{
    TBitmapBrush brush;
    // Sizes below 1 are raised to 1, so this call succeeds, unlike resize with such sizes.
    ASSERT_TRUE(brush.createRectangle(0, -3));
    EXPECT_EQ(brush.width(), 1);
    EXPECT_EQ(brush.height(), 1);
    EXPECT_EQ(brush.brushType(), BtRectangle);
    ASSERT_TRUE(brush.createRectangle(3, 2));
    EXPECT_EQ(brush.color(), 5);
    EXPECT_EQ(CountOf(*brush.getCurrentFrame(fctIndexedColor), 5), 6);

    // A rectangle is repainted in the new colour. As both indices are 7, the transparent one moves
    // to the complement, 255 - 7 = 248.
    brush.setColors(7, 7);
    EXPECT_EQ(brush.color(), 7);
    EXPECT_EQ(brush.transparentColor(), 248);
    EXPECT_EQ(CountOf(*brush.getCurrentFrame(fctIndexedColor), 7), 6);
}

TEST_F(BitmapBrushTest, OvalsFollowTheOvalOutlineAndColours)
{
    TBitmapBrush brush;
    // An oval one pixel wide has no corners to cut, so all 7 pixels are solid.
    ASSERT_TRUE(brush.createCircle(1, 7));
    EXPECT_EQ(brush.brushType(), BtOval);
    EXPECT_EQ(CountOf(*brush.getCurrentFrame(fctIndexedColor), 5), 7);

    ASSERT_TRUE(brush.createCircle(4, 3));
    EXPECT_EQ(brush.brushType(), BtOval);
    EXPECT_EQ(brush.transparentColor(), 9);
    // Only the four corners of the 4 x 3 oval are left in the background colour, 9.
    EXPECT_EQ(PixelsOf(*brush.getCurrentFrame(fctIndexedColor)),
              (std::vector<uint8_t>{9, 5, 5, 9, 5, 5, 5, 5, 9, 5, 5, 9}));

    // Equal drawing colours: the background moves aside, then the complement of the colour.
    FState.setBackgroundDrawingColor(5);
    ASSERT_TRUE(brush.createCircle(4, 3));
    EXPECT_EQ(brush.color(), 5);
    EXPECT_EQ(brush.transparentColor(), 250);
    EXPECT_EQ(CountOf(*brush.getCurrentFrame(fctIndexedColor), 250), 4);
}

TEST_F(BitmapBrushTest, PictureColoursKeepTheirPixels)
{
    TBitmapBrush brush;
    MakePicture(brush, 3, 1, {0, 1, 2});
    // For a picture, only pixels holding the old transparent index change: 0 becomes 4, while 1
    // and 2 stay. A rectangle would be repainted as a whole.
    brush.setColors(1, 4);
    EXPECT_EQ(PixelsOf(*brush.getCurrentFrame(fctIndexedColor)), (std::vector<uint8_t>{4, 1, 2}));
    EXPECT_EQ(brush.transparentColor(), 4);
    brush.setColors(2, 2); // the transparent index may not be the colour: an unused one is taken
    EXPECT_EQ(brush.transparentColor(), 255);
    EXPECT_EQ(PixelsOf(*brush.getCurrentFrame(fctIndexedColor)), (std::vector<uint8_t>{255, 1, 2}));

    TFrame& frame = *brush.getCurrentFrame(fctIndexedColor);
    frame.resize(16, 16);
    FillCounting(frame);
    // With all 256 values in use the answer is 0, the same as when 0 really is free, so callers
    // cannot tell the two apart. Once both 0 and 255 are free, the higher one wins.
    EXPECT_EQ(brush.findUnusedColor(), 0);
    frame.setPixel(0, 0, 1);
    EXPECT_EQ(brush.findUnusedColor(), 0);
    frame.setPixel(15, 15, 1);
    EXPECT_EQ(brush.findUnusedColor(), 255);
}

TEST_F(BitmapBrushTest, AlphaFollowsTheTransparentIndex)
{
    TBitmapBrush brush;
    MakePicture(brush, 3, 1, {2, 7, 2}, 2);
    ASSERT_TRUE(brush.enableAlpha(true, 8));
    // Pixels with the transparent index 2 get alpha 0, the remaining one gets 255.
    EXPECT_EQ(PixelsOf(*brush.getCurrentFrame(fctAlpha)), (std::vector<uint8_t>{0, 255, 0}));
    // Sets a misleading index on purpose: disableAlpha has to derive it again from a colour pixel
    // under zero alpha, which gives 2.
    brush.setTransparentColor(0);
    brush.disableAlpha();
    EXPECT_FALSE(brush.isAlphaEnabled());
    EXPECT_EQ(brush.transparentColor(), 2);

    // No zero alpha at all: the byte of -1.
    MakePicture(brush, 1, 1, {7}, 3);
    ASSERT_TRUE(brush.enableAlpha(true, 8));
    brush.disableAlpha();
    EXPECT_EQ(brush.transparentColor(), 255);
}

TEST_F(BitmapBrushTest, PickingCopiesAreaTablesAndAlpha)
{
    TFrame colors;
    FillFrame(colors, 3, 2, {1, 2, 3, 4, 5, 6});
    colors.setPalette(TableWithEntry(5, 50, 60, 70), fpsOverrideBackup);
    TFrame alpha;
    FillFrame(alpha, 3, 2, {0, 10, 20, 30, 40, 50});
    TBitmapBrush brush;
    // The rectangle is given as left, top, width and height, so it takes columns 1 and 2 of both
    // rows. Colour and alpha must be cut at the same place. The -1 for the transparent index ends
    // up as the byte 255.
    ASSERT_TRUE(brush.pickFromFrames(colors, &alpha, TRectangle::fromValues(1, 0, 2, 2), -1));
    EXPECT_EQ(brush.brushType(), BtPicture);
    EXPECT_EQ(PixelsOf(*brush.getCurrentFrame(fctIndexedColor)), (std::vector<uint8_t>{2, 3, 5, 6}));
    EXPECT_EQ(PixelsOf(*brush.getCurrentFrame(fctAlpha)), (std::vector<uint8_t>{10, 20, 40, 50}));
    EXPECT_EQ(brush.getCurrentFrame(fctIndexedColor)->getRgbTableEntry(5), (TRGBTableEntry{50, 60, 70, 0}));
    EXPECT_EQ(brush.transparentColor(), 255);

    // Picking without an alpha frame must also drop the alpha plane left from the previous pick.
    ASSERT_TRUE(brush.pickFromFrames(colors, nullptr, TRectangle::fromValues(0, 0, 1, 1), 1));
    EXPECT_FALSE(brush.isAlphaEnabled());
    EXPECT_EQ(brush.transparentColor(), 1);
}

TEST_F(BitmapBrushTest, CheckBrushSizeTellsTheUserAboutBadSizes)
{
    InitializeAppEventQueue();
    std::vector<QString> messages;
    auto handler = std::make_unique<TEmbeddedAppEventHandler>();
    // Accepts popup messages only, which is what makes the static_cast in the process callback
    // valid.
    handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& e) {
        return dynamic_cast<const TMessagePopupEvent*>(&e) != nullptr;
    };
    handler->onEmbeddedAppEventProcess = [&](TAppEvent& e) {
        messages.push_back(static_cast<TMessagePopupEvent&>(e).text());
    };
    // The queue takes over the handler, whose callback refers to the local message list. The queue
    // therefore has to be torn down before the list goes out of scope.
    AppEventQueue()->addHandler(std::move(handler));

    // 31999 is the largest size accepted on either axis. A size that is too small brings up the
    // same "too large" text.
    EXPECT_TRUE(TBitmapBrush::checkBrushSize(31999, 31999));
    EXPECT_TRUE(TBitmapBrush::checkBrushSize(1, 1));
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(TBitmapBrush::checkBrushSize(32000, 1));
    EXPECT_FALSE(TBitmapBrush::checkBrushSize(0, 5));
    EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("Brush too large!"), QStringLiteral("Brush too large!")}));
    TearDownAppEventQueue();
}

TEST_F(BitmapBrushTest, HandlePositionsAndAreas)
{
    TBitmapBrush brush;
    ASSERT_TRUE(brush.resize(9, 4, 1, TPlaneTypeSet{fctIndexedColor}));
    const TPoint topLeft{10, 20};
    struct Case
    {
        TBrushHandleType type;
        double x;
        double y;
    };
    // Worked out for a 9 x 4 brush at (10, 20). The centre is 10 + 9 / 2.0 = 14.5 and 20 + 2 = 22,
    // while right and bottom are the last pixels inside, 10 + 9 - 1 = 18 and 20 + 4 - 1 = 23. The
    // stored point (3, -1) counts for bhtCustom alone, giving (13, 19).
    for (const Case& c : {Case{bhtTopLeft, 10, 20}, Case{bhtCenter, 14.5, 22}, Case{bhtBottomRight, 18, 23},
                          Case{bhtCustom, 13, 19}, Case{bhtTopRight, 18, 20}, Case{bhtBottomLeft, 10, 23}}) {
        brush.handle = TBrushHandle{TPoint{3, -1}, c.type};
        const TFloatPoint p = brush.getHandlePosition(topLeft);
        EXPECT_DOUBLE_EQ(p.Fx, c.x) << c.type;
        EXPECT_DOUBLE_EQ(p.Fy, c.y) << c.type;
    }
    const TRectangle area = brush.getArea(topLeft);
    EXPECT_EQ(area.left, 10);
    EXPECT_EQ(area.getRight(), 18);
    EXPECT_EQ(area.getBottom(), 23);
    brush.handle = TBrushHandle{TPoint{0, 0}, bhtTopLeft};
    // An area at a fractional position must begin at the origin that getOrigin reports, so that
    // both round the same way.
    EXPECT_EQ(brush.getArea(TFloatPoint::from(10.5, 20.5)).left, brush.getOrigin(TFloatPoint::from(10.5, 20.5), true).x);
    EXPECT_EQ(brush.getSizeAsPoint(), (TPoint{9, 4}));
}

TEST_F(BitmapBrushTest, SystemFontTextIsTrimmedAndSingleColoured)
{
    const BlockFont font;
    TBitmapBrush brush;
    EXPECT_EQ(brush.createText(TTextMemo{{QString(), QString()}, taLeftJustify, &font}), TBitmapBrush::trNoText);
    // 16001 characters of 2 pixels make 32002, which is beyond the width limit.
    EXPECT_EQ(brush.createText(TTextMemo{{QString(16001, QLatin1Char('x'))}, taLeftJustify, &font}),
              TBitmapBrush::trTooWide);

    // "a b" over "c", right-aligned: the text spans 6 x 4, c at the right.
    ASSERT_EQ(brush.createText(TTextMemo{{QStringLiteral("a b"), QStringLiteral("c")}, taRightJustify, &font}),
              TBitmapBrush::trCreated);
    EXPECT_EQ(brush.brushType(), BtText);
    EXPECT_EQ(brush.transparentColor(), static_cast<uint8_t>(~5));
    ASSERT_EQ(brush.width(), 6);
    ASSERT_EQ(brush.height(), 4);
    const TFrame& frame = *brush.getCurrentFrame(fctIndexedColor);
    // The "a" starts at the left, its following space shows the transparent index 250, and "c",
    // being 2 wide, is moved right to 6 - 2 = 4. The area below "a" stays transparent.
    EXPECT_EQ(frame.getPixel(0, 0), 5);
    EXPECT_EQ(frame.getPixel(2, 0), 250);
    EXPECT_EQ(frame.getPixel(4, 3), 5);
    EXPECT_EQ(frame.getPixel(0, 3), 250);
}

TEST_F(BitmapBrushTest, BitmapFontTextBecomesAPicture)
{
    // Two characters of widths 1 and 2, colours 10 and 11, transparent index 3.
    TFrame image;
    // The value 200 in the top row separates the characters: the gaps between columns 0, 2 and 5
    // give widths 1 and 2. The glyphs lie in the two rows below and belong to "!" and the double
    // quote, in that order.
    FillFrame(image, 6, 3, {200, 3, 200, 3, 3, 200});
    image.fillArea(10, 1, 1, 1, 2);
    image.fillArea(11, 3, 1, 4, 2);
    TBitmapFont font(QStringLiteral("f"), image, nullptr);
    font.setSpaceWidth(1);
    TBitmapBrush brush;
    // This overload returns a message and reports success with an empty string, whereas the system
    // font one returns a result code. The width is 1 + 1 + 2 = 4, with the space drawn in the
    // transparent index 3.
    EXPECT_TRUE(brush.createText(TTextMemo{{QStringLiteral("! \"")}, taLeftJustify, nullptr}, font).isEmpty());
    EXPECT_EQ(brush.brushType(), BtPicture);
    EXPECT_EQ(brush.transparentColor(), 3);
    ASSERT_EQ(brush.width(), 4);
    EXPECT_EQ(PixelsOf(*brush.getCurrentFrame(fctIndexedColor)), (std::vector<uint8_t>{10, 3, 11, 11, 10, 3, 11, 11}));

    EXPECT_EQ(brush.createText(TTextMemo{{QString(), QString()}, taLeftJustify, nullptr}, font),
              QStringLiteral("No Text entered!"));
    font.setSpaceWidth(40000);
    // A lone space counts as text, so the width check is the one that answers here.
    EXPECT_EQ(brush.createText(TTextMemo{{QStringLiteral(" ")}, taLeftJustify, nullptr}, font),
              QStringLiteral("Text too wide!"));
}

TEST_F(BitmapBrushTest, AssignAndCloneCopySettingsAndFrames)
{
    TBitmapBrush brush;
    MakePicture(brush, 2, 1, {4, 0});
    brush.setColors(4, 0);
    brush.setPlaybackStep(3);
    brush.setTileNumber(12);
    brush.handle = TBrushHandle{TPoint{1, 1}, bhtCustom};
    std::unique_ptr<TBitmapBrush> copy = brush.clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->color(), 4);
    EXPECT_EQ(copy->tileNumber(), 12);
    EXPECT_EQ(copy->handle, brush.handle);
    // The playback step is not copied: the clone has the default 1 although the source was set to
    // 3.
    EXPECT_EQ(copy->playbackStep(), 1);
    EXPECT_EQ(PixelsOf(*copy->getCurrentFrame(fctIndexedColor)), (std::vector<uint8_t>{4, 0}));
    // Independent frames.
    copy->getCurrentFrame(fctIndexedColor)->setPixel(0, 0, 9);
    EXPECT_EQ(brush.getCurrentFrame(fctIndexedColor)->getPixel(0, 0), 4);

    TBooleanMap mask;
    brush.getFrameTransparency(mask, 1);
    // The mask is true where the brush is solid and false where it is transparent, the reverse of
    // what the method's name suggests.
    EXPECT_TRUE(mask.getValue(0, 0));
    EXPECT_FALSE(mask.getValue(1, 0));
}

} // namespace
