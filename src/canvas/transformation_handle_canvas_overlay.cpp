/*
 * Paints the handle pictures in code and switches a handle between its normal and its doubled one.
 * PicturesOf has buildInactiveShape paint the normal picture the first time a shape type is asked
 * for, scales a copy up and keeps both until the program ends. The constructor, setActiveShape and
 * setInactiveShape each hand one of the kept pictures to showShape, which puts it into the overlay
 * and centres it again.
 */
#include "canvas/transformation_handle_canvas_overlay.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <array>
#include <memory>

namespace {

const QColor KeyColor(255, 0, 255); // becomes transparent
const QColor Grey(128, 128, 128);

TPixel Opaque(uint8_t red, uint8_t green, uint8_t blue)
{
    TPixel pixel;
    pixel.red = red;
    pixel.green = green;
    pixel.blue = blue;
    pixel.alpha = 255;
    return pixel;
}

// A 24-bit picture on the key colour: the key becomes transparent, all else opaque.
void ConvertKeyedImage(const QImage& image, TBaseBitmap& shape)
{
    shape.resize(image.width(), image.height(), true);
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x)
        {
            const QColor color = image.pixelColor(x, y);
            // The match is exact: a pixel that is only close to the key colour stays, fully
            // opaque.
            if (color == KeyColor)
                shape.setPixel(x, y, TPixel{});
            else
                shape.setPixel(x, y,
                               Opaque(static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
                                      static_cast<uint8_t>(color.blue())));
        }
}

// Qt draws an ellipse of a w x h rectangle over w + 1 x h + 1 pixels with a one-pixel pen.
QRect InscribedIn(int32_t size, int32_t inset)
{
    // Takes the extra pixel off again: size 11 with inset 1 gives an 8 x 8 rectangle, drawn over
    // pixels 1 to 9, so one pixel stays free on either side.
    return QRect(inset, inset, size - 2 * inset - 1, size - 2 * inset - 1);
}

void BuildSizeShape(TBaseBitmap& shape)
{
    constexpr int32_t size = 11;
    shape.resize(size, size, true);
    // Each fill covers the middle of the one before, so their order matters. A black frame, a
    // white frame inside it and a transparent 7 x 7 centre (11 - 4) remain.
    shape.fill(TRectangle::fromValues(0, 0, size, size), Opaque(0, 0, 0));
    shape.fill(TRectangle::fromValues(1, 1, size - 2, size - 2), Opaque(255, 255, 255));
    shape.fill(TRectangle::fromValues(2, 2, size - 4, size - 4), TPixel{});
}

void BuildRotationShape(TBaseBitmap& shape)
{
    constexpr int32_t size = 11;
    QImage image(size, size, QImage::Format_RGB888);
    image.fill(KeyColor);
    {
        QPainter painter(&image);
        // Smoothed edges would be mixed with the key colour, and ConvertKeyedImage would keep
        // those tinted pixels.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Grey);
        painter.drawEllipse(InscribedIn(size, 0));
        painter.setPen(QPen(Qt::white, 1));
        // Without a brush the white ring leaves the grey inside as it is.
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(InscribedIn(size, 1));
    }
    ConvertKeyedImage(image, shape);
}

void BuildObjectCenterShape(TBaseBitmap& shape)
{
    constexpr int32_t size = 15;
    // The odd size gives a true middle pixel: 15 / 2 is 7, with seven pixels on either side of it.
    constexpr int32_t middle = size / 2;
    QImage image(size, size, QImage::Format_RGB888);
    image.fill(KeyColor);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Grey, 1));
        painter.drawEllipse(InscribedIn(size, 2));
        painter.setPen(QPen(Qt::white, 1));
        painter.drawEllipse(InscribedIn(size, 3));
        // Drawn last, so the cross runs over both rings from edge to edge.
        painter.setPen(QPen(Grey, 1));
        painter.drawLine(0, middle, size - 1, middle);
        painter.drawLine(middle, 0, middle, size - 1);
    }
    ConvertKeyedImage(image, shape);
}

struct TShapePictures
{
    TBaseBitmap inactive;
    TBaseBitmap active; // twice the size
};

// Made the first time a handle of the type is made; user-interface thread only.
const TShapePictures& PicturesOf(TTransformationHandleCanvasOverlay::TShapeType shapeType)
{
    static std::array<std::unique_ptr<TShapePictures>, 3> made;
    // The enum value is the index, so a further shape type needs a larger array; at() throws
    // beyond its end. The pictures are held by pointer and never replaced, so returned references
    // stay valid.
    std::unique_ptr<TShapePictures>& pictures = made.at(static_cast<size_t>(shapeType));
    if (!pictures) {
        pictures = std::make_unique<TShapePictures>();
        TBaseBitmap& inactive = pictures->inactive;
        TTransformationHandleCanvasOverlay::buildInactiveShape(shapeType, inactive);
        pictures->active.resize(inactive.getWidth() * 2, inactive.getHeight() * 2, true);
        pictures->active.setPixels(0, 0, 2, 2, inactive, 0, 0, inactive.getWidth(), inactive.getHeight());
    }
    return *pictures;
}

} // namespace

TTransformationHandleCanvasOverlay::TTransformationHandleCanvasOverlay(const QString& id, int32_t zOrderPosition,
                                                                       TShapeType shapeType)
    : TShapedCanvasOverlay(id, zOrderPosition), FShapeType(shapeType)
{
    setInteractive(true);
    setRenderMode(shapeType == htObjectCenter ? rmXor : rmPlain);
    showShape(PicturesOf(FShapeType).inactive);
    setProjectPos(TFloatPoint::asEmpty());
}

void TTransformationHandleCanvasOverlay::buildInactiveShape(TShapeType shapeType, TBaseBitmap& shape)
{
    // A new shape type needs a case here; without one the bitmap passed in stays as it was.
    switch (shapeType)
    {
    case htSize:
        BuildSizeShape(shape);
        break;
    case htRotation:
        BuildRotationShape(shape);
        break;
    case htObjectCenter:
        BuildObjectCenterShape(shape);
        break;
    }
}

void TTransformationHandleCanvasOverlay::setActiveShape()
{
    showShape(PicturesOf(FShapeType).active);
}

void TTransformationHandleCanvasOverlay::setInactiveShape()
{
    showShape(PicturesOf(FShapeType).inactive);
}

// The offset depends on the picture's size and is set with every change: 11 pixels give -5 and 22
// give -11, which keeps the anchor in the middle.
void TTransformationHandleCanvasOverlay::showShape(const TBaseBitmap& picture)
{
    // Must come before the new picture is assigned, while the area still has the old size.
    // Otherwise the rim left when 22 x 22 shrinks to 11 x 11 would not be redrawn.
    addPendingUpdateArea(getProjectArea());
    shape().assign(picture);
    // Centred on the anchor's canvas point.
    setOffset(TPoint{-(picture.getWidth() / 2), -(picture.getHeight() / 2)});
}
