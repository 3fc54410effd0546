/*
 * Cuts icons out of a strip image, scales them for the screen and hands them to buttons, menu
 * items, tabs and images. A handler either keeps the source list as it is or resamples each icon
 * into a new list, with colours weighted by alpha so that edges stay free of fringes. The list
 * works in two modes: while it holds a strip, its slots are a cache of premultiplied cells filled
 * on demand; after the first append the slots themselves are the icons. Drawing takes the
 * premultiplied form, resampling the straight one.
 */
#include "ui/common/icon_handler.h"

#include <QAbstractButton>
#include <QAction>
#include <QPainter>
#include <QTabWidget>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Keys' cubic convolution kernel (a = -0.5).
double Cubic(double t)
{
    // The kernel is symmetric: 1 at 0, 0.5625 at 0.5, 0 at 1, -0.0625 at 1.5, and 0 from 2 on. Its
    // negative part is why sums can overshoot the channel range.
    t = std::abs(t);
    if (t < 1)
        return (1.5 * t - 2.5) * t * t + 1;
    if (t < 2)
        return ((-0.5 * t + 2.5) * t - 4) * t + 2;
    return 0;
}

using TTap = TCubicResampler::TTap;

// For each target position, the source positions and their weights; wider
// when shrinking, so every source pixel counts.
std::vector<std::vector<TTap>> Taps(int32_t sourceLength, int32_t targetLength)
{
    const double ratio = static_cast<double>(sourceLength) / targetLength;
    const double support = 2 * std::max(1.0, ratio);
    std::vector<std::vector<TTap>> taps(static_cast<size_t>(targetLength));
    for (int32_t target = 0; target < targetLength; ++target) {
        // Maps pixel centres, not corners. Shrinking 4 to 2 gives ratio 2 and support 4; target 0
        // has its centre at 0.5 and gets non-zero weights from sources -3 to 4.
        const double centre = (target + 0.5) * ratio - 0.5;
        double sum = 0;
        auto& list = taps[static_cast<size_t>(target)];
        for (auto source = static_cast<int32_t>(std::floor(centre - support));
             source <= static_cast<int32_t>(std::ceil(centre + support)); ++source) {
            const double weight = Cubic((source - centre) / std::max(1.0, ratio));
            if (weight == 0)
                continue;
            // Positions beyond the border repeat the edge pixel, so one position may occur in
            // several taps.
            list.push_back({std::clamp(source, 0, sourceLength - 1), weight});
            sum += weight;
        }
        // Makes the weights add up to 1, so an evenly coloured area keeps its value.
        for (TTap& tap : list)
            tap.weight /= sum;
    }
    return taps;
}

uint8_t ToChannel(double value)
{
    // Overshoot is cut off: 260.4 becomes 255 and -3 becomes 0.
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

} // namespace

TCubicResampler::TCubicResampler(QSize sourceSize, QSize targetSize)
    : FSourceSize(sourceSize), FTargetSize(targetSize)
{
    // Taps divides by the target length and clamps to the last source pixel, so it needs both
    // lengths to be positive.
    if (sourceSize.isEmpty() || targetSize.isEmpty())
        return;
    FAcross = Taps(sourceSize.width(), targetSize.width());
    FDown = Taps(sourceSize.height(), targetSize.height());
}

QImage TCubicResampler::resample(const QImage& source) const
{
    QImage result(FTargetSize, QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    // The taps hold pixel positions for one source size only; an image of another size gives a
    // fully transparent result.
    if (source.size() != FSourceSize || FTargetSize.isEmpty())
        return result;
    const QImage input = source.convertToFormat(QImage::Format_ARGB32);
    const auto targetWidth = static_cast<size_t>(FTargetSize.width());

    // Rows first into a buffer of four channels, then columns.
    std::vector<std::array<double, 4>> rows(static_cast<size_t>(FSourceSize.height()) * targetWidth);
    for (int32_t y = 0; y < FSourceSize.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(input.constScanLine(y));
        for (size_t x = 0; x < targetWidth; ++x) {
            std::array<double, 4> sum{};
            for (const TTap& tap : FAcross[x]) {
                const QRgb pixel = line[tap.position];
                // Colours weighted by their alpha, so clear pixels lend no colour.
                if (qAlpha(pixel) == 0)
                    continue;
                const double alpha = qAlpha(pixel) * tap.weight;
                sum[0] += alpha;
                sum[1] += qRed(pixel) * alpha;
                sum[2] += qGreen(pixel) * alpha;
                sum[3] += qBlue(pixel) * alpha;
            }
            rows[static_cast<size_t>(y) * targetWidth + x] = sum;
        }
    }
    for (int32_t y = 0; y < FTargetSize.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (size_t x = 0; x < targetWidth; ++x) {
            std::array<double, 4> sum{};
            for (const TTap& tap : FDown[static_cast<size_t>(y)]) {
                const auto& value = rows[static_cast<size_t>(tap.position) * targetWidth + x];
                for (size_t c = 0; c < 4; ++c)
                    sum[c] += value[c] * tap.weight;
            }
            const double alpha = sum[0];
            // Negative weights can bring the sum to zero or below, where the division that
            // restores the colour would be meaningless.
            if (alpha <= 0) {
                line[x] = 0;
                continue;
            }
            // Dividing by alpha undoes the weighting: an opaque red and a clear pixel at weight
            // 0.5 each give alpha 127.5 and red 32512.5, hence red 255 at alpha 128.
            line[x] = qRgba(ToChannel(sum[1] / alpha), ToChannel(sum[2] / alpha), ToChannel(sum[3] / alpha),
                            ToChannel(alpha));
        }
    }
    return result;
}

TIconList TIconList::fromStrip(const QImage& strip, QSize cellSize)
{
    TIconList list(cellSize);
    if (strip.isNull() || cellSize.isEmpty())
        return list;
    list.FStrip = strip;
    // Only whole cells count: a strip 100 wide with cells of 16 gives 6 icons. The slots start as
    // null images and are cut when first asked for.
    list.FIcons.resize(static_cast<size_t>(strip.width() / cellSize.width()));
    return list;
}

QImage TIconList::cut(int32_t index, QImage::Format format) const
{
    // Rows the strip lacks stay transparent.
    QImage cell(FCellSize, format);
    cell.fill(Qt::transparent);
    const int32_t height = std::min(FCellSize.height(), FStrip.height());
    // Cell 2 of width 16 starts at x = 32. The row copy below moves QRgb values, so the format has
    // to be a 32-bit one.
    const QImage part = FStrip.copy(index * FCellSize.width(), 0, FCellSize.width(), height).convertToFormat(format);
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(reinterpret_cast<const QRgb*>(part.constScanLine(y)), FCellSize.width(),
                    reinterpret_cast<QRgb*>(cell.scanLine(y)));
    return cell;
}

QImage TIconList::emptyCell(QImage::Format format) const
{
    QImage empty(FCellSize.isEmpty() ? QSize(1, 1) : FCellSize, format);
    empty.fill(Qt::transparent);
    return empty;
}

QImage TIconList::icon(int32_t index) const
{
    if (index < 0 || index >= count())
        return emptyCell(QImage::Format_ARGB32);
    // Cut afresh: straight from the strip's colours, never through a premultiplied cell.
    if (!FStrip.isNull())
        return cut(index, QImage::Format_ARGB32);
    return FIcons[static_cast<size_t>(index)];
}

QImage TIconList::premultipliedIcon(int32_t index) const
{
    if (index < 0 || index >= count())
        return emptyCell(QImage::Format_ARGB32_Premultiplied);
    // A slot is filled here only while the strip exists. Without a strip it holds the appended
    // icon, which must stay unchanged for icon(), so the converted image is returned and not
    // stored.
    QImage& icon = FIcons[static_cast<size_t>(index)];
    if (FStrip.isNull())
        return icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (icon.isNull())
        icon = cut(index, QImage::Format_ARGB32_Premultiplied);
    return icon;
}

void TIconList::append(const QImage& icon)
{
    // Appending ends the cutting on demand: the strip's cells are cut first.
    if (!FStrip.isNull()) {
        // Overwrites cached premultiplied cells as well, because icon() returns the slots directly
        // once the strip is gone. The strip may be dropped only after this loop, as cut reads from
        // it.
        for (int32_t i = 0; i < count(); ++i)
            FIcons[static_cast<size_t>(i)] = cut(i, QImage::Format_ARGB32);
        FStrip = QImage();
    }
    FIcons.push_back(icon);
}

TIconHandler::TIconHandler(const TIconList& source, double scaling) : FScaling(scaling)
{
    // A factor such as 1.05 keeps the icons unscaled, which avoids blurring them for a pixel or
    // less; 1.25 turns cells of 16 into 20.
    if (std::abs(scaling - 1) <= 0.1) {
        FImageList = source;
        return;
    }
    const QSize size(static_cast<int32_t>(source.cellSize().width() * scaling),
                     static_cast<int32_t>(source.cellSize().height() * scaling));
    FImageList = TIconList(size);
    const TCubicResampler resampler(source.cellSize(), size);
    for (int32_t i = 0; i < source.count(); ++i) {
        // The resampling weighs colours by alpha, so clear pixels lend no
        // colour to the edges; what ends up almost clear is cleared.
        const QImage icon = source.icon(i);
        QImage scaled = resampler.resample(icon);
        for (int32_t y = 0; y < scaled.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(scaled.scanLine(y));
            for (int32_t x = 0; x < scaled.width(); ++x) {
                if (qAlpha(line[x]) <= 1)
                    line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), 0);
            }
        }
        // Lets 20 pixels at a factor of 1.25 be drawn as 16 logical units.
        scaled.setDevicePixelRatio(scaling);
        FImageList.append(scaled);
    }
}

QPixmap TIconHandler::pixmap(int32_t index) const
{
    // Shares the cell's pixels.
    return QPixmap::fromImage(FImageList.premultipliedIcon(index));
}

QIcon TIconHandler::runIcon(int32_t baseIndex) const
{
    // Uses four neighbouring cells: normal, active, disabled, and one shared by checked and
    // selected. With base 8 these are 8 to 11. Disabled has the same cell for Off and On, so a
    // disabled button looks alike whether checked or not.
    QIcon icon;
    icon.addPixmap(pixmap(baseIndex), QIcon::Normal, QIcon::Off);
    icon.addPixmap(pixmap(baseIndex + 1), QIcon::Active, QIcon::Off);
    icon.addPixmap(pixmap(baseIndex + 2), QIcon::Disabled, QIcon::Off);
    icon.addPixmap(pixmap(baseIndex + 2), QIcon::Disabled, QIcon::On);
    icon.addPixmap(pixmap(baseIndex + 3), QIcon::Normal, QIcon::On);
    icon.addPixmap(pixmap(baseIndex + 3), QIcon::Active, QIcon::On);
    icon.addPixmap(pixmap(baseIndex + 3), QIcon::Selected, QIcon::Off);
    icon.addPixmap(pixmap(baseIndex + 3), QIcon::Selected, QIcon::On);
    return icon;
}

void TIconHandler::assignIcon(QAbstractButton* button, int32_t baseIndex) const
{
    button->setIcon(runIcon(baseIndex));
    // The size is in logical units, so a scaled icon takes the same room on the button as the
    // unscaled one.
    button->setIconSize(FImageList.premultipliedIcon(baseIndex).deviceIndependentSize().toSize());
}

void TIconHandler::assignIcon(QAction* menuItem, int32_t index) const
{
    menuItem->setIcon(QIcon(pixmap(index)));
}

void TIconHandler::assignIcon(QTabWidget* tabs, int32_t tabIndex, int32_t index) const
{
    tabs->setTabIcon(tabIndex, QIcon(pixmap(index)));
}

void TIconHandler::assignIcon(QImage& image, int32_t index) const
{
    const QImage icon = FImageList.premultipliedIcon(index);
    image = QImage(icon.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Set before the painter starts, so that image and icon share one scale and pixels are copied
    // one to one.
    image.setDevicePixelRatio(icon.devicePixelRatio());
    QPainter painter(&image);
    painter.drawImage(QPoint(0, 0), icon);
}
