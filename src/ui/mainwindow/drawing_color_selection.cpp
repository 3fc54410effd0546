/*
 * Stores the two drawing colours with their forced-transparent flags in the shared UI values and
 * announces each change on the event queue. Flipping, resetting and choosing transparency all go
 * through selectFirstColor and selectSecondColor, which do nothing while the shared values are
 * missing. Recolouring the brush is a separate step that has to follow the first colour's, because
 * it reads the colour back from the shared values. PaintColorBox stands apart and only draws a
 * swatch.
 */
#include "ui/mainwindow/drawing_color_selection.h"

#include <QPainter>

#include <algorithm>

#include "core/app_event_queue.h"
#include "core/shared_drawing_state.h"
#include "core/ui_events.h"
#include "base/enumerations.h"
#include "model/color/color_table.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/global_palette.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"

namespace {

void TellDrawingColorChanged()
{
    // Without a queue the colours are still stored, just not announced.
    if (TAppEventQueue* queue = AppEventQueue()) {
        TDrawingColorChangedEvent event;
        queue->process(&event, false);
    }
}

} // namespace

void TDrawingColorSelection::selectFirstColor(int32_t index, bool transparent)
{
    if (SharedGlobalUIValues == nullptr)
        return;
    SharedGlobalUIValues->setForegroundDrawingColor(index);
    SharedGlobalUIValues->setForceForegroundColorTransparent(transparent);
    TellDrawingColorChanged();
}

void TDrawingColorSelection::selectSecondColor(int32_t index, bool transparent)
{
    if (SharedGlobalUIValues == nullptr)
        return;
    SharedGlobalUIValues->setBackgroundDrawingColor(index);
    SharedGlobalUIValues->setForceBackgroundColorTransparent(transparent);
    TellDrawingColorChanged();
}

void TDrawingColorSelection::colorBrushWithFirstColor()
{
    if (TBitmapBrush* brush = CurrentBitmapBrush; brush != nullptr && SharedGlobalUIValues != nullptr)
        brush->setColors(static_cast<uint8_t>(SharedGlobalUIValues->foregroundDrawingColor()),
                         brush->transparentColor());
}

void TDrawingColorSelection::flipColors()
{
    if (SharedGlobalUIValues == nullptr)
        return;
    // Kept before the second colour is overwritten: with first 3 and second 7, the second becomes
    // 3, then the first becomes 7 from this copy. Each of the two selections sends its own event.
    const int32_t oldSecond = SharedGlobalUIValues->backgroundDrawingColor();
    selectSecondColor(SharedGlobalUIValues->foregroundDrawingColor(), false);
    selectFirstColor(oldSecond, false);
    colorBrushWithFirstColor();
}

void TDrawingColorSelection::resetColors()
{
    TColorTable* table = GetActiveColorTable();
    // Without an active palette there is nothing to match white and black against, so both colours
    // stay as they are.
    if (table == nullptr || SharedGlobalUIValues == nullptr)
        return;
    selectFirstColor(table->getNearestColor(255, 255, 255, -1), false);
    selectSecondColor(table->getNearestColor(0, 0, 0, -1), false);
    if (TBitmapBrush* brush = CurrentBitmapBrush)
        brush->setColors(static_cast<uint8_t>(SharedGlobalUIValues->foregroundColor()), brush->transparentColor());
}

std::optional<int32_t> TDrawingColorSelection::transparencyColor(const TProject& project)
{
    const TProjectLayerStack* stack = project.layerStack();
    if (stack == nullptr)
        return std::nullopt;
    const TProjectLayer* layer = stack->activeLayerWithFrames();
    const int32_t layerColor = layer != nullptr ? layer->transparentColor() : -1;
    // -1 stands both for a missing layer and for a layer without a transparent colour; either way
    // the stack's background colour is used.
    return layerColor != -1 ? layerColor : stack->backgroundColorIndex;
}

void TDrawingColorSelection::selectTransparency(const TProject& project, bool asFirst)
{
    const std::optional<int32_t> color = transparencyColor(project);
    if (!color)
        return;
    // Only the first colour reaches the brush, so choosing the second leaves the brush alone.
    if (asFirst) {
        selectFirstColor(*color, true);
        colorBrushWithFirstColor();
    } else {
        selectSecondColor(*color, true);
    }
}

bool TDrawingColorSelection::transparencyPossible(const TProject* project)
{
    if (project == nullptr || project->layerStack() == nullptr)
        return false;
    const TProjectLayerStack& stack = *project->layerStack();
    const TPlaneEditMode mode = stack.planeEditMode();
    // An alpha edit mode without an enabled alpha plane is not enough; the layer's transparent
    // colour then decides.
    if ((mode == pemColorAndAlpha || mode == pemAlphaOnly) && project->isAlphaEnabled())
        return true;
    const TProjectLayer* layer = stack.activeLayerWithFrames();
    return layer != nullptr && layer->transparentColor() != -1;
}

QImage PaintColorBox(int32_t width, int32_t height, const QColor& color, bool checkerboard, const QColor& pattern1,
                     const QColor& pattern2)
{
    // Sides below 1 are raised to 1, since a QImage with an empty side is null and could not be
    // painted on.
    QImage box(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    if (checkerboard) {
        // Integer division gives the block numbers: pixel (9, 3) lies in column block 1 and row
        // block 0 and takes pattern2, while (9, 9) lies in 1 and 1 and takes pattern1.
        for (int32_t y = 0; y < box.height(); ++y)
            for (int32_t x = 0; x < box.width(); ++x)
                box.setPixelColor(x, y, (x / 8) % 2 == (y / 8) % 2 ? pattern1 : pattern2);
    } else {
        box.fill(color);
    }
    QPainter painter(&box);
    painter.setPen(Qt::black);
    // A one-pixel outline ends at offset plus size: at width 20 the black frame runs from 0 to 19
    // and the white one from 1 to 18.
    painter.drawRect(0, 0, box.width() - 1, box.height() - 1);
    painter.setPen(Qt::white);
    painter.drawRect(1, 1, box.width() - 3, box.height() - 3);
    return box;
}
