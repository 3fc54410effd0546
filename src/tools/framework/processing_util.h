#pragma once

// TProcessingUtil: brings the tooling to rest before a command changes the
// project as a whole, and the guard checks that refuse a command with their
// own message. A guard returns true when the caller may go on; on false it
// has already told the user.

#include "base/enumerations.h"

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
};
