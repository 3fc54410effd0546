// Packing about 120 MB of frame-like data (the raw pixels of each layer of a
// 16-layer x 100-frame 320 x 240 project, one file per layer) into a ZIP
// archive with the program's writer, beside `zip -1` packing the same files,
// in the same run. Once per run the archive is unpacked by `unzip` and every
// entry compared with its source.
//
// The deflate levels beside them show what each level costs and saves, on
// those raw frames and on the entries a save of that project packs: time,
// and size against the input.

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

#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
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

// The bench project's raw layer pixels, and the entry files its save writes.
struct Entries
{
    Entries()
    {
        EnsureEventBusAndTexts();
        TProjectManager manager;
        TProject& project = CreateBenchProject(manager, Layers);
        const QString rawFolder = dir.filePath(QStringLiteral("raw"));
        QDir().mkpath(rawFolder);
        for (int32_t layer = 0; layer < Layers; ++layer) {
            QByteArray raw(qsizetype(Width) * Height * Frames, '\0');
            const TFramePlanes& planes = *project.layerStack()->layer(layer)->framePlanes();
            for (int32_t f = 1; f <= Frames; ++f)
                for (int32_t y = 0; y < Height; ++y)
                    planes.getFrame(fctIndexedColor, f)->getPixels(
                        0, y, reinterpret_cast<uint8_t*>(raw.data() + (qsizetype(f - 1) * Height + y) * Width),
                        Width);
            const QString name = QDir(rawFolder).filePath(QStringLiteral("layer-%1.raw").arg(layer));
            QFile file(name);
            if (!file.open(QIODevice::WriteOnly) || file.write(raw) != raw.size())
                std::abort();
            files << name;
            rawBytes += raw.size();
        }
        const QString projectFile = dir.filePath(QStringLiteral("bench.tsr"));
        const QString folder = dir.filePath(QStringLiteral("entries"));
        if (!manager.save(project, projectFile, true).isEmpty()
            || !TZipTools::unzipFiles(projectFile, folder).isEmpty())
            std::abort();
        manager.deleteProject(&project);
        for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
            projectEntries << info.absoluteFilePath();
    }

    QString ours() const { return dir.filePath(QStringLiteral("ours.zip")); }
    QString zip1() const { return dir.filePath(QStringLiteral("zip1.zip")); }

    QTemporaryDir dir;
    QStringList files; // the raw layers
    qint64 rawBytes = 0;
    QStringList projectEntries;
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

void BM_ZipPackRawFrames(benchmark::State& state)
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
BENCHMARK(BM_ZipPackRawFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ZipPackRawFramesZip1(benchmark::State& state)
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
BENCHMARK(BM_ZipPackRawFramesZip1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Raw deflate in memory, at the level given, of the raw layers (input 0) or
// of the project's entries (input 1).
void BM_ZipDeflateLevel(benchmark::State& state)
{
    Entries& e = Data();
    std::vector<QByteArray> contents;
    qint64 inputBytes = 0;
    for (const QString& name : state.range(0) == 0 ? e.files : e.projectEntries) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        contents.push_back(file.readAll());
        inputBytes += contents.back().size();
    }
    std::vector<Bytef> out;
    qint64 packed = 0;
    for (auto _ : state) {
        packed = 0;
        for (const QByteArray& content : contents) {
            z_stream stream{};
            if (deflateInit2(&stream, int(state.range(1)), Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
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
    state.counters["input_MB"] = double(inputBytes) / 1e6;
    state.counters["size_vs_input"] = double(packed) / double(inputBytes);
}
BENCHMARK(BM_ZipDeflateLevel)->ArgNames({"input", "level"})->ArgsProduct({{0, 1}, {1, 2, 3, 6}})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
