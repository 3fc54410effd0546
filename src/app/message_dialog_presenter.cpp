#include "app/message_dialog_presenter.h"

#include "core/file_utils.h"
#include "ui/common/base_form.h"
#include "ui/common/message_dialog.h"

int32_t ShowMessageDialog(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    // The debug log (switch -l) keeps what the user was told, as for the
    // boxes the windows show themselves.
    WriteLog(QStringLiteral("Message: ") + text, false);
    TMessageDialog box(type, QStringLiteral("Tessary"), text, buttons, TBaseForm::mainForm());
    return box.execute();
}
