/*
 * Shows a message box with a tick box and can answer from the settings instead of asking again.
 * setRegKey loads an earlier answer, Execute either returns it or shows the box and stores the new
 * outcome, and DeleteRegEntries forgets it. The key and name must therefore be set before Execute
 * for anything to be remembered. A presenter shared by all boxes can replace the standard dialog.
 */
#include "ui/common/adv_msg_box.h"

#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "ui/common/message_dialog.h"

namespace {

// checked works both ways: it sets the initial tick and receives the final one.
int32_t ShowStandardMessageBox(const TAdvMsgBoxRequest& request, bool& checked)
{
    TMessageDialog box(mtInformation, request.title, request.text, request.buttons, request.parent);
    box.setCheckBox(request.checkBoxCaption, checked);
    const int32_t answer = box.execute();
    checked = box.isChecked();
    return answer;
}

// A function-local static is constructed at first use, so the presenter can be set during start-up
// whatever the order of static initialisation.
TAdvMsgBoxPresenter& Presenter()
{
    static TAdvMsgBoxPresenter presenter;
    return presenter;
}

} // namespace

void SetAdvMsgBoxPresenter(TAdvMsgBoxPresenter presenter)
{
    Presenter() = std::move(presenter);
}

TAdvMsgBox::TAdvMsgBox(QObject* owner)
    : QObject(owner), fTitle(QStringLiteral("Information")),
      fCBCaption(QStringLiteral("Do not show this message again."))
{
}

QString TAdvMsgBox::checkName() const
{
    return fRegName + QStringLiteral("Check");
}

QString TAdvMsgBox::resultName() const
{
    return fRegName + QStringLiteral("Result");
}

// Both values must exist; a tick without an answer, or the reverse, counts as nothing remembered.
bool TAdvMsgBox::isRemembered() const
{
    if (fRegKey.isEmpty() || !TSettingsStore::keyExists(fRegKey))
        return false;
    const TRegIniFile reg(fRegKey);
    return reg.ValueExists(QString(), checkName()) && reg.ValueExists(QString(), resultName());
}

void TAdvMsgBox::setRegKey(const QString& regKey, const QString& regName)
{
    if (regKey == fRegKey && regName == fRegName)
        return;
    fRegKey = regKey;
    fRegName = regName;
    if (!isRemembered())
        return;
    const TRegIniFile reg(fRegKey);
    fRegResult = reg.ReadInteger(QString(), resultName(), 0);
    fCBCheck = reg.ReadBool(QString(), checkName(), false);
}

int32_t TAdvMsgBox::Execute()
{
    // The tick's meaning depends on the behaviour: with amShowUnchecked a tick suppresses the box,
    // otherwise a missing tick does. Without a stored pair the box is shown either way.
    const bool suppressed = fBehave == amShowUnchecked ? fCBCheck : !fCBCheck;
    if (suppressed && isRemembered())
        return fRegResult;

    TAdvMsgBoxRequest request;
    request.parent = qobject_cast<QWidget*>(parent());
    request.title = fTitle;
    for (const QString& line : fText)
        request.text += line + QLatin1Char('\n');
    request.checkBoxCaption = fCBCaption;
    request.buttons = fButtons;
    bool checked = fCBCheck;
    fRegResult = Presenter() ? Presenter()(request, checked) : ShowStandardMessageBox(request, checked);
    fCBCheck = checked;

    // Stored whether or not the box is ticked.
    if (!fRegKey.isEmpty()) {
        TRegIniFile reg(fRegKey);
        reg.WriteBool(QString(), checkName(), fCBCheck);
        reg.WriteInteger(QString(), resultName(), fRegResult);
    }
    return fRegResult;
}

void TAdvMsgBox::DeleteRegEntries()
{
    if (!isRemembered())
        return;
    {
        TRegIniFile reg(fRegKey);
        reg.DeleteKey(QString(), checkName());
        reg.DeleteKey(QString(), resultName());
    }
    // Puts the tick back to the state in which this behaviour shows the box.
    fCBCheck = fBehave == amShowChecked;
    fRegResult = 0;
}

int32_t TAdvMsgBox::Result() const
{
    if (!isRemembered())
        return 0;
    // Reads the stored answer, not the one held in this object.
    return TRegIniFile(fRegKey).ReadInteger(QString(), resultName(), 0);
}

int32_t ShowDontShowAgainMessage(QWidget* owner, const QString& title, const QString& message,
                                 const QString& name, TMsgDlgButtons buttons, bool forget)
{
    TAdvMsgBox box(owner);
    box.setTitle(title);
    box.setText(QStringList{message});
    box.setRegKey(GetRegistryRootKey() + QStringLiteral("\\Hints"), name);
    box.setButtons(buttons);
    box.setBehavior(amShowUnchecked);
    box.setCBoxCaption(GetText(QStringLiteral("STRING_CONST.hint.dontShowAgain")));
    const int32_t answer = box.Execute();
    // A declined question is forgotten when the caller asks for it, so a ticked box cannot make
    // the refusal permanent.
    if (forget && (answer == mrCancel || answer == mrAbort || answer == mrNo))
        box.DeleteRegEntries();
    return answer;
}
