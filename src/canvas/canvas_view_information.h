#pragma once

// What canvas elements, tools and coordinate calculators ask of one canvas
// view. Each view implements it on itself; the reference stays valid until
// the view's destructor has told every listener (TCanvasViewLifetime).

#include <QString>

#include <cstdint>
#include <functional>

#include "base/geometry_types.h"
#include "base/rectangle.h"

class ICanvasViewInformation
{
public:
    virtual ~ICanvasViewInformation() = default;

    // The whole paint box: (0, 0, width, height) in canvas pixels.
    virtual TRectangle getCanvasArea() const = 0;
    // The part of the paint box the user sees: (50, 50, visible width, visible height).
    virtual TRectangle getVisibleCanvasArea() const = 0;
    // The visible canvas area in project pixels.
    virtual TRectangle getVisibleProjectArea() const = 0;
    // Where the project view port lands on the paint box, and which project
    // rectangle it shows.
    virtual TRectangle getViewPortCanvas() const = 0;
    virtual TRectangle getViewPortProject() const = 0;
    // Canvas pixels per project pixel, before the pixel aspect.
    virtual float getScale() const = 0;
    // The project's pixel aspect; (0, 0) without a project.
    virtual TPoint getPixelSize() const = 0;
    // "workWindow", "fullScreenWindow" or "previewWindow".
    virtual QString getCanvasId() const = 0;
    // This view holds the mouse capture, and a button is down (requireMouseDown)
    // or none is (not requireMouseDown).
    virtual bool isCursorCaptured(bool requireMouseDown) const = 0;
    virtual void captureCursor() = 0;
    virtual void releaseCursorCapture() = 0;
};

// Lets whoever keeps a plain view reference forget it when the view goes away.
// A view calls notifyDestroyed first thing in its destructor.
class TCanvasViewLifetime
{
public:
    using TListener = std::function<void(ICanvasViewInformation* view)>;

    // Returns a ticket for unsubscribe; the owner unsubscribes before it dies.
    static int32_t subscribe(TListener listener);
    static void unsubscribe(int32_t ticket);
    static void notifyDestroyed(ICanvasViewInformation* view);
};
