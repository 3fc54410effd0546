#include "fuzz_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/text_table.h"

namespace {

// Never destroyed: the core application must outlive everything that ends
// with the process.
QCoreApplication* Application = nullptr;
std::unique_ptr<QTemporaryDir> Scratch;
QString ScratchPath;

} // namespace

void FuzzStartUp()
{
    if (Application)
        return;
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
    std::atexit([] {
        Scratch.reset();
    });
}

const QString& FuzzFolder()
{
    return ScratchPath;
}

QString FuzzFile(const QString& name, const uint8_t* data, size_t size)
{
    return FuzzFile(name, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
}

QString FuzzFile(const QString& name, const QByteArray& bytes)
{
    const QString path = ScratchPath + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

QByteArray FuzzReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void FuzzFail(const char* what)
{
    std::fprintf(stderr, "round trip failed: %s\n", what);
    std::abort();
}
