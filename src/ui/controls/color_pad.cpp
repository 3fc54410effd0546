/*
 * Renders a colour pad and its slider into canvases and turns pointer positions into colours and
 * back. The base class holds one bitmap for each, copies it to the canvas and draws the pointer on
 * the copy, so the bitmaps stay free of pointers and can be reused. The square pad takes the hue
 * from the slider, saturation from x and brightness from y. Its main bitmap is renewed when the
 * hue changes, its slider bitmap is made once.
 */
#include "ui/controls/color_pad.h"

#include "model/color/color_processing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Points outside the canvas are dropped, so a pointer at the rim of the pad shows as a partial
// ring.
void PutPixel(QImage& canvas, int32_t x, int32_t y, QRgb value)
{
    if (x >= 0 && y >= 0 && x < canvas.width() && y < canvas.height())
        reinterpret_cast<QRgb*>(canvas.scanLine(y))[x] = value;
}

// A circle outline by the midpoint rule, each point of its eight octants once.
void DrawCircle(QImage& canvas, QPoint center, int32_t radius, QRgb value)
{
    // Walks one octant from the top to the diagonal and mirrors it. Radius 4 visits (0, 4), (1,
    // 4), (2, 3) and (3, 3); then x is 4 and y is 2, which ends the loop.
    int32_t x = 0;
    int32_t y = radius;
    int32_t decision = 1 - radius;
    while (x <= y) {
        for (const QPoint& p : {QPoint(x, y), QPoint(y, x), QPoint(-x, y), QPoint(-y, x), QPoint(x, -y),
                                QPoint(y, -x), QPoint(-x, -y), QPoint(-y, -x)})
            PutPixel(canvas, center.x() + p.x(), center.y() + p.y(), value);
        ++x;
        if (decision < 0) {
            decision += 2 * x + 1;
        } else {
            --y;
            decision += 2 * (x - y) + 1;
        }
    }
}

QImage MakeImage(int32_t width, int32_t height)
{
    // At least one pixel each way, so that row 0 exists and the divisions by width and height
    // hold.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.fill(0xFF000000u);
    return image;
}

} // namespace

void DrawColorPadPointer(QImage& canvas, QPoint center)
{
    // A black ring inside a white one stands out on dark and light colours alike.
    DrawCircle(canvas, center, 4, 0xFF000000u);
    DrawCircle(canvas, center, 5, 0xFFFFFFFFu);
}

void CopyToCanvas(const QImage& image, QImage& canvas)
{
    // Both formats hold a pixel in 32 bits, which lets whole rows be copied as bytes. Any other
    // format leaves the canvas unchanged.
    if (canvas.format() != QImage::Format_RGB32 && canvas.format() != QImage::Format_ARGB32)
        return;
    const int32_t width = std::min(image.width(), canvas.width());
    const int32_t height = std::min(image.height(), canvas.height());
    if (width <= 0)
        return;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(canvas.scanLine(y), image.constScanLine(y), static_cast<size_t>(width) * sizeof(QRgb));
}

// --- TColorPad -------------------------------------------------------------------

TColorPad::TColorPad(int32_t size, int32_t sliderHeight)
    : FSize(std::max(size, 1)), FMainPadBitmap(MakeImage(size, size)), FSliderBitmap(MakeImage(size, sliderHeight))
{
}

TColorPad::~TColorPad() = default;

void TColorPad::renderMainPad(QImage& canvas)
{
    renderMainPadBitmap();
    CopyToCanvas(FMainPadBitmap, canvas);
    drawMainPadPointer(canvas);
}

void TColorPad::renderSlider(QImage& canvas)
{
    renderSliderBitmap();
    CopyToCanvas(FSliderBitmap, canvas);
    DrawColorPadPointer(canvas, QPoint(sliderPosition, FSliderBitmap.height() / 2));
}

void TColorPad::drawMainPadPointer(QImage& canvas)
{
    DrawColorPadPointer(canvas, mainPadPosition);
}

void TColorPad::reduce(int32_t& red, int32_t& green, int32_t& blue) const
{
    // Changes the channels in place. The picture and the colour picked from it both pass through
    // here, so they agree.
    TColorProcessing::rebit(FChannelBits, red, green, blue);
}

int32_t TColorPad::lastPosition() const
{
    // Used as a divisor, hence 1 even for a pad of one pixel.
    return std::max(FSize - 1, 1);
}

// Row 0 must be filled before the call; the other rows become copies of it.
void TColorPad::copyFirstSliderRow()
{
    const auto rowBytes = static_cast<size_t>(FSliderBitmap.width()) * sizeof(QRgb);
    for (int32_t y = 1; y < FSliderBitmap.height(); ++y)
        std::memcpy(FSliderBitmap.scanLine(y), FSliderBitmap.constScanLine(0), rowBytes);
}

// --- TColorPadSquare -------------------------------------------------------------

TColorPadSquare::TColorPadSquare(int32_t size, int32_t sliderHeight) : TColorPad(size, sliderHeight) {}

int32_t TColorPadSquare::hue() const
{
    // In a pad of 256 pixels, position 128 gives 128 * 359 / 255 = 180 and the last position, 255,
    // gives 359.
    return sliderPosition * 359 / lastPosition();
}

void TColorPadSquare::colorAt(int32_t hue, int32_t x, int32_t y, int32_t& red, int32_t& green,
                              int32_t& blue) const
{
    const int32_t width = FMainPadBitmap.width();
    const int32_t height = FMainPadBitmap.height();
    // A pointer position may equal the pad's size, one past the last pixel; it takes the colour of
    // the last column or row.
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    TColorProcessing::HSB2RGB(hue, x * 100 / width, y * 100 / height, red, green, blue);
    reduce(red, green, blue);
}

void TColorPadSquare::renderMainPadBitmap()
{
    const int32_t currentHue = hue();
    // Slider steps too small to change the whole-degree hue cost nothing: 1000 pixels wide,
    // positions 0 to 2 all give hue 0.
    if (currentHue == FRenderedHue)
        return;
    FRenderedHue = currentHue;
    // Saturation and brightness are whole percents: neighbouring columns and
    // rows of the same percent share their colours, which are converted once.
    const int32_t width = FMainPadBitmap.width();
    const int32_t height = FMainPadBitmap.height();
    // No percentage is -1, so the first row is converted and never copied from a row above it.
    int32_t previousBrightness = -1;
    for (int32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(FMainPadBitmap.scanLine(y));
        const int32_t brightness = y * 100 / height;
        // With 256 rows, rows 0 to 2 are all 0 percent: row 0 is computed, the next two are
        // copied. A full pad needs 100 x 100 conversions instead of 65536.
        if (brightness == previousBrightness) {
            std::memcpy(row, FMainPadBitmap.constScanLine(y - 1), static_cast<size_t>(width) * sizeof(QRgb));
            continue;
        }
        previousBrightness = brightness;
        int32_t previousSaturation = -1;
        QRgb color = 0;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t saturation = x * 100 / width;
            if (saturation != previousSaturation) {
                previousSaturation = saturation;
                int32_t r, g, b;
                TColorProcessing::HSB2RGB(currentHue, saturation, brightness, r, g, b);
                reduce(r, g, b);
                color = pixelOf(r, g, b);
            }
            row[x] = color;
        }
    }
}

void TColorPadSquare::renderSliderBitmap()
{
    // The strip shows hues at full saturation and brightness and does not depend on the selection.
    if (FSliderBitmapRendered)
        return;
    FSliderBitmapRendered = true;
    auto* row = reinterpret_cast<QRgb*>(FSliderBitmap.scanLine(0));
    for (int32_t x = 0; x < FSliderBitmap.width(); ++x) {
        int32_t r, g, b;
        TColorProcessing::HSB2RGB(x * 360 / FSize, 100, 100, r, g, b);
        row[x] = pixelOf(r, g, b);
    }
    copyFirstSliderRow();
}

void TColorPadSquare::setPointerPosition(QPoint point, bool /*initialClick*/)
{
    // A drag beyond the pad sticks to its edge; the upper bound is FSize itself, which colorAt()
    // brings back inside.
    mainPadPosition = QPoint(std::clamp(point.x(), 0, FSize), std::clamp(point.y(), 0, FSize));
}

void TColorPadSquare::getSelectedColorRGB(int32_t& red, int32_t& green, int32_t& blue) const
{
    colorAt(hue(), mainPadPosition.x(), mainPadPosition.y(), red, green, blue);
}

void TColorPadSquare::setSelectedColorRGB(int32_t red, int32_t green, int32_t blue)
{
    int32_t h, s, b;
    TColorProcessing::RGB2HSB(red, green, blue, h, s, b);
    // Full saturation or brightness lands on the bitmap's width or height, not on the last pixel.
    mainPadPosition = QPoint(static_cast<int32_t>(std::trunc(s / 100.0 * FMainPadBitmap.width())),
                             static_cast<int32_t>(std::trunc(b / 100.0 * FMainPadBitmap.height())));
    // Positions are whole pixels, so the colour read back can differ slightly: with 256 pixels,
    // hue 180 gives position 127, which hue() reads as 178.
    sliderPosition = static_cast<int32_t>(std::trunc(h / 359.0 * (FSize - 1)));
}
