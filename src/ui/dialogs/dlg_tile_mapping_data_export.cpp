/*
 * Edits the export settings held by a project's tile map engine and runs the engine's full export
 * with them. Showing the dialog copies the engine's settings into the controls, settings() reads
 * the controls back into one value, and accept() checks that value, asks about files that exist,
 * hands it to the engine and exports. The project pointer has to be set before the dialog is
 * shown; without a project or its engine, showing fills nothing and accepting ends as a cancel. A
 * failed check, a refused overwrite or a failed export leaves the dialog open.
 */
#include "ui/dialogs/dlg_tile_mapping_data_export.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "core/file_utils.h"
#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "fileformats/file_accessor_manager.h"
#include "fileformats/image_file_accessor.h"
#include "fileformats/tile_map_file_accessor.h"
#include "model/project/project.h"
#include "ui/common/dialog_presenters.h"
#include "ui/dialogs/frame_export_tile_library_settings.h"

// Folder and base name count as missing when they hold nothing but blanks. The result is a text
// key, not a message; accept() looks the text up before showing it.
QString TileMappingExportProblem(const TExportSettings& settings, bool allConnectedProjectsOpen)
{
    if (settings.destinationDirectory.trimmed().isEmpty())
        return QStringLiteral("STRING_CONST.tileMapping.error.export.destinationFolderMissing");
    if (settings.baseFileName.trimmed().isEmpty())
        return QStringLiteral("STRING_CONST.tileMapping.error.export.baseFileNameMissing");
    if (settings.exportConnectedProjectMaps && !allConnectedProjectsOpen)
        return QStringLiteral("STRING_CONST.tileMapping.error.export.connectedProjectsNotLoaded");
    // The path is tested only while the program is switched on, so an old path may stay in the
    // settings with the box off. An empty path does not exist for QFileInfo and is reported as
    // missing too.
    if (settings.executePostProcessor && !QFileInfo::exists(settings.postProcessorFile))
        return QStringLiteral("STRING_CONST.tileMapping.error.export.postProcessorMissing");
    return QString();
}

TDlgTileMappingDataExport::TDlgTileMappingDataExport(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgTileMappingDataExport"));
    setWindowTitle(QStringLiteral("Tile Mapping Data Export"));
    auto* layout = new QGridLayout(this);
    // Hands the widget back after naming it, so that naming and placing fit into one addWidget
    // call.
    auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    comboboxTileLibraryFileType = new QComboBox(this);
    exportSettings = new TFrameExportTileLibrarySettings(this);
    comboboxTileMapFileType = new QComboBox(this);
    // The lists are filled as the dialog shows: the boxes take the width of
    // their longest type name then, not that of the empty list.
    for (QComboBox* types : {comboboxTileLibraryFileType, comboboxTileMapFileType})
        types->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    checkBoxExportConnectedProjects = new QCheckBox(QStringLiteral("Export Maps of connected Projects"), this);
    editDestinationDirectory = new QLineEdit(this);
    editBaseFileName = new QLineEdit(this);
    checkBoxEnablePostProcessor = new QCheckBox(QStringLiteral("Execute Application after Export:"), this);
    editPostProcessorPath = new QLineEdit(this);
    layout->addWidget(new QLabel(QStringLiteral("Tile Set File Type"), this), 0, 0);
    layout->addWidget(named(comboboxTileLibraryFileType, "comboboxTileLibraryFileType"), 0, 1);
    layout->addWidget(exportSettings, 1, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Tile Map File Type"), this), 2, 0);
    layout->addWidget(named(comboboxTileMapFileType, "comboboxTileMapFileType"), 2, 1);
    layout->addWidget(named(checkBoxExportConnectedProjects, "checkBoxExportConnectedProjects"), 3, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Destination Directory"), this), 4, 0);
    layout->addWidget(named(editDestinationDirectory, "editDestinationDirectory"), 4, 1);
    layout->addWidget(new QLabel(QStringLiteral("Base File Name"), this), 5, 0);
    layout->addWidget(named(editBaseFileName, "editBaseFileName"), 5, 1);
    layout->addWidget(named(checkBoxEnablePostProcessor, "checkBoxEnablePostProcessor"), 6, 0);
    layout->addWidget(named(editPostProcessorPath, "editPostProcessorPath"), 6, 1);
    // toggled fires only when the state changes, which is why showEvent also sets the enabled
    // state of the path directly.
    connect(checkBoxEnablePostProcessor, &QCheckBox::toggled, editPostProcessorPath, &QWidget::setEnabled);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* exportButton = buttons->addButton(QStringLiteral("Export"), QDialogButtonBox::AcceptRole);
    exportButton->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // accept is virtual, so the Export button runs the override below with its checks, not the
    // plain closing of QDialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 7, 0, 1, 2);
}

void TDlgTileMappingDataExport::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    const TTileMapEngine* engine = project != nullptr ? TTileMapEngine::of(*project) : nullptr;
    if (engine == nullptr)
        return;
    const TExportSettings& current = engine->exportSettings();
    exportSettings->initialize(project);
    // Showing the dialog again would otherwise append the types to those already listed.
    comboboxTileLibraryFileType->clear();
    comboboxTileMapFileType->clear();
    if (TFileAccessorManager* formats = FileAccessorManager()) {
        for (TImageFileAccessor* writer : formats->tileLibraryWriteFileAccessors())
            comboboxTileLibraryFileType->addItem(writer->getFileBoxDescription(), writer->getFileTypeId());
        for (TTileMapFileAccessor* writer : formats->tileMapFileAccessors())
            comboboxTileMapFileType->addItem(writer->getFileBoxDescription(), writer->getFileTypeId());
    }
    // findData gives -1 for a type that no writer in the list offers; std::max turns that into 0,
    // the first entry. In an empty list the index stays -1, which settings() tests for.
    comboboxTileLibraryFileType->setCurrentIndex(
        std::max(0, comboboxTileLibraryFileType->findData(current.tileLibraryFileType)));
    comboboxTileMapFileType->setCurrentIndex(std::max(0, comboboxTileMapFileType->findData(current.tileMapFileType)));
    // The dialog took its size with the lists empty.
    resize(size().expandedTo(sizeHint()));
    checkBoxExportConnectedProjects->setChecked(current.exportConnectedProjectMaps);
    editDestinationDirectory->setText(current.destinationDirectory);
    editBaseFileName->setText(current.baseFileName);
    checkBoxEnablePostProcessor->setChecked(current.executePostProcessor);
    editPostProcessorPath->setText(current.postProcessorFile);
    editPostProcessorPath->setEnabled(current.executePostProcessor);
}

// The frame supplies the starting value and the dialog's own controls are laid over it, so the
// fields set here must be written after getSettings().
TExportSettings TDlgTileMappingDataExport::settings() const
{
    TExportSettings result = exportSettings->getSettings();
    // With nothing selected, currentData() would yield an empty text and wipe the type that came
    // with the frame's settings.
    if (comboboxTileLibraryFileType->currentIndex() >= 0)
        result.tileLibraryFileType = comboboxTileLibraryFileType->currentData().toString();
    if (result.tileLibraryFileType.isEmpty())
        result.tileLibraryFileType = QStringLiteral("png");
    if (comboboxTileMapFileType->currentIndex() >= 0)
        result.tileMapFileType = comboboxTileMapFileType->currentData().toString();
    result.exportConnectedProjectMaps = checkBoxExportConnectedProjects->isChecked();
    result.destinationDirectory = editDestinationDirectory->text();
    result.baseFileName = editBaseFileName->text();
    result.executePostProcessor = checkBoxEnablePostProcessor->isChecked();
    result.postProcessorFile = editPostProcessorPath->text();
    return result;
}

void TDlgTileMappingDataExport::accept()
{
    TTileMapEngine* engine = project != nullptr ? TTileMapEngine::of(*project) : nullptr;
    if (engine == nullptr) {
        TBaseDialog::reject();
        return;
    }
    const TExportSettings chosen = settings();
    const QString problem = TileMappingExportProblem(chosen, engine->isAllConnectedProjectsLoaded(false));
    if (!problem.isEmpty()) {
        ExecuteMessage(GetText(problem), mtError, {mbOK});
        return;
    }
    // One question names every file of the export that exists; No leaves
    // the dialog open as the user filled it, the settings not yet taken.
    const TExportSettings kept = engine->exportSettings();
    // exportAllFilesWritten() takes no settings, so the engine holds the chosen ones just for this
    // call. The kept settings are a copy, since a reference could change with the swap, and no
    // return may come between the two swaps.
    engine->setExportSettings(chosen);
    const TFilesToWrite files = engine->exportAllFilesWritten();
    engine->setExportSettings(kept);
    if (!ConfirmOverwrite(files))
        return;
    // Compared before the engine takes the chosen settings; afterwards both sides would be equal
    // and the project would not be marked as changed.
    if (!chosen.equals(engine->exportSettings()))
        project->setUnsavedChanges(true);
    engine->setExportSettings(chosen);
    engine->forwardExportSettings();
    // An empty text means success. After an error the engine keeps the chosen settings and the
    // dialog stays open, so the user can correct them and export again.
    const QString error = engine->exportAll();
    if (!error.isEmpty()) {
        ExecuteMessage(error, mtError, {mbOK});
        return;
    }
    TBaseDialog::accept();
}
