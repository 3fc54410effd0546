/*
 * Enlarges indexed frames two or three times by comparing each pixel with its neighbours, so that
 * diagonal edges are continued instead of turning into larger steps. For each source row, a padded
 * window of three rows is loaded, every pixel is expanded into a 2x2 or 3x3 block in row buffers,
 * and the finished rows are written to the destination. The border values given to the window
 * decide how pixels at the frame's edge compare with what lies outside.
 */
#include "model/imaging/frame_enlargement.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

// Neighbour values: an index 0..255, or a border value (a substitute index for
// Scale2x, NoPixel for Scale3x).
using TCell = int32_t;
constexpr TCell NoPixel = -1;

// Three source rows with one padding cell on either side, so that every
// neighbour of an inside pixel can be read without bounds checks.
class TPaddedRows
{
public:
    // The source is held by reference and must outlive this object. The buffers take their size
    // from its width here, so the width must not change while rows are loaded.
    TPaddedRows(const TFrame& source, TCell above, TCell left, TCell right, TCell below)
        : FSource(source), FAbove(above), FLeft(left), FRight(right), FBelow(below),
          FBytes(static_cast<size_t>(source.width()))
    {
        for (std::vector<TCell>& row : FRows)
            row.resize(static_cast<size_t>(source.width()) + 2);
    }

    // Loads the rows y - 1, y and y + 1.
    void load(int32_t y)
    {
        fill(FRows[0], y - 1, FAbove);
        // Row y itself must lie inside the frame, so the outside value passed here is not used.
        fill(FRows[1], y, FAbove);
        fill(FRows[2], y + 1, FBelow);
    }

    // Cell of row dy (-1, 0, 1) at column x (-1 .. width).
    TCell at(int32_t dy, int32_t x) const { return FRows[static_cast<size_t>(dy + 1)][static_cast<size_t>(x + 1)]; }

private:
    void fill(std::vector<TCell>& row, int32_t y, TCell outsideRow)
    {
        const int32_t width = FSource.width();
        if (y < 0 || y >= FSource.height()) {
            // The whole row is filled, padding included, so the corner cells above and below the
            // frame take the above or below value, not the left or right one.
            std::fill(row.begin(), row.end(), outsideRow);
            return;
        }
        // Pixels are read as bytes and then widened, because NoPixel does not fit in a byte.
        FSource.getPixels(0, y, FBytes.data(), width);
        row.front() = FLeft;
        row.back() = FRight;
        for (int32_t x = 0; x < width; ++x)
            row[static_cast<size_t>(x) + 1] = FBytes[static_cast<size_t>(x)];
    }

    const TFrame& FSource;
    TCell FAbove, FLeft, FRight, FBelow;
    std::vector<uint8_t> FBytes;
    std::array<std::vector<TCell>, 3> FRows;
};

// Scale3x compares with "equals nothing" outside the frame.
bool Same(TCell a, TCell b)
{
    // Testing one side is enough: if only b is NoPixel, the comparison itself fails.
    return a != NoPixel && a == b;
}

uint8_t Byte(TCell cell)
{
    return static_cast<uint8_t>(cell);
}

} // namespace

void Scale2xFrame(const TFrame& source, TFrame& dest)
{
    const int32_t width = source.width();
    const int32_t height = source.height();
    if (width <= 0 || height <= 0)
        return;
    // The four values differ from each other, so two outside neighbours never match. An outside
    // value reaches the output only when it equals a real neighbour's index.
    TPaddedRows rows(source, 248, 252, 250, 254);
    std::vector<uint8_t> top(static_cast<size_t>(width) * 2);
    std::vector<uint8_t> bottom(static_cast<size_t>(width) * 2);

    for (int32_t y = 0; y < height; ++y) {
        rows.load(y);
        for (int32_t x = 0; x < width; ++x) {
            const TCell b = rows.at(-1, x);
            const TCell d = rows.at(0, x - 1);
            const TCell e = rows.at(0, x);
            const TCell f = rows.at(0, x + 1);
            const TCell h = rows.at(1, x);
            TCell e0 = e, e1 = e, e2 = e, e3 = e;
            // If opposite neighbours match, the pixel lies on a straight line or in a flat area
            // and is just repeated. Otherwise a corner takes the colour its two adjoining
            // neighbours share: with b = d = 7, f = h = 3 and e = 5 the block becomes 7, 5 above
            // 5, 3.
            if (b != h && d != f) {
                e0 = d == b ? d : e;
                e1 = b == f ? f : e;
                e2 = d == h ? d : e;
                e3 = h == f ? f : e;
            }
            const size_t column = static_cast<size_t>(x) * 2;
            top[column] = Byte(e0);
            top[column + 1] = Byte(e1);
            bottom[column] = Byte(e2);
            bottom[column + 1] = Byte(e3);
        }
        dest.setPixels(0, 2 * y, top.data(), 2 * width);
        dest.setPixels(0, 2 * y + 1, bottom.data(), 2 * width);
    }
}

void Scale3xFrame(const TFrame& source, TFrame& dest)
{
    const int32_t width = source.width();
    const int32_t height = source.height();
    if (width > 0 && height > 0) {
        TPaddedRows rows(source, NoPixel, NoPixel, NoPixel, NoPixel);
        std::array<std::vector<uint8_t>, 3> out;
        for (std::vector<uint8_t>& row : out)
            row.resize(static_cast<size_t>(width) * 3);

        for (int32_t y = 0; y < height; ++y) {
            rows.load(y);
            for (int32_t x = 0; x < width; ++x) {
                const TCell a = rows.at(-1, x - 1), b = rows.at(-1, x), c = rows.at(-1, x + 1);
                const TCell d = rows.at(0, x - 1), e = rows.at(0, x), f = rows.at(0, x + 1);
                const TCell g = rows.at(1, x - 1), h = rows.at(1, x), i = rows.at(1, x + 1);
                std::array<TCell, 9> p;
                p.fill(e);
                // The centre p[4] always keeps e. NoPixel is never written, since a neighbour is
                // copied only after it matched another through Same.
                if (!Same(b, h) && !Same(d, f)) {
                    p[0] = Same(d, b) ? d : e;
                    // A middle cell follows a matching pair only if e differs from the corner at
                    // its far end. With b = d = 7 and e = 5, p[0] becomes 7; p[1] also becomes 7
                    // if c is 9, but stays 5 if c is 5 and b differs from f.
                    p[1] = (Same(d, b) && !Same(e, c)) || (Same(b, f) && !Same(e, a)) ? b : e;
                    p[2] = Same(b, f) ? f : e;
                    p[3] = (Same(d, b) && !Same(e, g)) || (Same(d, h) && !Same(e, a)) ? d : e;
                    p[5] = (Same(b, f) && !Same(e, i)) || (Same(h, f) && !Same(e, c)) ? f : e;
                    p[6] = Same(d, h) ? d : e;
                    p[7] = (Same(d, h) && !Same(e, i)) || (Same(h, f) && !Same(e, g)) ? h : e;
                    p[8] = Same(h, f) ? f : e;
                }
                const size_t column = static_cast<size_t>(x) * 3;
                for (size_t row = 0; row < 3; ++row)
                    for (size_t col = 0; col < 3; ++col)
                        out[row][column + col] = Byte(p[row * 3 + col]);
            }
            for (int32_t row = 0; row < 3; ++row)
                dest.setPixels(0, 3 * y + row, out[static_cast<size_t>(row)].data(), 3 * width);
        }
    }
    // This stands outside the size test, so the destination gets the palette even when the source
    // has no pixels.
    dest.setPalette(*source.getRgbTablePtr(), fpsOverrideBackup);
}
