// Packing the entries of a saved project (16 layers x 100 frames of 320 x
// 240, about 125 MB) into a ZIP archive with the program's writer, beside
// `zip -1` packing the same files, in the same run. Once per run the archive
// is unpacked by `unzip` and every entry compared with its source.
//
// The deflate levels beside them show what each level costs and saves on the
// same entries: time, and size against the raw bytes.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "projectio/project_manager.h"
#include "projectio/zip_tools.h"

#include "bench_services.h"
#include "project_bench_fixture.h"

namespace
{

bool Run(const QStringList& arguments)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(arguments.front()), arguments.mid(1));
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

// The entry files of the bench project, as its save writes them.
struct Entries
{
    Entries()
    {
        EnsureEventBusAndTexts();
        TProjectManager manager;
        TProject& project = CreateBenchProject(manager, Layers);
        const QString projectFile = dir.filePath(QStringLiteral("bench.tsr"));
        const QString folder = dir.filePath(QStringLiteral("entries"));
        if (!manager.save(project, projectFile, true).isEmpty()
            || !TZipTools::unzipFiles(projectFile, folder).isEmpty())
            std::abort();
        manager.deleteProject(&project);
        for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
            files << info.absoluteFilePath();
            rawBytes += info.size();
        }
    }

    QString ours() const { return dir.filePath(QStringLiteral("ours.zip")); }
    QString zip1() const { return dir.filePath(QStringLiteral("zip1.zip")); }

    QTemporaryDir dir;
    QStringList files;
    qint64 rawBytes = 0;
};

Entries& Data()
{
    static Entries entries;
    return entries;
}

// Every source file comes back byte for byte when `unzip` unpacks the archive.
bool UnzipGivesSources(const Entries& e)
{
    const QString out = e.dir.filePath(QStringLiteral("unzipped"));
    QDir(out).removeRecursively();
    if (!Run({QStringLiteral("unzip"), QStringLiteral("-q"), e.ours(), QStringLiteral("-d"), out}))
        return false;
    for (const QString& source : e.files) {
        QFile a(source);
        QFile b(QDir(out).filePath(QFileInfo(source).fileName()));
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll())
            return false;
    }
    return QDir(out).entryList(QDir::Files).size() == e.files.size();
}

void BM_ZipPackProjectEntries(benchmark::State& state)
{
    Entries& e = Data();
    for (auto _ : state) {
        const QString error = TZipTools::zipFiles(e.ours(), e.files, false);
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
    if (!UnzipGivesSources(e))
        state.SkipWithError("unzip does not give back the entries");
    state.counters["raw_MB"] = double(e.rawBytes) / 1e6;
    state.counters["file_MB"] = double(QFileInfo(e.ours()).size()) / 1e6;
}
BENCHMARK(BM_ZipPackProjectEntries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ZipPackProjectEntriesZip1(benchmark::State& state)
{
    Entries& e = Data();
    QStringList arguments{QStringLiteral("zip"), QStringLiteral("-1"), QStringLiteral("-q"), QStringLiteral("-j"),
                          e.zip1()};
    arguments << e.files;
    for (auto _ : state) {
        QFile::remove(e.zip1());
        if (!Run(arguments))
            state.SkipWithError("zip failed");
    }
    state.counters["file_MB"] = double(QFileInfo(e.zip1()).size()) / 1e6;
}
BENCHMARK(BM_ZipPackProjectEntriesZip1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Raw deflate of every entry in memory at the level given.
void BM_ZipDeflateLevel(benchmark::State& state)
{
    Entries& e = Data();
    std::vector<QByteArray> contents;
    for (const QString& name : e.files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        contents.push_back(file.readAll());
    }
    std::vector<Bytef> out;
    qint64 packed = 0;
    for (auto _ : state) {
        packed = 0;
        for (const QByteArray& content : contents) {
            z_stream stream{};
            if (deflateInit2(&stream, int(state.range(0)), Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                std::abort();
            out.resize(deflateBound(&stream, uLong(content.size())));
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.constData()));
            stream.avail_in = uInt(content.size());
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            deflate(&stream, Z_FINISH);
            packed += qint64(stream.total_out);
            deflateEnd(&stream);
        }
    }
    state.counters["size_vs_raw"] = double(packed) / double(e.rawBytes);
    state.counters["file_MB"] = double(packed) / 1e6;
}
BENCHMARK(BM_ZipDeflateLevel)->ArgName("level")->Arg(1)->Arg(2)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(1);

} // namespace
