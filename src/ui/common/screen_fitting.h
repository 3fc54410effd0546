#pragma once

#include "base/rectangle.h"

#include <QMargins>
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

// What window managers commonly draw around a window, for windows whose frame
// is not known yet (before they are first shown).
constexpr QMargins TypicalWindowFrame{8, 32, 8, 8};

// The available area of the screen under the middle of the window, else of
// its own screen; empty without screens.
QRect AvailableScreenArea(const QWidget& window);

// Gives the window the wanted minimum size as far as the available area of
// its screen allows.
void SetFittingMinimumSize(QWidget& window, const QSize& wanted);
