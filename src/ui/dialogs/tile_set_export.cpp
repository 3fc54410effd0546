/*
 * Exports a project's tile set in two stages: a dialog collects the image options, then a file
 * dialog asks where to write. ExportTileSet runs the options dialog, whose Export button passes
 * its settings to AskAndExportTileSet. There the picked file type selects a writer, the files that
 * would be written are checked for overwriting, and the choice is stored in the engine before the
 * engine writes. The options dialog closes with OK only after a write without error.
 */
#include "ui/dialogs/tile_set_export.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

#include "core/file_utils.h"
#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "fileformats/file_accessor_manager.h"
#include "fileformats/image_file_accessor.h"
#include "model/project/project.h"
#include "model/tilemap/tile_map_engine.h"
#include "ui/common/dialog_presenters.h"
#include "ui/common/file_type_positions.h"
#include "ui/common/save_file_dialog.h"
#include "ui/dialogs/frame_export_tile_library_settings.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

// Asks for the file with the given settings and writes the tile set; false
// when the user cancelled or the write failed (the error is shown).
bool AskAndExportTileSet(QWidget* owner, TProject& project, TExportSettings settings)
{
    TTileMapEngine* engine = project.isTileMappingEnabled() ? TTileMapEngine::of(project) : nullptr;
    TFileAccessorManager* formats = FileAccessorManager();
    if (engine == nullptr || formats == nullptr)
        return false;
    // Without a remembered type png is preselected, so the filter lookup below has a type to
    // search for.
    if (settings.tileLibraryFileType.isEmpty())
        settings.tileLibraryFileType = QStringLiteral("png");
    const TFileAccessorManager::TImageList& writers = formats->tileLibraryWriteFileAccessors();

    TFileDialogRequest request;
    request.kind = TFileDialogRequest::fdSave;
    request.title = QStringLiteral("Save Tile Set");
    const QFileInfo last(settings.tileLibraryFileName);
    // The last export's folder is offered only while it still exists; otherwise the dialog starts
    // in the destination directory of the settings.
    request.folder = !settings.tileLibraryFileName.isEmpty() && last.dir().exists() ? last.absolutePath()
                                                                                   : settings.destinationDirectory;
    request.fileName = last.completeBaseName();
    request.filter = formats->tileLibraryWriteFileFilter();
    // The request's filterIndex is one higher than the index the manager returns for the type.
    request.filterIndex = TFileAccessorManager::getImageFilterIndex(writers, settings.tileLibraryFileType) + 1;
    // The writer of the type picked, its extension added to the name.
    TImageFileAccessor* writer = nullptr;
    // Besides giving the final name, this sets the shared writer, which the later steps read. For
    // a png writer "tiles" becomes "tiles.png", while "tiles.PNG" stays as it is because case is
    // ignored.
    const auto fileToWrite = [&writers, &writer](const TFileDialogAnswer& answer) {
        writer = WriterForPickedType(writers, answer.fileName, answer.filterIndex);
        if (writer == nullptr
            || QFileInfo(answer.fileName).suffix().compare(writer->getFileExtension(), Qt::CaseInsensitive) == 0)
            return answer.fileName;
        return answer.fileName + QLatin1Char('.') + writer->getFileExtension();
    };
    // Uses the writer without a test, so both callers check it for null first.
    const auto withChoice = [&settings, &writer](const QString& fileName) {
        TExportSettings chosen = settings;
        chosen.tileLibraryFileType = writer->getFileTypeId();
        chosen.tileLibraryFileName = fileName;
        return chosen;
    };
    // The dialog does not ask itself, however the name came: the files the
    // export writes (the set, a file per tile, their side files, the tile
    // codes) are asked about here, and No brings the dialog back.
    const auto check = [&engine, &writer, &withChoice](const TFileDialogAnswer& answer) {
        // With no writer there are no files to ask about; the test after the file dialog then ends
        // the export with false.
        if (writer == nullptr)
            return TChosenFile::write;
        // The engine lists the files according to its own settings, so the new choice is put in
        // just for the listing. The old settings return before the question is asked, and
        // answering No leaves the engine as it was.
        const TExportSettings kept = engine->exportSettings();
        engine->setExportSettings(withChoice(answer.fileName));
        const TFilesToWrite files = engine->exportTileLibraryFilesWritten(answer.fileName);
        engine->setExportSettings(kept);
        return ConfirmOverwrite(files) ? TChosenFile::write : TChosenFile::askAgain;
    };
    const std::optional<TFileDialogAnswer> chosen =
        AskForFileToSave(owner, request, fileToWrite, QString(), {}, check);
    if (!chosen || writer == nullptr)
        return false;
    const QString fileName = chosen->fileName;
    // The choice is stored before the write, so it stays remembered, and the project counts as
    // changed, even when the write fails.
    engine->setExportSettings(withChoice(fileName));
    project.setUnsavedChanges(true);
    const QString error = engine->exportTileLibrary(fileName, nullptr);
    if (!error.isEmpty()) {
        ExecuteMessage(error, mtError, {mbOK});
        return false;
    }
    return true;
}

} // namespace

TDlgExportTileLibrary::TDlgExportTileLibrary(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgExportTileLibrary"));
    setWindowTitle(QStringLiteral("Tile Set Export"));
    auto* layout = new QVBoxLayout(this);
    exportSettings = new TFrameExportTileLibrarySettings(this);
    layout->addWidget(exportSettings);
    layout->addWidget(Bevel(this));
    ButtonExport = NamedButton(this, "ButtonExport", QStringLiteral("Export"));
    ButtonExport->setDefault(true);
    ButtonCancel = NamedButton(this, "ButtonCancel", QStringLiteral("Cancel"));
    layout->addLayout(ButtonRow(ButtonExport, ButtonCancel));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(ButtonExport, &QPushButton::clicked, this, [this] { ExportClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FormCreate();
}

void TDlgExportTileLibrary::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    // Runs on show and not in the constructor, because the opener sets project only after
    // construction.
    exportSettings->initialize(project);
}

void TDlgExportTileLibrary::ExportClick()
{
    // After a cancelled file dialog or a failed write this dialog stays open with its options,
    // ready for another try.
    if (project != nullptr && AskAndExportTileSet(this, *project, exportSettings->getSettings()))
        done(mrOk);
}

bool ExportTileSet(QWidget* owner, TProject& project)
{
    // Without tile mapping there is nothing to export, and the dialog is not opened.
    if (!project.isTileMappingEnabled())
        return false;
    TDlgExportTileLibrary dialog(owner);
    dialog.project = &project;
    return dialog.exec() == mrOk;
}
