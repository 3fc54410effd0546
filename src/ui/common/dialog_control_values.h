#pragma once

#include <QString>

class QWidget;
class TRegIniFile;

// Remembers the input controls of a dialog between uses: every enabled radio
// button, check box, spin box, line edit and combo box with an object name
// keeps one value, named after the control, in the sub-key of "Dialogs" named
// after the dialog's class (followed by "-" and the classifier when it is not
// empty). With a null registry object the "Dialogs" key of the settings root
// is opened for the call.

void StoreDialogControlValues(QWidget* dialog, TRegIniFile* registry, const QString& classifier);
// Applies the stored values and runs the controls' handlers as a user's
// change would: radio buttons stored as set are clicked, check boxes emit
// clicked, spin boxes editingFinished (a stored -1234567 counts as nothing
// stored), line edits take only a non-empty stored text and then emit
// editingFinished, combo boxes take only an index inside their items.
void LoadDialogControlValues(QWidget* dialog, TRegIniFile* registry, const QString& classifier);

// The largest top + height among the visible direct child widgets; 0 when none.
int GetChildrenBottom(const QWidget* widget);
