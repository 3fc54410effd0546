#include "ui/mainwindow/main_form.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include "core/current_project.h"
#include "core/file_utils.h"
#include "core/text_table.h"
#include "core/ui_services.h"
#include "fileformats/file_accessor_manager.h"
#include "model/project/project.h"
#include "model/project/project_parts.h"
#include "projectio/project_manager.h"
#include "tools/framework/processing_util.h"
#include "ui/common/dialog_presenters.h"
#include "ui/mainwindow/idle_moments.h"

namespace {

// Which reader takes a file, in the order they are asked.
enum class TReaderKind : uint8_t { none, animation, image, project };

// A project file is recognised by its extension and content before the image
// readers are asked: it begins with its thumbnail, which a bitmap reader
// would take for a picture.
// Every look-up reads the file first and refuses what is not a regular file
// (a folder, a pipe, a device): the first one that cannot read it ends the
// search with its error, which names the file and says why.
TReaderKind ChooseReader(const QString& fileName, QString& error)
{
    if (!TProjectManager::scanType(fileName, error).isEmpty()) {
        error.clear();
        return TReaderKind::project;
    }
    if (!error.isEmpty())
        return TReaderKind::none;
    TFileAccessorManager* formats = FileAccessorManager();
    if (formats == nullptr)
        return TReaderKind::none;
    if (formats->getMatchingAnimationFileAccessor(fileName, true, error) != nullptr)
        return TReaderKind::animation;
    if (formats->getMatchingImageFileAccessor(fileName, error) != nullptr)
        return TReaderKind::image;
    if (formats->getMatchingAnimationFileAccessor(fileName, false, error) != nullptr)
        return TReaderKind::animation;
    return TReaderKind::none;
}

// Images and animations open as from their menu commands without the file
// dialog: a new "Untitled" project that keeps the file as its image or
// animation file, so saving writes that file back, never a project over it.
bool OpenRecognisedFile(TMainForm& form, TReaderKind kind, const QString& fileName)
{
    switch (kind) {
    case TReaderKind::project:
        return form.loadProject(fileName);
    case TReaderKind::image:
        return form.LoadImage(false, true, fileName);
    case TReaderKind::animation:
        return form.LoadAnimation(false, fileName);
    case TReaderKind::none:
        break;
    }
    return false;
}

QString UndecodableNameText(const QString& fileName)
{
    return FileErrorText(GetText(QStringLiteral("STRING_CONST.001A")), fileName,
                         FileProblemText(QStringLiteral("STRING_CONST.general.error.fileNameUnreadable")));
}

// A name a second start handed over went through the same decoding: where
// it put the replacement character and no such file is there, the bytes it
// stood for were not UTF-8.
bool LostInDecoding(const QString& fileName)
{
    return fileName.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(fileName);
}

QString TypeErrorText(const char* key, const QString& fileName)
{
    return GetText(QString::fromLatin1(key)) + QStringLiteral(" (") + fileName + u')';
}

} // namespace

void TMainForm::queueFilesToLoad(const QStringList& fileNames)
{
    FFilesToLoad.append(fileNames);
    FIdleMoments->request();
}

void TMainForm::refuseUndecodableNames(const QStringList& fileNames)
{
    for (const QString& fileName : fileNames)
        FUndecodableNames.insert(fileName);
}

void TMainForm::openPendingFiles()
{
    if (FOpeningPendingFiles || FFilesToLoad.isEmpty())
        return;
    FOpeningPendingFiles = true;
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    while (!FFilesToLoad.isEmpty() && !IsEscapeKeyDown()) {
        const QString fileName = FFilesToLoad.constFirst();
        QString error;
        if (FUndecodableNames.contains(fileName) || LostInDecoding(fileName)) {
            error = UndecodableNameText(fileName);
        } else if (!fileName.isEmpty()) {
            const TReaderKind kind = ChooseReader(fileName, error);
            // One message per file: a reader's own error (a folder, an
            // unreadable file) says more than the unknown type.
            if (kind != TReaderKind::none)
                OpenRecognisedFile(*this, kind, fileName);
            else if (error.isEmpty())
                error = TypeErrorText("STRING_CONST.01A0", fileName);
        }
        FFilesToLoad.removeFirst();
        if (!error.isEmpty())
            showError(error);
    }
    FOpeningPendingFiles = false;
}

bool TMainForm::loadFile(const QString& fileName)
{
    QString error;
    const TReaderKind kind = ChooseReader(fileName, error);
    if (kind == TReaderKind::none) {
        showError(error.isEmpty() ? TypeErrorText("STRING_CONST.017B", fileName) : error);
        return false;
    }
    return OpenRecognisedFile(*this, kind, fileName);
}

bool TMainForm::openEmergencyBackup(const QString& fileName, const QString& projectName)
{
    TProjectManager* manager = ProjectManager();
    if (manager == nullptr)
        return true;
    TProcessingUtil::cancelAnyTooling(CurrentProject, false, false, false);
    TProject* project = manager->load(fileName, true);
    if (project == nullptr)
        return !manager->lastLoadCancelled();
    // The backup in the data folder is no file of the user's: the first save
    // asks for one. Until then the work is saved nowhere else.
    project->setFileName(QString());
    project->setUnsavedChanges(true);
    project->setRescuedName(projectName);
    rebuildProjectTabs();
    switchProject(project, false);
    return true;
}

void TMainForm::openImportedProject(TProject* project)
{
    updateProjectList();
    switchProject(project, false);
}

void TMainForm::showBusyPanel(bool busy)
{
    if (busy && !FBusyPanel->isVisible()) {
        FBusyPanel->show();
        // The user-interface thread may stay busy for a while.
        FBusyPanel->repaint();
    } else if (!busy && FBusyWork == 0) {
        FBusyPanel->hide();
    }
}

bool TMainForm::isBusyPanelShown() const
{
    return !FBusyPanel->isHidden();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    filesDropped(*event->mimeData());
    event->acceptProposedAction();
}

void TMainForm::filesDropped(const QMimeData& data)
{
    // Full paths, however long, in the order the sender lists them.
    QStringList names;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile())
            names << QFileInfo(url.toLocalFile()).absoluteFilePath();
    queueFilesToLoad(names);
}
