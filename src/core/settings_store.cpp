#include "core/settings_store.h"

#include "core/file_gate.h"
#include "core/file_utils.h"
#include "core/ini_file.h"
#include "core/ui_services.h"
#include "platform/known_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <map>
#include <memory>
#include <utility>

namespace {

const QString TreeFileName = QStringLiteral("settings.ini");

struct TKeyParts
{
    QStringList treeSteps; // at most three steps: Software, vendor, product
    QString subPath;       // the steps below the tree joined by "\"
};

TKeyParts SplitKeyPath(const QString& keyPath)
{
    const QStringList steps = keyPath.split(u'\\', Qt::SkipEmptyParts);
    TKeyParts parts;
    parts.treeSteps = steps.mid(0, 3);
    parts.subPath = steps.mid(3).join(u'\\');
    return parts;
}

QString TreeId(const TKeyParts& parts)
{
    return FoldAsciiCase(parts.treeSteps.join(u'\\'));
}

QString JoinSection(const QString& subPath, const QString& section)
{
    if (subPath.isEmpty())
        return section;
    if (section.isEmpty())
        return subPath;
    return subPath + u'\\' + section;
}

// True when `section` is `subPath` itself or lies below it.
bool IsWithin(const QString& section, const QString& subPath)
{
    if (subPath.isEmpty())
        return true;
    const QString folded = FoldAsciiCase(section);
    const QString prefix = FoldAsciiCase(subPath);
    return folded == prefix || folded.startsWith(prefix + u'\\');
}

QString& RootOverride()
{
    static QString folder;
    return folder;
}

struct TTree
{
    std::unique_ptr<TMemIniFile> ini;
    // The file exists but could not be read: it must never be written or removed.
    bool unreadable = false;
    // What the user is to be told about the file, until there is a window
    // system to tell it: the first settings are read before it exists.
    QString report;
};

std::map<QString, TTree>& Trees()
{
    static std::map<QString, TTree> trees;
    return trees;
}

std::unique_ptr<TMemIniFile> ReadTreeFile(const QString& fileName, QString& error)
{
    auto ini = std::make_unique<TMemIniFile>(fileName, QStringConverter::Utf8, false, TMemIniFile::ownFileRules());
    error = ini->loadError();
    return ini;
}


TSettingsStore::TTreeReader& TreeReader()
{
    static TSettingsStore::TTreeReader reader;
    return reader;
}

QString UnreadableTreeText(const QString& fileName, const QString& error)
{
    return QStringLiteral("The settings file \"%1\" could not be read (%2).\n"
                          "Default settings are used until the program ends; the file is left as it is.")
        .arg(QDir::toNativeSeparators(fileName), error);
}

// Bytes that are no settings text are kept under another name, out of the
// way of the settings written at exit.
QString DamagedTreeText(const QString& fileName, const QString& error, const QString& keptAs)
{
    return QStringLiteral("The settings file \"%1\" holds no settings (%2).\n"
                          "It was kept as \"%3\"; default settings are used.")
        .arg(QDir::toNativeSeparators(fileName), error, QDir::toNativeSeparators(keptAs));
}

// Straight to the window system, once there is one: the settings are read
// early at start-up, before the event bus and its message handler exist.
void ReportOnce(TTree& tree)
{
    if (tree.report.isEmpty())
        return;
    IUiServices* services = InstalledUiServices();
    if (services == nullptr)
        return;
    const QString text = std::exchange(tree.report, QString());
    services->showMessageDialog(text, mtError, {mbOK});
}

// The tree of the key path, loaded on first use.
TTree& TreeOf(const QString& keyPath)
{
    const QString id = TreeId(SplitKeyPath(keyPath));
    auto& trees = Trees();
    auto found = trees.find(id);
    if (found != trees.end()) {
        ReportOnce(found->second);
        return found->second;
    }

    const QString fileName = TSettingsStore::treeFileName(keyPath);
    QString error;
    TTree tree;
    tree.ini = TreeReader() ? TreeReader()(fileName, error) : ReadTreeFile(fileName, error);
    QString keptAs;
    if (!error.isEmpty()) {
        // Nothing of a failed read is trusted; the defaults apply.
        tree.ini->Clear();
        if (tree.ini->loadProblem() == TMemIniFile::TLoadProblem::notText)
            keptAs = KeepDamagedFile(fileName);
        // A file left in place is never written over.
        tree.unreadable = keptAs.isEmpty();
        tree.report = tree.unreadable ? UnreadableTreeText(fileName, error) : DamagedTreeText(fileName, error, keptAs);
    }
    tree.ini->setAsciiCaseInsensitive();
    found = trees.emplace(id, std::move(tree)).first;
    ReportOnce(found->second);
    return found->second;
}

bool MustEscape(QChar c)
{
    return c.unicode() < 0x20 || c == u'\\' || c.unicode() == 0x7F;
}

QString Escape(const QString& text, bool isName)
{
    QString result;
    result.reserve(text.size());
    const qsizetype last = text.size() - 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool outerBlank = (i == 0 || i == last) && c == u' ';
        const bool leadingMarker = isName && i == 0 && (c == u';' || c == u'[');
        if (MustEscape(c) || outerBlank || leadingMarker || (isName && c == u'=')) {
            result += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace

void TSettingsStore::setRootFolder(const QString& folder)
{
    RootOverride() = folder;
    discardCache();
}

QString TSettingsStore::rootFolder()
{
    return RootOverride().isEmpty() ? SystemConfigFolder() : RootOverride();
}

QString TSettingsStore::treeFileName(const QString& keyPath)
{
    QStringList steps = SplitKeyPath(keyPath).treeSteps;
    if (!steps.isEmpty() && steps.first().compare(QStringLiteral("Software"), Qt::CaseInsensitive) == 0)
        steps.removeFirst();
    QString folder = rootFolder();
    for (QString step : steps) {
        // A key name must never lead out of the settings root.
        step.replace(u'/', u'_');
        if (step == QStringLiteral("..") || step == QStringLiteral("."))
            step = u'_' + step;
        folder += u'/' + step;
    }
    return folder + u'/' + TreeFileName;
}

TMemIniFile& TSettingsStore::tree(const QString& keyPath)
{
    return *TreeOf(keyPath).ini;
}

QString TSettingsStore::sectionOf(const QString& keyPath, const QString& section)
{
    QString sub = section;
    while (sub.startsWith(u'\\'))
        sub.remove(0, 1);
    while (sub.endsWith(u'\\'))
        sub.chop(1);
    return JoinSection(SplitKeyPath(keyPath).subPath, sub);
}

bool TSettingsStore::flush(const QString& keyPath)
{
    const TTree& tree = TreeOf(keyPath);
    TMemIniFile& ini = *tree.ini;
    if (tree.unreadable)
        return false;
    if (!ini.isModified())
        return true;
    QDir().mkpath(QFileInfo(ini.fileName()).absolutePath());
    // The settings are the program's own files, wherever their root lies.
    const TOwnFilesScope ownSettings;
    return ini.UpdateFile().isEmpty();
}

void TSettingsStore::discardCache()
{
    Trees().clear();
}

bool TSettingsStore::keyExists(const QString& keyPath)
{
    const QString subPath = SplitKeyPath(keyPath).subPath;
    TMemIniFile& ini = tree(keyPath);
    QStringList sections;
    ini.ReadSections(sections);
    for (const QString& section : sections)
        if (IsWithin(section, subPath) && ini.SectionExists(section))
            return true;
    return false;
}

void TSettingsStore::deleteKey(const QString& keyPath)
{
    const TKeyParts parts = SplitKeyPath(keyPath);
    TTree& tree = TreeOf(keyPath);
    TMemIniFile& ini = *tree.ini;
    if (parts.subPath.isEmpty()) {
        ini.Clear();
        if (tree.unreadable)
            return; // the file stays; the tree stays marked
        QFile::remove(ini.fileName());
        // Nothing left to write; a later change writes the file anew.
        Trees().erase(TreeId(parts));
        return;
    }
    QStringList sections;
    ini.ReadSections(sections);
    for (const QString& section : sections)
        if (IsWithin(section, parts.subPath))
            ini.EraseSection(section);
    flush(keyPath);
}

void TSettingsStore::copyKey(const QString& sourceKeyPath, const QString& targetKeyPath)
{
    const QString sourceSub = SplitKeyPath(sourceKeyPath).subPath;
    const QString targetSub = SplitKeyPath(targetKeyPath).subPath;
    TMemIniFile& source = tree(sourceKeyPath);
    TMemIniFile& target = tree(targetKeyPath);
    if (&source == &target && IsWithin(targetSub, sourceSub))
        return; // a key cannot be copied into itself

    QStringList sections;
    source.ReadSections(sections);
    for (const QString& section : sections) {
        if (!IsWithin(section, sourceSub))
            continue;
        const QString relative = section.mid(sourceSub.isEmpty() ? 0 : sourceSub.size() + 1);
        const QString targetSection = JoinSection(targetSub, relative);
        QStringList lines;
        source.ReadSectionValues(section, lines);
        for (const QString& line : lines)
            target.WriteString(targetSection, THashedStringList::nameOf(line), THashedStringList::valueOf(line));
    }
    flush(targetKeyPath);
}

void TSettingsStore::setTreeReader(TTreeReader reader)
{
    TreeReader() = std::move(reader);
}

QString TSettingsStore::encodeName(const QString& name)
{
    return Escape(name, true);
}

QString TSettingsStore::encodeValue(const QString& value)
{
    return Escape(value, false);
}

QString TSettingsStore::decode(const QString& stored)
{
    if (!stored.contains(u'\\'))
        return stored;
    QString result;
    result.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (stored.at(i) == u'\\' && i + 3 < stored.size() && stored.at(i + 1) == u'x') {
            bool ok = false;
            const uint code = stored.mid(i + 2, 2).toUInt(&ok, 16);
            if (ok) {
                result += QChar(static_cast<char16_t>(code));
                i += 3;
                continue;
            }
        }
        result += stored.at(i);
    }
    return result;
}
