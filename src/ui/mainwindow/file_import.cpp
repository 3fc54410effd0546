/*
 * Builds a project from a file in a fixed order: the reader gets the file's info, a project of
 * that size is created, and the planes are read into its current layer. Images and animations
 * share these steps and differ in frame count and alpha.
 */
#include "ui/mainwindow/file_import.h"

#include <QFileInfo>

#include "fileformats/animation_file_accessor.h"
#include "fileformats/image_file_accessor.h"
#include "model/project/project.h"
#include "projectio/project_manager.h"

namespace {

template <typename TReader>
TProject* ImportAsProject(const QString& fileName, TReader& reader, int32_t frameCount, bool alpha, QString& error)
{
    TProjectManager* manager = ProjectManager();
    // A failed getFileInfo arrives here as a text in error, so no project is created from an
    // unknown size.
    if (manager == nullptr || !error.isEmpty())
        return nullptr;
    TProject* project = manager->createNewProject(reader.getWidth(), reader.getHeight(), frameCount, alpha, false);
    if (project == nullptr)
        return nullptr;
    TPlaneTypeSet planes{fctIndexedColor};
    if (alpha)
        planes.include(fctAlpha);
    error = reader.readPlanes(fileName, *project->getCurrentLayerPlanes(), planes);
    if (!error.isEmpty()) {
        // The project already exists in the manager by now, so a failed read has to remove it
        // again.
        manager->deleteProject(project);
        return nullptr;
    }
    project->setFileName(QFileInfo(fileName).absoluteFilePath());
    return project;
}

} // namespace

TProject* ImportImageAsProject(const QString& fileName, TImageFileAccessor& reader, QString& error)
{
    error = reader.getFileInfo(fileName);
    return ImportAsProject(fileName, reader, 1, false, error);
}

TProject* ImportAnimationAsProject(const QString& fileName, TAnimationFileAccessor& reader, QString& error)
{
    error = reader.getFileInfo(fileName);
    // A reader that reports 0 frames still gives a project of max(1, 0) = 1 frame.
    return ImportAsProject(fileName, reader, std::max(1, reader.numberOfFrames()), reader.isAlphaEnabled(), error);
}
