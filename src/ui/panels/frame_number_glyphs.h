#pragma once

// TFrameNumberGlyphs: draws frame numbers from the digits of one font, looked
// up once. Numbers are gathered per pen colour and drawn as one glyph run
// each, so a strip of boxes costs the same for frame 9,999 as for frame 1:
// no text layout, no shaping, just the glyphs.

#include <QColor>
#include <QPointF>
#include <QRawFont>
#include <QVector>

#include <array>
#include <cstdint>
#include <vector>

class QFont;
class QPainter;

class TFrameNumberGlyphs
{
public:
    explicit TFrameNumberGlyphs(const QFont& font);

    // False when the font has no glyph for some digit: draw plain text then.
    bool isValid() const { return FValid; }
    // The advance of the number's digits (non-negative numbers only).
    double width(int32_t number) const;
    // Queues the number with its baseline starting at the point.
    void add(int32_t number, QPointF baselineStart, const QColor& pen);
    // Draws the queued numbers and empties the queue.
    void flush(QPainter& painter);

private:
    struct TRun
    {
        QColor pen;
        QVector<quint32> glyphs;
        QVector<QPointF> positions;
    };
    TRun& runOf(const QColor& pen);

    QRawFont FFont;
    bool FValid = false;
    std::array<quint32, 10> FDigitGlyphs{};
    std::array<double, 10> FDigitAdvances{};
    // One run per pen colour; runs keep their buffers from one paint to the next.
    std::vector<TRun> FRuns;
    size_t FRunCount = 0;
};
