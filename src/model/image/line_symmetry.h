#pragma once

// What a TLine needs of a project's drawing symmetry to copy itself for every
// symmetry point. The tool framework's symmetry settings implement it, so the
// pixel model does not depend on the tool layer.

#include <cstdint>
#include <memory>

#include "base/float_point.h"
#include "base/types.h"

class ILineSymmetry
{
public:
    virtual ~ILineSymmetry() = default;

    virtual bool isEnabled() const = 0;
    // An independent copy of the settings (centre, type, point count), no points yet.
    virtual std::unique_ptr<ILineSymmetry> cloneSettings() const = 0;
    // Computes the symmetric points of referencePoint; point 0 is the reference itself.
    virtual void calculatePoints(const TPoint& referencePoint) = 0;
    virtual int32_t getResultPointCount() const = 0;
    // The point at index; the symmetry centre when index lies beyond the list.
    virtual TFloatPoint getPoint(int32_t index) const = 0;
};
