#pragma once

#include "model/imaging/halftone_pattern.h"

#include <QImage>
#include <QPoint>
#include <QSize>

#include <cstdint>

class TGradient;

// Paints palette gradients into Format_RGB32 images: a flat bar of the slot
// colours with a 3-pixel strip that marks the automatic slots (alternately
// white and black, key slots left out), a full preview that may be dithered
// with a halftone pattern, and the main window's bar with triangles at the
// drawing colours. Each call first gives the bitmap the target size; a
// bitmap that had to change size starts black, and an empty gradient leaves
// it so.
class TGradientPreviewRenderer
{
public:
    TGradientPreviewRenderer() = delete;

    static void printFlatPreview(QImage& bitmap, QSize size, const TGradient& gradient,
                                 TPatternOrientation orientation);
    // `pixelSize` is the size of one gradient cell in pixels (at least 1 x 1).
    // A fixed pattern with `fit` lays the slots over L x (space + pattern
    // extent) cells. A preview one cell long in its direction shows slot
    // level 0.
    static void renderPreview(QImage& bitmap, QSize size, const TGradient& gradient,
                              const THalftonePattern* halftonePattern, TPatternOrientation orientation,
                              QPoint pixelSize, bool fit, int32_t space);
    // The horizontal flat bar into `bitmap`; `canvas` then shows the bitmap
    // with a white triangle pointing down from the top edge at the first slot
    // of the foreground index and a black one pointing up from the bottom
    // edge at that of the background index. An index not in the gradient has
    // no triangle. `indicatorSize` is 5 scaled to the screen.
    static void printHorizontalFlatPreviewWithIndicators(QImage& bitmap, QImage& canvas, QSize size,
                                                         const TGradient& gradient, int32_t foregroundIndex,
                                                         int32_t backgroundIndex, int32_t indicatorSize = 5);

    // The x of a colour index's indicator, -1 when the index is not in the
    // gradient.
    static int32_t getColorIndicatorPosition(const TGradient& gradient, int32_t colorIndex, int32_t width);
    // Triangles whose sides run at 45 degrees: `size` + 1 rows with an outline
    // of one pixel and a solid inside.
    static void drawForegroundIndicator(QImage& canvas, int32_t x, int32_t size);
    static void drawBackgroundIndicator(QImage& canvas, int32_t x, int32_t size);

private:
    static void prepareBitmap(QImage& bitmap, QSize size);
    static void drawAutoSlotMarkers(QImage& bitmap, const TGradient& gradient);
};
