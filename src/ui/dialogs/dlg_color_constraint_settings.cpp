/*
 * Edits colour limits on a private copy. FormShow copies `settings` into FSettings and from there
 * into the controls, the handlers touch just FSettings and the enabled states, and OKBtnClick
 * gathers the controls and writes the result back to `settings`. Cancel closes without that last
 * step, so the caller's values stay as they were. The list of global colours is held by no
 * control: it lives in FSettings, changes through the entry picker and is merely shown by a label.
 * The check boxes lead to applyEnableRule, which greys controls without altering their values.
 */
#include "ui/dialogs/dlg_color_constraint_settings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStringList>

#include <algorithm>
#include <utility>

#include "core/message_dialog_types.h"
#include "ui/controls/spin_edit_track_bar.h"
#include "ui/dialogs/color_palette_picker.h"
#include "ui/dialogs/dlg_color_palette.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

// The palette picker in edit-only mode: single clicks, "OK" only.
std::optional<std::vector<int32_t>> PickWithPalettePicker(QWidget* owner, const TRGBTable8& palette,
                                                         const std::vector<int32_t>& selected)
{
    // The options go in before exec because the palette dialog reads editOnlyMode on its first
    // show, when it decides between OK and the Add and Replace buttons.
    TDlgColorPalette dialog(palette, owner);
    dialog.picker().forceSingleSelection = true;
    dialog.picker().editOnlyMode = true;
    dialog.picker().setSelectedColors(selected);
    // nullopt means "keep the old list" to btnSelectGlobalColorsClick. An empty vector is a
    // different answer: it replaces the list with no colours at all.
    if (dialog.exec() != mrOk)
        return std::nullopt;
    return dialog.getSelectedColors();
}

} // namespace

QString GlobalColorsText(const std::vector<int32_t>& globalColors)
{
    // The list {0, 5, 17} gives "3: 0,5,17". The empty list is caught first, as it would otherwise
    // read "0: ".
    if (globalColors.empty())
        return QStringLiteral("---");
    QStringList indexes;
    for (const int32_t index : globalColors)
        indexes << QString::number(index);
    return QString::number(globalColors.size()) + QStringLiteral(": ") + indexes.join(u',');
}

TDlgColorConstraintSettings::TDlgColorConstraintSettings(QWidget* parent)
    : TBaseDialog(parent), FEntryPicker(PickWithPalettePicker)
{
    setObjectName(QStringLiteral("DlgColorConstraintSettings"));
    setWindowTitle(QStringLiteral("Color Constraints"));
    auto* layout = new QGridLayout(this);
    // `row` advances in the last addWidget of each grid line, so a control added to a line has to
    // go before that call.
    int row = 0;
    checkBoxAllowGlobalColors = NamedCheckBox(this, "checkBoxAllowGlobalColors", QStringLiteral("Allow global Colors"));
    labelColorsAllowedEveryWhere = new QLabel(QStringLiteral("---"), this);
    labelColorsAllowedEveryWhere->setObjectName(QStringLiteral("labelColorsAllowedEveryWhere"));
    btnSelectGlobalColors = new QPushButton(QStringLiteral("Select..."), this);
    btnSelectGlobalColors->setObjectName(QStringLiteral("btnSelectGlobalColors"));
    // Push buttons in a QDialog are auto-default, so Enter would press this one while it has the
    // focus. Switched off, Enter goes to OK, the default button.
    btnSelectGlobalColors->setAutoDefault(false);
    layout->addWidget(checkBoxAllowGlobalColors, row, 0);
    layout->addWidget(labelColorsAllowedEveryWhere, row, 1, 1, 2);
    layout->addWidget(btnSelectGlobalColors, row++, 3);
    checkBoxLimitOverallColors =
        NamedCheckBox(this, "checkBoxLimitOverallColors", QStringLiteral("Limit overall Colors to"));
    spinEditMaxOverallColors = NamedSpinEdit(this, "spinEditMaxOverallColors", 2, 256, 256);
    layout->addWidget(checkBoxLimitOverallColors, row, 0);
    layout->addWidget(spinEditMaxOverallColors, row++, 1);
    checkBoxLimitMaxPaletteIndex =
        NamedCheckBox(this, "checkBoxLimitMaxPaletteIndex", QStringLiteral("Limit last Palette Entry to"));
    spinEditMaxPaletteEntry = NamedSpinEdit(this, "spinEditMaxPaletteEntry", 3, 255, 255);
    layout->addWidget(checkBoxLimitMaxPaletteIndex, row, 0);
    layout->addWidget(spinEditMaxPaletteEntry, row++, 1);
    checkBoxLimitOnTiles = NamedCheckBox(this, "checkBoxLimitOnTiles", QStringLiteral("Limit on Tile Level"));
    layout->addWidget(checkBoxLimitOnTiles, row++, 0, 1, 4);
    spinEditTileWidth = NamedSpinEdit(this, "spinEditTileWidth", 1, 256, 8);
    spinEditTileHeight = NamedSpinEdit(this, "spinEditTileHeight", 1, 256, 8);
    layout->addWidget(new QLabel(QStringLiteral("Tile Size"), this), row, 0);
    layout->addWidget(spinEditTileWidth, row, 1);
    layout->addWidget(new QLabel(QStringLiteral("x"), this), row, 2);
    layout->addWidget(spinEditTileHeight, row++, 3);
    labelLimitColorsPerTile = new QLabel(QStringLiteral("Limit Colors per Tile"), this);
    labelLimitColorsPerTile->setObjectName(QStringLiteral("labelLimitColorsPerTile"));
    spinEditColorsPerTile = NamedSpinEdit(this, "spinEditColorsPerTile", 2, 64, 64);
    layout->addWidget(labelLimitColorsPerTile, row, 0);
    layout->addWidget(spinEditColorsPerTile, row++, 1);
    checkBoxUseTilePalettes = NamedCheckBox(this, "checkBoxUseTilePalettes", QStringLiteral("Use Tile based Palettes"));
    layout->addWidget(checkBoxUseTilePalettes, row++, 0, 1, 4);
    checkBoxUseColor0InsteadOfTilePaletteColor0 = NamedCheckBox(this, "checkBoxUseColor0InsteadOfTilePaletteColor0",
                                                           QStringLiteral("Allow Color 0 with every Tile"));
    checkBoxUseColor0InsteadOfTilePaletteColor0->setToolTip(
        QStringLiteral("Allows to use Color 0 instead of all first Color slots of the Tile Palettes"));
    layout->addWidget(checkBoxUseColor0InsteadOfTilePaletteColor0, row++, 0, 1, 4);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons, row, 0, 1, 4);

    // The Color 0 box is missing here because no other control depends on it. A new box that
    // enables or disables something must join this list.
    for (QCheckBox* box : {checkBoxAllowGlobalColors, checkBoxLimitOverallColors, checkBoxLimitMaxPaletteIndex,
                           checkBoxLimitOnTiles, checkBoxUseTilePalettes})
        connect(box, &QCheckBox::toggled, this, [this] { applyEnableRule(); });
    connect(btnSelectGlobalColors, &QPushButton::clicked, this, [this] { btnSelectGlobalColorsClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    for (QSpinBox* spin :
         {spinEditMaxOverallColors, spinEditMaxPaletteEntry, spinEditTileWidth, spinEditTileHeight, spinEditColorsPerTile})
        AttachTrackBarDecorator(spin);
}

// The spin boxes are children, deleted by the base class destructor after this body, so they still
// exist here. The list has to match the one the constructor attaches, or a decorator stays behind.
TDlgColorConstraintSettings::~TDlgColorConstraintSettings()
{
    for (QSpinBox* spin :
         {spinEditMaxOverallColors, spinEditMaxPaletteEntry, spinEditTileWidth, spinEditTileHeight, spinEditColorsPerTile})
        DetachTrackBarDecorator(spin);
}

// Spontaneous show events come from the window system, for instance when a minimised window is
// restored. Reloading on those would throw away what the user has entered so far.
void TDlgColorConstraintSettings::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Loads the controls from a fresh copy, so a second show starts from `settings` again and not from
// edits that were cancelled. QSpinBox::setValue clamps to the range of the box: a stored value
// outside it appears as the nearest bound, and OK then stores that bound.
void TDlgColorConstraintSettings::FormShow()
{
    FSettings.assign(settings);
    // No flag for this box is read from the settings: it is ticked exactly when the list has
    // entries. Ticking it without picking a colour therefore shows as unticked the next time.
    checkBoxAllowGlobalColors->setChecked(!FSettings.globalColors.empty());
    checkBoxLimitOverallColors->setChecked(FSettings.limitOverallColors);
    spinEditMaxOverallColors->setValue(FSettings.overallColors);
    checkBoxLimitMaxPaletteIndex->setChecked(FSettings.limitMaxPaletteEntry);
    spinEditMaxPaletteEntry->setValue(FSettings.maxPaletteEntry);
    checkBoxLimitOnTiles->setChecked(FSettings.limitOnTiles);
    spinEditTileWidth->setValue(FSettings.tileWidth);
    spinEditTileHeight->setValue(FSettings.tileHeight);
    spinEditColorsPerTile->setValue(FSettings.colorsPerTile);
    checkBoxUseTilePalettes->setChecked(FSettings.useTilePalettes);
    checkBoxUseColor0InsteadOfTilePaletteColor0->setChecked(FSettings.useColor0InsteadOfTilePaletteColor0);
    labelColorsAllowedEveryWhere->setText(GlobalColorsText(FSettings.globalColors));
    // setChecked emits toggled just when the state changes, so the rule may have run on
    // half-loaded controls or not at all. This call settles the states from the complete set.
    applyEnableRule();
}

// Changes enabled states only. A greyed control keeps its value, and OKBtnClick stores that value
// too, so switching a limit off and on again does not lose its number.
void TDlgColorConstraintSettings::applyEnableRule()
{
    const bool global = checkBoxAllowGlobalColors->isChecked();
    labelColorsAllowedEveryWhere->setEnabled(global);
    btnSelectGlobalColors->setEnabled(global);
    spinEditMaxOverallColors->setEnabled(checkBoxLimitOverallColors->isChecked());
    spinEditMaxPaletteEntry->setEnabled(checkBoxLimitMaxPaletteIndex->isChecked());
    const bool tiles = checkBoxLimitOnTiles->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{spinEditTileWidth, spinEditTileHeight, spinEditColorsPerTile,
                                                            labelLimitColorsPerTile, checkBoxUseTilePalettes})
        control->setEnabled(tiles);
    // Needs both boxes: with the tile limit off it is greyed even while the tile palettes box is
    // still ticked.
    checkBoxUseColor0InsteadOfTilePaletteColor0->setEnabled(tiles && checkBoxUseTilePalettes->isChecked());
}

void TDlgColorConstraintSettings::btnSelectGlobalColorsClick()
{
    // With an empty picker function the click just refreshes the label; calling an empty
    // std::function would throw.
    if (FEntryPicker) {
        if (std::optional<std::vector<int32_t>> picked = FEntryPicker(this, rgbTable, FSettings.globalColors)) {
            std::vector<int32_t> colors = std::move(*picked);
            // Sorting comes first because std::unique drops only neighbouring duplicates. A pick
            // of {7, 3, 300, 7, -1} is sorted to {-1, 3, 7, 7, 300}, loses the second 7, then the
            // entries outside 0..255, and ends as {3, 7}, shown as "2: 3,7".
            std::sort(colors.begin(), colors.end());
            colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
            colors.erase(std::remove_if(colors.begin(), colors.end(), [](int32_t i) { return i < 0 || i > 255; }),
                         colors.end());
            FSettings.globalColors = std::move(colors);
        }
    }
    labelColorsAllowedEveryWhere->setText(GlobalColorsText(FSettings.globalColors));
}

void TDlgColorConstraintSettings::OKBtnClick()
{
    // The list is dropped here and not when the box is unticked, so the user can untick and tick
    // it again without losing the picked colours.
    if (!checkBoxAllowGlobalColors->isChecked())
        FSettings.globalColors.clear();
    FSettings.limitOnTiles = checkBoxLimitOnTiles->isChecked();
    FSettings.tileWidth = spinEditTileWidth->value();
    FSettings.tileHeight = spinEditTileHeight->value();
    FSettings.useTilePalettes = checkBoxUseTilePalettes->isChecked();
    FSettings.useColor0InsteadOfTilePaletteColor0 = checkBoxUseColor0InsteadOfTilePaletteColor0->isChecked();
    FSettings.colorsPerTile = spinEditColorsPerTile->value();
    FSettings.limitMaxPaletteEntry = checkBoxLimitMaxPaletteIndex->isChecked();
    FSettings.maxPaletteEntry = spinEditMaxPaletteEntry->value();
    FSettings.limitOverallColors = checkBoxLimitOverallColors->isChecked();
    // This number can still rise below: a limit of 4 with six global colours is stored as 6. Since
    // an unticked global box has emptied the list above, colours that are no longer allowed do not
    // raise it.
    FSettings.overallColors = spinEditMaxOverallColors->value();
    // The global colours always count: the limit cannot lie below them.
    if (FSettings.limitOverallColors)
        FSettings.overallColors =
            std::max(FSettings.overallColors, static_cast<int32_t>(FSettings.globalColors.size()));
    // The one place where the dialog writes `settings`; it comes before done, so the caller finds
    // the new values as soon as exec returns.
    settings.assign(FSettings);
    done(mrOk);
}
