/*
 * Fills a list with the palettes that a reader can load from a folder tree, and orders that list
 * on request. Loading replaces the earlier list and keeps the order in which the folders are
 * walked, so sort() has to follow it when path order matters.
 */
#include "ui/dialogs/color_palette_manager.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

#include "fileformats/file_accessor_manager.h"
#include "fileformats/palette_file_accessor.h"

namespace {

// Counts slashes, so only differences between two depths matter. With the root at /p, a file in
// /p/a/b is 2 deep and is read, while one in /p/a/b/c is 3 deep and is skipped.
int32_t PathDepth(const QString& path)
{
    return static_cast<int32_t>(QDir::cleanPath(path).count(u'/'));
}

} // namespace

void TColorPaletteManager::loadPalettes(const QString& folder, int32_t maxFiles)
{
    // Cleared before the checks, so an early return leaves an empty list, not the previous
    // folder's.
    FColorPalettes.clear();
    TFileAccessorManager* readers = FileAccessorManager();
    if (readers == nullptr || maxFiles <= 0)
        return;
    const QDir root(folder);
    const int32_t rootDepth = PathDepth(root.absolutePath());
    QDirIterator files(root.absolutePath(), QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString fileName = files.next();
        if (PathDepth(QFileInfo(fileName).absolutePath()) - rootDepth >= MaxFolderDepth)
            continue;
        QString error;
        TPaletteFileAccessor* reader = readers->getMatchingPaletteFileAccessor(fileName, error);
        if (reader == nullptr || !error.isEmpty())
            continue;
        auto palette = std::make_unique<TManagedColorPalette>();
        if (!reader->loadFromFile(fileName, palette->RGBTable))
            continue;
        palette->fileName = fileName;
        palette->title = root.relativeFilePath(fileName);
        FColorPalettes.push_back(std::move(palette));
        // Only loaded palettes count towards the limit; files that were skipped or failed do not.
        if (static_cast<int32_t>(FColorPalettes.size()) >= maxFiles)
            return;
    }
}

void TColorPaletteManager::sort()
{
    std::stable_sort(FColorPalettes.begin(), FColorPalettes.end(),
                     [](const auto& a, const auto& b) { return QString::compare(a->fileName, b->fileName) < 0; });
}
