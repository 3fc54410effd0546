/*
 * Two modal dialogs that edit tile settings in place. Both follow one path: the opener sets the
 * pointer to the edited object, showEvent copies its values into the controls, and accept writes
 * them back before the base class closes the dialog. Cancel goes through reject and so changes
 * nothing. If the pointer is null the dialogs still open and close but store nothing.
 */
#include "ui/dialogs/tile_settings_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "model/project/project.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_map_engine.h"

namespace {

// The accepted signal is tied to the virtual QDialog::accept, so the overrides below run and store
// the values. The dialog owns the button box through its parent.
QDialogButtonBox* OkCancelButtons(QDialog* dialog, const QString& okText)
{
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(okText, QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(
        QStringLiteral("BtnCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Four upper-case digits with leading zeros: 255 gives $00FF and 6699 gives $1A2B. The mask keeps
// the text at four digits for values outside 16 bits too.
QString HexCode(int value)
{
    return QStringLiteral("$%1").arg(value & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

TDlgTileSettings::TDlgTileSettings(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgTileSettings"));
    setWindowTitle(QStringLiteral("Tile Settings"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Code:"), this), 0, 0);
    spinEditCode = new QSpinBox(this);
    spinEditCode->setObjectName(QStringLiteral("spinEditCode"));
    // The full range of a 16-bit code, so the cast in accept loses nothing.
    spinEditCode->setRange(0, 65535);
    layout->addWidget(spinEditCode, 0, 1);
    lblHexCode = new QLabel(QStringLiteral("$0"), this);
    lblHexCode->setObjectName(QStringLiteral("lblHexCode"));
    layout->addWidget(lblHexCode, 0, 2);
    layout->addWidget(OkCancelButtons(this, QStringLiteral("Ok")), 1, 0, 1, 3);
    connect(spinEditCode, &QSpinBox::valueChanged, this, [this](int value) { lblHexCode->setText(HexCode(value)); });
}

void TDlgTileSettings::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    if (tile != nullptr)
        spinEditCode->setValue(tile->code());
    // The spin box signals only real changes. A tile with code 0 leaves the box at its initial 0,
    // and without this line the label would still read $0 instead of $0000.
    lblHexCode->setText(HexCode(spinEditCode->value()));
    spinEditCode->setFocus();
}

void TDlgTileSettings::accept()
{
    if (tile != nullptr)
        tile->setCode(static_cast<uint16_t>(spinEditCode->value()));
    TBaseDialog::accept();
}

TDlgTileSetWindowSettings::TDlgTileSetWindowSettings(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgTileSetWindowSettings"));
    setWindowTitle(QStringLiteral("Tile Set Settings"));
    auto* layout = new QGridLayout(this);
    checkBoxUseFixedTileColumns = new QCheckBox(QStringLiteral("Fixed Number of Tiles per Row:"), this);
    checkBoxUseFixedTileColumns->setObjectName(QStringLiteral("checkBoxUseFixedTileColumns"));
    layout->addWidget(checkBoxUseFixedTileColumns, 0, 0);
    spinEditTileColumns = new QSpinBox(this);
    spinEditTileColumns->setObjectName(QStringLiteral("spinEditTileColumns"));
    spinEditTileColumns->setRange(1, 256);
    // Shown when there is no engine to supply a column count.
    spinEditTileColumns->setValue(20);
    layout->addWidget(spinEditTileColumns, 0, 1);
    checkBoxMarkDuplicates = new QCheckBox(QStringLiteral("Mark Duplicates"), this);
    checkBoxMarkDuplicates->setObjectName(QStringLiteral("checkBoxMarkDuplicates"));
    layout->addWidget(checkBoxMarkDuplicates, 1, 0, 1, 2);
    checkBoxMarkEmptyTiles = new QCheckBox(QStringLiteral("Mark empty Tiles"), this);
    checkBoxMarkEmptyTiles->setObjectName(QStringLiteral("checkBoxMarkEmptyTiles"));
    layout->addWidget(checkBoxMarkEmptyTiles, 2, 0, 1, 2);
    layout->addWidget(OkCancelButtons(this, QStringLiteral("OK")), 3, 0, 1, 2);
}

void TDlgTileSetWindowSettings::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    const TTileMapEngine* engine = project != nullptr ? TTileMapEngine::of(*project) : nullptr;
    // The controls then keep the state they already had.
    if (engine == nullptr)
        return;
    const TTileSetDisplaySettings& display = engine->tileSetDisplaySettings();
    checkBoxUseFixedTileColumns->setChecked(display.useFixedTileColumns);
    checkBoxMarkDuplicates->setChecked(display.markDuplicateTiles);
    checkBoxMarkEmptyTiles->setChecked(display.markEmptyTiles);
    // The column count lives in the export settings, not with the display settings, so one value
    // serves both the window and the export. The spin box limits what it shows to 1 to 256.
    spinEditTileColumns->setValue(engine->exportSettings().limitTilesPerLineInLibrary);
}

void TDlgTileSetWindowSettings::accept()
{
    if (TTileMapEngine* engine = project != nullptr ? TTileMapEngine::of(*project) : nullptr) {
        // Starts from default values, not from the engine's current ones, so a field added to this
        // struct must be filled in here as well.
        TTileSetDisplaySettings display;
        display.useFixedTileColumns = checkBoxUseFixedTileColumns->isChecked();
        display.markDuplicateTiles = checkBoxMarkDuplicates->isChecked();
        display.markEmptyTiles = checkBoxMarkEmptyTiles->isChecked();
        engine->setTileSetDisplaySettings(display);
        // Changing one field of a copy keeps the other export options, such as the last file name
        // and type.
        TExportSettings exportSettings = engine->exportSettings();
        exportSettings.limitTilesPerLineInLibrary = spinEditTileColumns->value();
        engine->setExportSettings(exportSettings);
        // Forwarding comes after both stores, so that the new values are the ones passed on.
        engine->forwardExportSettings();
        engine->forwardSettings();
    }
    TBaseDialog::accept();
}
