/*
 * Turns positions on a hue wheel and its slider into colours and back, and draws the wheel. The
 * base class holds the geometry, the dragging and the two cached images, while the RGB, RYB and
 * CIE LCh wheels supply the colour formulas through virtual calls. A drag updates `FAngle` and
 * `FDistance`, and `mainPadPosition` is derived from them; setting a colour writes these three and
 * `sliderPosition`. Some getters read the angle and distance and others the pixel, so the three
 * must change together. The worked numbers below use N = 200: radius 100, ring from 80, disk up to
 * 72, full saturation at 70.
 */
#include "ui/controls/color_pad_wheels.h"

#include "base/rounding.h"
#include "model/color/color_processing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double LabChromaScale = 145.9;
constexpr double LChFieldChromaScale = 140;
constexpr double MinLabA = -86.18;
constexpr double MaxLabA = 98.25;
constexpr double MinLabB = -107.86;
constexpr double MaxLabB = 94.48;

int32_t Trunc(double value)
{
    return static_cast<int32_t>(std::trunc(value));
}

int32_t Round(double value)
{
    return static_cast<int32_t>(RoundHalfAwayFromZero(value));
}

// A line 2 pixels wide from `from` to `to`, the end point left out, each of
// its pixels XORed once. The second pixel of each step lies below (mostly
// horizontal lines) or to the right (mostly vertical lines).
void XorWideLine(QImage& canvas, QPoint from, QPoint to, QRgb pattern)
{
    // The pixels are collected before any is changed, because a second XOR with the same pattern
    // would restore the old value.
    std::vector<QPoint> pixels;
    const int32_t dx = std::abs(to.x() - from.x());
    const int32_t dy = -std::abs(to.y() - from.y());
    const int32_t stepX = from.x() < to.x() ? 1 : -1;
    const int32_t stepY = from.y() < to.y() ? 1 : -1;
    const QPoint across = dx >= -dy ? QPoint(0, 1) : QPoint(1, 0);
    int32_t error = dx + dy;
    QPoint p = from;
    while (p != to) {
        pixels.push_back(p);
        pixels.push_back(p + across);
        // Both tests must use the error from before this step, so it is saved first; one pass can
        // then move in x and y together.
        const int32_t doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            p.rx() += stepX;
        }
        if (doubled <= dx) {
            error += dx;
            p.ry() += stepY;
        }
    }
    // std::unique drops only neighbouring equals, so equal points have to be brought together
    // first.
    std::sort(pixels.begin(), pixels.end(),
              [](QPoint a, QPoint b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); });
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
    // The second pixel of a step can fall one row or column past the canvas, so each pixel is
    // checked. The canvas must have 32-bit pixels.
    for (const QPoint& pixel : pixels)
        if (pixel.x() >= 0 && pixel.y() >= 0 && pixel.x() < canvas.width() && pixel.y() < canvas.height())
            reinterpret_cast<QRgb*>(canvas.scanLine(pixel.y()))[pixel.x()] ^= pattern;
}

} // namespace

// --- TColorPadWheel ----------------------------------------------------------------

TColorPadWheel::TColorPadWheel(int32_t size, int32_t sliderHeight, TColor backgroundColor)
    : TColorPad(size, sliderHeight), FBackgroundColor(backgroundColor),
      FRadius(static_cast<float>(FSize / 2.0)), FOuterWheelInnerRadius(0.8f * FRadius),
      FInnerWheelOuterRadius(FOuterWheelInnerRadius - 8)
{
}

// For N = 200 the pixel (150, 60) gives (50, 40). A point outside the image counts as the nearest
// edge pixel on each axis, so a drag may leave the pad.
QPointF TColorPadWheel::vectorOf(QPoint padPoint) const
{
    const double width = FMainPadBitmap.width();
    const double height = FMainPadBitmap.height();
    const int32_t x = std::clamp(padPoint.x(), 0, FMainPadBitmap.width() - 1);
    const int32_t y = std::clamp(padPoint.y(), 0, FMainPadBitmap.height() - 1);
    return {x - width / 2, height / 2 - y};
}

// The inverse of `vectorOf`, rounded to the nearest pixel: (50, 40) gives (150, 60). The clamp
// matters at the right and bottom edges, where a vector of length 100 would land on pixel 200, one
// past the last.
QPoint TColorPadWheel::padPointOf(QPointF vector) const
{
    const double width = FMainPadBitmap.width();
    const double height = FMainPadBitmap.height();
    return {std::clamp(Round(vector.x() + width / 2), 0, FMainPadBitmap.width() - 1),
            std::clamp(Round(height / 2 - vector.y()), 0, FMainPadBitmap.height() - 1)};
}

float TColorPadWheel::lengthOf(QPointF vector)
{
    return static_cast<float>(std::sqrt(vector.x() * vector.x() + vector.y() * vector.y()));
}

int32_t TColorPadWheel::angleOf(QPointF vector)
{
    // atan2 gives -180 to 180 degrees. Adding 360 before truncating makes the value positive, so
    // it rounds down all the way round and the remainder is never negative: (0, -50) gives -90,
    // then 270. The centre gives 0.
    return Trunc(std::atan2(vector.y(), vector.x()) / (2 * std::numbers::pi) * 360 + 360) % 360;
}

QPointF TColorPadWheel::polarVector(double distance, double angle)
{
    const double radians = angle * std::numbers::pi / 180;
    return {distance * std::cos(radians), distance * std::sin(radians)};
}

int32_t TColorPadWheel::snapHue(int32_t angle)
{
    // Integer division picks the nearest multiple of 15: 22 gives 15 and 23 gives 30. The
    // remainder folds 353 and above, which would become 360, back to 0. The angle must not be
    // negative.
    return (angle + 7) / 15 * 15 % 360;
}

int32_t TColorPadWheel::radiusPercent(QPoint padPoint) const
{
    // Measured against the disk's edge (72), not against `saturationRadius()` (70): a pointer 36
    // pixels from the centre gives 50.
    return std::clamp(Round(lengthOf(vectorOf(padPoint)) * 100.0 / FInnerWheelOuterRadius), 0, 100);
}

float TColorPadWheel::saturationRadius() const
{
    return std::max(FInnerWheelOuterRadius - 2, 1.0f);
}

void TColorPadWheel::getInnerWheelColorAt(int32_t x, int32_t y, int32_t& red, int32_t& green, int32_t& blue) const
{
    const QPointF vector = vectorOf(QPoint(x, y));
    getInnerWheelColor(lengthOf(vector), angleOf(vector), red, green, blue);
}

void TColorPadWheel::getOuterWheelColorAt(int32_t x, int32_t y, int32_t& red, int32_t& green, int32_t& blue) const
{
    getRingColor(snapHue(angleOf(vectorOf(QPoint(x, y)))), red, green, blue);
}

void TColorPadWheel::renderMainPadBitmap()
{
    // The slider position is the only input compared. The stored key matches no number before the
    // first render, so the first call draws.
    const QString key = QString::number(sliderPosition);
    if (key == FWheelBitmapRedrawHash)
        return;
    FWheelBitmapRedrawHash = key;
    uint8_t backgroundRed, backgroundGreen, backgroundBlue;
    SplitRgb(FBackgroundColor, backgroundRed, backgroundGreen, backgroundBlue);
    const QRgb background = pixelOf(backgroundRed, backgroundGreen, backgroundBlue);
    // The ring shows 24 colours: each is converted once.
    std::array<QRgb, 24> ring{};
    for (int32_t i = 0; i < 24; ++i) {
        int32_t r, g, b;
        getRingColor(i * 15, r, g, b);
        ring[static_cast<size_t>(i)] = pixelOf(r, g, b);
    }
    for (int32_t y = 0; y < FMainPadBitmap.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(FMainPadBitmap.scanLine(y));
        for (int32_t x = 0; x < FMainPadBitmap.width(); ++x) {
            const QPointF vector = vectorOf(QPoint(x, y));
            const float distance = lengthOf(vector);
            if (distance <= FInnerWheelOuterRadius) {
                int32_t r, g, b;
                getInnerWheelColor(distance, angleOf(vector), r, g, b);
                row[x] = pixelOf(r, g, b);
            } else if (distance >= FOuterWheelInnerRadius && distance < FRadius) {
                // The snapped hue is one of 0 to 345, so the index stays within 0 to 23.
                row[x] = ring[static_cast<size_t>(snapHue(angleOf(vector)) / 15)];
            } else {
                row[x] = background;
            }
        }
    }
}

void TColorPadWheel::renderSliderBitmap()
{
    // Both coordinates go into one string: (150, 60) gives "150000" followed by "60".
    const QString key = QString::number(mainPadPosition.x() * 1000) + QString::number(mainPadPosition.y());
    if (key == FSliderBitmapRedrawHash)
        return;
    FSliderBitmapRedrawHash = key;
    auto* row = reinterpret_cast<QRgb*>(FSliderBitmap.scanLine(0));
    // A double, so that i / last keeps its fraction, and at least 1, so that a slider one pixel
    // wide does not divide by zero.
    const double last = std::max(FSliderBitmap.width() - 1, 1);
    for (int32_t i = 0; i < FSliderBitmap.width(); ++i) {
        int32_t r, g, b;
        getSliderColorAt(i / last, r, g, b);
        row[i] = pixelOf(r, g, b);
    }
    copyFirstSliderRow();
}

void TColorPadWheel::drawMainPadPointer(QImage& canvas)
{
    TColorPad::drawMainPadPointer(canvas);
    // The XOR flips the top bit of red, green and blue, which shifts each by 128, so the mark
    // stands out on light and dark ring colours alike.
    XorWideLine(canvas, padPointOf(polarVector(FOuterWheelInnerRadius, FAngle)),
                padPointOf(polarVector(FRadius, FAngle)), 0x808080u);
}

void TColorPadWheel::setPointerPosition(QPoint point, bool initialClick)
{
    const QPointF vector = vectorOf(point);
    // The place of the press is kept for the whole drag, and its distance, not that of the current
    // point, chooses the branch below. Until a press is recorded it is the centre, which counts as
    // the disk.
    if (initialClick)
        mainPadPositionClick = vector;
    const int32_t angle = angleOf(vector);
    const float clickDistance = lengthOf(mainPadPositionClick);
    if (clickDistance <= FInnerWheelOuterRadius) {
        // Dragging from the disk out to distance 95 leaves the pointer at 72, still following the
        // angle.
        FDistance = std::clamp(lengthOf(vector), 0.0f, FInnerWheelOuterRadius);
        FAngle = static_cast<float>(angle);
    } else if (clickDistance >= FOuterWheelInnerRadius && clickDistance < FRadius) {
        // `FDistance` is left alone here, so turning the ring keeps the saturation: a point at 52
        // degrees sets the angle to 45.
        FAngle = static_cast<float>(snapHue(angle));
    } else {
        return;
    }
    mainPadPosition = padPointOf(polarVector(FDistance, FAngle));
}

// --- TColorPadRGBWheel ---------------------------------------------------------------

void TColorPadRGBWheel::getInnerWheelColor(float distance, int32_t angle, int32_t& red, int32_t& green,
                                           int32_t& blue) const
{
    // Distance 35 gives 50; the last two pixels before the edge would exceed 100 and are clamped.
    const int32_t saturation = std::clamp(Round(distance * 100.0 / saturationRadius()), 0, 100);
    TColorProcessing::HSB2RGB(angle, saturation, sliderPosition * 100 / lastPosition(), red, green, blue);
    reduce(red, green, blue);
}

void TColorPadRGBWheel::getRingColor(int32_t snappedHue, int32_t& red, int32_t& green, int32_t& blue) const
{
    // Fixed saturation and brightness keep the ring independent of the slider, so hues stay
    // visible when the disk is black.
    TColorProcessing::HSB2RGB(snappedHue, 80, 80, red, green, blue);
    reduce(red, green, blue);
}

void TColorPadRGBWheel::getSliderColorAt(double t, int32_t& red, int32_t& green, int32_t& blue) const
{
    // Hue and saturation come from the pointer and only the brightness varies with t, so t = 0.5
    // shows the pointer's colour at brightness 50.
    TColorProcessing::HSB2RGB(Trunc(FAngle), radiusPercent(mainPadPosition), std::clamp(Trunc(t * 100), 0, 100),
                              red, green, blue);
    reduce(red, green, blue);
}

void TColorPadRGBWheel::getSelectedColorRGB(int32_t& red, int32_t& green, int32_t& blue) const
{
    TColorProcessing::HSB2RGB(Trunc(FAngle), radiusPercent(mainPadPosition), sliderPosition * 100 / lastPosition(),
                              red, green, blue);
    reduce(red, green, blue);
}

void TColorPadRGBWheel::setSelectedColorRGB(int32_t red, int32_t green, int32_t blue)
{
    reduce(red, green, blue);
    int32_t h, s, b;
    TColorProcessing::RGB2HSB(red, green, blue, h, s, b);
    // Integer division rounds down: brightness 50 gives position 99, which `getSelectedColorRGB`
    // reads as 9900 / 199 = 49. A colour that is set can therefore come back slightly darker.
    sliderPosition = (FSize - 1) * b / 100;
    FAngle = static_cast<float>(h);
    FDistance = static_cast<float>(s / 100.0 * FInnerWheelOuterRadius);
    mainPadPosition = padPointOf(polarVector(FDistance, h));
}

// --- TColorPadRYBWheel ---------------------------------------------------------------

void TColorPadRYBWheel::getInnerWheelColor(float distance, int32_t angle, int32_t& red, int32_t& green,
                                           int32_t& blue) const
{
    // Only the angle is converted; the base method then applies saturation, brightness and the
    // bit-depth reduction.
    TColorPadRGBWheel::getInnerWheelColor(distance, TColorProcessing::RYBHueToRGBHue(angle), red, green, blue);
}

void TColorPadRYBWheel::getRingColor(int32_t snappedHue, int32_t& red, int32_t& green, int32_t& blue) const
{
    TColorPadRGBWheel::getRingColor(TColorProcessing::RYBHueToRGBHue(snappedHue), red, green, blue);
}

void TColorPadRYBWheel::getSliderColorAt(double t, int32_t& red, int32_t& green, int32_t& blue) const
{
    // The RGB version reads `FAngle` as an RGB hue, so it cannot be reused here: the angle has to
    // be converted first.
    TColorProcessing::HSB2RGB(TColorProcessing::RYBHueToRGBHue(Trunc(FAngle)), radiusPercent(mainPadPosition),
                              std::clamp(Trunc(t * 100), 0, 100), red, green, blue);
    reduce(red, green, blue);
}

void TColorPadRYBWheel::getSelectedColorRGB(int32_t& red, int32_t& green, int32_t& blue) const
{
    // Distance 36 gives 51 here, where `radiusPercent` gives 50, because this divides by 70 and
    // not by 72.
    const int32_t saturation = std::clamp(Round(FDistance * 100.0 / saturationRadius()), 0, 100);
    TColorProcessing::HSB2RGB(TColorProcessing::RYBHueToRGBHue(Trunc(FAngle)), saturation,
                              Round(sliderPosition * 100.0 / FSize), red, green, blue);
    reduce(red, green, blue);
}

void TColorPadRYBWheel::setSelectedColorRGB(int32_t red, int32_t green, int32_t blue)
{
    reduce(red, green, blue);
    int32_t h, s, b;
    TColorProcessing::RGB2HSB(red, green, blue, h, s, b);
    // This must come before `FAngle` and the pointer are set, since both hold RYB hues; the getter
    // converts back.
    h = TColorProcessing::RGBHueToRYBHue(h);
    sliderPosition = (FSize - 1) * b / 100;
    FAngle = static_cast<float>(h);
    FDistance = static_cast<float>(s / 100.0 * FInnerWheelOuterRadius);
    mainPadPosition = padPointOf(polarVector(FDistance, h));
}

// --- TColorPadCieLChWheel ------------------------------------------------------------

int32_t TColorPadCieLChWheel::sliderLightness() const
{
    return Trunc(sliderPosition * 100.0 / lastPosition());
}

int32_t TColorPadCieLChWheel::pointerChroma() const
{
    // Taken from the pointer's pixel, not from `FDistance`: 36 pixels from the centre gives 72.95,
    // cut to 72.
    return Trunc(lengthOf(vectorOf(mainPadPosition)) * LabChromaScale / FInnerWheelOuterRadius);
}

int32_t TColorPadCieLChWheel::pointerHue() const
{
    return angleOf(vectorOf(mainPadPosition));
}

void TColorPadCieLChWheel::getInnerWheelColor(float distance, int32_t angle, int32_t& red, int32_t& green,
                                              int32_t& blue) const
{
    const double radius = distance / FInnerWheelOuterRadius * LabChromaScale;
    const QPointF lab = polarVector(radius, angle);
    TColorProcessing::CIELAB2RGB(static_cast<float>(sliderLightness()),
                                 static_cast<float>(std::clamp(lab.x(), MinLabA, MaxLabA)),
                                 static_cast<float>(std::clamp(lab.y(), MinLabB, MaxLabB)), red, green, blue);
    reduce(red, green, blue);
}

void TColorPadCieLChWheel::getRingColor(int32_t snappedHue, int32_t& red, int32_t& green, int32_t& blue) const
{
    TColorProcessing::CIELCh2RGB(70, 100, snappedHue, red, green, blue);
    reduce(red, green, blue);
}

void TColorPadCieLChWheel::getSliderColorAt(double t, int32_t& red, int32_t& green, int32_t& blue) const
{
    TColorProcessing::CIELCh2RGB(std::clamp(Trunc(t * 100), 0, 100), pointerChroma(), pointerHue(), red, green,
                                 blue);
    reduce(red, green, blue);
}

void TColorPadCieLChWheel::getSelectedColorRGB(int32_t& red, int32_t& green, int32_t& blue) const
{
    TColorProcessing::CIELCh2RGB(sliderLightness(), pointerChroma(), pointerHue(), red, green, blue);
    reduce(red, green, blue);
}

void TColorPadCieLChWheel::setSelectedColorRGB(int32_t red, int32_t green, int32_t blue)
{
    reduce(red, green, blue);
    int32_t lightness, chroma, hue;
    TColorProcessing::RGB2CIELCh(red, green, blue, lightness, chroma, hue);
    FAngle = static_cast<float>(hue);
    // Chroma 145.9 lands 2 pixels inside the disk's edge, so chroma 100 gives a distance of about
    // 48.
    FDistance = static_cast<float>(chroma * (FInnerWheelOuterRadius - 2) / LabChromaScale);
    mainPadPosition = padPointOf(polarVector(FDistance, hue));
    sliderPosition = Trunc((FSize - 1) * lightness / 100.0);
}

void TColorPadCieLChWheel::setSelectedColorLCh(int32_t lightness, int32_t chroma, int32_t hue)
{
    FAngle = static_cast<float>(hue);
    // Uses the field scale, so chroma 70 gives distance 35, and `getSelectedColorLCh` turns that
    // back into 70. The arguments are not clamped here.
    FDistance = static_cast<float>(chroma / LChFieldChromaScale * (FInnerWheelOuterRadius - 2));
    mainPadPosition = padPointOf(polarVector(FDistance, hue));
    sliderPosition = Trunc(lightness * (FSize - 1) / 100.0);
}

void TColorPadCieLChWheel::getSelectedColorLCh(int32_t& lightness, int32_t& chroma, int32_t& hue) const
{
    // Reads `FAngle` and `FDistance`, so rounding the pointer to a pixel does not alter the
    // fields. Rounding also recovers the lightness: 50 is stored as position 99, which gives 49.75
    // and then 50. A pointer on the rim would give chroma 144, hence the clamp.
    hue = Round(FAngle);
    chroma = std::clamp(Round(FDistance * LChFieldChromaScale / saturationRadius()), 0, 140);
    lightness = std::clamp(Round(static_cast<double>(sliderPosition) / lastPosition() * 100), 0, 100);
}
