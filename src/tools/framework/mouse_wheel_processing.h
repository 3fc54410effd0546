#pragma once

// TMouseWheelProcessing: turns wheel turns over the program into canvas
// actions. The preferences choose one action per modifier (none, Shift,
// Ctrl, Alt): zoom (at the mouse or centred on it), brush size, drawing
// colour, frame, animated-brush frame, brush-container slot, brush tile,
// halftone slot or gradient slot. One notch is 120 units of wheel delta;
// smaller turns do nothing. Every event goes through the bus synchronously.
//
// TMouseWheelEventFilter passes the wheel events of the whole application
// to the one instance; an event the processor uses is eaten. Windows that
// scroll with the wheel themselves opt out with setOwnWheelHandling.

#include <QObject>

#include <cstdint>

#include "base/float_point.h"
#include "base/geometry_types.h"

class QWheelEvent;
class QWidget;

class TMouseWheelProcessing
{
public:
    // The brush side the wheel never goes beyond (nor below 1).
    static constexpr int32_t MaxWheelBrushSize = 1500;
    static constexpr int32_t WheelDeltaPerStep = 120;
    // The mouse must move farther than this (screen pixels, in x or y) to
    // take a new zoom anchor.
    static constexpr int32_t ZoomAnchorTolerance = 16;

    TMouseWheelProcessing() = default;

    // True when the wheel was used (the caller then eats the event). With
    // skipFormsHavingIndividualProcessing, windows with their own wheel
    // handling and open modal windows keep the wheel.
    bool processCanvasMouseWheelAction(int32_t delta, bool skipFormsHavingIndividualProcessing);
    // delta div 120, truncated towards zero.
    static int32_t decodeMouseWheelDelta(int32_t delta);

    // The actions; steps are positive for the wheel turned away from the user.
    void modifyZoomLevel(int32_t steps, bool centerToMouse);
    void modifyBrushSize(int32_t steps);
    void cycleColorSlot(int32_t steps);
    void cycleGradientColorSlot(int32_t steps);
    void switchBrushTile(int32_t steps);
    void switchHalftonePatternSlot(int32_t steps);
    static void selectDrawingColor(int32_t color);

    // Marks a top-level window as scrolling with the wheel itself.
    static void setOwnWheelHandling(QWidget* window, bool own);
    static bool hasOwnWheelHandling(const QWidget* window);

    const TFloatPoint& zoomAnchor() const { return FMouseWheelProjectPos; }

private:
    TFloatPoint FMouseWheelProjectPos;
    TPoint FZoomMouseScreenPos;
};

// The program's one instance: made last of the global services, freed at
// shut-down. Null outside. Initialising also installs the event filter
// below on the running application, so every wheel turn of the program
// (the main window's included) reaches the instance; tearing down removes it.
TMouseWheelProcessing* MouseWheelProcessing();
void InitializeMouseWheelProcessing();
void TearDownMouseWheelProcessing();

// Hands every wheel event to the one processor (with
// skipFormsHavingIndividualProcessing) and eats it when the processor used it.
class TMouseWheelEventFilter : public QObject
{
public:
    using QObject::QObject;

    // The turn of the wheel in wheel units (120 a notch), away from the user positive.
    static int32_t verticalDelta(const QWheelEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
