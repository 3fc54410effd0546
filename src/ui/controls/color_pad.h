#pragma once

#include "base/pixel_types.h"

#include <QImage>
#include <QPoint>
#include <QPointF>

#include <cstdint>

// A colour pad of the single-colour editor: a main pad of N x N pixels and a
// slider of N x h pixels under it, each with a pointer. The pad turns the two
// pointer positions into a colour and places them for a colour. It owns two
// off-screen Format_RGB32 images and renders them only when what they show
// has changed; every colour it produces is reduced to `FChannelBits` (the
// square pad's hue slider excepted).
class TColorPad
{
public:
    TColorPad(int32_t size, int32_t sliderHeight);
    virtual ~TColorPad();

    TColorPad(const TColorPad&) = delete;
    TColorPad& operator=(const TColorPad&) = delete;

    // Renders the main image when needed, copies it to (0, 0) of the canvas
    // and draws the pointer over it.
    void renderMainPad(QImage& canvas);
    // The same for the slider and its pointer.
    void renderSlider(QImage& canvas);

    // Two circles around `mainPadPosition`: black inside, white outside.
    virtual void drawMainPadPointer(QImage& canvas);
    virtual void renderMainPadBitmap() = 0;
    virtual void renderSliderBitmap() = 0;
    // `initialClick` is true on the press that starts a drag.
    virtual void setPointerPosition(QPoint point, bool initialClick) = 0;
    virtual void getSelectedColorRGB(int32_t& red, int32_t& green, int32_t& blue) const = 0;
    virtual void setSelectedColorRGB(int32_t red, int32_t green, int32_t blue) = 0;

    const QImage& mainPadBitmap() const { return FMainPadBitmap; }
    const QImage& sliderBitmap() const { return FSliderBitmap; }

    // The editor reads the size and sets the bit depths and the slider
    // position (0 .. N - 1) directly. A changed bit depth alone does not
    // make the pad render again.
    const int32_t FSize;
    TChannelBitDepthSettings FChannelBits;
    QPoint mainPadPosition;
    int32_t sliderPosition = 0;

    // The pixel value of the pads' images.
    static QRgb pixelOf(int32_t red, int32_t green, int32_t blue)
    {
        return 0xFF000000u | (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) |
               static_cast<uint32_t>(blue);
    }

protected:
    void reduce(int32_t& red, int32_t& green, int32_t& blue) const;
    // N - 1, or 1 for a pad one pixel wide, so that no scale divides by zero.
    int32_t lastPosition() const;
    // Copies row 0 of the slider image into its other rows.
    void copyFirstSliderRow();

    QImage FMainPadBitmap;
    QImage FSliderBitmap;
};

// Hue on the slider; saturation grows to the right and brightness downwards
// on the square, so the top row is black.
class TColorPadSquare : public TColorPad
{
public:
    TColorPadSquare(int32_t size, int32_t sliderHeight);

    void renderMainPadBitmap() override;
    void renderSliderBitmap() override;
    // Each coordinate is clamped to 0 .. N: the pointer may sit one pixel
    // beyond the last column or row.
    void setPointerPosition(QPoint point, bool initialClick) override;
    void getSelectedColorRGB(int32_t& red, int32_t& green, int32_t& blue) const override;
    // The input is not reduced first; saturation 100 puts the pointer at x = N.
    void setSelectedColorRGB(int32_t red, int32_t green, int32_t blue) override;

    // The hue of `sliderPosition`, 0..359.
    int32_t hue() const;

private:
    void colorAt(int32_t hue, int32_t x, int32_t y, int32_t& red, int32_t& green, int32_t& blue) const;

    int32_t FRenderedHue = -1;
    bool FSliderBitmapRendered = false;
};

// Draws the pointer circles of the pads: black radius 4, white radius 5.
void DrawColorPadPointer(QImage& canvas, QPoint center);
// Copies the image to (0, 0) of a 32-bit canvas, as far as both reach; a
// canvas of another format is left as it is.
void CopyToCanvas(const QImage& image, QImage& canvas);
