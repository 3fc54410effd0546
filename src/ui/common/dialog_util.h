#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <span>

#include "base/enumerations.h"

class QAbstractButton;
class QAbstractSlider;
class QComboBox;
class QFileDialog;
class QFontMetrics;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QSpinBox;
class QWidget;
class TProject;

// Small services every window uses: setting a control without running its
// change handler, placing controls, the list of open projects in combo boxes
// and menus, path shortening and DPI scaling.

class TDialogUtil
{
public:
    // The widget itself when it is a window, else its window; null for null.
    static QWidget* getRootForm(QWidget* control);
    // The "Name|mask|Name|mask" pattern as the dialog's file types, replacing
    // the ones it had; a trailing unpaired part is ignored.
    static void fillFileDialogFilter(QFileDialog* dialog, const QString& pattern);
};

// Code that sets a control's value never runs the control's own handlers.
void SetCheckedWithoutEvent(QAbstractButton* button, bool checked);
void SetRadioCheckedWithoutEvent(QRadioButton* radio, bool checked);
void SetSpinValueWithoutEvent(QSpinBox* spin, int value);
void SetEditTextWithoutEvent(QLineEdit* edit, const QString& text);
void SetTrackPositionWithoutEvent(QAbstractSlider* track, int position);
// The bar's enabled state stays as it was.
void SetScrollPositionWithoutEvent(QAbstractSlider* bar, int position);
// Sets the index and runs the handlers, only when the index changes.
void SetComboIndexAndNotify(QComboBox* combo, int index);
// Limited to minimum .. maximum - page step.
void SetScrollPositionClamped(QAbstractSlider* slider, int position);

// Focuses the first focusable child in tab order; false when the control or
// one of its parents is hidden or disabled, or nothing takes the focus.
bool FocusFirstControl(QWidget* control);
// The largest left + width among the visible direct child widgets; 0 when none.
int GetChildrenRight(const QWidget* widget);
// The first visible control stays; each later visible one goes right below
// the visible one before it.
void StackControlsVertically(std::span<QWidget* const> controls);

// The path with inner folders replaced by "..." until it fits the width: the
// file name always stays, then as much of the front as fits.
QString ShortenPathToWidth(const QString& path, const QFontMetrics& metrics, int width);

// The open projects in list order, each showing its file name shortened to
// the combo box's width and carrying the project; the current one selected.
// With onlySaved, projects without a project file are left out.
void FillProjectComboBox(QComboBox* combo, bool onlySaved);
// One item per open project: its short label, the project's integer id in
// data(); the handler gets that id.
void FillProjectPopupMenu(QMenu* menu, const std::function<void(int32_t projectId)>& onChosen);

// The size scaled to the window's screen (96 dpi = 1) unless DPI awareness is off.
int ScaleToMonitorDpi(const QWidget* form, int size);

// Drives a combo box offering the layer selections ("All Layers",
// "Selected Layers", "Visible Layers", "Current Layer" and, when allowed,
// "Defined Layer").
class TLayerComboboxDriver
{
public:
    TLayerComboboxDriver(QComboBox* combo, bool allowPredefined);

    void setAllowChange(bool allow);
    bool allowChange() const { return FAllowChange; }
    bool predefined() const { return FAllowPredefined; }
    TFrameLayerSelection selection() const;
    // A value no entry carries selects the first entry.
    void setSelection(TFrameLayerSelection selection);

private:
    QComboBox* FCombobox;
    bool FAllowChange = true;
    bool FAllowPredefined;
};

// The colour of a palette entry or an RGB value shown in a swatch and a label:
// the index in decimal, or the colour as six upper-case hex digits.
void PrintColorIndexed(QWidget* swatch, QLabel* label, uint32_t rgb, int32_t index);
void PrintColor(QWidget* swatch, QLabel* label, uint32_t rgb);
