/*
 * Keeps an ordered list of projects, each known by identifier and file name, and resolves entries
 * to open projects. Lookups and additions share one matching rule, so an entry that matches an
 * existing one by either key is not added twice. Lists travel between projects by copying: the
 * host's list is applied to the engine of every other open member.
 */
#include "model/tilemap/connected_map_projects.h"

#include <QFileInfo>

#include "model/project/project.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_project_manager.h"

int32_t TConnectedMapProjects::indexOf(const QString& projectId, const QString& fileName) const
{
    for (size_t i = 0; i < FProjects.size(); ++i) {
        // Either key is enough for a match, so the earliest entry wins even if a later one matches
        // the other key. Empty keys are left out, or two entries without an identifier would count
        // as the same project.
        const TConnectedMapProjectEntry& entry = *FProjects[i];
        if ((!projectId.isEmpty() && entry.projectId == projectId) ||
            (!fileName.isEmpty() && entry.projectFilename == fileName))
            return static_cast<int32_t>(i);
    }
    return -1;
}

void TConnectedMapProjects::add(const QString& projectId, const QString& fileName)
{
    if (indexOf(projectId, fileName) == -1)
        FProjects.push_back(std::make_unique<TConnectedMapProjectEntry>(fileName, projectId));
}

void TConnectedMapProjects::remove(int32_t entryIndex)
{
    if (entryIndex >= 0 && entryIndex < count())
        FProjects.erase(FProjects.begin() + entryIndex);
}

void TConnectedMapProjects::move(int32_t fromIndex, int32_t toIndex)
{
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= count() || toIndex >= count() || fromIndex == toIndex)
        return;
    // The target index counts in the finished list: moving 0 to 2 in A, B, C leaves B, C after the
    // erase, and inserting at 2 gives B, C, A.
    std::unique_ptr<TConnectedMapProjectEntry> entry = std::move(FProjects[static_cast<size_t>(fromIndex)]);
    FProjects.erase(FProjects.begin() + fromIndex);
    FProjects.insert(FProjects.begin() + toIndex, std::move(entry));
}

bool TConnectedMapProjects::apply(const TConnectedMapProjects& connectedProjects)
{
    // Without this test clear() below would empty the very list that is to be copied.
    if (&connectedProjects == this)
        return true;
    // The comparison has to come before clear(), since it needs the old entries.
    bool equal = connectedProjects.count() == count();
    for (int32_t i = 0; equal && i < count(); ++i)
        equal = FProjects[static_cast<size_t>(i)]->equals(connectedProjects.FProjects[static_cast<size_t>(i)].get());
    clear();
    for (const auto& entry : connectedProjects.FProjects)
        add(entry->projectId, entry->projectFilename);
    return equal;
}

void TConnectedMapProjects::setProjectId(const QString& fileName, const QString& projectId)
{
    // The empty identifier makes the file name the only key of this search.
    const int32_t index = indexOf(QString(), fileName);
    if (index >= 0)
        FProjects[static_cast<size_t>(index)]->projectId = projectId;
}

TProject* TConnectedMapProjects::findOpenProject(const QString& projectId, const QString& fileName,
                                                 bool byFileName) const
{
    // The host owns this list, so it is open whatever the manager knows.
    if (FHostProject != nullptr &&
        ((!projectId.isEmpty() && FHostProject->uid() == projectId) ||
         (byFileName && !fileName.isEmpty() && FHostProject->fileName() == fileName)))
        return FHostProject;
    const ITileMapProjectManager* manager = TileMapProjectManager();
    if (manager == nullptr)
        return nullptr;
    TProject* found = projectId.isEmpty() ? nullptr : manager->findByUid(projectId);
    if (found == nullptr && byFileName && !fileName.isEmpty())
        found = manager->findByFilename(fileName);
    return found;
}

QList<TProject*> TConnectedMapProjects::getProjects() const
{
    QList<TProject*> projects;
    // Entries are resolved by identifier alone, so one without an identifier is left out even when
    // its file is open.
    for (const auto& entry : FProjects)
        if (TProject* project = findOpenProject(entry->projectId, QString(), false); project != nullptr &&
                                                                                    !projects.contains(project))
            projects.append(project);
    return projects;
}

void TConnectedMapProjects::reset()
{
    clear();
    if (FHostProject != nullptr)
        add(FHostProject->uid(), FHostProject->fileName());
}

void TConnectedMapProjects::propagate()
{
    for (TProject* project : getProjects()) {
        // The host is skipped because this list is the source of the copy.
        if (project == FHostProject)
            continue;
        if (TTileMapEngine* engine = TTileMapEngine::of(*project))
            engine->connectedMapProjects().apply(*this);
    }
}

QStringList TConnectedMapProjects::getFileNames(bool omitPath) const
{
    QStringList names;
    for (const auto& entry : FProjects)
        names.append(omitPath ? QFileInfo(entry->projectFilename).fileName() : entry->projectFilename);
    return names;
}
