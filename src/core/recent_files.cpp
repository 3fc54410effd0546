/*
 * Keeps file names newest first, in the global list or one the caller passes. Adding drops the old
 * entry of the same name, makes room if needed, then inserts at the front; pruning checks each
 * entry against the disk.
 */
#include "core/recent_files.h"

#include "core/file_utils.h"

#include <QFileInfo>

QStringList* RecentFiles = nullptr;

namespace {

constexpr qsizetype MaxEntriesBeforeInsert = 60;
constexpr qsizetype ProjectShareLimit = 30;

bool IsProjectFile(const QString& fileName)
{
    return GetExtensionWithoutDot(fileName).toLower() == QLatin1String("tsr");
}

// Removes the oldest entry that is (or is not) a project file.
void RemoveOldest(QStringList& list, bool projectFile)
{
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (IsProjectFile(list.at(i)) == projectFile) {
            list.removeAt(i);
            return;
        }
    }
}

} // namespace

void AddRecentFile(QStringList& list, const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    // Done before the size check, so that reopening a listed file in a list of 61 pushes nothing
    // else out.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).compare(fileName, Qt::CaseInsensitive) == 0) {
            list.removeAt(i);
            break;
        }
    }
    if (list.size() > MaxEntriesBeforeInsert) {
        qsizetype projects = 0;
        for (const QString& entry : list)
            if (IsProjectFile(entry))
                ++projects;
        // With 61 entries, 29 projects cost the oldest other file its place, 30 the oldest
        // project. One removal per insert then holds the list at 61.
        RemoveOldest(list, projects >= ProjectShareLimit);
    }
    list.insert(0, fileName);
}

void PruneRecentFiles(QStringList& list)
{
    for (qsizetype i = 0; i < list.size();) {
        if (QFileInfo::exists(list.at(i)))
            ++i;
        else
            list.removeAt(i);
    }
    list.removeDuplicates();
}

void AddRecentFile(const QString& fileName)
{
    if (RecentFiles)
        AddRecentFile(*RecentFiles, fileName);
}

void PruneRecentFiles()
{
    if (RecentFiles)
        PruneRecentFiles(*RecentFiles);
}
