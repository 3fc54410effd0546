#pragma once

#include "base/rectangle.h"

#include <cstdint>
#include <vector>

class TBaseForm;

// What the arrangement needs of a tool window; tool windows implement it,
// tests use plain fakes.
class IArrangeableWindow
{
public:
    virtual ~IArrangeableWindow() = default;

    // Left, top, outer width and height in screen pixels.
    virtual TRectangle windowBounds() const = 0;
    // Top, left, width, height in this order; the window's minimum size wins
    // over a smaller or negative size.
    virtual void setWindowBounds(const TRectangle& bounds) = 0;
    virtual bool isShownWindow() const = 0;
    virtual bool isPinnedWindow() const = 0;
    virtual int32_t minimumWindowWidth() const = 0;
    // A result above 0 is the height the window keeps; precalculated is the
    // average height the arrangement proposes.
    virtual int32_t getPreferredHeight(int32_t precalculated) = 0;
    // The window's snapping geometry; null takes no part in snapping.
    virtual TBaseForm* snapForm() = 0;
};

// Places tool windows for one job: stacks them in up to three columns that
// fill a target area, or snaps them against the main window and each other
// after the main window moved. Keeps no state between jobs; the lists refer
// to the windows and do not own them.
class TWindowArranger
{
public:
    using TWindows = std::vector<IArrangeableWindow*>;

    // Windows with a fixed column each, top to bottom.
    void registerWindows(const TWindows& left, const TWindows& middle, const TWindows& right, bool ignorePinned);
    // Windows whose column follows from where they are.
    void registerWindows(const TWindows& windows, bool ignorePinned);

    // Hidden windows and, with ignorePinned, pinned ones never take part.
    void arrangeWindows(const TRectangle& targetAreaAtScreen);

    // Five passes: move against the main window's bottom and right, then
    // against the largest window's right, size against the main window's
    // bottom, then its bottom and right, then against every other snap target.
    void autoSnapWindows(const TWindows& windows);

    const TWindows& leftWindows() const { return FLeftWindowList; }
    const TWindows& middleWindows() const { return FMiddleWindowList; }
    const TWindows& rightWindows() const { return FRightWindowList; }

private:
    void distributeByPosition();
    void layoutColumn(const TWindows& column, int32_t x, int32_t width) const;

    TWindows FLeftWindowList;
    TWindows FMiddleWindowList;
    TWindows FRightWindowList;
    TWindows FAllWindowList;
    TRectangle FTargetAreaAtScreen;
};
