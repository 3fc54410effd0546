/*
 * Draws whole numbers as digit glyphs whose indexes and advances are looked up once in the
 * constructor, so no text layout is needed per number. There are two paths. Numbers passed to
 * add() are queued in one run per pen colour until flush() paints each run with a single glyph
 * call. numberBox() instead paints a number on a filled background at once and keeps the image for
 * later calls with the same key. Both lay digits out through appendDigits() and paint through
 * drawRun().
 */
#include "ui/panels/frame_number_glyphs.h"

#include <QFont>
#include <QGlyphRun>
#include <QPainter>
#include <QPen>
#include <QString>

#include <algorithm>
#include <functional>

namespace {

// Enough for every box of a wide strip in both pens and a few colours.
constexpr size_t MaxKeptBoxes = 1024;

// The digits of a number, most significant first; answers their count.
int32_t DigitsOf(int32_t number, std::array<int32_t, 10>& digits)
{
    std::array<int32_t, 10> reversed{};
    int32_t count = 0;
    // Negative numbers are shown as 0. The do-while still yields one digit for 0, and ten places
    // hold the largest int32_t, 2147483647.
    uint32_t rest = number < 0 ? 0u : static_cast<uint32_t>(number);
    do {
        reversed[static_cast<size_t>(count++)] = static_cast<int32_t>(rest % 10);
        rest /= 10;
    } while (rest != 0 && count < 10);
    // Division yields the last digit first: 407 is collected as 7, 0, 4 and turned round here.
    for (int32_t i = 0; i < count; ++i)
        digits[static_cast<size_t>(i)] = reversed[static_cast<size_t>(count - 1 - i)];
    return count;
}

} // namespace

TFrameNumberGlyphs::TFrameNumberGlyphs(const QFont& font) : FFont(QRawFont::fromFont(font))
{
    if (!FFont.isValid())
        return;
    const QVector<quint32> glyphs = FFont.glyphIndexesForString(QStringLiteral("0123456789"));
    if (glyphs.size() != 10)
        return;
    const QVector<QPointF> advances = FFont.advancesForGlyphIndexes(glyphs);
    FValid = advances.size() == 10;
    for (int i = 0; i < 10 && FValid; ++i) {
        // Glyph index 0 means the font lacks the character, so one missing digit ends the loop and
        // leaves the object invalid.
        FValid = glyphs[i] != 0;
        FDigitGlyphs[static_cast<size_t>(i)] = glyphs[i];
        FDigitAdvances[static_cast<size_t>(i)] = advances[i].x();
    }
}

double TFrameNumberGlyphs::width(int32_t number) const
{
    std::array<int32_t, 10> digits{};
    const int32_t count = DigitsOf(number, digits);
    double advance = 0;
    for (int32_t i = 0; i < count; ++i)
        advance += FDigitAdvances[static_cast<size_t>(digits[static_cast<size_t>(i)])];
    return advance;
}

TFrameNumberGlyphs::TRun& TFrameNumberGlyphs::runOf(const QColor& pen)
{
    // Only the first FRunCount entries are in use; those behind them are emptied leftovers of
    // earlier flushes, taken again before the vector grows.
    for (size_t i = 0; i < FRunCount; ++i)
        if (FRuns[i].pen == pen)
            return FRuns[i];
    if (FRunCount == FRuns.size())
        FRuns.emplace_back();
    TRun& run = FRuns[FRunCount++];
    run.pen = pen;
    return run;
}

void TFrameNumberGlyphs::add(int32_t number, QPointF baselineStart, const QColor& pen)
{
    if (!FValid)
        return;
    appendDigits(runOf(pen), number, baselineStart);
}

void TFrameNumberGlyphs::appendDigits(TRun& run, int32_t number, QPointF baselineStart) const
{
    std::array<int32_t, 10> digits{};
    const int32_t count = DigitsOf(number, digits);
    for (int32_t i = 0; i < count; ++i) {
        const auto digit = static_cast<size_t>(digits[static_cast<size_t>(i)]);
        run.glyphs.append(FDigitGlyphs[digit]);
        run.positions.append(baselineStart);
        baselineStart.rx() += FDigitAdvances[digit];
    }
}

void TFrameNumberGlyphs::drawRun(QPainter& painter, const TRun& run) const
{
    if (run.glyphs.isEmpty())
        return;
    QGlyphRun glyphs;
    glyphs.setRawFont(FFont);
    glyphs.setGlyphIndexes(run.glyphs);
    glyphs.setPositions(run.positions);
    painter.setPen(run.pen);
    // The positions already hold full baseline coordinates, so the origin adds nothing.
    painter.drawGlyphRun(QPointF(0, 0), glyphs);
}

void TFrameNumberGlyphs::flush(QPainter& painter)
{
    const QPen previous = painter.pen();
    for (size_t i = 0; i < FRunCount; ++i) {
        TRun& run = FRuns[i];
        drawRun(painter, run);
        // The entry itself stays for reuse by runOf(), which sets a new pen but does not empty the
        // lists.
        run.glyphs.clear();
        run.positions.clear();
    }
    FRunCount = 0;
    painter.setPen(previous);
}

size_t TFrameNumberGlyphs::TBoxKeyHash::operator()(const TBoxKey& key) const
{
    size_t hash = std::hash<int32_t>()(key.number);
    for (const uint32_t part : {static_cast<uint32_t>(key.width), static_cast<uint32_t>(key.height),
                                static_cast<uint32_t>(key.x), static_cast<uint32_t>(key.y), key.background, key.pen})
        hash = hash * 1000003u ^ part;
    return hash;
}

const QImage& TFrameNumberGlyphs::numberBox(int32_t number, QSize size, QPoint baselineStart,
                                            const QColor& background, const QColor& pen)
{
    const TBoxKey key{number, size.width(), size.height(), baselineStart.x(), baselineStart.y(), background.rgb(),
                      pen.rgb()};
    const auto found = FBoxes.find(key);
    if (found != FBoxes.end())
        return found->second;
    // A full cache is dropped as a whole, which ends the life of every image reference returned
    // before; callers should finish with a box before asking for the next.
    if (FBoxes.size() >= MaxKeptBoxes)
        FBoxes.clear();
    // A QImage with a zero side is null and cannot be painted on, hence at least 1 x 1.
    QImage box(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_RGB32);
    box.fill(background);
    // Drawn on its own: numbers queued for the next flush stay queued.
    TRun run;
    run.pen = pen;
    appendDigits(run, number, QPointF(baselineStart));
    QPainter painter(&box);
    drawRun(painter, run);
    // Painting must end before the image is moved into the cache.
    painter.end();
    return FBoxes.emplace(key, std::move(box)).first->second;
}
