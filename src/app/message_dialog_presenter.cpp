#include "app/message_dialog_presenter.h"

#include "ui/common/base_form.h"
#include "ui/common/message_dialog.h"

int32_t ShowMessageDialog(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    TMessageDialog box(type, QStringLiteral("Tessary"), text, buttons, TBaseForm::mainForm());
    return box.execute();
}
