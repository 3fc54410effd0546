/*
 * Asks for the layer colouring in a modal dialog over the main form; anything but OK gives no
 * option.
 */
#include "ui/dialogs/layer_flattening_question_service.h"

#include "core/message_dialog_types.h"
#include "ui/dialogs/dlg_ask_layer_flattening_options.h"

std::optional<TLayerFlatteningOption> TLayerFlatteningQuestionService::askLayerFlatteningOption()
{
    TDlgAskLayerFlatteningOptions dialog(TBaseForm::mainForm());
    if (dialog.exec() != mrOk)
        return std::nullopt;
    return dialog.selectedOption;
}
