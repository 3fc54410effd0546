/*
 * Drives the square pad and the three wheels without a window: the tests set a colour, a slider
 * position or a pointer, then read back the selected colour or the pixels of the rendered images.
 * Setting a state and rendering are separate steps, and an image changes only when its redraw key
 * has changed, so the order of the two matters throughout. Expected colours mostly come from
 * TColorProcessing, so the tests check which colour a pad picks for a place and not the conversion
 * itself.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include "base/pixel_types.h"
#include "model/color/color_processing.h"
#include "ui/controls/color_pad.h"
#include "ui/controls/color_pad_wheels.h"

namespace {

constexpr int32_t PadSize = 256;
constexpr int32_t SliderHeight = 20;
const TColor Face = RgbToColor(240, 240, 240);

uint32_t Rgb(const QImage& image, int32_t x, int32_t y)
{
    // Drops the alpha byte so that pixels compare directly with 0xRRGGBB values.
    return image.pixel(x, y) & 0xFFFFFFu;
}

uint32_t Hsb(int32_t h, int32_t s, int32_t b)
{
    int32_t r, g, bl;
    TColorProcessing::HSB2RGB(h, s, b, r, g, bl);
    return TColorProcessing::RGBToColorRGB(r, g, bl);
}

uint32_t Selected(const TColorPad& pad)
{
    int32_t r, g, b;
    pad.getSelectedColorRGB(r, g, b);
    return TColorProcessing::RGBToColorRGB(r, g, b);
}

// The 32 levels a 5-bit channel is stretched to.
std::set<int32_t> FiveBitLevels()
{
    std::set<int32_t> levels;
    // Feeds in all 256 channel values; the set merges those that land on the same level.
    for (int32_t value = 0; value < 256; ++value)
        levels.insert(TColorProcessing::rebit(value, 5));
    return levels;
}

bool UsesOnlyLevels(const QImage& image, const std::set<int32_t>& levels)
{
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (!levels.contains(qRed(p)) || !levels.contains(qGreen(p)) || !levels.contains(qBlue(p)))
                return false;
        }
    return true;
}

// Kind 0 is the square and 1 to 3 are wheels. Loops that start at 1 rely on this, since their cast
// to a wheel reference throws for a square.
std::unique_ptr<TColorPad> MakePad(int32_t kind)
{
    switch (kind) {
    case 0: return std::make_unique<TColorPadSquare>(PadSize, SliderHeight);
    case 1: return std::make_unique<TColorPadRGBWheel>(PadSize, SliderHeight, Face);
    case 2: return std::make_unique<TColorPadRYBWheel>(PadSize, SliderHeight, Face);
    default: return std::make_unique<TColorPadCieLChWheel>(PadSize, SliderHeight, Face);
    }
}

// The point of the pad at a centred vector (y up).
QPoint At(double vx, double vy)
{
    // The image's y runs down, so vy is subtracted: At(40, 0) is (168, 128) and At(0, 115) is
    // (128, 13).
    return {static_cast<int32_t>(PadSize / 2 + vx), static_cast<int32_t>(PadSize / 2 - vy)};
}

} // namespace

TEST(ColorPadSquare, FullSaturationPutsThePointerBeyondTheLastColumn)
{
    TColorPadSquare pad(PadSize, SliderHeight);
    pad.setSelectedColorRGB(255, 0, 0);
    // Full saturation and brightness scale to 256, one more than the last pixel index of 255, so a
    // stored position must not be used as a pixel index as it stands.
    EXPECT_EQ(pad.mainPadPosition, QPoint(PadSize, PadSize));
    EXPECT_EQ(pad.sliderPosition, 0);
    // Read back as the last column and row: saturation and brightness 99.
    EXPECT_EQ(Selected(pad), Hsb(0, 99, 99));

    // The last slider position is hue 359.
    pad.sliderPosition = PadSize - 1;
    EXPECT_EQ(pad.hue(), 359);
    EXPECT_EQ(Selected(pad), Hsb(359, 99, 99));
    pad.renderMainPadBitmap();
    EXPECT_EQ(Rgb(pad.mainPadBitmap(), PadSize - 1, PadSize - 1), Hsb(359, 99, 99));
    EXPECT_EQ(Rgb(pad.mainPadBitmap(), 0, 0), 0u) << "the top row is black";

    // Dragging is clamped to 0 .. N.
    pad.setPointerPosition(QPoint(400, -5), true);
    EXPECT_EQ(pad.mainPadPosition, QPoint(PadSize, 0));
}

TEST(ColorPadSquare, SliderShowsHuesUpTo358AndIsNeverReduced)
{
    TColorPadSquare pad(PadSize, SliderHeight);
    // Five bits are set before rendering, yet the hues must come out in full depth.
    pad.FChannelBits.redBits = pad.FChannelBits.greenBits = pad.FChannelBits.blueBits = 5;
    pad.renderSliderBitmap();
    const QImage& slider = pad.sliderBitmap();
    ASSERT_EQ(slider.size(), QSize(PadSize, SliderHeight));
    // Both values fit x * 360 / 256 cut to a whole number: 358.6 gives 358 at x 255, and x 128
    // gives 180. hue() reads that same last position as 359.
    EXPECT_EQ(Rgb(slider, PadSize - 1, 0), Hsb(358, 100, 100));
    EXPECT_EQ(Rgb(slider, 128, 0), Hsb(180, 100, 100));
    // Steps of 17 visit 16 columns and hit both ends, 0 and 255.
    for (int32_t x = 0; x < PadSize; x += 17)
        EXPECT_EQ(Rgb(slider, x, SliderHeight - 1), Rgb(slider, x, 0)) << "rows copy the first, x = " << x;
    EXPECT_FALSE(UsesOnlyLevels(slider, FiveBitLevels()));
}

TEST(ColorPadWheel, HueSnapsToTheNearest15Degrees)
{
    // The pairs sit on both sides of the halfway points: 7 and 8 around 7.5, 22 and 23 around
    // 22.5. 353 rounds up to 360, which wraps to 0.
    const std::array<std::pair<int32_t, int32_t>, 9> cases{
        {{0, 0}, {7, 0}, {8, 15}, {22, 15}, {23, 30}, {352, 345}, {353, 0}, {359, 0}, {180, 180}}};
    for (const auto& [angle, snapped] : cases)
        EXPECT_EQ(TColorPadWheel::snapHue(angle), snapped) << angle;
}

TEST(ColorPadWheel, GeometryAt256)
{
    TColorPadRGBWheel wheel(PadSize, SliderHeight, Face);
    EXPECT_FLOAT_EQ(wheel.FRadius, 128);
    // The ring starts at 0.8 of the radius, 128 x 0.8 = 102.4, and the disk ends 8 before it, at
    // 94.4. The pixels below are chosen by these limits: 98 lies in the gap and 110 on the ring.
    EXPECT_FLOAT_EQ(wheel.FOuterWheelInnerRadius, 102.4f);
    EXPECT_FLOAT_EQ(wheel.FInnerWheelOuterRadius, 94.4f);
    // Vectors have y up, so angles grow counterclockwise and negative ones are lifted by 360.
    EXPECT_EQ(TColorPadWheel::angleOf(QPointF(0, 10)), 90);
    EXPECT_EQ(TColorPadWheel::angleOf(QPointF(0, -10)), 270);
    EXPECT_EQ(TColorPadWheel::angleOf(QPointF(-10, -0.01)), 180) << "-179.94 + 360 truncates to 180";

    wheel.renderMainPadBitmap();
    const QImage& image = wheel.mainPadBitmap();
    uint8_t r, g, b;
    // Face is split and packed again to get the same 0xRRGGBB form as the pixels.
    SplitRgb(Face, r, g, b);
    const uint32_t face = TColorProcessing::RGBToColorRGB(r, g, b);
    EXPECT_EQ(Rgb(image, 0, 0), face) << "corner";
    EXPECT_EQ(Rgb(image, 128 + 98, 128), face) << "gap";
    EXPECT_EQ(Rgb(image, 128 + 110, 128), Hsb(0, 80, 80)) << "ring at hue 0";
    EXPECT_EQ(Rgb(image, 128, 128 - 110), Hsb(90, 80, 80)) << "ring at hue 90";
    EXPECT_EQ(Rgb(image, 128, 128), 0u) << "slider at 0: black disk";
}

// The place of the press decides what the whole drag may change. True as the second argument is a
// press, false a move that goes on with the same drag.
TEST(ColorPadWheel, DragsFollowWhereTheyBegan)
{
    for (int32_t kind = 1; kind <= 3; ++kind) {
        SCOPED_TRACE(kind);
        auto pad = MakePad(kind);
        auto& wheel = dynamic_cast<TColorPadWheel&>(*pad);
        wheel.setPointerPosition(At(40, 0), true);
        const QPoint start = wheel.mainPadPosition;
        const float angle = wheel.FAngle;
        const float distance = wheel.FDistance;
        EXPECT_EQ(start, At(40, 0));

        // Begun in the gap or in a corner: nothing moves until a new press.
        for (const QPoint press : {At(98, 0), QPoint(1, 1)}) {
            wheel.setPointerPosition(press, true);
            // The move ends well inside the disk, where a press would count, so only the
            // remembered start of the drag can hold the pointer still.
            wheel.setPointerPosition(At(-30, 20), false);
            EXPECT_EQ(wheel.mainPadPosition, start);
            EXPECT_EQ(wheel.FAngle, angle);
            EXPECT_EQ(wheel.FDistance, distance);
        }

        // Begun on the ring: only the hue turns, in 15-degree steps, even inside the disk.
        wheel.setPointerPosition(At(0, 115), true);
        EXPECT_EQ(wheel.FAngle, 90);
        wheel.setPointerPosition(At(30, 25), false); // 39.8 degrees
        // The border between 30 and 45 is 37.5, so 39.8 goes up to 45.
        EXPECT_EQ(wheel.FAngle, 45);
        EXPECT_EQ(wheel.FDistance, distance);
        // The pointer is stored in whole pixels, so its length can differ slightly from the exact
        // distance of 40.
        EXPECT_NEAR(TColorPadWheel::lengthOf(wheel.vectorOf(wheel.mainPadPosition)), 40, 1);

        // Begun in the disk: the drag stays on the rim outside it.
        wheel.setPointerPosition(At(10, 0), true);
        wheel.setPointerPosition(At(0, -120), false);
        // The move is 120 from the centre but the disk ends at 94.4, so the distance is held there
        // while the angle still follows the pointer.
        EXPECT_FLOAT_EQ(wheel.FDistance, wheel.FInnerWheelOuterRadius);
        EXPECT_EQ(wheel.FAngle, 270);
    }
}

TEST(ColorPadWheel, PointerMarkCrossesTheRingWithoutItsEnd)
{
    TColorPadRGBWheel wheel(PadSize, SliderHeight, Face);
    wheel.setSelectedColorRGB(255, 0, 0); // hue 0: the mark runs along row 128 to the right
    QImage canvas(PadSize, PadSize, QImage::Format_RGB32);
    // Marks are drawn on the canvas only; the wheel's own bitmap stays clean and serves as the
    // reference. The mark inverts the top bit of each channel, so it shifts every channel by 128
    // and shows on any colour.
    wheel.renderMainPad(canvas);
    const QImage& bitmap = wheel.mainPadBitmap();
    // From the pad point of (102.4, 0), x 230, to that of (128, 0), x 255 (clamped), which is left out.
    for (const int32_t y : {128, 129}) {
        EXPECT_EQ(Rgb(canvas, 229, y), Rgb(bitmap, 229, y));
        EXPECT_EQ(Rgb(canvas, 230, y), Rgb(bitmap, 230, y) ^ 0x808080u);
        EXPECT_EQ(Rgb(canvas, 254, y), Rgb(bitmap, 254, y) ^ 0x808080u);
        EXPECT_EQ(Rgb(canvas, 255, y), Rgb(bitmap, 255, y));
    }
    // Row 127 is untouched: the mark is two rows thick and lies on 128 and 129.
    EXPECT_EQ(Rgb(canvas, 240, 127), Rgb(bitmap, 240, 127));
    // The pointer circles around (222, 128): black at distance 4, white at 5.
    EXPECT_EQ(wheel.mainPadPosition, QPoint(222, 128));
    EXPECT_EQ(Rgb(canvas, 218, 128), 0u);
    EXPECT_EQ(Rgb(canvas, 222, 124), 0u);
    EXPECT_EQ(Rgb(canvas, 217, 128), 0xFFFFFFu);
    EXPECT_EQ(Rgb(canvas, 222, 133), 0xFFFFFFu);
    EXPECT_EQ(Rgb(canvas, 222, 128), Rgb(bitmap, 222, 128));
}

TEST(ColorPadWheel, PrimariesComeBackFromTheirPointers)
{
    // Two fully saturated hues and the two ends of the grey scale must return exactly, although
    // the pointer is kept in whole pixels.
    const std::array<uint32_t, 4> colors{0xFF0000u, 0x0000FFu, 0x000000u, 0xFFFFFFu};
    for (int32_t kind = 1; kind <= 2; ++kind)
        for (const uint32_t color : colors) {
            auto pad = MakePad(kind);
            pad->setSelectedColorRGB(color >> 16, (color >> 8) & 0xFF, color & 0xFF);
            EXPECT_EQ(Selected(*pad), color) << "wheel " << kind << " colour " << std::hex << color;
        }
}

TEST(ColorPads, FiveBitsGiveOnlyStretchedLevels)
{
    const std::set<int32_t> levels = FiveBitLevels();
    // 200 falls on level 25 of 0 to 31, and 25 x 255 / 31 = 205.6 is cut to 205.
    EXPECT_EQ(TColorProcessing::rebit(200, 5), 205);
    for (int32_t kind = 0; kind <= 3; ++kind) {
        SCOPED_TRACE(kind);
        auto pad = MakePad(kind);
        pad->FChannelBits.redBits = pad->FChannelBits.greenBits = pad->FChannelBits.blueBits = 5;
        // The wheels' background is the window's colour as given, never reduced.
        if (auto* wheel = dynamic_cast<TColorPadWheel*>(pad.get()))
            wheel->FBackgroundColor = RgbToColor(0, 0, 0);
        pad->setSelectedColorRGB(200, 120, 40);
        pad->sliderPosition = 200;
        pad->renderMainPadBitmap();
        pad->renderSliderBitmap();
        // The whole image can be checked because black is one of the levels. The 240 of Face is
        // not: it lies between 238 and 246.
        EXPECT_TRUE(UsesOnlyLevels(pad->mainPadBitmap(), levels));
        // The square is left out because its hue slider keeps full depth.
        if (kind != 0) {
            EXPECT_TRUE(UsesOnlyLevels(pad->sliderBitmap(), levels));
        }
        const uint32_t selected = Selected(*pad);
        EXPECT_TRUE(levels.contains(selected >> 16) && levels.contains((selected >> 8) & 0xFF) &&
                    levels.contains(selected & 0xFF));
    }
    // A grey wheel colour is reduced before it is placed: 200 comes back as 205.
    TColorPadRGBWheel wheel(PadSize, SliderHeight, Face);
    wheel.FChannelBits.redBits = wheel.FChannelBits.greenBits = wheel.FChannelBits.blueBits = 5;
    wheel.setSelectedColorRGB(200, 200, 200);
    EXPECT_EQ(Selected(wheel), 0xCDCDCDu);
}

TEST(ColorPads, UnchangedRedrawKeyRendersNothing)
{
    for (int32_t kind = 0; kind <= 3; ++kind) {
        SCOPED_TRACE(kind);
        auto pad = MakePad(kind);
        pad->setSelectedColorRGB(30, 160, 90);
        pad->renderMainPadBitmap();
        pad->renderSliderBitmap();
        // Deep copies, so that later rendering into the pad's own images cannot alter the
        // reference.
        const QImage main = pad->mainPadBitmap().copy();
        const QImage slider = pad->sliderBitmap().copy();

        // Fewer bits alone do not count as a change.
        pad->FChannelBits.redBits = pad->FChannelBits.greenBits = pad->FChannelBits.blueBits = 2;
        // The bit depth is not part of the redraw key, so a new depth shows only once something
        // else in the key has changed too.
        pad->renderMainPadBitmap();
        pad->renderSliderBitmap();
        EXPECT_EQ(pad->mainPadBitmap(), main);
        EXPECT_EQ(pad->sliderBitmap(), slider);

        // A new slider position redraws the main pad; a wheel's slider follows the main pointer.
        pad->sliderPosition += 40;
        pad->renderMainPadBitmap();
        EXPECT_NE(pad->mainPadBitmap(), main);
        // The square's slider shows the hues whatever the pointer does, so no change is asked of
        // it.
        if (kind != 0) {
            pad->setPointerPosition(At(-20, -20), true);
            pad->renderSliderBitmap();
            EXPECT_NE(pad->sliderBitmap(), slider);
        }
    }
}

TEST(ColorPadCieLChWheel, LChFieldsStayInTheirRanges)
{
    TColorPadCieLChWheel wheel(PadSize, SliderHeight, Face);
    wheel.setSelectedColorLCh(60, 70, 200);
    int32_t l, c, h;
    wheel.getSelectedColorLCh(l, c, h);
    EXPECT_EQ(l, 60);
    EXPECT_EQ(c, 70);
    EXPECT_EQ(h, 200);

    // On the disk's rim the LCh scale would report 143: capped at 140.
    wheel.setPointerPosition(At(10, 0), true);
    // The move goes beyond the rim and is held at 94.4 straight up, which gives hue 90; the last
    // slider position gives lightness 100.
    wheel.setPointerPosition(At(0, 127), false);
    wheel.sliderPosition = PadSize - 1;
    wheel.getSelectedColorLCh(l, c, h);
    EXPECT_EQ(c, 140);
    EXPECT_EQ(l, 100);
    EXPECT_EQ(h, 90);
    int32_t r, g, b;
    wheel.getSelectedColorRGB(r, g, b);
    // The cap applies to the reported field, not to the colour: whole-pixel distance 94 gives 94 x
    // 145.9 / 94.4 = 145.3, so the colour is made with chroma 145.
    EXPECT_EQ(TColorProcessing::RGBToColorRGB(r, g, b),
              TColorProcessing::CIELCh2ColorRGB(100, static_cast<int32_t>(94 * 145.9 / 94.4), 90));
}

// Every pixel of the main images against the colour the pads give for it one
// at a time: the square's selected colour at that pointer, the wheels' disk
// and ring colours at that point.
TEST(ColorPads, MainImagesMatchTheirPixelColours)
{
    for (int32_t kind = 0; kind <= 3; ++kind) {
        SCOPED_TRACE(kind);
        auto pad = MakePad(kind);
        // Only green is reduced, so a depth applied to the wrong channel would show up as
        // mismatches.
        pad->FChannelBits.greenBits = 4;
        pad->sliderPosition = 170;
        // Rendered once, before the loop moves the square's pointer over every pixel; the slider
        // stays at 170 for both sides of the comparison.
        pad->renderMainPadBitmap();
        const QImage& image = pad->mainPadBitmap();
        auto* wheel = dynamic_cast<TColorPadWheel*>(pad.get());
        int32_t mismatches = 0;
        for (int32_t y = 0; y < PadSize; ++y)
            for (int32_t x = 0; x < PadSize; ++x) {
                int32_t r = 0, g = 0, b = 0;
                if (!wheel) {
                    pad->setPointerPosition(QPoint(x, y), false);
                    pad->getSelectedColorRGB(r, g, b);
                } else {
                    const float distance = TColorPadWheel::lengthOf(wheel->vectorOf(QPoint(x, y)));
                    // The disk includes its rim, while the ring includes its inner edge but not
                    // its outer one. Points in the gap or outside the ring show the background and
                    // are skipped.
                    if (distance <= wheel->FInnerWheelOuterRadius)
                        wheel->getInnerWheelColorAt(x, y, r, g, b);
                    else if (distance >= wheel->FOuterWheelInnerRadius && distance < wheel->FRadius)
                        wheel->getOuterWheelColorAt(x, y, r, g, b);
                    else
                        continue;
                }
                // Counted instead of checked one by one, so a broken pad gives one failure and not
                // up to 65536.
                mismatches += Rgb(image, x, y) != TColorProcessing::RGBToColorRGB(r, g, b) ? 1 : 0;
            }
        EXPECT_EQ(mismatches, 0);
    }
}
