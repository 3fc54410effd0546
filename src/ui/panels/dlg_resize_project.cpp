/*
 * Lets the user enter a new project size and carries out the resize as one step that either
 * completes or is undone. FFields holds the numbers: a spin box handler or a menu action changes
 * it, then showFields writes it back to the spin boxes and updateOkButton decides whether OK is
 * available. Saved settings and the project's size are loaded on the first show, not in the
 * constructor. OK turns the controls into resizeMode and sampleMode, saves the settings and runs
 * FResizer, then closes the history step or goes back to the position noted before.
 */
#include "ui/panels/dlg_resize_project.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <utility>

#include "core/message_dialog_types.h"
#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "model/history/operation_history.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/i_tile_map_engine.h"
#include "model/project/project.h"
#include "tools/framework/processing_util.h"
#include "ui/common/dialog_control_values.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

// Upper bound of the spin boxes, not of the project. The real limits come from FFields in
// updateOkButton, so a width or height that is too large can still be typed and is then answered
// by the range hint and a disabled OK.
constexpr int MaxFieldValue = 100000000;
const char* const SettingsClass = "TDlgResizeProject";
const char* const RepositionModeKey = "repositionMode";

struct TAnchorButton
{
    const char* name;
    // Decoded with fromUtf8, so these literals must be compiled as UTF-8; name and hint go through
    // fromLatin1 and have to stay within Latin-1.
    const char* symbol;
    const char* hint;
};

// In the order of the anchors rsmTopLeft .. rsmBottomRight.
const TAnchorButton AnchorButtons[9] = {
    {"btnTopLeft", "\u2196", "Move Image top left"},
    {"btnTopCenter", "\u2191", "Move Image top center"},
    {"btnTopRight", "\u2197", "Move Image top right"},
    {"btnLeftCenter", "\u2190", "Move Image left center"},
    {"btnCenter", "\u25CF", "Center Image"},
    {"btnRightCenter", "\u2192", "Move Image right center"},
    {"btnBottomLeft", "\u2199", "Move Image bottom left"},
    {"btnBottomCenter", "\u2193", "Move Image bottom center"},
    {"btnBottomRight", "\u2198", "Move Image bottom right"},
};

QString DialogsKey()
{
    return GetRegistryRootKey() + QStringLiteral("\\Dialogs");
}

QSpinBox* SizeSpin(QWidget* parent, const char* name, int value)
{
    QSpinBox* spin = NamedSpinEdit(parent, name, 1, MaxFieldValue, value);
    // Makes valueChanged fire on each keystroke rather than when editing ends, so the linked
    // fields, the range hint and OK follow the typing.
    spin->setKeyboardTracking(true);
    return spin;
}

// Undoes what the steps since the position did: the tooling brought to rest
// and whatever part of the resize was recorded.
void RollBack(TOperationHistory& history, int32_t position)
{
    // Closing comes before the comparison. If the position was 12 and is now 14, jumpTo(12) undoes
    // the two steps and removeRedoOperations drops them, so they cannot be redone. If the position
    // has not moved, no redo steps are removed here.
    history.closeCombinedOperation();
    if (history.getPosition() > position) {
        history.jumpTo(position);
        history.removeRedoOperations();
    }
}

} // namespace

TDlgResizeProject::TDlgResizeProject(TProject& project, QWidget* parent)
    : TBaseDialog(parent), FProject(project), FRangeHint(this)
{
    setObjectName(QStringLiteral("DlgResizeProject"));
    setWindowTitle(QStringLiteral("Resize Image/Animation"));
    // The default, which setResizer can replace. The fill colour is read when the lambda runs, so
    // a background colour changed while the dialog is open still counts; without shared UI values
    // the fill is 0.
    FResizer = [](TProject& target, int32_t width, int32_t height, scaling::TResizeMode mode,
                  scaling::TSampleMode sample, bool dither) {
        const int32_t fill = SharedGlobalUIValues != nullptr ? SharedGlobalUIValues->backgroundColor() : 0;
        return TProcessingUtil::resize(target, width, height, mode, sample, dither, fill, true);
    };
    auto* layout = new QVBoxLayout(this);

    auto* sizeBox = new QGroupBox(QStringLiteral("Size"), this);
    auto* sizeGrid = new QGridLayout(sizeBox);
    spinEditWidth = SizeSpin(this, "spinEditWidth", 128);
    spinEditHeight = SizeSpin(this, "spinEditHeight", 128);
    spinEditWidthPercent = SizeSpin(this, "spinEditWidthPercent", 1);
    spinEditHeightPercent = SizeSpin(this, "spinEditHeightPercent", 1);
    labelXabsolute = NamedLabel(this, "labelXabsolute", QStringLiteral("Pixels"));
    labelYabsolute = NamedLabel(this, "labelYabsolute", QStringLiteral("Pixels"));
    sizeGrid->addWidget(new QLabel(QStringLiteral("Width:"), sizeBox), 0, 0);
    sizeGrid->addWidget(spinEditWidth, 0, 1);
    sizeGrid->addWidget(labelXabsolute, 0, 2);
    sizeGrid->addWidget(spinEditWidthPercent, 0, 3);
    sizeGrid->addWidget(new QLabel(QStringLiteral("%"), sizeBox), 0, 4);
    sizeGrid->addWidget(new QLabel(QStringLiteral("Height:"), sizeBox), 1, 0);
    sizeGrid->addWidget(spinEditHeight, 1, 1);
    sizeGrid->addWidget(labelYabsolute, 1, 2);
    sizeGrid->addWidget(spinEditHeightPercent, 1, 3);
    sizeGrid->addWidget(new QLabel(QStringLiteral("%"), sizeBox), 1, 4);
    checkBoxAspectRatio = NamedCheckBox(this, "checkBoxAspectRatio", QStringLiteral("Maintain Aspect Ratio"));
    sizeGrid->addWidget(checkBoxAspectRatio, 2, 0, 1, 3);
    btnAdjust = NamedButton(this, "btnAdjust", QStringLiteral("Adjust..."));
    btnAdjust->setAutoDefault(false);
    // The size field keeps the focus, so that the menu knows which to change.
    btnAdjust->setFocusPolicy(Qt::NoFocus);
    sizeGrid->addWidget(btnAdjust, 2, 3, 1, 2);
    sizeGrid->addWidget(FRangeHint.label(), 3, 0, 1, 5);
    layout->addWidget(sizeBox);

    auto* modeBox = new QGroupBox(QStringLiteral("Mode"), this);
    auto* modeGrid = new QGridLayout(modeBox);
    radioScaleImage = NamedRadioButton(this, "radioScaleImage", QStringLiteral("Scale:"), QString());
    radioScaleImage->setChecked(true);
    ComboboxScaleMode = new QComboBox(this);
    ComboboxScaleMode->setObjectName(QStringLiteral("ComboboxScaleMode"));
    // The order matters: btnOkClick adds the index to rsmSimpleScale, and scaleModeChanged takes
    // index 0 as the one mode without resampling. A new entry needs a matching enumerator at the
    // same offset.
    ComboboxScaleMode->addItems({QStringLiteral("simple (remove/duplicate pixels)"),
                                 QStringLiteral("resample (keep palette)"),
                                 QStringLiteral("resample (single optimized palette)"),
                                 QStringLiteral("resample (optimized palette per frame)")});
    comboBoxResampleAlgorithm = new QComboBox(this);
    comboBoxResampleAlgorithm->setObjectName(QStringLiteral("comboBoxResampleAlgorithm"));
    comboBoxResampleAlgorithm->addItems(
        {QStringLiteral("Billinear"), QStringLiteral("Bicubic"), QStringLiteral("Lanczos")});
    CheckBoxDither = NamedCheckBox(this, "CheckBoxDither", QStringLiteral("Dither"));
    CheckBoxDither->setEnabled(false);
    modeGrid->addWidget(radioScaleImage, 0, 0);
    modeGrid->addWidget(ComboboxScaleMode, 0, 1);
    modeGrid->addWidget(comboBoxResampleAlgorithm, 1, 1);
    modeGrid->addWidget(CheckBoxDither, 2, 1);
    RadioReposition = NamedRadioButton(this, "RadioReposition", QStringLiteral("Reposition:"), QString());
    modeGrid->addWidget(RadioReposition, 3, 0, Qt::AlignTop);
    auto* anchorGrid = new QGridLayout();
    FAnchors = new QButtonGroup(this);
    FAnchors->setExclusive(true);
    for (int i = 0; i < 9; ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(AnchorButtons[i].name));
        button->setText(QString::fromUtf8(AnchorButtons[i].symbol));
        button->setToolTip(QString::fromLatin1(AnchorButtons[i].hint));
        button->setCheckable(true);
        button->setAutoRaise(true);
        // The button id is the resize mode itself, which lets checkedAnchor cast checkedId() back
        // and showEvent look up a stored mode. For i = 5 the id is rsmTopLeft + 5 and the cell is
        // row 5 / 3 = 1, column 5 % 3 = 2, the right centre.
        FAnchors->addButton(button, scaling::rsmTopLeft + i);
        anchorGrid->addWidget(button, i / 3, i % 3);
        anchorButtons[static_cast<size_t>(i)] = button;
    }
    modeGrid->addLayout(anchorGrid, 3, 1, Qt::AlignLeft);
    layout->addWidget(modeBox);

    btnOk = NamedButton(this, "btnOk", QStringLiteral("OK"));
    btnOk->setDefault(true);
    BitBtn2 = NamedButton(this, "BitBtn2", QStringLiteral(" Cancel"));
    BitBtn2->setAutoDefault(false);
    layout->addLayout(ButtonRow(btnOk, BitBtn2));

    popupMenuAdjustments = new QMenu(this);
    popupMenuAdjustments->setObjectName(QStringLiteral("popupMenuAdjustments"));
    addAdjustItem(QStringLiteral("Set Frame Size"),
                  [this] { FFields.setSizeInPixels(FProject.getWidth(), FProject.getHeight()); });
    addAdjustItem(QStringLiteral("Set Brush Size"), [this] {
        if (CurrentBitmapBrush != nullptr)
            FFields.setSizeInPixels(CurrentBitmapBrush->width(), CurrentBitmapBrush->height());
    });
    popupMenuAdjustments->addSeparator();
    addAdjustItem(QStringLiteral("Double selected"), [this] { multiplySelected(2.0); });
    addAdjustItem(QStringLiteral("Triple selected"), [this] { multiplySelected(3.0); });
    addAdjustItem(QStringLiteral("Half selected"), [this] { multiplySelected(0.5); });
    // The single-precision third, so that 300 gives 100.
    addAdjustItem(QStringLiteral("Divide selected by three"), [this] { multiplySelected(double{0.33333334f}); });
    popupMenuAdjustments->addSeparator();
    addAdjustItem(QStringLiteral("Add Brush Width"), [this] {
        if (CurrentBitmapBrush != nullptr)
            FFields.addWidth(CurrentBitmapBrush->width());
    });
    addAdjustItem(QStringLiteral("Add Brush Height"), [this] {
        if (CurrentBitmapBrush != nullptr)
            FFields.addHeight(CurrentBitmapBrush->height());
    });
    addAdjustItem(QStringLiteral("Add Frame Width"), [this] { FFields.addWidth(FProject.getWidth()); });
    addAdjustItem(QStringLiteral("Add Frame Height"), [this] { FFields.addHeight(FProject.getHeight()); });

    // Ties a spin box to one member of FFields and the method that reacts to it. Typing 200 as the
    // width stores 200 in FFields.width, calls widthChanged() and shows all four fields again. The
    // value must be stored first, since the method takes no argument.
    const auto onSpin = [this](QSpinBox* spin, int32_t TResizeProjectFields::*field,
                               void (TResizeProjectFields::*changed)()) {
        connect(spin, &QSpinBox::valueChanged, this, [this, field, changed](int value) {
            // showFields sets the boxes from code, and each changed value lands here; without this
            // return the shown numbers would be taken as fresh input and processed again.
            if (FShowingFields)
                return;
            FFields.*field = value;
            (FFields.*changed)();
            showFields();
        });
    };
    onSpin(spinEditWidth, &TResizeProjectFields::width, &TResizeProjectFields::widthChanged);
    onSpin(spinEditHeight, &TResizeProjectFields::height, &TResizeProjectFields::heightChanged);
    onSpin(spinEditWidthPercent, &TResizeProjectFields::widthPercent, &TResizeProjectFields::widthPercentChanged);
    onSpin(spinEditHeightPercent, &TResizeProjectFields::heightPercent, &TResizeProjectFields::heightPercentChanged);
    connect(checkBoxAspectRatio, &QCheckBox::toggled, this,
            [this](bool checked) { FFields.setKeepAspectRatio(checked); });
    connect(ComboboxScaleMode, &QComboBox::currentIndexChanged, this, [this] { scaleModeChanged(true); });
    connect(comboBoxResampleAlgorithm, &QComboBox::currentIndexChanged, this, [this] { scaleModeChanged(false); });
    // buttonClicked comes from clicks and not from setChecked, so restoring the anchor in
    // showEvent does not switch the dialog to repositioning.
    connect(FAnchors, &QButtonGroup::buttonClicked, this, [this] { RadioReposition->setChecked(true); });
    connect(btnAdjust, &QPushButton::clicked, this,
            [this] { popupMenuAdjustments->exec(btnAdjust->mapToGlobal(QPoint(0, btnAdjust->height()))); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    scaleModeChanged(false);
    setTabOrder(spinEditWidth, spinEditWidthPercent);
    setTabOrder(spinEditWidthPercent, spinEditHeight);
    setTabOrder(spinEditHeight, spinEditHeightPercent);
    setTabOrder(spinEditHeightPercent, checkBoxAspectRatio);
    spinEditWidth->setFocus();
}

void TDlgResizeProject::addAdjustItem(const QString& caption, const std::function<void()>& action)
{
    // An action only has to change FFields; the refresh after it brings the boxes, the range hint
    // and OK up to date.
    connect(popupMenuAdjustments->addAction(caption), &QAction::triggered, this, [this, action] {
        action();
        showFields();
    });
}

void TDlgResizeProject::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    ComboboxScaleMode->setCurrentIndex(0);
    comboBoxResampleAlgorithm->setCurrentIndex(0);
    LoadDialogControlValues(this, nullptr, QString());
    // Centre is checked first as the fallback: button() returns null for a stored number that is
    // no anchor id, and the choice then stays at centre. The subtraction turns the mode into an
    // array index, 4 for the centre.
    anchorButtons[scaling::rsmCenter - scaling::rsmTopLeft]->setChecked(true);
    const int32_t stored = TRegIniFile(DialogsKey())
                               .ReadInteger(QString::fromLatin1(SettingsClass),
                                            QString::fromLatin1(RepositionModeKey), scaling::rsmCenter);
    if (QAbstractButton* anchor = FAnchors->button(stored))
        anchor->setChecked(true);

    const ITileMapEngine* engine = FProject.isTileMappingEnabled() ? FProject.tileMapEngine() : nullptr;
    // Comes after the stored values are loaded, so that a saved scaling choice cannot win over the
    // repositioning that tile maps require.
    if (engine != nullptr) {
        // Tile maps can only be repositioned.
        RadioReposition->setChecked(true);
        for (QWidget* control : {static_cast<QWidget*>(radioScaleImage), static_cast<QWidget*>(CheckBoxDither),
                                 static_cast<QWidget*>(ComboboxScaleMode),
                                 static_cast<QWidget*>(comboBoxResampleAlgorithm)})
            control->setEnabled(false);
        const QString tiles = GetText(QStringLiteral("STRING_CONST.dlgResizeProject.label.dimensionAsTiles"));
        labelXabsolute->setText(tiles);
        labelYabsolute->setText(tiles);
    }
    // Without tile maps the tile size is 1 by 1, so one field unit is one pixel and the same
    // arithmetic serves both cases.
    FFields.setProject(FProject.getWidth(), FProject.getHeight(), engine != nullptr ? engine->tileWidth() : 1,
                       engine != nullptr ? engine->tileHeight() : 1);
    // Copied by hand because toggled fires on a change only: if loading left the box as it was,
    // FFields has not been told.
    FFields.keepAspectRatio = checkBoxAspectRatio->isChecked();
    FFields.setSizeInPixels(FProject.getWidth(), FProject.getHeight());
    showFields();
}

void TDlgResizeProject::scaleModeChanged(bool checkScaleRadio)
{
    const bool resampling = ComboboxScaleMode->currentIndex() > 0;
    CheckBoxDither->setEnabled(resampling);
    comboBoxResampleAlgorithm->setVisible(resampling);
    if (checkScaleRadio)
        radioScaleImage->setChecked(true);
}

void TDlgResizeProject::showFields()
{
    // Stays set for the whole loop, as setValue emits valueChanged at once. Boxes that already
    // hold their value, such as the one being typed in, are skipped.
    FShowingFields = true;
    const std::pair<QSpinBox*, int32_t> values[] = {{spinEditWidth, FFields.width},
                                                    {spinEditHeight, FFields.height},
                                                    {spinEditWidthPercent, FFields.widthPercent},
                                                    {spinEditHeightPercent, FFields.heightPercent}};
    for (const auto& [spin, value] : values)
        if (spin->value() != value)
            spin->setValue(value);
    FShowingFields = false;
    updateOkButton();
}

void TDlgResizeProject::updateOkButton()
{
    const bool inside = FRangeHint.check({{QStringLiteral("Width"), FFields.width, 1, FFields.maximumWidth()},
                                          {QStringLiteral("Height"), FFields.height, 1, FFields.maximumHeight()}});
    btnOk->setEnabled(inside && FFields.canConfirm());
}

TResizeFocus TDlgResizeProject::focusedField() const
{
    // focusWidget() gives the dialog's last focused child even while the adjust menu is open. The
    // pixel and percent boxes count as the same dimension; with the focus on a combo box, for
    // example, the result is None.
    const QWidget* focused = focusWidget();
    if (focused == spinEditWidth || focused == spinEditWidthPercent)
        return TResizeFocus::Width;
    if (focused == spinEditHeight || focused == spinEditHeightPercent)
        return TResizeFocus::Height;
    return TResizeFocus::None;
}

void TDlgResizeProject::multiplySelected(double factor)
{
    if (!FFields.multiply(factor, focusedField()))
        ShowErrorBox(GetText(QStringLiteral("STRING_CONST.dlgResizeProject.selectDimensionToAdjust")));
    showFields();
}

scaling::TResizeMode TDlgResizeProject::checkedAnchor() const
{
    const int id = FAnchors->checkedId();
    return id >= scaling::rsmTopLeft ? static_cast<scaling::TResizeMode>(id) : scaling::rsmCenter;
}

void TDlgResizeProject::btnOkClick()
{
    if (!FFields.canConfirm())
        return;
    // An unchanged size ends as a cancel: the caller gets mrCancel, the project is not touched and
    // no settings are saved.
    if (FFields.isProjectSize()) {
        done(mrCancel);
        return;
    }
    if (radioScaleImage->isChecked()) {
        // With the third entry chosen, index 2 gives rsmSimpleScale + 2. The sample mode is set
        // for the simple scale too, whereas repositioning leaves it as it was.
        resizeMode = static_cast<scaling::TResizeMode>(scaling::rsmSimpleScale + ComboboxScaleMode->currentIndex());
        sampleMode = static_cast<scaling::TSampleMode>(scaling::smBilinear + comboBoxResampleAlgorithm->currentIndex());
    } else {
        resizeMode = checkedAnchor();
    }
    // Saved before the resize, so the choices are kept even if it fails. The anchor is written
    // when scaling is chosen as well.
    StoreDialogControlValues(this, nullptr, QString());
    TRegIniFile(DialogsKey())
        .WriteInteger(QString::fromLatin1(SettingsClass), QString::fromLatin1(RepositionModeKey), checkedAnchor());
    if (!resizeProject()) {
        ShowErrorBox(GetText(QStringLiteral("STRING_CONST.0016")));
        done(mrCancel);
        return;
    }
    FProject.setUnsavedChanges(true);
    done(mrOk);
}

bool TDlgResizeProject::resizeProject()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TOperationHistory* history = TOperationHistory::of(FProject);
    // Noted before the tooling is cancelled, because steps recorded by that must also be undone if
    // the resize fails. The 0 for a missing history is not used, as RollBack runs only when there
    // is one.
    const int32_t position = history != nullptr ? history->getPosition() : 0;
    TProcessingUtil::cancelAnyTooling(&FProject, true, false, false);
    const bool resized = FResizer && FResizer(FProject, FFields.pixelWidth(), FFields.pixelHeight(), resizeMode,
                                              sampleMode, CheckBoxDither->isChecked());
    if (history != nullptr) {
        // A resize that stopped part-way must not leave a half-changed
        // project behind a closed step.
        if (resized)
            history->closeCombinedOperation();
        else
            RollBack(*history, position);
    }
    // Comes after RollBack, so that it works on the restored project and not on a half-resized
    // one.
    if (!resized)
        FProject.backupActiveFrameData();
    // Override cursors stack, so each setOverrideCursor needs this call; an early return added
    // above would leave the wait cursor on.
    QApplication::restoreOverrideCursor();
    return resized;
}
