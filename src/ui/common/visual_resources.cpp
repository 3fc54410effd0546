/*
 * Loads the icon strips into handlers and turns the cells of the cursor strip into Qt cursors. The
 * constructor builds the handlers, registers a maker for each program cursor number and then
 * publishes the instance through a pointer in this file. A maker runs later and reads its cell
 * from the cursor handler's list, so the handlers have to outlive the makers; the destructor
 * clears the makers before its members go.
 */
#include "ui/common/visual_resources.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "platform/gui/cursor_table.h"
#include "ui/common/qimage_bridge.h"

#include <algorithm>

namespace {

TDlgVisualResources* GVisualResources = nullptr;

const QSize CursorCellSize(32, 32);

struct TCursorColour
{
    QRgb rgb;
    QRgb shown;
    bool marker;
};

constexpr QRgb Transparent = 0x00000000;
constexpr QRgb Grey = 0xFF808080;
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Black = 0xFF000000;

// The match is exact, and a colour without an entry shows black. An opaque (0,255,0) pixel, for
// instance, shows white and sets the hot spot.
const TCursorColour CursorColours[] = {
    {qRgb(128, 128, 128), Transparent, false},
    {qRgb(255, 0, 255), Transparent, true},
    {qRgb(0, 0, 255), Grey, false},
    {qRgb(0, 255, 255), Grey, true},
    {qRgb(255, 255, 255), White, false},
    {qRgb(0, 255, 0), White, true},
    {qRgb(0, 128, 0), Black, true},
};

TIconList LoadStrip(const QString& folder, const char* fileName, QSize cellSize)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(fileName));
    return TIconList::fromStrip(ReadPngFile(path), cellSize);
}

} // namespace

TCursorImage CursorImageFromCell(const QImage& cell, bool doubleSize)
{
    // The cell is copied into a transparent 32x32 image, top left aligned: a 24x40 cell fills
    // columns 0 to 23 and rows 0 to 31, and its lower 8 rows are dropped. A null cell stays
    // transparent throughout.
    QImage source(CursorCellSize, QImage::Format_ARGB32);
    source.fill(Qt::transparent);
    if (!cell.isNull()) {
        const QImage argb = cell.convertToFormat(QImage::Format_ARGB32);
        for (int32_t y = 0; y < std::min(argb.height(), CursorCellSize.height()); ++y)
            for (int32_t x = 0; x < std::min(argb.width(), CursorCellSize.width()); ++x)
                source.setPixel(x, y, argb.pixel(x, y));
    }
    // Scaling has to keep the exact colours, since the table is searched afterwards; smooth
    // scaling would blend neighbours into colours that turn black. A marker at (5,7) becomes four
    // pixels, and the last one read, (11,15), is the hot spot.
    if (doubleSize)
        source = source.scaled(source.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);

    TCursorImage result{QImage(source.size(), QImage::Format_ARGB32), QPoint(0, 0)};
    for (int32_t y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.image.scanLine(y));
        for (int32_t x = 0; x < source.width(); ++x) {
            // Black is also what a partly transparent pixel gets, as the table applies only at
            // full opacity.
            QRgb shown = Black;
            if (qAlpha(in[x]) == 0) {
                shown = Transparent;
            } else {
                for (const TCursorColour& colour : CursorColours) {
                    if (qRgb(qRed(in[x]), qGreen(in[x]), qBlue(in[x])) == colour.rgb && qAlpha(in[x]) == 255) {
                        shown = colour.shown;
                        if (colour.marker)
                            result.hotSpot = QPoint(x, y);
                        break;
                    }
                }
            }
            out[x] = shown;
        }
    }
    return result;
}

TDlgVisualResources::TDlgVisualResources(const QString& programFolder, double scaling, bool doubleCursorSize,
                                         QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("dlgVisualResources"));
    FIconHandler32x32 =
        std::make_unique<TIconHandler>(LoadStrip(programFolder, Multi32x32File, QSize(32, 32)), scaling);
    FIconHandlerMulti20x20 =
        std::make_unique<TIconHandler>(LoadStrip(programFolder, Multi20x20File, QSize(20, 20)), scaling);
    FIconHandlerSingle16x16 =
        std::make_unique<TIconHandler>(LoadStrip(programFolder, Single16x16File, QSize(16, 16)), scaling);
    FIconHandlerMulti16x16 =
        std::make_unique<TIconHandler>(LoadStrip(programFolder, Multi16x16File, QSize(16, 16)), scaling);
    FIconHandlerSingle13x13 =
        std::make_unique<TIconHandler>(LoadStrip(programFolder, Single13x13File, QSize(13, 13)), scaling);
    FIconHandlerCursors32x32 =
        std::make_unique<TIconHandler>(LoadStrip(programFolder, Cursors32x32File, CursorCellSize), 1.0);
    // Needs the cursor handler made just above, whose list it hands to the makers.
    createCursors(doubleCursorSize);
    GVisualResources = this;
}

TDlgVisualResources::~TDlgVisualResources()
{
    // If a later instance has taken over the pointer, it stays.
    if (GVisualResources == this)
        GVisualResources = nullptr;
    ClearProgramCursors();
}

void TDlgVisualResources::createCursors(bool doubleCursorSize) const
{
    // Each cursor is made the first time a view shows it; the makers go with
    // the resources (the destructor clears them).
    const TIconList* cells = &FIconHandlerCursors32x32->imageList();
    for (int32_t number = 1; number <= ProgramCursorCount; ++number) {
        // Cursor numbers start at 1 and strip cells at 0, so cursor 1 takes cell 0. A number
        // beyond the strip's end gets a null image and so a transparent cursor. The list is
        // captured by address and read only when the maker runs.
        RegisterProgramCursorMaker(number, [cells, number, doubleCursorSize] {
            const QImage cell = number - 1 < cells->count() ? cells->icon(number - 1) : QImage();
            const TCursorImage cursor = CursorImageFromCell(cell, doubleCursorSize);
            return QCursor(QPixmap::fromImage(cursor.image), cursor.hotSpot.x(), cursor.hotSpot.y());
        });
    }
}

TDlgVisualResources* VisualResources()
{
    return GVisualResources;
}

double VisualResourceScaling(TDpiAwareness awareness, const QWidget* nearWidget)
{
    // Without awareness the screen is not asked at all; 1 is also the answer when no screen is
    // found.
    if (awareness == dpiNone)
        return 1;
    const QScreen* screen = nearWidget != nullptr ? nearWidget->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->devicePixelRatio() : 1;
}
