#pragma once

// TStereoDrawProcessor: drawing a stereo pair. The left part of the canvas
// (columns 0 .. baseOffset - 1) holds the left-eye image, the part from
// baseOffset on the right-eye image. What is drawn into the left image is
// copied (or, cloning, the left image's own pixels are copied) into the right
// image, shifted right by baseOffset + offsetDelta; the delta sets the depth.
// The pair is shown as a red/blue anaglyph or line-interlaced for a 3-D
// display, or with the right image replaced by the clone view.
//
// A base offset of 0 means "not set yet": the copy then does nothing, and
// the next initialize (the project calls it after every resize) sets it to
// half the project width. Every area is clipped to the project and to the
// frames and bitmaps handed in, whatever the settings hold.

#include <cstdint>

#include "base/rectangle.h"
#include "base/types.h"

class TBaseBitmap;
class TBooleanMap;
class TFrame;
class TProject;

enum TStereoDrawMode : int32_t { tdmNone, tdmCopy, tdmSmartCopy, tdmClone };
enum TStereoDraw3dDisplayMode : int32_t { tddRedBlueAnaglyph, tdd3dDisplay, tddNone };

struct TStereoDrawSettings
{
    // Width of the left image = x of the right image; 0 = not set yet.
    int32_t baseOffset = 0;
    // Added to the base offset when copying.
    int32_t offsetDelta = 0;
    TStereoDrawMode mode = tdmNone;
    TStereoDraw3dDisplayMode displayMode = tddNone;
    bool showRulers = true;
    // A colour value of the platform (0x00BBGGRR); pure green by default.
    uint32_t rulerColor = 65280;

    friend bool operator==(const TStereoDrawSettings&, const TStereoDrawSettings&) = default;
};

class TStereoDrawProcessor
{
public:
    TStereoDrawProcessor() = default;
    TStereoDrawProcessor(const TStereoDrawProcessor&) = delete;
    TStereoDrawProcessor& operator=(const TStereoDrawProcessor&) = delete;

    TStereoDrawSettings& settings() { return FSettings; }
    const TStereoDrawSettings& settings() const { return FSettings; }
    void setSettings(const TStereoDrawSettings& settings) { FSettings = settings; }
    int32_t offsetDelta() const { return FSettings.offsetDelta; }
    void setOffsetDelta(int32_t delta) { FSettings.offsetDelta = delta; }

    // Binds the project; an unset base offset becomes half its width.
    void initialize(TProject& project);
    TProject* project() const { return FProject; }

    // baseOffset + offsetDelta.
    int32_t getXShift() const;
    TRectangle getLeftImageArea(const TRectangle& modifiedArea) const;
    TRectangle getRightImageArea(const TRectangle& modifiedArea) const;
    // The area grown to hold the copy it causes; an empty area stays empty.
    TRectangle recalculateRequiredSize(const TRectangle& modifiedArea) const;
    // The area, or its partner in the other image, overlaps the view port.
    bool isAreaWithinCanvasViewPort(const TRectangle& areaOfProjectToRender, const TRectangle& viewPortProject) const;

    // Copies the pixels of the left-image part of the area whose bit is set
    // in the map to their place in the right image, for the colour frame and
    // the alpha frame (which may be null). Cloning first restores the left
    // image over that part from the project's backup planes, so the stroke
    // only shows up on the right. Nothing without a project or a base offset.
    void applyStereoDrawingAsCopy(TFrame* colorFrame, TFrame* alphaFrame, const TBooleanMap* modificationMap,
                                  const TRectangle& modifiedArea) const;

    // Renders the part `sourceArea` of the project-resolution bitmap onto the
    // canvas bitmap at `destination` (the canvas position of the area's
    // top-left) with pixelWidth x pixelHeight canvas pixels per project pixel,
    // limited to the canvas view port: the stereo view of the left image
    // (anaglyph or interlaced), then the clone view or an erased right image.
    void render3dImageToCanvas(const TBaseBitmap& sourceBitmap, const TRectangle& sourceArea, TBaseBitmap& destBitmap,
                               const TPoint& destination, int32_t pixelWidth, int32_t pixelHeight,
                               const TRectangle& destinationViewPort, const TPoint& destViewPortSourceOrigin) const;
    // One canvas pixel per project pixel: left pixel x paired with right pixel x + baseOffset.
    void renderRedBlueImageToCanvas(const TBaseBitmap& sourceBitmap, const TRectangle& sourceArea,
                                    TBaseBitmap& destBitmap, const TPoint& destination,
                                    const TRectangle& destinationViewPort) const;
    // Odd canvas rows show the right image, even rows the left one.
    void render3dDisplayImageToCanvas(const TBaseBitmap& sourceBitmap, const TRectangle& sourceArea,
                                      TBaseBitmap& destBitmap, const TPoint& destination, int32_t pixelWidth,
                                      int32_t pixelHeight, const TRectangle& destinationViewPort) const;
    // The right-image part of the area shows the left image's pixels.
    void renderLeftImageToRightCanvasSide(const TBaseBitmap& sourceBitmap, const TRectangle& sourceArea,
                                          TBaseBitmap& destBitmap, const TPoint& destination, int32_t pixelWidth,
                                          int32_t pixelHeight, const TRectangle& destinationViewPort) const;
    // Fills the canvas rectangle of the right-image part of the area with 0.
    void eraseRightImageOf3dViewOnCanvas(const TBaseBitmap& sourceBitmap, const TRectangle& sourceArea,
                                         TBaseBitmap& destBitmap, const TPoint& destination, int32_t pixelWidth,
                                         int32_t pixelHeight, const TRectangle& destinationViewPort) const;

private:
    int32_t projectWidth() const;
    int32_t projectHeight() const;
    // The left-image part S of a modified area and the right-image place T it copies to.
    void getSourceAndTarget(const TRectangle& modifiedArea, TRectangle& source, TRectangle& target) const;
    TRectangle leftImagePart(const TBaseBitmap& sourceBitmap, const TRectangle& sourceArea) const;
    TRectangle rightImagePart(const TBaseBitmap& sourceBitmap, const TRectangle& sourceArea) const;

    TStereoDrawSettings FSettings;
    TProject* FProject = nullptr;
};
