/*
 * Puts a TColorPalettePicker into a dialog. The grid widget forwards painting, resizing and mouse
 * input to the picker, which holds the selection, the mode and the bitmap, while the dialog adds
 * the mode, ramp and closing buttons around it. After input the grid is repainted and the ramp
 * buttons are enabled or disabled from the picker's state. Options such as editOnlyMode must be
 * set before the first show, because FormShow reads them only then. Closing passes through done,
 * which cancels the picker for results other than mrOk and remembers the selection mode.
 */
#include "ui/dialogs/dlg_color_palette.h"

#include <QButtonGroup>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSize>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <optional>
#include <utility>

#include "canvas/input_utils.h"
#include "core/message_dialog_types.h"
#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "platform/gui/cursor_table.h"
#include "ui/common/color_dialog_util.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

// A local static is created on first use, so a canceller can be installed at any time, even during
// static initialisation. It is shared by all palette dialogs and stays empty until one is
// installed.
TColorPalettePicker::TToolingCanceller& InstalledToolingCanceller()
{
    static TColorPalettePicker::TToolingCanceller canceller;
    return canceller;
}

// FormShow reads the selection mode under this key and done writes it; both have to use the same
// one.
QString PalettePickerKey()
{
    return GetRegistryRootKey() + QStringLiteral("\\Dialogs\\TDlgColorPalette");
}

const QString SettingsSection = QStringLiteral("settings");
const QString SelectionModeValue = QStringLiteral("selectionMode");

// The grid's surface: shows the picker's bitmap and hands the mouse on.
class TPalettePickerBox : public QWidget
{
public:
    // The picker belongs to the dialog and is only referenced here. As a member of the dialog it
    // is destroyed before the child widgets, so this class must not use it in a destructor.
    explicit TPalettePickerBox(QWidget* parent, TColorPalettePicker& picker) : QWidget(parent), FPicker(picker)
    {
        setObjectName(QStringLiteral("PaintboxPalette"));
        setMouseTracking(true);
        setMinimumSize(16 * 8, 16 * 8);
    }

    // Set by build after construction. Each is tested before its call, since an empty
    // std::function throws when called.
    std::function<void()> onChange;
    std::function<void(const QPoint&)> onHover;
    std::function<void()> onDoubleClick;

    QSize sizeHint() const override { return {16 * 20, 16 * 20}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The bitmap is drawn unscaled from the top left corner, which is why resizeEvent has to
        // pass each new size to the picker.
        painter.drawImage(0, 0, FPicker.bitmap());
    }
    void resizeEvent(QResizeEvent* event) override
    {
        FPicker.resize(event->size().width(), event->size().height());
        QWidget::resizeEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint point = event->position().toPoint();
        // A press passes the one button that caused it, whereas a move passes the set of buttons
        // still held.
        FPicker.mouseDown(ShiftStateOf(event->modifiers(), event->button()), point.x(), point.y());
        changed();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint point = event->position().toPoint();
        // The hover callback comes before the picker handles the move, so the text and the cursor
        // reflect the state before this move.
        if (onHover)
            onHover(point);
        FPicker.mouseMove(ShiftStateOf(event->modifiers(), event->buttons()), point.x(), point.y());
        changed();
    }
    // QWidget's own handler would treat the second press as another mousePressEvent. This override
    // keeps it from the picker, so a double click selects once and then opens the editor.
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        if (onDoubleClick)
            onDoubleClick();
    }

private:
    void changed()
    {
        update();
        if (onChange)
            onChange();
    }

    TColorPalettePicker& FPicker;
};

QToolButton* SpeedButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                         bool checkable)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setToolTip(hint);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    return button;
}

// The single-colour editor through the program's colour choosers.
std::optional<uint32_t> EditColor(uint32_t rgb)
{
    // The chooser works on a copy, and a cancelled choice returns nullopt instead of the unchanged
    // colour.
    uint32_t chosen = rgb;
    if (!TColorDialogUtil::selectColor(chosen))
        return std::nullopt;
    return chosen;
}

} // namespace

void SetPalettePickerToolingCanceller(TColorPalettePicker::TToolingCanceller canceller)
{
    InstalledToolingCanceller() = std::move(canceller);
}

TDlgColorPalette::TDlgColorPalette(TProject& project, QWidget* parent)
    : TBaseDialog(parent), FPicker(std::make_unique<TColorPalettePicker>(project))
{
    build();
}

TDlgColorPalette::TDlgColorPalette(const TRGBTable8& rgbTable, QWidget* parent)
    : TBaseDialog(parent), FPicker(std::make_unique<TColorPalettePicker>(rgbTable))
{
    build();
}

TDlgColorPalette::~TDlgColorPalette() = default;

void TDlgColorPalette::build()
{
    setObjectName(QStringLiteral("DlgColorPalette"));
    setWindowTitle(QStringLiteral("Colors"));
    auto* layout = new QVBoxLayout(this);

    auto* box = new TPalettePickerBox(this, *FPicker);
    PaintboxPalette = box;
    layout->addWidget(PaintboxPalette, 1);

    lblColorDetails = NamedLabel(this, "lblColorDetails", QString());
    // A label does not paint its background by itself; without this the Window colour set below
    // would not show.
    lblColorDetails->setAutoFillBackground(true);
    QPalette strip = lblColorDetails->palette();
    strip.setColor(QPalette::Window, QColor(0xA6, 0xCA, 0xF0));
    strip.setColor(QPalette::WindowText, Qt::black);
    lblColorDetails->setPalette(strip);
    layout->addWidget(lblColorDetails);

    btnSingleSelectCE = SpeedButton(
        this, "btnSingleSelectCE", QStringLiteral("1"),
        QStringLiteral("Select single Colors with left Mouse Button, deselect with right Mouse Button."), true);
    btnRangeSelectionCE =
        SpeedButton(this, "btnRangeSelectionCE", QStringLiteral("1..n"), QStringLiteral("Select linear Range"), true);
    btnRectangleSelectionCE = SpeedButton(this, "btnRectangleSelectionCE", QStringLiteral("[ ]"),
                                          QStringLiteral("Select rectangular Area"), true);
    btnRampColorsRgb = SpeedButton(this, "btnRampColorsRgb", QStringLiteral("RGB"),
                                   QStringLiteral("Ramp Colors in RGB Mode (linear Range only)"), false);
    btnRampColorsHSL =
        SpeedButton(this, "btnRampColorsHSL", QStringLiteral("HSL"), QStringLiteral("Ramp Colors in HSL Mode"), false);
    // The exclusive group makes the three mode buttons act like radio buttons. The ramp buttons
    // stay out of it, as they start an action and hold no state.
    auto* modes = new QButtonGroup(this);
    modes->setExclusive(true);
    modes->addButton(btnSingleSelectCE);
    modes->addButton(btnRangeSelectionCE);
    modes->addButton(btnRectangleSelectionCE);

    OKBtn = NamedButton(this, "OKBtn", QStringLiteral("OK"));
    OKBtn->setDefault(true);
    BitBtn2 = NamedButton(this, "BitBtn2", QStringLiteral(" Cancel"));
    btnAdd = NamedButton(this, "btnAdd", QStringLiteral("Add"));
    btnReplace = NamedButton(this, "btnReplace", QStringLiteral("Replace"));

    auto* row = new QHBoxLayout;
    for (QToolButton* button :
         {btnSingleSelectCE, btnRangeSelectionCE, btnRectangleSelectionCE, btnRampColorsRgb, btnRampColorsHSL})
        row->addWidget(button);
    row->addStretch(1);
    for (QPushButton* button : {OKBtn, btnAdd, btnReplace, BitBtn2})
        row->addWidget(button);
    layout->addLayout(row);

    box->onChange = [this] { updateRampButtons(); };
    box->onHover = [this](const QPoint& point) {
        lblColorDetails->setText(FPicker->entryInfo(point.x(), point.y()));
        // Falls back to a cross when the program has no cursor for the number the picker returns.
        PaintboxPalette->setCursor(ProgramCursor(FPicker->cursorNumber()).value_or(QCursor(Qt::CrossCursor)));
    };
    box->onDoubleClick = [this] {
        // Repaints only when the picker reports a change, so a cancelled colour choice leaves the
        // dialog as it is.
        if (FPicker->editLatestColor(EditColor))
            paletteChanged();
    };
    // Connected to clicked and not to toggled: FormShow checks a button by code, and that must not
    // set the picker's mode again.
    connect(btnSingleSelectCE, &QToolButton::clicked, this, [this] { selectionModeClick(csmSingle); });
    connect(btnRangeSelectionCE, &QToolButton::clicked, this, [this] { selectionModeClick(csmFloating); });
    connect(btnRectangleSelectionCE, &QToolButton::clicked, this, [this] { selectionModeClick(csmRectangle); });
    connect(btnRampColorsRgb, &QToolButton::clicked, this, [this] {
        FPicker->rampRgb();
        paletteChanged();
    });
    connect(btnRampColorsHSL, &QToolButton::clicked, this, [this] {
        FPicker->rampHsl();
        paletteChanged();
    });
    // The three accepting buttons differ just in their flags: OK passes neither, Add the first,
    // Replace the second.
    connect(OKBtn, &QPushButton::clicked, this, [this] { closeWithChanges(false, false); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { closeWithChanges(true, false); });
    connect(btnReplace, &QPushButton::clicked, this, [this] { closeWithChanges(false, true); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FormCreate();
}

// The setup runs on the first show only, so hiding and showing the dialog again keeps the
// selection and does not reload the stored mode.
void TDlgColorPalette::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TDlgColorPalette::FormShow()
{
    const bool modification = FPicker->allowColorModification();
    btnRampColorsRgb->setVisible(modification);
    btnRampColorsHSL->setVisible(modification);
    // Either OK or the pair Add and Replace is visible, and the default button has to be one of
    // the visible ones.
    OKBtn->setVisible(FPicker->editOnlyMode);
    btnAdd->setVisible(!FPicker->editOnlyMode);
    btnReplace->setVisible(!FPicker->editOnlyMode);
    (FPicker->editOnlyMode ? OKBtn : btnAdd)->setDefault(true);

    const TRegIniFile settings(PalettePickerKey());
    FPicker->show(settings.ReadString(SettingsSection, SelectionModeValue, QString()));
    FPicker->resize(PaintboxPalette->width(), PaintboxPalette->height());
    // The checked button follows the mode the picker reports after show, not the stored text.
    // Modes other than floating and rectangle check the single button.
    switch (FPicker->selectionMode()) {
    case csmFloating: btnRangeSelectionCE->setChecked(true); break;
    case csmRectangle: btnRectangleSelectionCE->setChecked(true); break;
    default: btnSingleSelectCE->setChecked(true); break;
    }
    paletteChanged();
}

void TDlgColorPalette::selectionModeClick(TColorSelectionMode mode)
{
    FPicker->setSelectionMode(mode);
    PaintboxPalette->update();
    updateRampButtons();
}

void TDlgColorPalette::paletteChanged()
{
    PaintboxPalette->update();
    updateRampButtons();
}

// Both ramps share one condition. It depends on the picker's state, so this runs after each mouse
// press and move as well as after mode and palette changes.
void TDlgColorPalette::updateRampButtons()
{
    const bool enabled = FPicker->rampEnabled();
    btnRampColorsRgb->setEnabled(enabled);
    btnRampColorsHSL->setEnabled(enabled);
}

void TDlgColorPalette::closeWithChanges(bool add, bool replace)
{
    // The changes are applied before done is called, and done(mrOk) skips cancel, so they are
    // kept. The flags are left on the picker, where the caller can read them after exec.
    FPicker->applyChanges(InstalledToolingCanceller());
    FPicker->addSelected = add;
    FPicker->replaceSelected = replace;
    done(mrOk);
}

// QDialog::reject also ends here, so Escape and the window's close button cancel the picker just
// as the Cancel button does.
void TDlgColorPalette::done(int result)
{
    if (result != mrOk)
        FPicker->cancel();
    // A dialog that was never shown has not loaded the stored mode, and saving then would
    // overwrite it. Once shown, the mode is saved after a cancel too.
    if (FShown) {
        TRegIniFile settings(PalettePickerKey());
        settings.WriteString(SettingsSection, SelectionModeValue, FPicker->selectionModeName());
    }
    TBaseDialog::done(result);
}
