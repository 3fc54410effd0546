/*
 * Keeps the list of halftone patterns for one folder and carries their scales between memory and a
 * small ini file stored there. A reload first saves the scales of the folder it is leaving, then
 * rebuilds the list from the files an image reader accepts, applies the stored scales and sorts.
 * Lookups hand out pointers into the list, which the next successful reload destroys. One global
 * pointer, set from outside, gives other code access to the manager.
 */
#include "model/imaging/halftone_pattern_manager.h"

#include "core/file_utils.h"
#include "core/ini_file.h"
#include "platform/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>

namespace {

const QString SettingsSection = QStringLiteral("patterns");

// Returned by reference so that the getter and the setter below share one slot, which is null
// until set.
THalftonePatternManager*& GlobalManager()
{
    static THalftonePatternManager* manager = nullptr;
    return manager;
}

QString SettingsFilePath(const QString& folder)
{
    return CombinePath(folder, QString::fromLatin1(THalftonePatternManager::SettingsFileName));
}

QStringList FilesOf(const QString& folder)
{
    QStringList files;
    // Hidden files are included, so the settings file itself can turn up here; loadPatterns skips
    // it by name. Subfolders are not entered.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries)
        files << entry.absoluteFilePath();
    return files;
}

} // namespace

QString THalftonePatternManager::settingsKey(const QString& fileName)
{
    QString name = QFileInfo(fileName).fileName();
    // An ini line is split at "=", so one inside the name would cut the key short: "a=b.png"
    // becomes "pattern.a_b.png.scales".
    name.replace(u'=', u'_');
    return QStringLiteral("pattern.") + name + QStringLiteral(".scales");
}

void THalftonePatternManager::loadPatterns(const QString& folder)
{
    // A settings file that cannot be written must not stop the reload.
    saveSettings();
    // FFolder must still name the old folder during the save above, because saveSettings pairs it
    // with the old list.
    const QString target = folder.isEmpty() ? FFolder : folder;
    if (target.isEmpty() || !QFileInfo(target).isDir())
        return;
    FPatterns.clear();
    for (const QString& file : FilesOf(target)) {
        if (QFileInfo(file).fileName() == QString::fromLatin1(SettingsFileName))
            continue;
        QString errorText;
        // The image is not loaded here but by the entry's first pattern() call, so a listed file
        // may still turn out to be empty.
        if (!TManagedHalftonePattern::findImageReader(file, errorText) || !errorText.isEmpty())
            continue;
        auto pattern = std::make_unique<TManagedHalftonePattern>();
        pattern->setFileName(file);
        pattern->setTitle(RemoveFileExtension(QFileInfo(file).fileName()));
        FPatterns.push_back(std::move(pattern));
    }
    FFolder = target;
    // Needs both the new FFolder and the filled list.
    readSettings();
    sort();
    ++FFolderUpdateCounter;
}

void THalftonePatternManager::readSettings()
{
    const QString path = SettingsFilePath(FFolder);
    if (!QFileInfo::exists(path))
        return;
    // The decoder drops a leading byte-order mark, so files with or without one read alike.
    const TMemIniFile ini(path, QStringConverter::Utf8, false, TMemIniFile::ownFileRules());
    for (const auto& pattern : FPatterns) {
        const QString key = settingsKey(pattern->fileName());
        // A pattern without an entry keeps the levels it was constructed with.
        if (ini.ValueExists(SettingsSection, key))
            pattern->setScales(ini.ReadString(SettingsSection, key, QString()));
    }
}

bool THalftonePatternManager::saveSettings() const
{
    // Before the first load there is no folder, so the save that opens loadPatterns ends here.
    if (FFolder.isEmpty() || !QFileInfo(FFolder).isDir())
        return false;
    QString text = QStringLiteral("[") + SettingsSection + QStringLiteral("]\r\n");
    for (const auto& pattern : FPatterns)
        text += settingsKey(pattern->fileName()) + u'=' + pattern->getScales() + QStringLiteral("\r\n");
    // UTF-8 without byte-order mark.
    const QByteArray content = text.toUtf8();
    const QString path = SettingsFilePath(FFolder);
    // The reload at every start saves what it has just read: the same text
    // is not written (and flushed to the disk) again.
    if (QFile stored(path); OpenRegularFileForReading(stored).isOpen() && stored.size() == content.size()
                            && stored.readAll() == content)
        return true;
    // The new text goes to a temporary file that replaces the old one only in commit(), which also
    // reports a failed write; until then the old settings stay intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    return file.commit();
}

QString THalftonePatternManager::defaultPatternFile() const
{
    return GetDefaultHalftonePatternFile();
}

TManagedHalftonePattern* THalftonePatternManager::getPatternByFileName(const QString& fileName) const
{
    // Compares the whole stored path, not just the name; the first match wins.
    for (const auto& pattern : FPatterns)
        if (pattern->fileName().compare(fileName, Qt::CaseInsensitive) == 0)
            return pattern.get();
    return nullptr;
}

bool THalftonePatternManager::hasPattern(const QString& fileName) const
{
    return getPatternByFileName(fileName) != nullptr;
}

void THalftonePatternManager::takeOverPaintModePattern(const QString& fileName)
{
    // When nothing matches, assign receives null and the paint-mode pattern stays as it was.
    if (FPaintModePattern)
        FPaintModePattern->assign(getPatternByFileName(fileName));
}

void THalftonePatternManager::sort()
{
    // Moves only the owning pointers: pattern addresses stay valid, but indexes change.
    std::stable_sort(FPatterns.begin(), FPatterns.end(), [](const auto& a, const auto& b) {
        return QFileInfo(a->fileName()).fileName().compare(QFileInfo(b->fileName()).fileName(), Qt::CaseSensitive)
            < 0;
    });
}

void THalftonePatternManager::updateSettings(const TManagedHalftonePattern& pattern)
{
    // Changes memory only; the levels reach the disk with the next saveSettings. An unlisted file
    // is ignored.
    if (TManagedHalftonePattern* listed = getPatternByFileName(pattern.fileName()))
        listed->levels = pattern.levels;
}

QString GetDefaultHalftonePatternFile()
{
    return CombinePath(GetPatternsFolder(), QString::fromLatin1(THalftonePatternManager::DefaultPatternName));
}

THalftonePatternManager* HalftonePatternManager()
{
    return GlobalManager();
}

void SetHalftonePatternManager(THalftonePatternManager* manager)
{
    // Ownership stays with the caller, who has to set null before destroying the manager, or the
    // getter would return a dangling pointer.
    GlobalManager() = manager;
}
