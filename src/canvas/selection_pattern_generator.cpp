#include "canvas/selection_pattern_generator.h"

#include <QElapsedTimer>

namespace {

// The phase at the last start or setting, and the clock since then. The
// phase follows from the ticks that have passed, so no timer wakes the
// program ten times a second while no outline is shown.
int32_t GPhase = 0;
QElapsedTimer GClock;
bool GAnimating = false;

int32_t TicksPassed()
{
    return GAnimating ? static_cast<int32_t>((GClock.elapsed() / TSelectionPatternGenerator::TickIntervalMs) % 8) : 0;
}

// Keeps the phase reached and counts the ticks from now on.
void SettleTicks()
{
    GPhase = TSelectionPatternGenerator::phase();
    if (GAnimating)
        GClock.restart();
}

TPixel Opaque(uint8_t red, uint8_t green, uint8_t blue)
{
    TPixel pixel;
    pixel.red = red;
    pixel.green = green;
    pixel.blue = blue;
    pixel.alpha = 255;
    return pixel;
}

} // namespace

void TSelectionPatternGenerator::startAnimation()
{
    GPhase = 0;
    GAnimating = true;
    GClock.start();
}

void TSelectionPatternGenerator::stopAnimation()
{
    SettleTicks();
    GAnimating = false;
}

bool TSelectionPatternGenerator::isAnimating()
{
    return GAnimating;
}

void TSelectionPatternGenerator::advancePhase()
{
    SettleTicks();
    GPhase = (GPhase + 7) % 8;
}

int32_t TSelectionPatternGenerator::phase()
{
    return (GPhase + 7 * TicksPassed()) % 8;
}

void TSelectionPatternGenerator::setPhase(int32_t phase)
{
    SettleTicks();
    GPhase = ((phase % 8) + 8) % 8;
}

TSelectionPattern TSelectionPatternGenerator::getPattern(TRenderMode renderMode)
{
    TPixel colorA;
    TPixel colorB;
    switch (renderMode)
    {
    case rmEmphasizeBlue:
        colorA = Opaque(64, 255, 255);
        colorB = Opaque(0, 0, 128);
        break;
    case rmEmphasizeGreen:
        colorA = Opaque(64, 255, 64);
        colorB = Opaque(0, 128, 0);
        break;
    case rmWarning:
        colorA = Opaque(255, 255, 0);
        colorB = Opaque(255, 0, 0);
        break;
    case rmNormal:
    default:
        colorA = Opaque(0, 0, 0);
        colorB = Opaque(255, 255, 255);
        break;
    }
    const int32_t current = phase();
    TSelectionPattern pattern;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            pattern[static_cast<size_t>(y)][static_cast<size_t>(x)] = ((x + y + current) & 4) != 0 ? colorB : colorA;
    return pattern;
}
