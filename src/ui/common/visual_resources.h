#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>

#include <memory>

#include "core/preference_records.h"
#include "ui/common/icon_handler.h"

class QWidget;

// A cursor cell turned into the image a Qt cursor shows, and its hot spot.
// The strip's colour code: transparent, grey (128,128,128) and magenta keep
// the screen; blue and cyan would invert it, which Qt cursors cannot do, so
// they show 50 % grey; white and green show white; dark green (0,128,0) and
// every other colour black. Magenta, cyan, green and dark green mark the hot
// spot: the last marker pixel in reading order, (0, 0) without one.
struct TCursorImage
{
    QImage image;
    QPoint hotSpot;
};
// doubleSize enlarges the cell to twice its size (nearest neighbour) first.
TCursorImage CursorImageFromCell(const QImage& cell, bool doubleSize);

// The icon strips and the program's cursors. The main window creates the one
// instance as its child; every window then takes its icons from the handlers.
// Strips are read from the program folder; a missing or unreadable strip
// leaves its list empty, and cursors then come from empty (transparent) cells.
class TDlgVisualResources : public QObject
{
    Q_OBJECT

public:
    // Registers the 59 cursors (cursor_table.h), each made when first shown;
    // they are cleared again when the resources go.
    TDlgVisualResources(const QString& programFolder, double scaling, bool doubleCursorSize,
                        QObject* parent = nullptr);
    ~TDlgVisualResources() override;

    static constexpr const char* Multi32x32File = "icons.multi-32x32.png";
    static constexpr const char* Multi20x20File = "icons.multi-20x20.png";
    static constexpr const char* Single16x16File = "icons.single-16x16.png";
    static constexpr const char* Multi16x16File = "icons.multi-16x16.png";
    static constexpr const char* Single13x13File = "icons.single-13x13.png";
    static constexpr const char* Cursors32x32File = "cursors.32x32.png";

    const TIconHandler& iconHandler32x32() const { return *FIconHandler32x32; }
    const TIconHandler& iconHandlerMulti20x20() const { return *FIconHandlerMulti20x20; }
    const TIconHandler& iconHandlerSingle16x16() const { return *FIconHandlerSingle16x16; }
    const TIconHandler& iconHandlerMulti16x16() const { return *FIconHandlerMulti16x16; }
    const TIconHandler& iconHandlerSingle13x13() const { return *FIconHandlerSingle13x13; }
    // Never scaled.
    const TIconHandler& iconHandlerCursors32x32() const { return *FIconHandlerCursors32x32; }

private:
    void createCursors(bool doubleCursorSize) const;

    std::unique_ptr<TIconHandler> FIconHandler32x32;
    std::unique_ptr<TIconHandler> FIconHandlerMulti20x20;
    std::unique_ptr<TIconHandler> FIconHandlerSingle16x16;
    std::unique_ptr<TIconHandler> FIconHandlerMulti16x16;
    std::unique_ptr<TIconHandler> FIconHandlerSingle13x13;
    std::unique_ptr<TIconHandler> FIconHandlerCursors32x32;
};

// The one instance while it exists, else null.
TDlgVisualResources* VisualResources();

// The icons' scale: 1 without DPI awareness, else the device pixel ratio of
// the widget's screen (the primary screen's without a widget).
double VisualResourceScaling(TDpiAwareness awareness, const QWidget* nearWidget);
