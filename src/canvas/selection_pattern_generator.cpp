#include "canvas/selection_pattern_generator.h"

#include <QTimer>

#include <memory>

namespace {

int32_t GPhase = 0;
std::unique_ptr<QTimer> GTimer;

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
    GTimer = std::make_unique<QTimer>();
    GTimer->setInterval(TickIntervalMs);
    QObject::connect(GTimer.get(), &QTimer::timeout, [] { advancePhase(); });
    GTimer->start();
}

void TSelectionPatternGenerator::stopAnimation()
{
    GTimer.reset();
}

bool TSelectionPatternGenerator::isAnimating()
{
    return GTimer != nullptr;
}

void TSelectionPatternGenerator::advancePhase()
{
    GPhase = (GPhase + 7) % 8;
}

int32_t TSelectionPatternGenerator::phase()
{
    return GPhase;
}

void TSelectionPatternGenerator::setPhase(int32_t phase)
{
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
    TSelectionPattern pattern;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            pattern[static_cast<size_t>(y)][static_cast<size_t>(x)] = ((x + y + GPhase) & 4) != 0 ? colorB : colorA;
    return pattern;
}
