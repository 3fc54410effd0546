// ZIP listing and extraction into a scratch folder; the files extracted are
// packed again by our writer and must extract to the same bytes.

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

#include "fuzz_support.h"
#include "projectio/zip_reader.h"
#include "projectio/zip_tools.h"

namespace {

// Entries larger than this are listed but not extracted: legal, slow to fuzz.
constexpr uint64_t MaxEntrySize = uint64_t{4} << 20;
constexpr size_t MaxEntries = 64;

QString FreshFolder(const QString& name)
{
    QDir folder(FuzzFolder() + QLatin1Char('/') + name);
    folder.removeRecursively();
    QDir().mkpath(folder.path());
    return folder.path();
}

// Extracts what it can; answers the files below the folder by base name.
QMap<QString, QByteArray> ExtractAll(TZipReader& reader, const QString& folder)
{
    size_t done = 0;
    for (const TZipEntry& entry : reader.entries()) {
        if (done++ == MaxEntries)
            break;
        if (entry.FSize <= MaxEntrySize)
            reader.extract(entry, folder);
    }
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QFileInfo(path).fileName(), FuzzReadFile(path));
    }
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    const QString archive = FuzzFile(QStringLiteral("in.zip"), data, size);
    TZipReader reader;
    if (!reader.open(archive).isEmpty())
        return 0;
    const QString first = FreshFolder(QStringLiteral("first"));
    const QMap<QString, QByteArray> extracted = ExtractAll(reader, first);
    reader.close();
    if (extracted.isEmpty())
        return 0;

    // Packed again by name, one entry per distinct base name.
    QStringList sources;
    QDirIterator it(first, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    QMap<QString, QString> byName;
    while (it.hasNext()) {
        const QString path = it.next();
        byName.insert(QFileInfo(path).fileName(), path);
    }
    for (const QString& path : byName)
        sources.append(path);
    const QString repacked = FuzzFolder() + QStringLiteral("/out.zip");
    FUZZ_CHECK(TZipTools::zipFiles(repacked, sources, false).isEmpty());
    TZipReader again;
    FUZZ_CHECK(again.open(repacked).isEmpty());
    FUZZ_CHECK(again.entries().size() == size_t(byName.size()));
    const QMap<QString, QByteArray> second = ExtractAll(again, FreshFolder(QStringLiteral("second")));
    for (auto i = byName.cbegin(); i != byName.cend(); ++i)
        FUZZ_CHECK(second.value(i.key()) == FuzzReadFile(i.value()));
    return 0;
}
