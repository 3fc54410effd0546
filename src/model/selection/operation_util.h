#pragma once

// TOperationUtil: short forms that record the usual undo steps for a project
// (the caller makes the change before or after, as each says), and the
// standard undo and redo of the menus, shortcuts and tool palette.

#include <QString>
#include <QStringList>

#include <cstdint>

#include "base/rectangle.h"
#include "model/history/setting_operations.h"
#include "model/image/plane_types.h"

class TProject;

class TOperationUtil
{
public:
    TOperationUtil() = delete;

    // Fixes a floating selection first when asked, then records every layer for a resize.
    static void saveResize(TProject& project, bool cancelAnyTooling);
    // The area of the active layer's frame; nothing is recorded when it did not change.
    static void saveBitmapData(TProject& project, int32_t frameNumber, const TRectangle& area,
                               TPlaneTypeSet planesToStore, bool useBackupData);
    // One step for the active layer, or one per layer id inside one combined step.
    static void saveSimpleOperation(TProject& project, TSimpleOperationType operation, int32_t firstFrame,
                                    int32_t lastFrame, const QStringList* layerIds);
    static void savePaletteOperation(TProject& project, const QString& layerId, int32_t frameNumber,
                                     bool useBackupData);
    // The whole frame of the layer (an empty id: the active layer), its planes
    // and tables; frame 0 is the spare frame. False when its pixels cannot be
    // written: nothing is recorded, and the caller leaves the frame as it is
    // (or, having changed it already, puts the backup planes back).
    static bool saveFrameData(TProject& project, const QString& layerId, int32_t frameNumber, bool useBackupData);
    // Removes a floating selection first (its shape becoming the selection)
    // unless asked to keep it; one undo step with the selection change.
    static void savePixelSelectionData(TProject& project, bool useBackupData, bool keepFloating);
    static void savePixelSelectionData(TProject& project, const TRectangle& area, bool useBackupData,
                                       bool keepFloating);
    static void executeStandardUndo(TProject* project);
    static void executeStandardRedo(TProject* project);
};
