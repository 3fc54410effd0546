#pragma once

// What the compositor, the brush preview and the layer effects need from the
// layers above the model: the open projects (project files), palette files
// (file formats) and the drawing state of the preview (tools). The
// application installs each at start-up; tests install fakes. Without one,
// the asking code behaves as if nothing were there (no project open, no
// palette file readable, no brush preview).
//
// The installed objects are read from render stripes on worker threads while
// the user-interface thread waits, so their answers must not change the
// program's state.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "base/enumerations.h"
#include "base/float_point.h"
#include "base/pixel_types.h"

class TBitmapBrush;
class TProject;

class IOpenProjects
{
public:
    virtual ~IOpenProjects() = default;
    // The open project with that integer id; null when none.
    virtual TProject* findById(int32_t integerId) const = 0;
    // The open project whose file name equals the given one exactly; null when none.
    virtual TProject* findByFilename(const QString& fileName) const = 0;
};

class IPaletteFiles
{
public:
    virtual ~IPaletteFiles() = default;
    // Fills all 256 entries from the file, its format found by content;
    // false with the reason in error, palette untouched.
    virtual bool loadPalette(const QString& fileName, TRGBTable8& palette, QString& error) const = 0;
};

// The state of the tools that the brush preview shows.
class IBrushPreviewState
{
public:
    virtual ~IBrushPreviewState() = default;
    // The current brush; null when there is none.
    virtual const TBitmapBrush* brush() const = 0;
    virtual TPaintMode paintMode() const = 0;
    virtual bool isTilePlacementToolInUse() const = 0;
    // The symmetric copies of a handle position (the position itself not
    // included); empty unless the project's symmetry is on and the active tool
    // is a brush tool that shows its symmetric copies.
    virtual std::vector<TFloatPoint> symmetricPositions(const TProject& project, const TFloatPoint& position,
                                                        int32_t brushWidth, int32_t brushHeight) const = 0;
    // How far right the stereo copies of the brush lie (base offset plus
    // delta); none while stereo drawing is off.
    virtual std::optional<int32_t> stereoOffset(const TProject& project) const = 0;
};

// Null removes the installed object; the caller keeps ownership.
void SetOpenProjects(const IOpenProjects* openProjects);
const IOpenProjects* OpenProjects();
void SetPaletteFiles(const IPaletteFiles* paletteFiles);
const IPaletteFiles* PaletteFiles();
void SetBrushPreviewState(const IBrushPreviewState* state);
const IBrushPreviewState* BrushPreviewState();
