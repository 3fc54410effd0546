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
    if (settings.tileLibraryFileType.isEmpty())
        settings.tileLibraryFileType = QStringLiteral("png");
    const TFileAccessorManager::TImageList& writers = formats->tileLibraryWriteFileAccessors();

    TFileDialogRequest request;
    request.kind = TFileDialogRequest::fdSave;
    request.title = QStringLiteral("Save Tile Set");
    const QFileInfo last(settings.tileLibraryFileName);
    request.folder = !settings.tileLibraryFileName.isEmpty() && last.dir().exists() ? last.absolutePath()
                                                                                   : settings.destinationDirectory;
    request.fileName = last.completeBaseName();
    request.filter = formats->tileLibraryWriteFileFilter();
    request.filterIndex = TFileAccessorManager::getImageFilterIndex(writers, settings.tileLibraryFileType) + 1;
    // The writer of the type picked, its extension added to the name.
    TImageFileAccessor* writer = nullptr;
    const std::optional<TFileDialogAnswer> chosen =
        AskForFileToSave(owner, request, [&writers, &writer](const TFileDialogAnswer& answer) {
            writer = WriterForPickedType(writers, answer.fileName, answer.filterIndex);
            if (writer == nullptr
                || QFileInfo(answer.fileName).suffix().compare(writer->getFileExtension(), Qt::CaseInsensitive) == 0)
                return answer.fileName;
            return answer.fileName + QLatin1Char('.') + writer->getFileExtension();
        });
    if (!chosen || writer == nullptr)
        return false;
    const QString fileName = chosen->fileName;
    // The dialog does not ask itself, however the name came: the set and its
    // side files (a palette) are asked about here, typed name or not. The
    // export resets the writer without a project, as here.
    writer->setProject(nullptr);
    writer->reset();
    writer->setFilename(fileName);
    if (!ConfirmOverwrite(writer->getFilesWritten(QString(), project.isAlphaEnabled())))
        return false;
    settings.tileLibraryFileType = writer->getFileTypeId();
    settings.tileLibraryFileName = fileName;
    engine->setExportSettings(settings);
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
    exportSettings->initialize(project);
}

void TDlgExportTileLibrary::ExportClick()
{
    if (project != nullptr && AskAndExportTileSet(this, *project, exportSettings->getSettings()))
        done(mrOk);
}

bool ExportTileSet(QWidget* owner, TProject& project)
{
    if (!project.isTileMappingEnabled())
        return false;
    TDlgExportTileLibrary dialog(owner);
    dialog.project = &project;
    return dialog.exec() == mrOk;
}
