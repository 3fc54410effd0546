/*
 * Holds the process-wide state behind the fuzz targets: the Qt application, the text and event
 * set-up and one scratch folder. FuzzStartUp has to run first, since the file helpers build their
 * paths from the folder it creates. A target then writes its input there and passes the path to a
 * reader. Trouble with the set-up or the scratch files aborts, just as a failed round trip does.
 */
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "platform/pngio_binding.h"

namespace {

// Never destroyed: the core application must outlive everything that ends
// with the process.
QCoreApplication* Application = nullptr;
std::unique_ptr<QTemporaryDir> Scratch;
QString ScratchPath;

} // namespace

void FuzzStartUp()
{
    // The application pointer doubles as the mark that start-up has been done, so each run may
    // call this.
    if (Application)
        return;
    // Static because QCoreApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "tessary-fuzz";
    static char* argv[] = {name, nullptr};
    Application = new QCoreApplication(argc, argv);
    // Prefer memory-backed storage: most targets write their input to a file.
    const QString shm = QStringLiteral("/dev/shm");
    Scratch = QDir(shm).exists() ? std::make_unique<QTemporaryDir>(shm + QStringLiteral("/tessary-fuzz-XXXXXX"))
                                 : std::make_unique<QTemporaryDir>();
    if (!Scratch->isValid()) {
        std::fprintf(stderr, "cannot create a scratch folder\n");
        std::abort();
    }
    ScratchPath = Scratch->path();
    // The English texts, without a language file: error texts come from here.
    InitializeTextResources(ScratchPath + QStringLiteral("/no-language/"));
    InitializeAppEventQueue();
    // Removes the folder at a normal exit. An abort does not run exit handlers, so the folder then
    // stays behind.
    std::atexit([] {
        Scratch.reset();
    });
}

const QString& FuzzFolder()
{
    return ScratchPath;
}

void FuzzKeepPngLibrary(const QString& folder)
{
    // Only the first call counts; a different folder passed later is ignored.
    static bool kept = false;
    if (kept)
        return;
    kept = true;
    // Never unloaded, whoever closes it later.
    const QString path = QDir(folder).absoluteFilePath(TPngioLibrary::libraryFileName());
    if (dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NODELETE) == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", qPrintable(path), dlerror());
        std::abort();
    }
}

void FuzzClearFolder()
{
    QDir folder(ScratchPath);
    // Files only, hidden ones included; subfolders stay.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);
    // Messages queued for later would otherwise pile up from run to run.
    if (AppEventQueue() != nullptr)
        AppEventQueue()->processQueuedEvents();
}

TFuzzParts FuzzSplit(const uint8_t* data, size_t size)
{
    const QByteArray whole(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TFuzzParts parts;
    const qsizetype mark = whole.indexOf(FuzzSideMark);
    if (mark < 0) {
        parts.main = whole;
        return parts;
    }
    parts.main = whole.left(mark);
    // sizeof counts the closing zero of the mark, hence the - 1: 8 bytes are skipped. A mark at
    // the very end gives an empty side with hasSide true, and later marks remain part of the side.
    parts.side = whole.mid(mark + qsizetype(sizeof(FuzzSideMark) - 1));
    parts.hasSide = true;
    return parts;
}

// FuzzSplit gives the same two parts back only if main does not itself contain the mark.
QByteArray FuzzJoin(const QByteArray& main, const QByteArray& side)
{
    return main + QByteArray(FuzzSideMark) + side;
}

QString FuzzFile(const QString& name, const uint8_t* data, size_t size)
{
    return FuzzFile(name, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
}

QString FuzzFile(const QString& name, const QByteArray& bytes)
{
    const QString path = ScratchPath + QLatin1Char('/') + name;
    QFile file(path);
    // A short write aborts as well, so a reader never sees a truncated input.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

QByteArray FuzzReadFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void FuzzFail(const char* what)
{
    std::fprintf(stderr, "round trip failed: %s\n", what);
    std::abort();
}
