#pragma once

// A straight pixel line between two dots, both included: dot enumeration in the
// tools' dot spacing, on-line tests, symmetric copies, and the snapping of a
// dragged end to pixel-art rules (isometric directions, even stepping).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/rectangle.h"
#include "base/types.h"
#include "model/image/line_settings.h"

class ILineSymmetry;
class TLine;

using TLineProcessCallback = std::function<void(int32_t x, int32_t y, TLine& line, int32_t dotNumber)>;
using TLineList = std::vector<std::unique_ptr<TLine>>;

class TLine
{
public:
    TLine(const TPoint& firstDot, const TPoint& lastDot);

    // Same dots, settings zero.
    TLine clone() const;
    // Same first and same last dot (a reversed line differs).
    bool equals(const TLine& other) const;
    void setFirstLastDot(const TPoint& firstDot, const TPoint& lastDot);

    TPoint firstDot() const { return FFirstDot; }
    TPoint lastDot() const { return FLastDot; }
    void setLineSettings(const TLineSettings& settings) { FLineSettings = settings; }

    bool isXinRange(int32_t x) const;
    bool isYinRange(int32_t y) const;
    bool isOnLine(const TPoint& dot) const;
    bool isOnLinePixelPrecise(const TPoint& dot) const;

    // Every dot in the spacing of the dotting settings.
    void process(const TLineProcessCallback& callback);
    // Every pixel the exact line passes through, by a midpoint walk.
    void processPixelPrecise(const TLineProcessCallback& callback);

    // The bounding box overlaps area.
    bool coversArea(const TRectangle& area) const;
    TRectangle getArea() const;
    int32_t getLength() const;
    int32_t getDotCount() const;

    // This line followed by its copies for every further symmetry point.
    TLineList getSymmetricLines(const ILineSymmetry& symmetry) const;

    // Degrees counter-clockwise on the screen: right 0, up 90, left 180, down 270.
    static double getDegree(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    static double getDegree(const TPoint& dot1, const TPoint& dot2);
    // Index of the first target angle nearest to the line's; -1 without targets.
    static int32_t getNearestDegree(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                    const std::vector<int32_t>& targets);
    static double getLength(const TPoint& dot1, const TPoint& dot2);
    // Pixel extents (difference + 1 per axis) reduced by their greatest common divisor.
    static TPoint getRatio(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Index of the first target ratio nearest to the line's; -1 without targets.
    static int32_t getNearestRatio(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                   const std::vector<TPoint>& targets);
    // Cuts the end back to whole runs of the target ratio nearest in angle.
    static void snapBestRatio(int32_t x1, int32_t y1, int32_t& x2, int32_t& y2,
                              const std::vector<TPoint>& targetRatios);
    static void snapBestRatio(const TPoint& startPosition, TPoint& endPosition,
                              const std::vector<TPoint>& targetRatios);
    static TPoint applyIsomentricLock(const TPoint& startPos, const TPoint& endPos);
    static TPoint applyEvenSteppingLock(const TPoint& startPosition, const TPoint& endPosition);

private:
    void processContinuous(const TLineProcessCallback& callback);
    void processNthPixel(const TLineProcessCallback& callback, int32_t spacing);
    void processNDots(const TLineProcessCallback& callback, int32_t dotCount);
    // The dot of step f along the major axis, minor coordinate rounded half away from zero.
    TPoint getScaledStepDot(int64_t step) const;

    int32_t FDiffX = 0;
    int32_t FDiffY = 0;
    int32_t FWidth = 1;
    int32_t FHeight = 1;
    int32_t FDirectionX = 1;
    int32_t FDirectionY = 1;
    double FSlopeX = 0;
    double FSlopeY = 0;
    double FSlopeXScaled = 0;
    double FSlopeYScaled = 0;
    int32_t FMinX = 0;
    int32_t FMaxX = 0;
    int32_t FMinY = 0;
    int32_t FMaxY = 0;
    TPoint FFirstDot;
    TPoint FLastDot;
    TLineSettings FLineSettings;
};
