#pragma once

#include "base/rectangle.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Keeps windows inside the part of the screen that windows may use (the
// available area: the screen without panels and docks). At a large scale
// factor that area is small in the program's own pixels, so sizes and places
// chosen for a larger screen must be fitted to it.

// The window's outer rectangle made no larger than the area, then moved the
// least distance that puts it inside. An empty area changes nothing.
TRectangle FitRectangleIntoArea(const TRectangle& window, const TRectangle& area);

// The wanted minimum size of a window, made small enough that the window and
// its frame still fit the available size (never below 1 x 1).
QSize FittingMinimumSize(const QSize& wanted, const QSize& available, const QMargins& frame);

// Where to move a window (Qt's frame-inclusive move) for its frame's corner
// to come to frameCorner. Qt adds the frame it knows itself; unseenFrame is
// the frame expected around a window that is not framed yet, which Qt does
// not know. A window manager that puts the window's own corner where it is
// asked (managerPlacesFrame false) would then leave the frame that much above
// and to the left of its place: the corner asked for lies inside the frame.
QPoint FrameCornerMoveTarget(const QPoint& frameCorner, const QMargins& unseenFrame, bool managerPlacesFrame);

// What window managers commonly draw around a window, for windows whose frame
// is not known yet (before they are first shown).
constexpr QMargins TypicalWindowFrame{8, 32, 8, 8};

// The available area of the screen under the middle of the window, else of
// its own screen; empty without screens.
QRect AvailableScreenArea(const QWidget& window);

// Gives the window the wanted minimum size as far as the available area of
// its screen allows.
void SetFittingMinimumSize(QWidget& window, const QSize& wanted);

// The size a window opens at: the wanted size made no larger than the
// available size leaves beside the frame, and no smaller than the minimum
// (a window that cannot be made small enough keeps its minimum).
QSize FittingWindowSize(const QSize& wanted, const QSize& minimum, const QSize& available, const QMargins& frame);

// Sizes a window that is about to open so that it fits the available area of
// its screen: the size it was given, else the size its content asks for
// (where Qt would cap that at two thirds of the screen, the whole available
// area may be used), made smaller where the area is smaller. A window whose
// content cannot shrink keeps its minimum size.
void FitWindowIntoScreen(QWidget& window);
// The same for an available area of that size.
void FitWindowIntoArea(QWidget& window, const QSize& available);
