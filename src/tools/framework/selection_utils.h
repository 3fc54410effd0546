#pragma once

// TSelectionUtils: stateless operations on a project's pixel selection.
// selectByTransparency combines the opaque pixels of a layer (or of a
// group's visible frame layers) into the mask; the 1-bit bitmap conversion
// is the form of ".sel" files and of the mask kept in project files;
// removeSelection and reduceSelectionToMainPattern record their undo step.

#include <cstdint>
#include <memory>

#include "base/float_point.h"

class TBitmap;
class TBooleanMap;
class TProject;
class TProjectLayer;

// The selection tools combine their strokes with another enumeration of this name.
namespace SelectionUtils {
enum TSelectionModificationMode : int32_t { smmAdd, smmRemove, smmSet, smmAnd };
} // namespace SelectionUtils

class TSelectionUtils
{
public:
    TSelectionUtils() = delete;

    // Combines the opaque pixels of the active frame into the mask, switching
    // the selection on first (nothing happens when that fails). Records no
    // undo step and sends no event: the caller does both. A layer with
    // neither an alpha plane nor a transparent colour has no transparency
    // information and contributes no pixels.
    static void selectByTransparency(TProject& project, TProjectLayer& layer,
                                     SelectionUtils::TSelectionModificationMode mode);
    // False, mask untouched, unless the bitmap is pf1bit.
    static bool fillSelectionFrom1BppBitmap(TBooleanMap& target, const TBitmap& bitmap);
    // None when the memory cannot be had.
    static std::unique_ptr<TBitmap> selectionTo1BppBitmap(const TBooleanMap& mask);
    // One undo step for the selected area; the selection ends up empty and off.
    static void removeSelection(TProject& project);
    // With pattern drawing on: only the pattern cell holding the point stays selected.
    static void reduceSelectionToMainPattern(TProject& project, const TFloatPoint& point);
    static bool processKeyToggle() { return false; }
};
