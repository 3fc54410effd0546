#pragma once

// TFrameNumberGlyphs: draws frame numbers from the digits of one font, looked
// up once. Numbers are gathered per pen colour and drawn as one glyph run
// each: no text layout, no shaping, just the glyphs. A number on a plain box
// is also kept as a small picture of the box, so a repaint copies boxes and a
// strip costs the same for frame 9,999 as for frame 1.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRawFont>
#include <QSize>
#include <QVector>

#include <array>
#include <cstdint>
#include <unordered_map>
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

    // A box of that size and colour with the number's baseline starting at
    // the point (box coordinates), drawn as flush draws it; kept for later
    // calls (a few hundred boxes, then the pictures are drawn afresh).
    const QImage& numberBox(int32_t number, QSize size, QPoint baselineStart, const QColor& background,
                            const QColor& pen);

private:
    struct TBoxKey
    {
        int32_t number;
        int32_t width;
        int32_t height;
        int32_t x;
        int32_t y;
        QRgb background;
        QRgb pen;
        bool operator==(const TBoxKey&) const = default;
    };
    struct TBoxKeyHash
    {
        size_t operator()(const TBoxKey& key) const;
    };

    struct TRun
    {
        QColor pen;
        QVector<quint32> glyphs;
        QVector<QPointF> positions;
    };
    TRun& runOf(const QColor& pen);
    void appendDigits(TRun& run, int32_t number, QPointF baselineStart) const;
    void drawRun(QPainter& painter, const TRun& run) const;

    QRawFont FFont;
    bool FValid = false;
    std::array<quint32, 10> FDigitGlyphs{};
    std::array<double, 10> FDigitAdvances{};
    // One run per pen colour; runs keep their buffers from one paint to the next.
    std::vector<TRun> FRuns;
    size_t FRunCount = 0;
    std::unordered_map<TBoxKey, QImage, TBoxKeyHash> FBoxes;
};
