#pragma once

#include "ui/controls/color_pad.h"

#include <QString>

#include <cstdint>

// A hue wheel: an inner disk (up to and including `FInnerWheelOuterRadius`),
// an 8-pixel gap, and a ring of 24 hues in 15-degree steps (from
// `FOuterWheelInnerRadius` up to, not including, `FRadius`). Vectors are
// centred on the middle of the main image with y pointing up; angles are
// whole degrees counted counter-clockwise from the right.
//
// A drag that begins in the disk moves freely in it and stays on its rim
// outside it; one that begins on the ring only turns the hue, at the same
// distance; one that begins in the gap or outside changes nothing.
class TColorPadWheel : public TColorPad
{
public:
    // `backgroundColor` has red in the low byte; it fills the gap and the
    // corners.
    TColorPadWheel(int32_t size, int32_t sliderHeight, TColor backgroundColor);

    // The circles, then a 2-pixel XOR mark across the ring at `FAngle`.
    void drawMainPadPointer(QImage& canvas) override;
    // Renders again only when `sliderPosition` changed since the last time.
    void renderMainPadBitmap() override;
    // Renders again only when `mainPadPosition` changed since the last time.
    void renderSliderBitmap() override;
    void setPointerPosition(QPoint point, bool initialClick) override;

    // Geometry shared by the wheels.
    QPointF vectorOf(QPoint padPoint) const;
    QPoint padPointOf(QPointF vector) const;
    static float lengthOf(QPointF vector);
    static int32_t angleOf(QPointF vector);
    static QPointF polarVector(double distance, double angle);
    // One of 0, 15, ..., 345.
    static int32_t snapHue(int32_t angle);
    int32_t radiusPercent(QPoint padPoint) const;

    TColor FBackgroundColor;
    const float FRadius;
    const float FOuterWheelInnerRadius;
    const float FInnerWheelOuterRadius;
    QPointF mainPadPositionClick;
    float FAngle = 0;
    float FDistance = 0;

    // The colour of a disk pixel and of a ring pixel of the main image.
    void getInnerWheelColorAt(int32_t x, int32_t y, int32_t& red, int32_t& green, int32_t& blue) const;
    void getOuterWheelColorAt(int32_t x, int32_t y, int32_t& red, int32_t& green, int32_t& blue) const;
    // Pixel t x (N - 1) of the slider.
    virtual void getSliderColorAt(double t, int32_t& red, int32_t& green, int32_t& blue) const = 0;

protected:
    // The disk's colour at a distance from the centre and an angle.
    virtual void getInnerWheelColor(float distance, int32_t angle, int32_t& red, int32_t& green,
                                    int32_t& blue) const = 0;
    // The ring's colour of one of its 24 hues.
    virtual void getRingColor(int32_t snappedHue, int32_t& red, int32_t& green, int32_t& blue) const = 0;

    // The distance at which the disk reaches full saturation, 2 pixels inside
    // its edge (never below 1, so that a tiny pad divides by no zero).
    float saturationRadius() const;

private:
    QString FWheelBitmapRedrawHash;
    QString FSliderBitmapRedrawHash;
};

// Hue and saturation on the disk at the slider's brightness.
class TColorPadRGBWheel : public TColorPadWheel
{
public:
    using TColorPadWheel::TColorPadWheel;

    void getSelectedColorRGB(int32_t& red, int32_t& green, int32_t& blue) const override;
    // The input is reduced first.
    void setSelectedColorRGB(int32_t red, int32_t green, int32_t blue) override;

    void getSliderColorAt(double t, int32_t& red, int32_t& green, int32_t& blue) const override;

protected:
    void getInnerWheelColor(float distance, int32_t angle, int32_t& red, int32_t& green,
                            int32_t& blue) const override;
    void getRingColor(int32_t snappedHue, int32_t& red, int32_t& green, int32_t& blue) const override;
};

// The same wheel laid out on the painter's red-yellow-blue circle: angles
// are RYB hues, converted to RGB hues for every colour.
class TColorPadRYBWheel : public TColorPadRGBWheel
{
public:
    using TColorPadRGBWheel::TColorPadRGBWheel;

    // Saturation from `FDistance`, brightness from the slider over N.
    void getSelectedColorRGB(int32_t& red, int32_t& green, int32_t& blue) const override;
    void setSelectedColorRGB(int32_t red, int32_t green, int32_t blue) override;

    void getSliderColorAt(double t, int32_t& red, int32_t& green, int32_t& blue) const override;

protected:
    void getInnerWheelColor(float distance, int32_t angle, int32_t& red, int32_t& green,
                            int32_t& blue) const override;
    void getRingColor(int32_t snappedHue, int32_t& red, int32_t& green, int32_t& blue) const override;
};

// The disk is the CIE-Lab a*/b* plane at the slider's lightness (colours out
// of gamut come out clipped); the ring holds LCh hues at lightness 70 and
// chroma 100. Colours scale chroma by 145.9, the LCh fields by 140.
class TColorPadCieLChWheel : public TColorPadWheel
{
public:
    using TColorPadWheel::TColorPadWheel;

    void getSelectedColorRGB(int32_t& red, int32_t& green, int32_t& blue) const override;
    // The input is reduced first.
    void setSelectedColorRGB(int32_t red, int32_t green, int32_t blue) override;
    // L 0..100, C 0..140, h 0..359.
    void setSelectedColorLCh(int32_t lightness, int32_t chroma, int32_t hue);
    void getSelectedColorLCh(int32_t& lightness, int32_t& chroma, int32_t& hue) const;

    void getSliderColorAt(double t, int32_t& red, int32_t& green, int32_t& blue) const override;

protected:
    void getInnerWheelColor(float distance, int32_t angle, int32_t& red, int32_t& green,
                            int32_t& blue) const override;
    void getRingColor(int32_t snappedHue, int32_t& red, int32_t& green, int32_t& blue) const override;

private:
    int32_t sliderLightness() const;
    int32_t pointerChroma() const;
    int32_t pointerHue() const;
};
