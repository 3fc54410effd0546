#include "ui/panels/palette_frame_commands.h"

#include <QGuiApplication>

#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/commands/project_color_operations.h"
#include "model/project/project.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/processing_util.h"
#include "ui/common/base_form.h"
#include "ui/dialogs/dlg_frame_range.h"
#include "ui/dialogs/dlg_notification.h"
#include "ui/dialogs/dlg_reduce_colors.h"

namespace {

constexpr int32_t GlobalPaletteNoticeMs = 20000;

// The hourglass while the work runs.
class TBusyCursor
{
public:
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace

void RemapColors(TProject& project, bool resample, const TGradient* gradient)
{
    TProcessingUtil::cancelAnyTooling(&project, false, false, false);
    TDlgFrameRange dialog(&project, TBaseForm::mainForm());
    dialog.allowLayerSelectionChange = true;
    dialog.autoSelectRange = true;
    dialog.preferCurrentFrame = true;
    dialog.registryClassifier = QStringLiteral("remapColors");
    if (dialog.execute() != mrOk)
        return;
    TProjectColorOperations::remapColors(project, dialog.firstFrame, dialog.lastFrame, dialog.layerSelection,
                                         gradient, resample);
}

void ReduceColors(TProject& project, TFrameLayerSelection layerSelection, int32_t firstFrame, int32_t lastFrame,
                  bool allowLayerSelectionChange, bool allowFrameRangeChange, bool allowIndividualPalettes)
{
    TProcessingUtil::cancelAnyTooling(&project, false, false, false);
    if (project.isTileMappingEnabled()) {
        layerSelection = flsAll;
        allowLayerSelectionChange = false;
    }
    TDlgReduceColors dialog(&project, TBaseForm::mainForm());
    dialog.layerSelection = layerSelection;
    dialog.firstFrame = firstFrame;
    dialog.lastFrame = lastFrame;
    dialog.allowLayerSelectionChange = allowLayerSelectionChange;
    dialog.allowFrameRangeChange = allowFrameRangeChange;
    dialog.allowIndividualPalettes = allowIndividualPalettes;
    if (dialog.exec() != mrOk)
        return;
    TProjectLayerStack& stack = *project.layerStack();
    const bool sharedBefore = stack.isLayerColorPalettesEqual();
    {
        const TBusyCursor busy;
        TProjectColorOperations::reduceColors(project, dialog.layerSelection, dialog.firstFrame, dialog.lastFrame,
                                              dialog.colorPaletteSelectionMode, dialog.dither,
                                              dialog.numColorsToReduceTo);
    }
    stack.setLayerColorPalettesEqual(stack.scanIfLayerColorPalettesEqual());
    if (stack.isLayerColorPalettesEqual() && !sharedBefore)
        ShowNotification(GetText(QStringLiteral("STRING_CONST.hint.globalPaletteEnabled")), nkInfo, true,
                         QStringLiteral("globalPalEnabled"), GlobalPaletteNoticeMs);
}
