#pragma once

// TConnectedMapProjects: the tile-map projects that share one tile library,
// the host project normally among them, by project identifier and file name.
// The list is saved with every member project; getProjects finds the members
// that are open.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class ITileMapProjectManager;
class TProject;

class TConnectedMapProjectEntry
{
public:
    TConnectedMapProjectEntry(const QString& fileName, const QString& id) : projectFilename(fileName), projectId(id) {}

    QString projectFilename;
    QString projectId;

    bool equals(const TConnectedMapProjectEntry* other) const
    {
        return other != nullptr && other->projectFilename == projectFilename && other->projectId == projectId;
    }
};

class TConnectedMapProjects
{
public:
    TConnectedMapProjects() = default;
    TConnectedMapProjects(const TConnectedMapProjects&) = delete;
    TConnectedMapProjects& operator=(const TConnectedMapProjects&) = delete;

    const std::vector<std::unique_ptr<TConnectedMapProjectEntry>>& projects() const { return FProjects; }
    TProject* hostProject() const { return FHostProject; }
    void setHostProject(TProject* hostProject) { FHostProject = hostProject; }

    void clear() { FProjects.clear(); }
    int32_t count() const { return static_cast<int32_t>(FProjects.size()); }
    // More than one entry: connected to at least one other project.
    bool isUsed() const { return FProjects.size() > 1; }
    // The first entry matching a non-empty id or a non-empty file name; -1 when none.
    int32_t indexOf(const QString& projectId, const QString& fileName) const;
    void add(const QString& projectId, const QString& fileName);
    void remove(int32_t entryIndex);
    void move(int32_t fromIndex, int32_t toIndex);
    // True when both lists held equal entries in the same order; this list
    // then takes the other's entries.
    bool apply(const TConnectedMapProjects& connectedProjects);
    void setProjectId(const QString& fileName, const QString& projectId);
    // The open projects in entry order; closed ones are left out.
    QList<TProject*> getProjects() const;
    void reset();
    // Every other open member takes this list.
    void propagate();
    QStringList getFileNames(bool omitPath) const;

    // The open project of an entry: by identifier, else (when asked) by file name.
    TProject* findOpenProject(const QString& projectId, const QString& fileName, bool byFileName) const;

private:
    std::vector<std::unique_ptr<TConnectedMapProjectEntry>> FProjects;
    TProject* FHostProject = nullptr;
};

// The project manager that the broker holds; none before start-up.
ITileMapProjectManager* TileMapProjectManager();
