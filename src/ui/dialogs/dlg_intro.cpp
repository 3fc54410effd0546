/*
 * Shows a logo in a frameless window by copying it strip by strip into a second picture whose
 * uncopied pixels hold the colour key. After each step the window's mask is rebuilt from that
 * picture. One timer drives the wipe; when the logo is complete, a second one polls the ready
 * callback and then restarts the wipe to put the key back. closeEvent ends both phases and
 * schedules the deletion, so an instance must be created with new.
 */
#include "ui/dialogs/dlg_intro.h"

#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTransform>

#include <algorithm>
#include <utility>

#include "platform/known_folders.h"
#include "ui/common/qimage_bridge.h"

namespace {

// Set by the constructor and cleared on closing or destruction, but just by the window it points
// to, so an older intro cannot clear a newer one's entry.
TDlgIntro* OpenIntro = nullptr;

// The logo at the window's picture size; a plain caption when the file is missing.
QImage LoadLogo(const QSize& size)
{
    const QImage logo = ReadPngFile(QDir(SystemProgramFolder()).filePath(QString::fromLatin1(TDlgIntro::PictureFile)));
    // Fast scaling does not blend neighbouring pixels; blended edges would no longer equal the
    // colour key and would show as a fringe.
    if (!logo.isNull())
        return logo.convertToFormat(QImage::Format_RGB32).scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QImage plain(size, QImage::Format_RGB32);
    plain.fill(Qt::black);
    QPainter painter(&plain);
    painter.setPen(Qt::white);
    painter.drawText(plain.rect(), Qt::AlignCenter, QStringLiteral("Tessary"));
    return plain;
}

} // namespace

TDlgIntro* IntroWindow()
{
    return OpenIntro;
}

// Collects each row's runs of non-key pixels as rectangles one pixel high. In a row K K A A A K,
// with K the key, the run starts at 2 and ends before 5, giving a width of 3. The top byte is
// forced to FF before comparing, so colorKey must carry FF there as well.
QRegion ColorKeyShape(const QImage& picture, QRgb colorKey, const QSize& windowSize)
{
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    QRegion shape;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width();) {
            if ((row[x] | 0xFF000000u) == colorKey) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < pixels.width() && (row[x] | 0xFF000000u) != colorKey)
                ++x;
            shape += QRect(start, y, x - start, 1);
        }
    }
    // An empty picture must leave here, as the scale below divides by its size.
    if (pixels.isNull() || pixels.size() == windowSize)
        return shape;
    return QTransform::fromScale(double(windowSize.width()) / pixels.width(),
                                 double(windowSize.height()) / pixels.height())
        .map(shape);
}

int32_t TDlgIntro::PrimaryScreenWidth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().width() : 0;
}

TDlgIntro::TDlgIntro(int32_t screenWidth)
    : TBaseWindow(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setObjectName(QStringLiteral("DlgIntro"));
    setWindowTitle(QStringLiteral("Tessary"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    const QSize pictureSize(ClientWidth, ClientHeight);
    FLogo = LoadLogo(pictureSize);
    FMasked = QImage(pictureSize, QImage::Format_RGB32);
    FMasked.fill(ColorKey);
    // A width of 1280 still gives 480 x 86; 1281 gives 960 x 172.
    const int32_t scale = screenWidth > 1280 ? 2 : 1;
    setFixedSize(ClientWidth * scale, ClientHeight * scale);
    FWipeTimer.setInterval(StepIntervalMs);
    connect(&FWipeTimer, &QTimer::timeout, this, [this] { wipeStep(); });
    HideTimer.setInterval(HideCheckIntervalMs);
    connect(&HideTimer, &QTimer::timeout, this, [this] { HideTimerTimer(); });
    OpenIntro = this;
    FormCreate();
}

TDlgIntro::~TDlgIntro()
{
    if (OpenIntro == this)
        OpenIntro = nullptr;
}

void TDlgIntro::start(std::function<bool()> ready)
{
    FReady = std::move(ready);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
    FMasked.fill(ColorKey);
    FHiding = false;
    FWipeStep = 0;
    // Shown with its first visible strip: an empty mask would show the whole window.
    FWipeTimer.start();
}

void TDlgIntro::wipeStep()
{
    // Rounds up so that a narrower last column counts; 480 pixels give 30 columns.
    const int32_t columns = (FMasked.width() + ColumnWidth - 1) / ColumnWidth;
    const int32_t v = FWipeStep * 3;
    // Column k is v - k pixels wide, up to 16. With 30 columns the step with v = 45 completes the
    // last one (45 - 29 = 16), and the next, v = 48, ends the wipe.
    if (v >= columns + ColumnWidth) {
        FWipeTimer.stop();
        if (FHiding)
            close();
        else
            HideTimer.start();
        return;
    }
    ++FWipeStep;
    for (int32_t k = 0; k < columns; ++k) {
        const int32_t d = v - k;
        // Later columns have an even smaller d, so none of them has started. At v = 3, columns 0,
        // 1 and 2 get strips of 3, 2 and 1 pixels.
        if (d <= 0)
            break;
        const int32_t strip = std::min(d, ColumnWidth);
        const int32_t right = std::min((k + 1) * ColumnWidth, FMasked.width());
        for (int32_t y = 0; y < FMasked.height(); ++y) {
            auto* target = reinterpret_cast<QRgb*>(FMasked.scanLine(y));
            const auto* source = reinterpret_cast<const QRgb*>(FLogo.constScanLine(y));
            for (int32_t x = std::max((k + 1) * ColumnWidth - strip, 0); x < right; ++x)
                target[x] = FHiding ? ColorKey : source[x];
        }
    }
    applyMask();
}

void TDlgIntro::applyMask()
{
    const QRegion visible = ColorKeyShape(FMasked, ColorKey, size());
    // Happens before the first strip and again once the logo is wiped out. The mask is set before
    // show so that the full rectangle does not appear.
    if (visible.isEmpty()) {
        hide();
        return;
    }
    setMask(visible);
    if (!isVisible())
        show();
    update();
}

// Without a ready callback the logo stays until it is clicked.
void TDlgIntro::HideTimerTimer()
{
    if (!FReady || !FReady())
        return;
    HideTimer.stop();
    FHiding = true;
    FWipeStep = 0;
    FWipeTimer.start();
}

void TDlgIntro::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Keeps the enlarged pixels hard-edged, in line with the enlarged mask.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect(), FMasked);
}

void TDlgIntro::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    close();
}

void TDlgIntro::changeEvent(QEvent* event)
{
    // Other windows coming up at start-up do not cover it.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        raise();
    TBaseWindow::changeEvent(event);
}

void TDlgIntro::closeEvent(QCloseEvent* event)
{
    // The object lives on until the deferred deletion, so the timers must not fire in between and
    // IntroWindow must stop returning it.
    FWipeTimer.stop();
    HideTimer.stop();
    if (OpenIntro == this)
        OpenIntro = nullptr;
    // Closed from its own timer or click: freed once that has returned.
    deleteLater();
    TBaseWindow::closeEvent(event);
}
