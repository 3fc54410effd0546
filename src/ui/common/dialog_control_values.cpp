/*
 * Saves and restores the input controls of a dialog through a registry object. Storing and loading
 * walk the widget tree with the same visitor and derive the same section and names, so a value
 * written for a control is found again by its object name. Loading also fires signals that
 * programmatic changes leave out, so the dialog's handlers can bring dependent controls up to
 * date. Renaming a dialog class or a control detaches it from what was stored.
 */
#include "ui/common/dialog_control_values.h"

#include "core/preferences.h"
#include "core/reg_ini_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Read back as "nothing stored": a spin box never takes this value from the store.
constexpr int32_t NotStoredSpinValue = -1234567;

// A class TSizeDialog with the classifier "crop" gives "TSizeDialog-crop"; separate sections let
// one class keep several sets of values.
QString SectionOf(const QWidget* dialog, const QString& classifier)
{
    QString section = QString::fromLatin1(dialog->metaObject()->className());
    if (!classifier.isEmpty())
        section += QLatin1Char('-') + classifier;
    return section;
}

bool IsRememberedKind(const QWidget* widget)
{
    return qobject_cast<const QRadioButton*>(widget) || qobject_cast<const QCheckBox*>(widget)
           || qobject_cast<const QSpinBox*>(widget) || qobject_cast<const QLineEdit*>(widget)
           || qobject_cast<const QComboBox*>(widget);
}

// Visits the remembered controls; the inner parts of a control (the line edit
// of a spin box or editable combo box) are not controls of their own.
void ForEachControl(QWidget* parent, const std::function<void(QWidget*)>& visit)
{
    // Walks the live child list, so a visitor, and any handler it triggers, must not add or remove
    // children of a parent being walked. Each control is tested when its turn comes: a handler
    // that enables a later control lets that one be loaded too.
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget)
            continue;
        if (IsRememberedKind(widget)) {
            // Only the control's own enabled flag counts, not its parents'.
            if (!widget->objectName().isEmpty() && !widget->testAttribute(Qt::WA_ForceDisabled))
                visit(widget);
            continue;
        }
        ForEachControl(widget, visit);
    }
}

// The registry object to use: the caller's, or "Dialogs" opened for this call.
class TDialogsKey
{
public:
    explicit TDialogsKey(TRegIniFile* registry)
    {
        if (!registry) {
            FOwned = std::make_unique<TRegIniFile>(GetRegistryRootKey() + QStringLiteral("\\Dialogs"));
            registry = FOwned.get();
        }
        FRegistry = registry;
    }
    TRegIniFile& operator*() const { return *FRegistry; }

private:
    // Set when no registry was passed, and freed with this object; a caller's registry stays the
    // caller's to delete.
    std::unique_ptr<TRegIniFile> FOwned;
    TRegIniFile* FRegistry = nullptr;
};

} // namespace

void StoreDialogControlValues(QWidget* dialog, TRegIniFile* registry, const QString& classifier)
{
    TDialogsKey key(registry);
    TRegIniFile& reg = *key;
    const QString section = SectionOf(dialog, classifier);
    // A combo box without a selection writes -1, which loading rejects as out of range.
    ForEachControl(dialog, [&](QWidget* control) {
        const QString name = control->objectName();
        if (auto* radio = qobject_cast<QRadioButton*>(control))
            reg.WriteInteger(section, name, radio->isChecked() ? 1 : 0);
        else if (auto* check = qobject_cast<QCheckBox*>(control))
            reg.WriteInteger(section, name, check->isChecked() ? 1 : 0);
        else if (auto* spin = qobject_cast<QSpinBox*>(control))
            reg.WriteInteger(section, name, spin->value());
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            reg.WriteString(section, name, edit->text());
        else if (auto* combo = qobject_cast<QComboBox*>(control))
            reg.WriteInteger(section, name, combo->currentIndex());
    });
}

void LoadDialogControlValues(QWidget* dialog, TRegIniFile* registry, const QString& classifier)
{
    TDialogsKey key(registry);
    const TRegIniFile& reg = *key;
    const QString section = SectionOf(dialog, classifier);
    ForEachControl(dialog, [&](QWidget* control) {
        const QString name = control->objectName();
        if (auto* radio = qobject_cast<QRadioButton*>(control)) {
            // A stored 0 or a missing value leaves the button alone; clicking the set one unchecks
            // its exclusive siblings.
            if (reg.ReadInteger(section, name, 0) != 0)
                radio->click();
        } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
            // The current state is the default, so a box with nothing stored keeps its check but
            // still emits clicked.
            const bool checked = reg.ReadBool(section, name, check->isChecked());
            check->setChecked(checked);
            emit check->clicked(checked);
        } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
            const int32_t value = reg.ReadInteger(section, name, NotStoredSpinValue);
            if (value != NotStoredSpinValue) {
                spin->setValue(value);
                emit spin->editingFinished();
            }
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            const QString text = reg.ReadString(section, name, QString());
            if (!text.isEmpty()) {
                edit->setText(text);
                emit edit->editingFinished();
            }
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            // With three items the indexes 0 to 2 are taken; the default -1 fails the test just as
            // a stored 3 does.
            const int32_t index = reg.ReadInteger(section, name, -1);
            if (index >= 0 && index < combo->count())
                combo->setCurrentIndex(index);
        }
    });
}

int GetChildrenBottom(const QWidget* widget)
{
    int bottom = 0;
    for (const QObject* child : widget->children()) {
        const auto* control = qobject_cast<const QWidget*>(child);
        // isVisibleTo also counts children of a dialog not shown yet; child windows are left out
        // because their y is a screen position.
        if (control && !control->isWindow() && control->isVisibleTo(widget))
            bottom = std::max(bottom, control->y() + control->height());
    }
    return bottom;
}
