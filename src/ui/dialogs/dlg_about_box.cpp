/*
 * Draws a frameless picture window in which a text picture scrolls through a screen area, blended
 * by an alpha picture. The constructor reads the three pictures and starts a one-shot delay; when
 * it ends, a second timer calls scrollStep until the text has run out or the box closes. Each step
 * blends the text over untouched background pixels into one bitmap, which paintEvent stretches to
 * the window. Sizes and the link area are kept in picture coordinates and converted with one scale
 * factor. A picture that fails to load leaves its message in ErrorLabel, and that keeps the
 * scrolling from starting.
 */
#include "ui/dialogs/dlg_about_box.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>

#include <algorithm>

#include "core/build_settings.h"
#include "core/file_utils.h"
#include "core/message_dialog_types.h"
#include "platform/known_folders.h"
#include "ui/common/help_viewer.h"
#include "ui/dialogs/dlg_intro.h"

namespace {

// Alpha runs from 0 (back only) to 255 (front only). Adding 127 rounds to the nearest value: front
// 100 over back 0 at alpha 254 gives 25527 / 255 = 100, where plain division would give 99.
QRgb BlendOver(QRgb back, QRgb front, int32_t alpha)
{
    const auto mix = [alpha](int32_t b, int32_t f) { return (f * alpha + b * (255 - alpha) + 127) / 255; };
    return qRgb(mix(qRed(back), qRed(front)), mix(qGreen(back), qGreen(front)), mix(qBlue(back), qBlue(front)));
}

} // namespace

int32_t TDlgAboutBox::PrimaryScreenHeight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the height is 0, which DisplayScale turns into the single size.
    return screen != nullptr ? screen->geometry().height() : 0;
}

double TDlgAboutBox::DisplayScale(int32_t screenHeight, const QSize& available)
{
    const double wanted = screenHeight > 1060 ? 2 : 1;
    if (!available.isValid() || available.isEmpty())
        return wanted;
    // The tighter side decides and the proportions stay. A screen 1080 high wants 2, but an
    // available area of 1260 by 1040 allows only 1.5 across, so the scale is 1.5. It can also fall
    // below 1.
    return std::min({wanted, double(available.width()) / ClientWidth, double(available.height()) / ClientHeight});
}

TDlgAboutBox::TDlgAboutBox(QWidget* parent, const QString& folder, int32_t screenHeight, const QSize& available)
    : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgAboutBox"));
    setWindowTitle(QStringLiteral("About Tessary"));
    // Without a frame the window manager would not lift it over the tool windows.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Without tracking, move events would come only while a button is held, and the cursor would
    // not change over the link.
    setMouseTracking(true);
    FScale = DisplayScale(screenHeight, available);
    setFixedSize(qRound(ClientWidth * FScale), qRound(ClientHeight * FScale));

    // Created before the pictures are read, because readPicture reports its failures through this
    // label.
    ErrorLabel = new QLabel(this);
    ErrorLabel->setObjectName(QStringLiteral("ErrorLabel"));
    ErrorLabel->move(0, 0);
    labelVersion = new QLabel(QStringLiteral("Version x"), this);
    labelVersion->setObjectName(QStringLiteral("labelVersion"));
    QPalette versionColours = labelVersion->palette();
    versionColours.setColor(QPalette::WindowText, QColor(150, 82, 59));
    labelVersion->setPalette(versionColours);
    QFont versionFont = labelVersion->font();
    versionFont.setPointSizeF(versionFont.pointSizeF() * FScale);
    labelVersion->setFont(versionFont);
    placeVersion();

    const QString from = folder.isEmpty() ? SystemProgramFolder() : folder;
    FBackgroundFrameColor = readPicture(from, BackgroundFile, QImage::Format_RGB32);
    FScrollScreenFrameAlpha = readPicture(from, ScreenAlphaFile, QImage::Format_Grayscale8);
    FScrollTextFrameColor = readPicture(from, ScrollTextFile, QImage::Format_Indexed8);
    // The copy below and the painter in composeScrollScreen need a bitmap even when the background
    // could not be read.
    if (FBackgroundFrameColor.isNull())
        FBackgroundFrameColor = QImage(ClientWidth, ClientHeight, QImage::Format_RGB32);
    // The screen's own pixels: the background's screen area, clipped to the alpha picture.
    const QRect screenArea = QRect(QPoint(ScreenLeft, ScreenTop), QPoint(ScreenRight, ScreenBottom))
                                 .intersected(QRect(QPoint(ScreenLeft, ScreenTop), FScrollScreenFrameAlpha.size()));
    // Stays free of text, so that each step can blend onto clean pixels; blending onto the
    // previous result would leave trails.
    FScrollScreenFrameColor = FBackgroundFrameColor.copy(screenArea);
    // Shares its pixels until the first painting, when Qt detaches it. FBackgroundFrameColor thus
    // stays unpainted for the window shape.
    FBackgroundBitmap = FBackgroundFrameColor;

    connect(&scrollTimer, &QTimer::timeout, this, [this] { scrollTimerTimer(); });
    scrollTimer.setSingleShot(true);
    scrollTimer.start(ScrollStartDelayMs);
    FStepTimer.setInterval(ScrollStepMs);
    connect(&FStepTimer, &QTimer::timeout, this, [this] {
        if (FCloseRequested || !scrollStep())
            FStepTimer.stop();
    });
    FormCreate();
}

QImage TDlgAboutBox::readPicture(const QString& folder, const char* file, QImage::Format format)
{
    QImageReader reader(QDir(folder).filePath(QString::fromLatin1(file)));
    const QImage picture = reader.read();
    if (picture.isNull()) {
        recordError(QStringLiteral("%1: %2").arg(QString::fromLatin1(file), reader.errorString()));
        return {};
    }
    // Index 0 is treated as see-through when blending, so the picture must bring its own colour
    // table; one made up by the conversion could put a visible colour there.
    if (format == QImage::Format_Indexed8 && picture.colorCount() == 0) {
        recordError(QStringLiteral("%1: not an indexed picture").arg(QString::fromLatin1(file)));
        return {};
    }
    return picture.convertToFormat(format);
}

void TDlgAboutBox::recordError(const QString& text)
{
    // The first error is the one that explains the others.
    if (!ErrorLabel->text().isEmpty())
        return;
    ErrorLabel->setText(text);
    ErrorLabel->adjustSize();
}

QString TDlgAboutBox::errorText() const
{
    return ErrorLabel->text();
}

void TDlgAboutBox::showEvent(QShowEvent* event)
{
    // The grey of the picture is see-through: the window takes the picture's shape.
    const QRegion visible = ColorKeyShape(FBackgroundFrameColor, ColorKey, size());
    // With no shape found, the window simply stays rectangular.
    if (!visible.isEmpty())
        setMask(visible);
    composeScrollScreen();
    // The new text has another width than the placeholder, so the label has to be placed again.
    labelVersion->setText(GetFileVersionText(QCoreApplication::applicationFilePath()));
    placeVersion();
    TBaseDialog::showEvent(event);
    raise();
    activateWindow();
}

void TDlgAboutBox::composeScrollScreen()
{
    const QImage& text = FScrollTextFrameColor;
    const QImage& alpha = FScrollScreenFrameAlpha;
    if (text.isNull() || alpha.isNull())
        return;
    // A shared copy that detaches at the first scanLine call, so the clean pixels in the field are
    // not written to.
    QImage screen = FScrollScreenFrameColor;
    // The narrowest picture sets the width, and the rows end with the text, so no scan line is
    // read past its end.
    const int32_t width = std::min({screen.width(), alpha.width(), text.width()});
    const int32_t rows = std::min(screen.height(), text.height() - FScrollY);
    const QList<QRgb> colours = text.colorTable();
    for (int32_t row = 0; row < rows; ++row) {
        const uchar* indices = text.constScanLine(FScrollY + row);
        const uchar* levels = alpha.constScanLine(row);
        // Valid because the background is always held as Format_RGB32, with one QRgb for each
        // pixel.
        auto* pixels = reinterpret_cast<QRgb*>(screen.scanLine(row));
        for (int32_t x = 0; x < width; ++x)
            if (indices[x] != 0 && indices[x] < colours.size())
                pixels[x] = BlendOver(pixels[x], colours[indices[x]], levels[x]);
    }
    QPainter painter(&FBackgroundBitmap);
    // Source mode replaces the last step's pixels; the blending has already been done above.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(ScreenLeft, ScreenTop, screen);
    update();
}

bool TDlgAboutBox::scrollStep()
{
    // Draws before testing for the end, so the last position is shown too. With a text 1000 high
    // and a screen 321 high, the call at scroll position 678 draws and returns false. A text
    // shorter than the screen is drawn once and stops at once.
    composeScrollScreen();
    const int32_t screenHeight = FScrollScreenFrameAlpha.height();
    if (FScrollY >= FScrollTextFrameColor.height() - screenHeight - 1)
        return false;
    ++FScrollY;
    return true;
}

void TDlgAboutBox::scrollTimerTimer()
{
    // A picture that could not be read leaves the box still.
    if (!errorText().isEmpty() || FCloseRequested)
        return;
    FStepTimer.start();
}

void TDlgAboutBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Plain pixel doubling keeps the picture's hard edges when it is enlarged.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect(), FBackgroundBitmap);
}

void TDlgAboutBox::placeVersion()
{
    labelVersion->adjustSize();
    // A text longer than the design's moves left rather than past the frame.
    const int right = qRound(VersionRight * FScale);
    // At scale 1 a label 120 wide starts at 818 - 120 = 698 instead of 717, while one of 101 or
    // less keeps 717.
    labelVersion->move(std::min(qRound(VersionLeft * FScale), right - labelVersion->width()),
                       qRound(VersionTop * FScale));
}

// Undoes the window scale, so the link test works at any size: at scale 2 the window point (200,
// 980) becomes (100, 490), which is on the link.
QPoint TDlgAboutBox::picturePoint(const QPoint& windowPoint) const
{
    return QPoint(int(windowPoint.x() / FScale), int(windowPoint.y() / FScale));
}

bool TDlgAboutBox::isOverLink(int32_t x, int32_t y)
{
    return x >= 20 && x <= 190 && y >= 480 && y <= 500;
}

void TDlgAboutBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = picturePoint(event->position().toPoint());
    setCursor(isOverLink(at.x(), at.y()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    TBaseDialog::mouseMoveEvent(event);
}

void TDlgAboutBox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = picturePoint(event->position().toPoint());
    if (isOverLink(at.x(), at.y())) {
        // The box stays open after a click on the link.
        ShowOnlineHelpAddress(QUrl(MakerSiteAddress()));
        return;
    }
    // Set before closing, because both timer handlers check it: a click within the first second
    // must not let the delay start the scrolling afterwards.
    FCloseRequested = true;
    FStepTimer.stop();
    done(mrOk);
}

void TDlgAboutBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelpIndex();
        event->accept();
        return;
    }
    TBaseDialog::keyPressEvent(event);
}
