/*
 * Helps dialogs set controls quietly, place the focus, lay out children, shorten paths, list
 * projects and show colours. The free functions keep no state and work on the widgets passed in;
 * project lists are read afresh from the project manager at each call. TLayerComboboxDriver
 * instead holds on to a combo box and keeps each selection value in the item's data, so reading
 * and setting do not depend on the item order.
 */
#include "ui/common/dialog_util.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

#include "core/current_project.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "model/project/project.h"
#include "projectio/project_manager.h"
#include "ui/common/dialog_presenters.h"

QWidget* TDialogUtil::getRootForm(QWidget* control)
{
    return control == nullptr ? nullptr : control->window();
}

void TDialogUtil::fillFileDialogFilter(QFileDialog* dialog, const QString& pattern)
{
    dialog->setNameFilters(FileDialogNameFilters(pattern));
}

void SetCheckedWithoutEvent(QAbstractButton* button, bool checked)
{
    // Blocks the signals of this button alone and restores the earlier blocking on return; an
    // auto-exclusive sibling unchecked by the change still emits its own.
    const QSignalBlocker blocker(button);
    button->setChecked(checked);
}

void SetRadioCheckedWithoutEvent(QRadioButton* radio, bool checked)
{
    SetCheckedWithoutEvent(radio, checked);
}

void SetSpinValueWithoutEvent(QSpinBox* spin, int value)
{
    const QSignalBlocker blocker(spin);
    spin->setValue(value);
}

void SetEditTextWithoutEvent(QLineEdit* edit, const QString& text)
{
    const QSignalBlocker blocker(edit);
    edit->setText(text);
}

void SetTrackPositionWithoutEvent(QAbstractSlider* track, int position)
{
    const QSignalBlocker blocker(track);
    track->setValue(position);
}

void SetScrollPositionWithoutEvent(QAbstractSlider* bar, int position)
{
    const bool enabled = bar->isEnabled();
    SetTrackPositionWithoutEvent(bar, position);
    bar->setEnabled(enabled);
}

void SetComboIndexAndNotify(QComboBox* combo, int index)
{
    // QComboBox signals only on a real change.
    combo->setCurrentIndex(index);
}

void SetScrollPositionClamped(QAbstractSlider* slider, int position)
{
    // The last page starts at maximum minus pageStep: a range of 0 to 100 with a page of 30 stops
    // at 70, so 90 becomes 70. A page larger than the range would put this limit below the
    // minimum, which std::clamp does not allow, hence the max.
    const int highest = std::max(slider->minimum(), slider->maximum() - slider->pageStep());
    slider->setValue(std::clamp(position, slider->minimum(), highest));
}

bool FocusFirstControl(QWidget* control)
{
    if (control == nullptr || !control->isVisible() || !control->isEnabled())
        return false;
    QWidget* first = control->nextInFocusChain();
    // The focus chain is a ring through the whole window, so the walk ends on coming back to the
    // control, or to its starting widget if the ring bypasses the control.
    for (QWidget* candidate = first; candidate != nullptr && candidate != control;
         candidate = candidate->nextInFocusChain()) {
        // Widgets outside the control share the chain and are passed over, as are those that take
        // focus by click alone.
        if (control->isAncestorOf(candidate) && candidate->isVisible() && candidate->isEnabled()
            && (candidate->focusPolicy() & Qt::TabFocus) != 0) {
            candidate->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (candidate->nextInFocusChain() == first)
            break;
    }
    return false;
}

int GetChildrenRight(const QWidget* widget)
{
    int right = 0;
    for (const QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(widget))
            right = std::max(right, child->x() + child->width());
    return right;
}

// The first shown control keeps its place and fixes the top. Heights of 20 and 30 from y 10 put
// the second control at 30 and the third at 60; with the second hidden, the third moves to 30. The
// y values are copied unconverted, so the controls need a common parent.
void StackControlsVertically(std::span<QWidget* const> controls)
{
    const QWidget* previous = nullptr;
    for (QWidget* control : controls) {
        if (control == nullptr || control->isHidden())
            continue;
        if (previous != nullptr)
            control->move(control->x(), previous->y() + previous->height());
        previous = control;
    }
}

QString ShortenPathToWidth(const QString& path, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const QString native = QDir::toNativeSeparators(path);
    const QChar separator = QDir::separator();
    QStringList parts = native.split(separator);
    if (parts.size() < 3)
        return path;
    // Keeps the first part (root or drive) and the file name; drops inner
    // folders from the one before the file name towards the front.
    const QString fileName = parts.takeLast();
    // With "/" as separator, "/home/u/pics/x.png" has an empty root, which yields the leading
    // separator on joining; the tries are "/home/u/.../x.png", "/home/.../x.png" and "/.../x.png".
    const QString root = parts.takeFirst();
    const QString ellipsis = QStringLiteral("...");
    while (!parts.isEmpty()) {
        parts.removeLast();
        QStringList shown{root};
        shown << parts << ellipsis << fileName;
        const QString candidate = shown.join(separator);
        if (metrics.horizontalAdvance(candidate) <= width)
            return candidate;
    }
    // The loop already found this shortest form too wide, so the result exceeds the width here.
    return QStringList{root, ellipsis, fileName}.join(separator);
}

void FillProjectComboBox(QComboBox* combo, bool onlySaved)
{
    combo->clear();
    TProjectManager* manager = ProjectManager();
    if (manager == nullptr)
        return;
    const QFontMetrics metrics(combo->font());
    for (int32_t i = 0; i < manager->getCount(); ++i) {
        TProject* project = manager->getProject(i);
        if (onlySaved && !project->hasProjectFile())
            continue;
        // Cut to the combo box's width at this moment. The item data holds the raw project
        // pointer, so the box needs refilling after a project goes away.
        const QString shown = metrics.elidedText(project->fileName(), Qt::ElideMiddle, combo->width());
        combo->addItem(shown, QVariant::fromValue(static_cast<void*>(project)));
        // Takes the box's own last index, not i: skipped unsaved projects make the two differ.
        if (project == CurrentProject)
            combo->setCurrentIndex(combo->count() - 1);
    }
}

void FillProjectPopupMenu(QMenu* menu, const std::function<void(int32_t projectId)>& onChosen)
{
    menu->clear();
    TProjectManager* manager = ProjectManager();
    if (manager == nullptr)
        return;
    for (int32_t i = 0; i < manager->getCount(); ++i) {
        const TProject* project = manager->getProject(i);
        // The action carries the id, not the pointer, because the project may be gone by the time
        // the item is chosen.
        const int32_t id = project->integerId();
        QAction* item = menu->addAction(project->getFilenameShortLabel(fnlmImageAnimIfNoProject));
        item->setData(id);
        QObject::connect(item, &QAction::triggered, menu, [onChosen, id] {
            if (onChosen)
                onChosen(id);
        });
    }
}

int ScaleToMonitorDpi(const QWidget* form, int size)
{
    if (Preferences.dpiAwareness == dpiNone || form == nullptr || form->screen() == nullptr)
        return size;
    // Relative to 96 dpi with the fraction dropped: 25 at 120 dpi gives 31.25, so 31.
    return static_cast<int>(size * form->screen()->logicalDotsPerInch() / 96.0);
}

TLayerComboboxDriver::TLayerComboboxDriver(QComboBox* combo, bool allowPredefined)
    : FCombobox(combo), FAllowPredefined(allowPredefined)
{
    combo->setEditable(false);
    combo->clear();
    struct TEntry
    {
        const char16_t* key;
        TFrameLayerSelection value;
    };
    for (const TEntry& entry : {TEntry{u"STRING_CONST.layerSelection.all", flsAll},
                                TEntry{u"STRING_CONST.layerSelection.selected", flsSelected},
                                TEntry{u"STRING_CONST.layerSelection.visible", flsVisible},
                                TEntry{u"STRING_CONST.layerSelection.current", flsCurrent}})
        combo->addItem(GetText(QString::fromUtf16(entry.key)), static_cast<int>(entry.value));
    if (allowPredefined)
        combo->addItem(GetText(QStringLiteral("STRING_CONST.layerSelection.predefined")),
                       static_cast<int>(flsPredefined));
    combo->setCurrentIndex(0);
}

void TLayerComboboxDriver::setAllowChange(bool allow)
{
    FAllowChange = allow;
    FCombobox->setEnabled(allow);
}

TFrameLayerSelection TLayerComboboxDriver::selection() const
{
    return static_cast<TFrameLayerSelection>(FCombobox->currentData().toInt());
}

void TLayerComboboxDriver::setSelection(TFrameLayerSelection selection)
{
    const int index = FCombobox->findData(static_cast<int>(selection));
    // A value without an item, such as flsPredefined when it was not offered, falls back to the
    // first entry, flsAll.
    FCombobox->setCurrentIndex(index >= 0 ? index : 0);
}

namespace {

void PaintSwatch(QWidget* swatch, uint32_t rgb)
{
    // A plain child widget does not fill its background from its own palette without this.
    swatch->setAutoFillBackground(true);
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(rgb & 0xFFFFFFu));
    swatch->setPalette(palette);
}

} // namespace

void PrintColorIndexed(QWidget* swatch, QLabel* label, uint32_t rgb, int32_t index)
{
    label->setText(QString::number(index));
    PaintSwatch(swatch, rgb);
}

void PrintColor(QWidget* swatch, QLabel* label, uint32_t rgb)
{
    // Six upper-case digits padded with zeros: 0x0A0B0C shows as 0A0B0C and 0xFF as 0000FF.
    label->setText(QStringLiteral("%1").arg(rgb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper());
    PaintSwatch(swatch, rgb);
}
