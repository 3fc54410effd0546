/*
 * Builds a dialog with one group of choices for tiles and one for colours, and carries out the
 * import when it is accepted. runImport loads the image, checks that it fits the project, settles
 * the colours and then passes everything to TTileImport::importTiles. The radio buttons are read
 * during that run, so their state at that moment decides the result. The opener has to set project
 * and fileName first. accept stores the choices, calls runImport and turns its answer into the
 * dialog result.
 */
#include "ui/dialogs/dlg_import_tile_library.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>
#include <memory>

#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "fileformats/file_accessor_manager.h"
#include "model/image/frame.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "ui/common/dialog_control_values.h"
#include "ui/common/dialog_presenters.h"

namespace {

// The parent needs its layout before this call, because the button is added to it here. Radio
// buttons with the same parent exclude each other, so the two group boxes hold independent
// choices.
QRadioButton* Radio(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    parent->layout()->addWidget(button);
    return button;
}

// Frame 1 of the active layer with frames.
const TFrame* ProjectPaletteFrame(const TProject& project)
{
    // The active layer wins if it has frames; otherwise the first layer with frames in getLayers
    // order is used.
    const TProjectLayer* layer = project.layerStack()->activeLayer();
    if (layer == nullptr || !layer->hasFrames())
        for (TProjectLayer* candidate : project.layerStack()->getLayers(flsAll, {}, {}))
            if (candidate->hasFrames()) {
                layer = candidate;
                break;
            }
    // The search may find nothing and leave an active layer without frames in place, hence the
    // second test. Null means there is no palette to compare with.
    return layer != nullptr && layer->hasFrames() ? layer->framePlanes()->getFrame(fctIndexedColor, 1) : nullptr;
}

} // namespace

TDlgImportTileLibrary::TDlgImportTileLibrary(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgImportTileLibrary"));
    setWindowTitle(QStringLiteral("Tile Set Import"));
    auto* layout = new QVBoxLayout(this);
    auto* tiles = new QGroupBox(QStringLiteral("Tile Handling"), this);
    tiles->setLayout(new QVBoxLayout);
    radioButtonOverwriteTiles = Radio(tiles, "radioButtonOverwriteTiles", QStringLiteral("Overwrite"));
    radioButtonPlainAppendTiles = Radio(tiles, "radioButtonPlainAppendTiles", QStringLiteral("Append all Tiles"));
    radioButtonAppendNewTiles = Radio(tiles, "radioButtonAppendNewTiles", QStringLiteral("Append new Tiles"));
    radioButtonAppendNewTiles->setChecked(true);
    auto* colors = new QGroupBox(QStringLiteral("Color Handling"), this);
    colors->setLayout(new QVBoxLayout);
    radioButtonOverwriteColors = Radio(colors, "radioButtonOverwriteColors", QStringLiteral("Overwrite"));
    radioButtonKeepCurrentColors = Radio(colors, "radioButtonKeepCurrentColors", QStringLiteral("Keep current"));
    radioButtonImportColors = Radio(colors, "radioButtonImportColors", QStringLiteral("Import new Colors"));
    radioButtonImportColors->setChecked(true);
    auto* groups = new QHBoxLayout;
    groups->addWidget(tiles);
    groups->addWidget(colors);
    layout->addLayout(groups);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(
        QStringLiteral("BtnCancel"));
    // QDialog::accept is virtual, so this connection reaches the override below and starts the
    // import.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Runs after the defaults are checked, so that loaded values can replace them.
    LoadDialogControlValues(this, nullptr, QString());
}

bool TDlgImportTileLibrary::runImport()
{
    if (project == nullptr)
        return false;
    TFileAccessorManager* formats = FileAccessorManager();
    std::unique_ptr<TFrame> image;
    std::unique_ptr<TFrame> alpha;
    // A missing format manager yields a text too, so both failures take the same way out. Past the
    // check, the code relies on image being set.
    const QString loadError = formats != nullptr ? formats->loadImageFile(fileName, image, alpha)
                                                 : GetText(QStringLiteral("STRING_CONST.102b"));
    if (!loadError.isEmpty()) {
        ExecuteMessage(loadError, mtError, {mbOK});
        return false;
    }
    if (!TTileImport::imageFits(*project, image->width(), image->height(), alpha != nullptr)) {
        ExecuteMessage(GetText(QStringLiteral("STRING_CONST.tileMapping.error.import.tileLibraryImageMissmatch")),
                       mtError, {mbOK});
        return false;
    }
    std::optional<TTileImportPalette> newPalette;
    const TFrame* current = ProjectPaletteFrame(*project);
    // Compares the whole colour tables, so one differing entry is enough, even if no pixel uses
    // it. With equal tables, or no project frame, the colour choice has no effect.
    const bool differs = current != nullptr && std::memcmp(current->getRgbTablePtr()->data(),
                                                           image->getRgbTablePtr()->data(), sizeof(TRGBTable8)) != 0;
    if (differs) {
        if (radioButtonOverwriteColors->isChecked()) {
            newPalette = TTileImport::takeImagePalette(*image);
        } else if (radioButtonImportColors->isChecked()) {
            // Cancel ends the import with nothing changed and nothing said.
            newPalette = chooseColors ? chooseColors(*project, *image) : TTileImport::takeImagePalette(*image);
            if (!newPalette)
                return false;
        } else {
            // Changes the pixels of the loaded image and leaves newPalette empty.
            TTileImport::remapToPalette(*image, *current->getRgbTablePtr(), -1);
        }
    }
    const TTileImportMode mode = radioButtonOverwriteTiles->isChecked()     ? timOverwrite
                                 : radioButtonPlainAppendTiles->isChecked() ? timAppendAll
                                                                            : timAppendNew;
    const QString error = TTileImport::importTiles(*project, *image, alpha.get(), -1, mode, newPalette);
    if (!error.isEmpty()) {
        ExecuteMessage(error, mtError, {mbOK});
        return false;
    }
    return true;
}

// The choices are stored before the import, so they are kept even when it fails. A failed import
// closes the dialog as rejected instead of leaving it open.
void TDlgImportTileLibrary::accept()
{
    StoreDialogControlValues(this, nullptr, QString());
    if (runImport())
        TBaseDialog::accept();
    else
        TBaseDialog::reject();
}
