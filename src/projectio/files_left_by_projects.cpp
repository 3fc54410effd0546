#include "projectio/files_left_by_projects.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>

#include "model/project/project.h"
#include "model/project/time_line.h"
#include "projectio/project_manager.h"

namespace {

// The file a name leads to, whatever name it goes by: a save through a link
// replaces the file the link points at, and keeps the link.
QString Key(const QString& file)
{
    const QString name = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    const QString target = QFileInfo(name).canonicalFilePath();
    return target.isEmpty() ? name : target;
}

TFileIdentity IdentityOf(const QString& file)
{
    return FileIdentityOfName(Key(file));
}

// The files that hold the project's work: its project file, or, without
// one, the animation and the pictures it was opened from or saved to.
QStringList SavedUnder(const TProject& project)
{
    QStringList names;
    if (project.hasProjectFile() && QFileInfo(project.fileName()).isAbsolute())
        return {project.fileName()};
    if (!project.animationFileName.isEmpty())
        names << project.animationFileName;
    if (const TTimeLine* timeLine = project.timeLine())
        for (int32_t frame = 1; frame <= timeLine->getFrameCount(); ++frame)
            if (const TFrameSettings* settings = timeLine->getFrameSettings(frame);
                settings != nullptr && !settings->imageFileName.isEmpty())
                names << settings->imageFileName;
    return names;
}

} // namespace

void TFilesLeftByProjects::remember(TFiles& files, const QStringList& names)
{
    for (const QString& name : names) {
        const TFileIdentity identity = IdentityOf(name);
        if (identity.exists())
            files.insert(Key(name), identity);
        else
            files.remove(Key(name));
    }
}

void TFilesLeftByProjects::rememberOpened(const TProject& project, const QStringList& files)
{
    const QMutexLocker lock(&FMutex);
    remember(FProjects[project.integerId()], files);
}

void TFilesLeftByProjects::rememberWritten(const TProject* project, const QStringList& files)
{
    const QMutexLocker lock(&FMutex);
    for (auto& [id, left] : FProjects)
        if (project == nullptr || id != project->integerId())
            for (const QString& file : files)
                left.remove(Key(file));
    if (project != nullptr)
        remember(FProjects[project->integerId()], files);
}

bool TFilesLeftByProjects::leftAsIs(const TProject& project, const QString& file) const
{
    const QMutexLocker lock(&FMutex);
    const auto left = FProjects.find(project.integerId());
    if (left == FProjects.end())
        return false;
    const auto identity = left->second.constFind(Key(file));
    if (identity == left->second.cend() || !identity->exists())
        return false;
    // The same file at the size the project left it: another save puts a new
    // file in its place, another program that writes it mostly changes its
    // size. Its time alone is no sign: a user or a tool may touch it.
    const TFileIdentity now = IdentityOf(file);
    return now.exists() && now.device == identity->device && now.inode == identity->inode
           && now.size == identity->size;
}

QStringList TFilesLeftByProjects::leftAsIs(const TProject& project, const QStringList& files) const
{
    QStringList unchanged;
    for (const QString& file : files)
        if (leftAsIs(project, file))
            unchanged << file;
    return unchanged;
}

void TFilesLeftByProjects::forget(const TProject& project)
{
    const QMutexLocker lock(&FMutex);
    FProjects.erase(project.integerId());
}

TFilesLeftByProjects& FilesLeftByProjects()
{
    // Never destroyed: a save at the very end still finds it.
    static auto* record = new TFilesLeftByProjects;
    return *record;
}

void TakeOverSavedFiles(const TProjectManager* open, const TProject* writer, const QStringList& files)
{
    FilesLeftByProjects().rememberWritten(writer, files);
    if (open == nullptr)
        return;
    QStringList written;
    for (const QString& file : files)
        written << Key(file);
    for (int32_t i = 0; i < open->getCount(); ++i) {
        TProject* other = open->getProject(i);
        if (other == writer || other->unsavedChanges())
            continue;
        const QStringList savedUnder = SavedUnder(*other);
        if (std::any_of(savedUnder.cbegin(), savedUnder.cend(),
                        [&written](const QString& name) { return written.contains(Key(name)); }))
            other->setUnsavedChanges(true);
    }
}
