#pragma once

#include "core/message_dialog_types.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QWidget;

// What a ticked check box means.
enum TAMBehavior : int32_t
{
    amShowUnchecked, // the box starts unticked; ticked = do not show again
    amShowChecked,   // the box starts ticked; unticked = do not show again
};

// What the message dialog shows.
struct TAdvMsgBoxRequest
{
    QWidget* parent = nullptr;
    QString title;
    QString text;
    QString checkBoxCaption;
    TMsgDlgButtons buttons;
};

// Shows the dialog modally; returns the answer (a TModalResult) and leaves
// the box's final state in `checked`. Tests replace it; null restores the
// standard message box.
using TAdvMsgBoxPresenter = std::function<int32_t(const TAdvMsgBoxRequest& request, bool& checked)>;
void SetAdvMsgBoxPresenter(TAdvMsgBoxPresenter presenter);

// A message dialog with a "don't show again" check box that remembers per
// message, in the settings store, whether the box was ticked and which answer
// closed it. While the remembered state says so, the remembered answer comes
// back at once without showing anything.
class TAdvMsgBox : public QObject
{
public:
    explicit TAdvMsgBox(QObject* owner = nullptr);

    const QStringList& text() const { return fText; }
    void setText(const QStringList& lines) { fText = lines; }
    const QString& title() const { return fTitle; }
    void setTitle(const QString& value) { fTitle = value; }
    const QString& cBoxCaption() const { return fCBCaption; }
    void setCBoxCaption(const QString& value) { fCBCaption = value; }
    bool cBoxChecked() const { return fCBCheck; }
    void setCBoxChecked(bool value) { fCBCheck = value; }
    TAMBehavior behavior() const { return fBehave; }
    void setBehavior(TAMBehavior value) { fBehave = value; }
    TMsgDlgButtons buttons() const { return fButtons; }
    void setButtons(TMsgDlgButtons value) { fButtons = value; }

    // Where the message is remembered: a key path and the prefix of its two
    // values. Loads the remembered state when either changes.
    void setRegKey(const QString& regKey, const QString& regName);
    // The remembered answer, or shows the dialog and remembers its outcome.
    int32_t Execute();
    // Forgets the message, so it is shown again.
    void DeleteRegEntries();
    // The remembered answer; 0 when the message is not remembered.
    int32_t Result() const;

private:
    bool isRemembered() const;
    QString checkName() const;
    QString resultName() const;

    QStringList fText;
    QString fTitle;
    QString fCBCaption;
    QString fRegKey;
    QString fRegName;
    bool fCBCheck = false;
    int32_t fRegResult = 0;
    TAMBehavior fBehave = amShowUnchecked;
    TMsgDlgButtons fButtons;
};

// Asks the question unless the user chose earlier not to be asked again
// (remembered under "Hints" by name). With `forget`, the answers Cancel, Abort
// and No are not remembered, so the question comes again.
int32_t ShowDontShowAgainMessage(QWidget* owner, const QString& title, const QString& message,
                                 const QString& name, TMsgDlgButtons buttons, bool forget);
