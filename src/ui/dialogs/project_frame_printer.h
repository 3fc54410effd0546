#pragma once

// Prints a range of a project's frames as the print layout places them:
// each frame composed from the visible layers with their effects over the
// project's background, always opaque, scaled to the frame size on paper.
// The device's page layout must be in full-page mode, so that (0, 0) is the
// paper's top-left corner; the painter is scaled to hundredths of a millimetre.

#include <QColor>
#include <QString>

#include <cstdint>

class QPagedPaintDevice;
class TPrintLayout;
class TProject;

// The opaque colour under the frames: the stack's colour, the palette entry
// of the active layer with frames, or white under the transparency pattern.
QColor PrintBackgroundColor(const TProject& project);

// An error text; empty when the frames were printed. Nothing is printed when
// the bitmaps of the project's size cannot be had or the device does not
// start. Copies follow each other in the one document.
QString PrintProjectFrames(TProject& project, const TPrintLayout& layout, QPagedPaintDevice& device,
                           int32_t copies = 1);
