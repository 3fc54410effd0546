// Project files crafted from a valid one to cost far more than their
// pictures: settings padded to 64 and 256 MiB, a 4 GB deflate bomb beside
// the entries or in place of one, 16 directory entries on one local entry,
// and a layer animation longer than its frames can be. Each is loaded in a
// child process, which reports its peak memory and the bytes it wrote; each
// must be refused with a message or open with its legitimate content, at no
// more cost than the valid project. A cancel from the progress display stops
// a load without a message. Frames a crafted project leaves to no animation
// show none of the bytes of memory freed before the load.

#include "project_file_test_support.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include "core/preferences.h"
#include "core/progress.h"
#include "projectio/project_entry_limits.h"
#include "projectio/zip_reader.h"
#include "projectio/zip_tools.h"
#include "support/fake_ui_services.h"

namespace {

constexpr int32_t Width = 320;
constexpr int32_t Height = 240;
constexpr int32_t Frames = 12;
constexpr uint64_t MiB = uint64_t{1} << 20;

// One entry as it goes into a crafted archive: deflated data with the size
// and CRC the directory declares.
struct TRawEntry
{
    QByteArray name;
    QByteArray deflated;
    uint32_t crc = 0;
    uint64_t size = 0;
};

// Raw deflate of what `produce` hands out chunk by chunk (an empty chunk
// ends), without holding the whole content.
TRawEntry Deflate(const QByteArray& name, const std::function<QByteArray()>& produce)
{
    TRawEntry entry{name, {}, static_cast<uint32_t>(crc32(0, nullptr, 0)), 0};
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<char> out(1 << 16);
    for (;;) {
        const QByteArray chunk = produce();
        entry.crc = static_cast<uint32_t>(crc32(entry.crc, reinterpret_cast<const Bytef*>(chunk.constData()),
                                                static_cast<uInt>(chunk.size())));
        entry.size += static_cast<uint64_t>(chunk.size());
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
        stream.avail_in = static_cast<uInt>(chunk.size());
        const int flush = chunk.isEmpty() ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = static_cast<uInt>(out.size());
            result = deflate(&stream, flush);
            entry.deflated.append(out.data(), static_cast<qsizetype>(out.size() - stream.avail_out));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        if (chunk.isEmpty())
            break;
    }
    deflateEnd(&stream);
    return entry;
}

TRawEntry DeflateBytes(const QByteArray& name, const QByteArray& content)
{
    bool given = false;
    return Deflate(name, [&] {
        const QByteArray chunk = given ? QByteArray() : content;
        given = true;
        return chunk;
    });
}

// `prefix` followed by `fill` up to `size` bytes.
TRawEntry DeflatePadded(const QByteArray& name, const QByteArray& prefix, char fill, uint64_t size)
{
    uint64_t left = size;
    bool first = true;
    return Deflate(name, [&] {
        QByteArray chunk = first ? prefix : QByteArray(static_cast<qsizetype>(std::min<uint64_t>(left, MiB)), fill);
        first = false;
        left -= static_cast<uint64_t>(chunk.size());
        return chunk;
    });
}

// About 4 GB of zeros in a few MB: one flushed stretch of 16 MiB repeated,
// then an empty last block.
TRawEntry DeflateBomb(const QByteArray& name)
{
    constexpr uint64_t Stretch = 16 * MiB;
    constexpr int32_t Repeats = 255;
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    const QByteArray zeros(static_cast<qsizetype>(Stretch), '\0');
    QByteArray once(static_cast<qsizetype>(deflateBound(&stream, Stretch)) + 64, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
    stream.avail_in = static_cast<uInt>(zeros.size());
    stream.next_out = reinterpret_cast<Bytef*>(once.data());
    stream.avail_out = static_cast<uInt>(once.size());
    EXPECT_EQ(deflate(&stream, Z_FULL_FLUSH), Z_OK);
    once.truncate(static_cast<qsizetype>(once.size() - stream.avail_out));
    deflateEnd(&stream);
    const auto stretchCrc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(zeros.constData()), static_cast<uInt>(zeros.size())));
    TRawEntry entry{name, once.repeated(Repeats) + QByteArray("\x03\x00", 2), 0, Stretch * Repeats};
    for (int32_t i = 0; i < Repeats; ++i)
        entry.crc = static_cast<uint32_t>(crc32_combine(entry.crc, stretchCrc, static_cast<z_off_t>(Stretch)));
    return entry;
}

void Put16(QByteArray& out, uint32_t value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}
void Put32(QByteArray& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A deflated archive of the entries; `aliases` are further directory
// entries, each pointing at the local entry of the given index.
QByteArray BuildArchive(const std::vector<TRawEntry>& entries,
                        const std::vector<std::pair<QByteArray, size_t>>& aliases = {})
{
    QByteArray data;
    QByteArray directory;
    std::vector<uint32_t> offsets;
    auto central = [&](const TRawEntry& entry, const QByteArray& name, uint32_t offset) {
        Put32(directory, 0x02014b50);
        Put16(directory, 20);
        Put16(directory, 20);
        Put16(directory, 0);
        Put16(directory, 8);
        Put32(directory, 0);
        Put32(directory, entry.crc);
        Put32(directory, static_cast<uint32_t>(entry.deflated.size()));
        Put32(directory, static_cast<uint32_t>(entry.size));
        Put16(directory, static_cast<uint32_t>(name.size()));
        Put32(directory, 0);
        Put32(directory, 0);
        Put32(directory, 0);
        Put32(directory, offset);
        directory += name;
    };
    for (const TRawEntry& entry : entries) {
        offsets.push_back(static_cast<uint32_t>(data.size()));
        Put32(data, 0x04034b50);
        Put16(data, 20);
        Put16(data, 0);
        Put16(data, 8);
        Put32(data, 0);
        Put32(data, entry.crc);
        Put32(data, static_cast<uint32_t>(entry.deflated.size()));
        Put32(data, static_cast<uint32_t>(entry.size));
        Put16(data, static_cast<uint32_t>(entry.name.size()));
        Put16(data, 0);
        data += entry.name + entry.deflated;
        central(entry, entry.name, offsets.back());
    }
    for (const auto& [name, index] : aliases)
        central(entries[index], name, offsets[index]);
    QByteArray archive = data + directory;
    Put32(archive, 0x06054b50);
    Put32(archive, 0);
    Put16(archive, static_cast<uint32_t>(entries.size() + aliases.size()));
    Put16(archive, static_cast<uint32_t>(entries.size() + aliases.size()));
    Put32(archive, static_cast<uint32_t>(directory.size()));
    Put32(archive, static_cast<uint32_t>(data.size()));
    Put16(archive, 0);
    return archive;
}

// Leaves the heap's free blocks of that size full of 0xA5, so that a block
// handed on without clearing shows it.
void LeaveFreedBlocksDirty(size_t size)
{
    static void* (*volatile const fill)(void*, int, size_t) = std::memset;
    std::vector<void*> blocks;
    for (int32_t i = 0; i < 256; ++i)
        if (void* block = std::malloc(size))
            blocks.push_back(fill(block, 0xA5, size));
    for (void* block : blocks)
        std::free(block);
}

// A "Name:   value kB" line of /proc/self/status, in bytes.
uint64_t StatusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(std::strlen(field))).trimmed().split(' ').first().toULongLong() * 1024;
    return 0;
}

// Bytes this process has handed to write calls so far.
uint64_t WrittenBytes()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toULongLong();
    return 0;
}

struct TLoadCost
{
    bool loaded = false;
    int32_t messages = 0;
    uint64_t peakGrowth = 0;
    uint64_t written = 0;
};

} // namespace

class ProjectFileBoundsTest : public ProjectFileTestBase
{
protected:
    // A valid project of two painted layers with alpha, saved; its entries.
    std::vector<std::pair<QByteArray, QByteArray>> saveValidProject(const QString& file)
    {
        TProject& project = *manager->createNewProject(Width, Height, Frames, true, false);
        project.layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
        uint32_t noise = 99;
        for (TProjectLayer* layer : project.layerStack()->layers())
            for (int32_t frame = 1; frame <= Frames; ++frame) {
                TFrame& color = *layer->framePlanes()->getFrame(fctIndexedColor, frame);
                for (int32_t y = 0; y < Height; ++y)
                    for (int32_t x = 0; x < Width; ++x) {
                        noise = noise * 1103515245u + 12345u;
                        color.setPixel(x, y, static_cast<uint8_t>(noise >> 24));
                    }
            }
        EXPECT_EQ(manager->save(project, file, true), QString());
        manager->deleteProject(&project);
        return entriesOf(file);
    }

    // The names and contents of the entries of a saved project.
    std::vector<std::pair<QByteArray, QByteArray>> entriesOf(const QString& file)
    {
        TZipReader reader;
        EXPECT_EQ(reader.open(file), QString());
        const QString out = path(QStringLiteral("entries"));
        std::vector<std::pair<QByteArray, QByteArray>> entries;
        for (const TZipEntry& entry : reader.entries()) {
            EXPECT_EQ(reader.extract(entry, out), QString());
            entries.emplace_back(entry.FName.toUtf8(), readAll(out + u'/' + entry.FName));
        }
        return entries;
    }

    // Loads the file in a child process with its own temporary folder and
    // files limited to 512 MiB, so that a load gone wrong fails rather than
    // fill the disk.
    TLoadCost loadInChild(const QString& file)
    {
        const QString temp = path(QStringLiteral("tmp-") + QFileInfo(file).baseName());
        EXPECT_TRUE(QDir().mkpath(temp));
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            qputenv("TMPDIR", QFile::encodeName(temp));
            Preferences.enableMultiThreading = false;
            signal(SIGXFSZ, SIG_IGN);
            const rlimit fileSize{512 * MiB, 512 * MiB};
            setrlimit(RLIMIT_FSIZE, &fileSize);
            QFile clear(QStringLiteral("/proc/self/clear_refs"));
            const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
            clear.close();
            const uint64_t resident = StatusBytes("VmRSS:");
            const uint64_t writtenBefore = WrittenBytes();
            popups.clear();
            TLoadCost cost;
            cost.loaded = manager->load(file, false) != nullptr;
            cost.messages = static_cast<int32_t>(popups.size());
            cost.peakGrowth = StatusBytes("VmHWM:") - resident;
            cost.written = WrittenBytes() - writtenBefore;
            const bool told = write(fds[1], &cost, sizeof cost) == sizeof cost;
            _exit(told && reset ? 0 : 1);
        }
        close(fds[1]);
        TLoadCost cost;
        EXPECT_EQ(read(fds[0], &cost, sizeof cost), static_cast<ssize_t>(sizeof cost));
        close(fds[0]);
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not measure its load";
        return cost;
    }
};

TEST_F(ProjectFileBoundsTest, CraftedProjectsAreRefusedOrOpenAtTheCostOfTheirPictures)
{
    const QString valid = path(QStringLiteral("valid.tsr"));
    const std::vector<std::pair<QByteArray, QByteArray>> entries = saveValidProject(valid);
    const QByteArray settingsName = ProjectEntries::Settings.toUtf8();
    const QByteArray layerName = ProjectEntries::layerAnimation(0).toUtf8();
    const QByteArray brushesName = ProjectEntries::Brushes.toUtf8();
    // The valid entries, with `replace` changing or dropping (empty name) some.
    auto validEntries = [&](const std::function<TRawEntry(const QByteArray&, const QByteArray&)>& replace) {
        std::vector<TRawEntry> raw;
        for (const auto& [name, content] : entries) {
            TRawEntry entry = replace(name, content);
            if (!entry.name.isEmpty())
                raw.push_back(std::move(entry));
        }
        return raw;
    };
    const auto unchanged = [](const QByteArray& name, const QByteArray& content) { return DeflateBytes(name, content); };
    const auto padSettings = [&](uint64_t size) {
        return validEntries([&](const QByteArray& name, const QByteArray& content) {
            return name == settingsName ? DeflatePadded(name, content + "\r\n;", 'x', size) : DeflateBytes(name, content);
        });
    };
    const TRawEntry bomb = DeflateBomb("padding.bin");
    ASSERT_LT(bomb.deflated.size(), qsizetype{8 * MiB});
    ASSERT_GT(bomb.size, 4000 * MiB);

    struct TCase
    {
        const char* name;
        QByteArray archive;
        bool opens;
    };
    std::vector<TCase> cases;
    cases.push_back({"settings-64mib", BuildArchive(padSettings(64 * MiB)), false});
    cases.push_back({"settings-256mib", BuildArchive(padSettings(256 * MiB)), false});
    {
        std::vector<TRawEntry> withBomb = validEntries(unchanged);
        withBomb.push_back(bomb);
        cases.push_back({"extra-4gb-entry", BuildArchive(withBomb), true});
    }
    cases.push_back({"brushes-4gb", BuildArchive(validEntries([&](const QByteArray& name, const QByteArray& content) {
                         if (name != brushesName)
                             return DeflateBytes(name, content);
                         TRawEntry entry = bomb;
                         entry.name = name;
                         return entry;
                     })),
                     false});
    {
        const std::vector<TRawEntry> raw = validEntries(unchanged);
        size_t layer = 0;
        while (raw[layer].name != layerName)
            ++layer;
        std::vector<std::pair<QByteArray, size_t>> aliases;
        for (int32_t i = 0; i < 15; ++i)
            aliases.emplace_back("copy-" + QByteArray::number(i) + ".tsd", layer);
        cases.push_back({"16-on-one-entry", BuildArchive(raw, aliases), false});
    }
    const uint64_t layerLimit = TProjectEntryLimits::animationLimit(Width, Height, Frames + 1);
    cases.push_back({"long-animation", BuildArchive(validEntries([&](const QByteArray& name, const QByteArray& content) {
                         return name == layerName ? DeflatePadded(name, content, '\0', 4 * layerLimit)
                                                  : DeflateBytes(name, content);
                     })),
                     false});

    const TLoadCost validCost = loadInChild(valid);
    EXPECT_TRUE(validCost.loaded);
    EXPECT_EQ(validCost.messages, 0);
    const uint64_t validSize = static_cast<uint64_t>(QFileInfo(valid).size());
    std::cout << "[          ] valid project: " << validSize / 1024 << " KiB, peak growth "
              << validCost.peakGrowth / 1024 << " KiB, written " << validCost.written / 1024 << " KiB\n";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name) + QStringLiteral(".tsr"));
        writeAll(file, c.archive);
        ASSERT_LT(QFileInfo(file).size(), qint64{8 * MiB}) << "a crafted file is small on disk";
        const TLoadCost cost = loadInChild(file);
        std::cout << "[          ] " << c.name << ": " << QFileInfo(file).size() / 1024 << " KiB, "
                  << (cost.loaded ? "opens" : "refused") << ", peak growth " << cost.peakGrowth / 1024
                  << " KiB, written " << cost.written / 1024 << " KiB\n";
        EXPECT_EQ(cost.loaded, c.opens);
        EXPECT_EQ(cost.messages, c.opens ? 0 : 1);
        // A little room for what a refusal itself costs beside a tiny load.
        EXPECT_LT(cost.peakGrowth, 2 * validCost.peakGrowth + 4 * MiB);
        EXPECT_LE(cost.written, validCost.written + MiB);
    }
}

// An entry refused for its size is reported with the name of the project
// file, also when the archive sits behind a thumbnail and is read from a copy.
TEST_F(ProjectFileBoundsTest, ARefusedEntryIsReportedWithTheProjectFileName)
{
    const std::vector<std::pair<QByteArray, QByteArray>> entries = saveValidProject(path(QStringLiteral("valid.tsr")));
    const QByteArray layerName = ProjectEntries::layerAnimation(0).toUtf8();
    const uint64_t layerLimit = TProjectEntryLimits::animationLimit(Width, Height, Frames + 1);
    std::vector<TRawEntry> raw;
    for (const auto& [name, content] : entries)
        raw.push_back(name == layerName ? DeflatePadded(name, content, '\0', 2 * layerLimit) : DeflateBytes(name, content));
    const QByteArray archive = BuildArchive(raw);
    // A bitmap's signature and a field holding where the archive begins.
    QByteArray thumbnail("BM");
    Put32(thumbnail, 16);
    thumbnail.append(10, '\0');

    for (const auto& [name, bytes] : {std::pair{"plain.tsr", archive}, std::pair{"with-thumbnail.tsr", thumbnail + archive}}) {
        SCOPED_TRACE(name);
        const QString file = path(QString::fromLatin1(name));
        writeAll(file, bytes);
        popups.clear();
        EXPECT_EQ(manager->load(file, false), nullptr);
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_TRUE(popups.front().startsWith(QStringLiteral("Could not unzip the specified File. \r\nThe entry \"")
                                              + QString::fromUtf8(layerName) + QStringLiteral("\" declares ")))
            << popups.front().toStdString();
        EXPECT_TRUE(popups.front().endsWith(QStringLiteral(" [") + file + u']')) << popups.front().toStdString();
    }
}

TEST_F(ProjectFileBoundsTest, ACancelFromTheProgressDisplayStopsTheLoadWithoutAMessage)
{
    const QString valid = path(QStringLiteral("valid.tsr"));
    saveValidProject(valid);
    TFakeUiServices ui;
    // Untouched, a load reports its unpacking and its layers.
    TProject* project = manager->load(valid, false);
    ASSERT_NE(project, nullptr);
    EXPECT_FALSE(manager->lastLoadCancelled());
    manager->deleteProject(project);
    std::set<int32_t> jobs;
    for (const auto& [job, percent] : ui.progressReports)
        jobs.insert(job);
    EXPECT_GE(jobs.size(), 2u) << "the unpacking and the reading";
    EXPECT_GE(ui.progressReports.size(), 6u);

    // A cancel while unpacking (the first report past the first MiB), then
    // one while the layers are read (the report of the second layer).
    const int32_t loadJob = manager->progressId();
    const std::vector<std::pair<const char*, std::function<bool(int32_t, int32_t)>>> moments{
        {"unpacking", [&](int32_t job, int32_t percent) { return job != loadJob && percent > 1 && percent < 100; }},
        {"reading layers", [&](int32_t job, int32_t percent) { return job == loadJob && percent == 50; }},
    };
    for (const auto& [moment, cancelHere] : moments) {
        SCOPED_TRACE(moment);
        bool asked = false;
        ui.progressHook = [&, &cancelHere = cancelHere](int32_t job, int32_t percent) {
            asked = asked || cancelHere(job, percent);
            return asked ? ProgressCancelRequested : 0;
        };
        popups.clear();
        const int32_t before = manager->getCount();
        EXPECT_EQ(manager->load(valid, false), nullptr);
        EXPECT_TRUE(asked);
        EXPECT_TRUE(manager->lastLoadCancelled());
        EXPECT_EQ(manager->getCount(), before);
        EXPECT_TRUE(popups.empty());
    }
    // A file that cannot be read is no cancel.
    ui.progressHook = nullptr;
    EXPECT_EQ(manager->load(path(QStringLiteral("missing.tsr")), false), nullptr);
    EXPECT_FALSE(manager->lastLoadCancelled());
}

// The entries a load unpacks must fit the free space of the temporary folder:
// short of it, the load is refused with one message before anything is
// written; with room for every entry, the project opens.
TEST_F(ProjectFileBoundsTest, ALoadThatWouldNotFitTheFreeSpaceIsRefusedBeforeWriting)
{
    const QString valid = path(QStringLiteral("valid.tsr"));
    const std::vector<std::pair<QByteArray, QByteArray>> entries = saveValidProject(valid);
    uint64_t needed = 0;
    for (const auto& [name, bytes] : entries)
        needed += static_cast<uint64_t>(bytes.size());
    const QString temp = path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    qputenv("TMPDIR", QFile::encodeName(temp));
    TFakeUiServices ui;

    TZipTools::setFreeSpaceForTesting(needed / 4);
    popups.clear();
    EXPECT_EQ(manager->load(valid, false), nullptr);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_TRUE(popups.front().contains(QStringLiteral("MB free"))) << popups.front().toStdString();
    for (const auto& [job, percent] : ui.progressReports)
        EXPECT_TRUE(percent <= 1 || job == manager->progressId())
            << "unpacking reported " << percent << "% of a load refused before writing";
    EXPECT_TRUE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    TZipTools::setFreeSpaceForTesting(needed);
    popups.clear();
    TProject* project = manager->load(valid, false);
    EXPECT_NE(project, nullptr);
    EXPECT_TRUE(popups.empty());
    if (project != nullptr)
        manager->deleteProject(project);
    TZipTools::setFreeSpaceForTesting(std::nullopt);
    qunsetenv("TMPDIR");
}

// A project of one long layer reports progress within the layer as its frames
// are read, and a cancel there stops the load without a message.
TEST_F(ProjectFileBoundsTest, OneLongLayerReportsProgressWithinItselfAndStopsOnCancel)
{
    const QString file = path(QStringLiteral("long.tsr"));
    TProject& project = *manager->createNewProject(64, 48, 40, false, false);
    ASSERT_EQ(project.layerStack()->layers().size(), 1u);
    ASSERT_EQ(manager->save(project, file, true), QString());
    manager->deleteProject(&project);
    TFakeUiServices ui;
    const int32_t loadJob = manager->progressId();
    std::vector<int32_t> withinTheLayer;
    ui.progressHook = [&](int32_t job, int32_t percent) {
        if (job == loadJob && percent > 10 && percent < 90)
            withinTheLayer.push_back(percent);
        return 0;
    };
    TProject* loaded = manager->load(file, false);
    ASSERT_NE(loaded, nullptr);
    manager->deleteProject(loaded);
    EXPECT_GE(withinTheLayer.size(), 20u);
    EXPECT_TRUE(std::is_sorted(withinTheLayer.begin(), withinTheLayer.end()));

    bool asked = false;
    ui.progressHook = [&](int32_t job, int32_t percent) {
        asked = asked || (job == loadJob && percent > 10 && percent < 50);
        return asked ? ProgressCancelRequested : 0;
    };
    popups.clear();
    const int32_t before = manager->getCount();
    EXPECT_EQ(manager->load(file, false), nullptr);
    EXPECT_TRUE(asked);
    EXPECT_EQ(manager->getCount(), before);
    EXPECT_TRUE(popups.empty());
}

// Frames a load sizes but no animation fills (a frame count beyond the
// layers' animations, a layer whose animation entry is missing) hold zeroes
// or the layer's transparent colour, never the bytes of memory freed before.
TEST_F(ProjectFileBoundsTest, FramesNoAnimationFillsHoldNoBytesOfFreedMemory)
{
    constexpr int32_t Saved = 4;
    constexpr int32_t Transparent = 7;
    const QString valid = path(QStringLiteral("valid.tsr"));
    {
        TProject& project = *manager->createNewProject(Width, Height, Saved, false, false);
        project.layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
        for (TProjectLayer* layer : project.layerStack()->layers()) {
            layer->setTransparentColor(Transparent);
            for (int32_t frame = 1; frame <= Saved; ++frame)
                layer->framePlanes()->getFrame(fctIndexedColor, frame)->fill(static_cast<uint8_t>(40 + frame));
        }
        ASSERT_EQ(manager->save(project, valid, true), QString());
        manager->deleteProject(&project);
    }
    const std::vector<std::pair<QByteArray, QByteArray>> entries = entriesOf(valid);
    const QByteArray settingsName = ProjectEntries::Settings.toUtf8();
    const QByteArray secondLayer = ProjectEntries::layerAnimation(1).toUtf8();

    struct TCase
    {
        const char* name;
        int32_t frameCount;
        bool withSecondLayerAnimation;
        int32_t firstUnfilledFrameOfSecondLayer;
    };
    const TCase cases[] = {
        {"frames-beyond-the-animations", 9, true, Saved + 1},
        {"second-layer-animation-missing", Saved, false, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TRawEntry> raw;
        for (const auto& [name, content] : entries) {
            if (name == secondLayer && !c.withSecondLayerAnimation)
                continue;
            QByteArray bytes = content;
            if (name == settingsName)
                bytes.replace("frameCount=" + QByteArray::number(Saved),
                              "frameCount=" + QByteArray::number(c.frameCount));
            raw.push_back(DeflateBytes(name, bytes));
        }
        const QString file = path(QString::fromLatin1(c.name) + QStringLiteral(".tsr"));
        writeAll(file, BuildArchive(raw));

        LeaveFreedBlocksDirty(size_t{Width} * Height + 8);
        popups.clear();
        TProject* project = manager->load(file, false);
        ASSERT_NE(project, nullptr);
        ASSERT_EQ(project->getFrameCount(), c.frameCount);
        EXPECT_EQ(popups.size(), c.withSecondLayerAnimation ? 0u : 1u);
        const std::vector<TProjectLayer*> layers = project->layerStack()->layers();
        ASSERT_EQ(layers.size(), 2u);
        for (size_t l = 0; l < layers.size(); ++l) {
            const int32_t firstUnfilled = l == 0 ? Saved + 1 : c.firstUnfilledFrameOfSecondLayer;
            for (int32_t frame = firstUnfilled; frame <= c.frameCount; ++frame) {
                const TFrame& pixels = *layers[l]->framePlanes()->getFrame(fctIndexedColor, frame);
                int64_t foreign = 0;
                for (int32_t y = 0; y < Height; ++y)
                    for (int32_t x = 0; x < Width; ++x) {
                        const uint8_t pixel = pixels.getPixel(x, y);
                        foreign += pixel != 0 && pixel != layers[l]->transparentColor() ? 1 : 0;
                    }
                EXPECT_EQ(foreign, 0) << "layer " << l << ", frame " << frame;
            }
        }
        manager->deleteProject(project);
    }
}
