/*
 * Paints a range of project frames onto a paged device. Each frame is flattened into one reused
 * bitmap, blended over the background in an opaque image and drawn where the layout places it.
 * Both buffers are made before the painter starts, so running out of memory there leaves the
 * device untouched. The painter is scaled to the layout's unit, hundredths of a millimetre.
 */
#include "ui/dialogs/project_frame_printer.h"

#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRectF>

#include <algorithm>
#include <memory>

#include "core/text_table.h"
#include "model/image/base_bitmap.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/render/layer_flattener.h"
#include "ui/common/qimage_bridge.h"
#include "ui/dialogs/print_layout.h"

namespace {

constexpr double HundredthsOfMillimetrePerInch = 2540.0;

} // namespace

QColor PrintBackgroundColor(const TProject& project)
{
    const TProjectLayerStack& stack = *project.layerStack();
    switch (stack.backGroundMode) {
    case lbmColor:
        // The mask drops the top byte; fromRgb makes the colour opaque in any case.
        return QColor::fromRgb(stack.backgroundColor & 0x00FFFFFFu);
    case lbmPaletteIndex: {
        const TProjectLayer* layer = stack.activeLayerWithFrames();
        const TRGBTable8* table =
            layer != nullptr && layer->hasFrames() ? layer->framePlanes()->getRootRGBTablePtr() : nullptr;
        if (table == nullptr)
            return QColor(Qt::black);
        // The mask keeps the index within 0 to 255.
        const TRGBTableEntry& entry = (*table)[static_cast<size_t>(stack.backgroundColorIndex & 255)];
        return QColor(entry.red, entry.green, entry.blue);
    }
    case lbmTransparencyPattern:
        break;
    }
    return QColor(Qt::white);
}

QString PrintProjectFrames(TProject& project, const TPrintLayout& layout, QPagedPaintDevice& device, int32_t copies)
{
    // Nothing to print counts as success, hence the empty text.
    if (!layout.canPrint())
        return QString();
    const TProjectLayerList layers = project.layerStack()->getLayers(
        flsAll, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame}, {TProjectLayerStack::foVisible});
    TBaseBitmap composed;
    QImage screen(project.getWidth(), project.getHeight(), QImage::Format_RGB32);
    if (screen.isNull() || !composed.resize(project.getWidth(), project.getHeight(), true))
        return GetText(QStringLiteral("STRING_CONST.000D"));
    QPainter painter;
    if (!painter.begin(&device))
        return GetText(QStringLiteral("STRING_CONST.print.error.printerNotStarted"));
    // Pixels stay sharp squares on paper.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // An inch is 25.4 mm, so at 600 dpi one unit is 600 / 2540, about 0.24 device dots. The
    // vertical scale is taken separately, as the two resolutions can differ.
    const double scale = device.logicalDpiX() / HundredthsOfMillimetrePerInch;
    painter.scale(scale, device.logicalDpiY() / HundredthsOfMillimetrePerInch);
    const QColor background = PrintBackgroundColor(project);
    std::unique_ptr<TLayerFlattener> flattener;
    // Without layers the flattener stays null and the frames show the bare background.
    if (!layers.empty()) {
        flattener = std::make_unique<TLayerFlattener>(&project, layers);
        flattener->flattenEffects = true;
        flattener->renderEffectsOfAllLayers = true;
        flattener->areaLimit = project.getSizeAsRectangle();
    }
    const int32_t first = layout.request().firstFrame;
    const int32_t perPage = layout.framesPerPage();
    // Lives outside the copy loop: the first frame of the first copy uses the page the painter
    // opened, while the first frame of a later copy starts a new one.
    bool printedAny = false;
    for (int32_t copy = 0; copy < std::max(copies, 1); ++copy) {
        for (int32_t n = 0; n < layout.frameCount(); ++n) {
            // A page is started only for a frame that goes on it: none after the last frame.
            if (printedAny && n % perPage == 0)
                device.newPage();
            printedAny = true;
            // The bitmap is reused, so the previous frame would remain in the pixels the flattener
            // leaves alone.
            composed.clear();
            if (flattener)
                flattener->flattenToBitmap(first + n, composed);
            screen.fill(background);
            {
                // The block ends this painter before screen is read for the page and filled again
                // for the next frame.
                QPainter blend(&screen);
                blend.drawImage(0, 0, WrapBaseBitmap(composed));
            }
            const TPrintPlacement place = layout.placement(n);
            painter.drawImage(QRectF(place.left, place.top, layout.frameWidth(), layout.frameHeight()), screen);
        }
    }
    painter.end();
    return QString();
}
