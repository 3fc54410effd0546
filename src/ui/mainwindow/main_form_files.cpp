#include "ui/mainwindow/main_form.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include "core/current_project.h"
#include "core/text_table.h"
#include "core/ui_services.h"
#include "fileformats/file_accessor_manager.h"
#include "model/project/project.h"
#include "model/project/project_parts.h"
#include "projectio/project_manager.h"
#include "ui/common/dialog_presenters.h"
#include "ui/mainwindow/file_import.h"

namespace {

// Which reader takes a file, in the order they are asked.
enum class TReaderKind : uint8_t { none, animation, image, project };

struct TReaderChoice
{
    TReaderKind kind = TReaderKind::none;
    TImageFileAccessor* image = nullptr;
    TAnimationFileAccessor* animation = nullptr;
};

// A project file is recognised by its extension and content before the image
// readers are asked: it begins with its thumbnail, which a bitmap reader
// would take for a picture.
TReaderChoice ChooseReader(const QString& fileName, QString& error)
{
    TReaderChoice choice;
    if (!TProjectManager::scanType(fileName, error).isEmpty()) {
        error.clear();
        choice.kind = TReaderKind::project;
        return choice;
    }
    TFileAccessorManager* formats = FileAccessorManager();
    if (formats == nullptr)
        return choice;
    if ((choice.animation = formats->getMatchingAnimationFileAccessor(fileName, true, error)) != nullptr) {
        choice.kind = TReaderKind::animation;
    } else if ((choice.image = formats->getMatchingImageFileAccessor(fileName, error)) != nullptr) {
        choice.kind = TReaderKind::image;
    } else if ((choice.animation = formats->getMatchingAnimationFileAccessor(fileName, false, error)) != nullptr) {
        choice.kind = TReaderKind::animation;
    }
    return choice;
}

QString TypeErrorText(const char* key, const QString& fileName)
{
    return GetText(QString::fromLatin1(key)) + QStringLiteral(" (") + fileName + u')';
}

} // namespace

void TMainForm::queueFilesToLoad(const QStringList& fileNames)
{
    FFilesToLoad.append(fileNames);
    FIdleWanted = true;
    if (!FIdleTimer.isActive())
        FIdleTimer.start();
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
        if (!fileName.isEmpty()) {
            const TReaderChoice choice = ChooseReader(fileName, error);
            switch (choice.kind) {
            case TReaderKind::project:
                loadProject(fileName);
                break;
            case TReaderKind::image:
                if (TProject* project = ImportImageAsProject(fileName, *choice.image, error))
                    openImportedProject(project);
                break;
            case TReaderKind::animation:
                if (TProject* project = ImportAnimationAsProject(fileName, *choice.animation, error))
                    openImportedProject(project);
                break;
            case TReaderKind::none:
                showError(TypeErrorText("STRING_CONST.01A0", fileName));
                break;
            }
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
    const TReaderChoice choice = ChooseReader(fileName, error);
    switch (choice.kind) {
    case TReaderKind::project:
        return loadProject(fileName);
    case TReaderKind::image:
        if (TProject* project = ImportImageAsProject(fileName, *choice.image, error)) {
            openImportedProject(project);
            return true;
        }
        break;
    case TReaderKind::animation:
        if (TProject* project = ImportAnimationAsProject(fileName, *choice.animation, error)) {
            openImportedProject(project);
            return true;
        }
        break;
    case TReaderKind::none:
        showError(error.isEmpty() ? TypeErrorText("STRING_CONST.017B", fileName) : error);
        return false;
    }
    if (!error.isEmpty())
        showError(error);
    return false;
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
    } else if (!busy) {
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
