#pragma once

// TProcessingUtil: brings the tooling to rest before a command changes the
// project as a whole, and the guard checks that refuse a command with their
// own message. A guard returns true when the caller may go on; on false it
// has already told the user.
//
// It also holds the project-wide commands: canvas resize and pixel rows and
// columns (processing_util_resize.cpp), and the frame and canvas commands
// (processing_util_frames.cpp). Each records its own undo steps.

#include <cstdint>
#include <vector>

#include "base/enumerations.h"
#include "model/image/frame_planes.h"
#include "model/imaging/scaling.h"

class TBitmapBrush;
class TProject;

class TProcessingUtil
{
public:
    TProcessingUtil() = delete;

    // The tools that hold transformed pixels only while they are active.
    static bool isTransformationTool(TToolIdentifier id);

    // Stops the tooling (a temporary tool is released, the active tool's
    // operation abandoned). The continuous paint tool becomes active when
    // asked or when a transformation tool was active. Unless kept, the
    // project's floating selection is fixed in place; with
    // startCombinedOperation its combined step stays open for the caller.
    // The project may be null.
    static void cancelAnyTooling(TProject* project, bool startCombinedOperation, bool resetToDefaultTool,
                                 bool keepFloatingSelection);
    // Finishes the tooling (a temporary tool is only released), then fixes
    // the floating selection, keeping its mask as the pixel selection unless
    // it was pasted. The project may be null.
    static void finishAnyTooling(TProject* project, bool startCombinedOperation);

    // These look at the application's current project, not at the argument.
    // In pattern drawing a pixel or floating selection is required.
    static bool ensureSelectionForPatternDrawingOrComplain(TProject* project);
    // A floating selection, or a selected colour layer that is neither locked
    // nor hidden (layers of selected groups count). False without a project.
    static bool ensureSelectedLayersCanBeModifiedOrComplain(TProject* project);
    // Refuses while pattern drawing is on.
    static bool denyFunctionAndComplainIfPatternDrawingEnabled(TProject* project);

    // --- Canvas size and pixel grid --------------------------------------------------------

    // Scales every layer to the new size or keeps the old canvas at an
    // anchor, cutting or extending it. defaultFillColor fills layers without
    // a transparent colour. All new planes are made before anything changes:
    // without the memory for them the project and the tooling stay as they
    // were and the answer is false; when the undo data cannot be kept the
    // tooling is already at rest (a floating selection fixed), but no layer
    // changes size and no resize step is recorded: false too.
    static bool resize(TProject& project, int32_t width, int32_t height, scaling::TResizeMode resizeMode,
                       scaling::TSampleMode sampleMode, bool dither, int32_t defaultFillColor, bool saveUndo);
    // Inserts or removes one pixel column (row) in the selected frames of the
    // selected unlocked layers; with a pixel selection only the selected
    // pixels move. Colour layers without a transparent colour are filled
    // with the background colour index.
    static void modifyPixelColumn(TProject& project, int32_t x, bool insert, int32_t defaultBackgroundColor);
    static void modifyPixelRow(TProject& project, int32_t y, bool insert, int32_t defaultBackgroundColor);

    // --- Frame and canvas commands ---------------------------------------------------------

    // The active tool is one of the transformation tools.
    static bool isTransformationToolActive();
    // The selected pixels of the selected layers' frames (or a floating selection).
    static void flipFrames(TProject& project, TFlipMode flipMode);
    static void rotateFrames(TProject& project, TRotationMode rotationMode);
    // The whole project.
    static void flipCanvas(TProject& project, TFlipMode flipMode);
    static void rotateCanvas(TProject& project, TRotationMode rotationMode);
    // By one pixel, inside the bounding box of a rectangular selection or the
    // whole canvas. False, with a notification, for any other selection.
    static bool scrollFrames(TProject& project, const std::vector<int32_t>& frameIndexes,
                             TFramePlanes::TScrollMode scrollMode);
    // Empty frames or copies after the active frame. A running
    // transformation tool is left running.
    static void InsertFramesAfterActive(TProject& project, int32_t numberOfFrames, bool createCopies);
    // The frames selected in the time line, or the active one; nothing when
    // every frame is selected or only one exists.
    static void DeleteSelectedFrames(TProject& project);
    // The brush's frames as new frames of the active layer after the last frame.
    static void appendBrushAsFrameToActiveProject(TBitmapBrush& brush);
    // A new listed project whose frames show the source after each step of
    // its undo history (identical neighbours dropped); null when it cannot
    // be made. The source history ends where it was.
    static TProject* CreateAnimationFromUndoHistory(TProject& project);
};
