/*
 * Checks zip packing and unpacking through TZipTools and TZipReader, and the Deflate64 decoder on
 * its own. Round trips write generated sample files into a per-test temporary folder, pack them,
 * unpack them and compare the bytes; the samples are generated again for the comparison, so their
 * seeds must stay fixed. Bounds and damage tests start from a small hand-built stored archive and
 * overwrite header fields at known offsets. Deflate64 tests assemble streams bit by bit. Success
 * is an empty QString throughout; archive failures are recognised by a leading message.
 */
#include "base/crc32.h"
#include "core/text_table.h"
#include "projectio/deflate64.h"
#include "projectio/zip_reader.h"
#include "projectio/zip_tools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The tests match these with startsWith, so wording, trailing space and line ending must equal
// what the tools return. Where a test also requires a longer error, some detail has to follow this
// text.
const QString ZipFailed = QStringLiteral("Could not zip the specified Files. \r\n");
const QString UnzipFailed = QStringLiteral("Could not unzip the specified File. \r\n");

// Creates parent folders as needed. ASSERT_* may be used only in a function returning void, and a
// failure here leaves this helper but not the calling test. The QFile destructor closes and
// flushes, so the caller can read the file straight afterwards.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that was not extracted from comparing equal to an empty one, which
    // matters for empty.bin.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray RandomBytes(int size, quint32 seed)
{
    // A fixed seed gives the same bytes on each call, which lets SampleFiles be called once to
    // write and again to compare.
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = static_cast<char>(random.bounded(256));
    return bytes;
}

// Contents that exercise every deflate path: empty, tiny, long runs, text, and
// a random block repeated at distances beyond 32 KiB.
std::vector<std::pair<QString, QByteArray>> SampleFiles()
{
    // The block is longer than the 32768-byte window of plain Deflate. Its copies start at 0,
    // 43000 and 83000, so the nearest earlier copy lies 43000 and then 40000 bytes back: out of
    // reach for Deflate, within the 64 KiB window of Deflate64.
    const QByteArray block = RandomBytes(40000, 7);
    return {
        {QStringLiteral("empty.bin"), QByteArray()},
        {QStringLiteral("one.txt"), QByteArray("x")},
        {QStringLiteral("zeros.bin"), QByteArray(300000, '\0')},
        {QStringLiteral("settings.ini"), QByteArray("[Project]\r\nwidth=64\r\n").repeated(500)},
        {QStringLiteral("far repeats.bin"), block + RandomBytes(3000, 8) + block + block},
        {QStringLiteral("r\u00e9sum\u00e9.dat"), RandomBytes(70000, 9)},
    };
}

// Gives an empty string when the program is not on the search path; callers use that to leave out
// the checks that need it.
QString Program(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// Returns the exit code, or -1 if the program does not start, crashes or runs longer than 60
// seconds. An empty folder means the current one. When waiting fails, output is left as it was.
int RunProgram(const QString& program, const QStringList& args, const QString& folder = QString(), QByteArray* output = nullptr)
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    // Must be set before start. Error text then arrives together with normal output, so a failed
    // expectation can print both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return -1;
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Stored entries with names as given, so that tests can build archives no
// well-behaved writer makes.
QByteArray StoredZip(const std::vector<std::pair<QByteArray, QByteArray>>& entries)
{
    // Zip fields are little-endian: the low byte goes first and bits above 16 are dropped.
    // 0x04034b50 written by put32 becomes the bytes 50 4B 03 04, which read "PK" 3 4.
    auto put16 = [](QByteArray& out, uint32_t v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };
    auto put32 = [&](QByteArray& out, uint32_t v) {
        put16(out, v & 0xFFFF);
        put16(out, v >> 16);
    };
    QByteArray data, directory;
    for (const auto& [name, content] : entries) {
        const uint32_t crc = CalculateCrc32(content.constData(), content.size());
        // Taken before the local header is appended, so it is where this entry starts. It is also
        // the offset in the finished file, because data is placed at the very front of the
        // archive.
        const uint32_t offset = static_cast<uint32_t>(data.size());
        put32(data, 0x04034b50);
        put16(data, 10);
        put16(data, 0);
        put16(data, 0);
        put32(data, 0);
        put32(data, crc);
        // Compressed and uncompressed size are equal because the content is stored as it is
        // (method 0).
        put32(data, content.size());
        put32(data, content.size());
        put16(data, name.size());
        put16(data, 0);
        // The local header is 30 bytes, so the content starts 30 plus the name length after the
        // entry's offset. The damage tests count on this.
        data += name + content;
        // A directory record is 46 fixed bytes plus the name. Tests patch it by offset: flags at
        // 8, method at 10, compressed size at 20, uncompressed size at 24, local header offset at
        // 42. Adding or reordering fields here breaks those patches.
        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 10);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, content.size());
        put32(directory, content.size());
        put16(directory, name.size());
        // These three zero words cover extra length, comment length, disk number and both
        // attribute fields, bytes 30 to 41 of the record.
        put32(directory, 0);
        put32(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += name;
    }
    QByteArray archive = data + directory;
    // In the end record the disk number is at offset 4, the two entry counts at 8 and 10, and the
    // directory offset at 16. That last value equals data.size(), since the directory follows the
    // data directly.
    put32(archive, 0x06054b50);
    put32(archive, 0);
    put16(archive, entries.size());
    put16(archive, entries.size());
    put32(archive, directory.size());
    put32(archive, data.size());
    put16(archive, 0);
    return archive;
}

class ZipArchiveTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeTextResources(QDir::tempPath() + QStringLiteral("/zip-no-language/")); }

    // A fatal failure in SetUp keeps the test body from running, so no test works with an unusable
    // folder.
    void SetUp() override { ASSERT_TRUE(FTemp.isValid()); }

    QString path(const QString& name) const { return FTemp.filePath(name); }

    // Writes the samples into `folder` and returns their paths in order.
    QStringList writeSamples(const QString& folder)
    {
        QStringList paths;
        for (const auto& [name, content] : SampleFiles()) {
            paths << path(folder + QLatin1Char('/') + name);
            WriteBytes(paths.last(), content);
        }
        return paths;
    }

    // Takes a full path, whereas writeSamples takes one relative to the temporary folder.
    // Comparing inside EXPECT_TRUE prints the file name on a mismatch instead of up to 300000
    // bytes of content.
    void expectSamplesIn(const QString& folder)
    {
        for (const auto& [name, content] : SampleFiles())
            EXPECT_TRUE(ReadBytes(folder + QLatin1Char('/') + name) == content) << name.toStdString();
    }

    // googletest builds a new fixture object for each test, so each gets its own folder, removed
    // again with the object.
    QTemporaryDir FTemp;
};

// The sources lie in in/deep but are expected directly under out: entries carry the bare file
// name, without the source folder. With false as the last argument the sources must stay in place.
TEST_F(ZipArchiveTest, RoundTripKeepsContentsNamesAndOrder)
{
    const QStringList sources = writeSamples(QStringLiteral("in/deep"));
    const QString archive = path(QStringLiteral("p.tsr"));
    ASSERT_EQ(TZipTools::zipFiles(archive, sources, false), QString());
    for (const QString& source : sources)
        EXPECT_TRUE(QFile::exists(source));

    TZipReader reader;
    ASSERT_EQ(reader.open(archive), QString());
    // Has to be fatal, because the loop below uses the reader's entry count to index the sample
    // list.
    ASSERT_EQ(reader.entries().size(), SampleFiles().size());
    for (size_t i = 0; i < reader.entries().size(); ++i) {
        EXPECT_EQ(reader.entries()[i].FName, SampleFiles()[i].first);
        // Method 8 is Deflate. It is expected even for the empty file and for random bytes that do
        // not shrink.
        EXPECT_EQ(reader.entries()[i].FMethod, 8);
    }
    reader.close();

    ASSERT_EQ(TZipTools::unzipFiles(archive, path(QStringLiteral("out"))), QString());
    expectSamplesIn(path(QStringLiteral("out")));
}

TEST_F(ZipArchiveTest, ArchivesWeWriteAreReadByUnzipAndPython)
{
    const QString archive = path(QStringLiteral("p.tsr"));
    ASSERT_EQ(TZipTools::zipFiles(archive, writeSamples(QStringLiteral("in")), false), QString());

    const QString unzip = Program("unzip");
    const QString python = QStringLiteral("/usr/bin/python3");
    // Skips only if both programs are absent; with one of them, its half of the test still runs.
    if (unzip.isEmpty() && !QFile::exists(python))
        GTEST_SKIP() << "neither unzip nor python3 installed";
    if (!unzip.isEmpty()) {
        QByteArray output;
        EXPECT_EQ(RunProgram(unzip, {QStringLiteral("-t"), archive}, QString(), &output), 0) << output.constData();
        EXPECT_EQ(RunProgram(unzip, {QStringLiteral("-q"), archive, QStringLiteral("-d"), path(QStringLiteral("unzip"))}), 0);
        expectSamplesIn(path(QStringLiteral("unzip")));
    }
    if (QFile::exists(python)) {
        // A failed assert ends Python with a nonzero exit code, and its traceback lands in the
        // captured output. testzip returns None when the checksums of all entries match.
        const QString script = QStringLiteral(
            "import sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1])\n"
            "assert z.testzip() is None\n"
            "assert all(i.compress_type == zipfile.ZIP_DEFLATED for i in z.infolist())\n"
            "z.extractall(sys.argv[2])\n");
        QByteArray output;
        EXPECT_EQ(RunProgram(python, {QStringLiteral("-c"), script, archive, path(QStringLiteral("py"))}, QString(), &output), 0)
            << output.constData();
        expectSamplesIn(path(QStringLiteral("py")));
    }
}

// With true as the last argument zipFiles removes the sources once the archive is made. The old
// file at the target path is not a zip at all and must simply be replaced.
TEST_F(ZipArchiveTest, ZipReplacesAnExistingFileAndMovesSources)
{
    const QString archive = path(QStringLiteral("p.tsr"));
    WriteBytes(archive, QByteArray(100000, 'J'));
    const QStringList sources = writeSamples(QStringLiteral("in"));
    ASSERT_EQ(TZipTools::zipFiles(archive, sources, true), QString());
    for (const QString& source : sources)
        EXPECT_FALSE(QFile::exists(source)) << source.toStdString();
    // No temporary or backup file may be left next to the archive.
    EXPECT_EQ(QDir(path(QStringLiteral("."))).entryList({QStringLiteral("*.tmp*"), QStringLiteral("*~*")}, QDir::Files),
              QStringList());
    ASSERT_EQ(TZipTools::unzipFiles(archive, path(QStringLiteral("out"))), QString());
    expectSamplesIn(path(QStringLiteral("out")));
}

TEST_F(ZipArchiveTest, FailedZipKeepsOldArchiveAndSources)
{
    const QString archive = path(QStringLiteral("p.tsr"));
    const QByteArray old("old archive");
    WriteBytes(archive, old);
    QStringList sources = writeSamples(QStringLiteral("in"));
    // Two readable files come before the missing one, so the failure is not on the first source.
    sources.insert(2, path(QStringLiteral("in/missing.bin")));
    const QString error = TZipTools::zipFiles(archive, sources, true);
    EXPECT_TRUE(error.startsWith(ZipFailed)) << error.toStdString();
    EXPECT_GT(error.size(), ZipFailed.size());
    EXPECT_EQ(ReadBytes(archive), old);
    // Lists files only, so the in folder does not count. Anything besides p.tsr would be a
    // leftover of the failed attempt.
    EXPECT_EQ(QDir(path(QStringLiteral("."))).entryList(QDir::Files), QStringList{QStringLiteral("p.tsr")});
    for (const QString& source : sources) {
        if (!source.endsWith(QStringLiteral("missing.bin"))) {
            EXPECT_TRUE(QFile::exists(source)) << source.toStdString();
        }
    }

    const QString noFolder = TZipTools::zipFiles(path(QStringLiteral("no/such/folder/p.tsr")), {}, false);
    EXPECT_TRUE(noFolder.startsWith(ZipFailed));
}

// Extraction follows the order of the caller's list, not that of the archive, and stops at the
// first name not found. Files written before that point stay.
TEST_F(ZipArchiveTest, ListedEntriesAreExtractedInOrderUntilOneIsMissing)
{
    const QString archive = path(QStringLiteral("p.tsr"));
    WriteBytes(archive, StoredZip({{"a.txt", "A"}, {"sub/dir/b.txt", "B"}, {"c.txt", "C"}}));
    const QString out = path(QStringLiteral("out"));
    // Longer than the new content, so the check for exactly "B" also shows that no tail of the old
    // file survives.
    WriteBytes(out + QStringLiteral("/sub/dir/b.txt"), "old content to replace");

    ASSERT_EQ(TZipTools::unzipFiles(archive, out, QStringList{QStringLiteral("sub/dir/b.txt")}), QString());
    EXPECT_EQ(ReadBytes(out + QStringLiteral("/sub/dir/b.txt")), "B");
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/a.txt")));

    // c.txt comes before the missing name and is written; a.txt comes after it and is not,
    // although it is the first entry in the archive.
    const QString error = TZipTools::unzipFiles(
        archive, out, QStringList{QStringLiteral("c.txt"), QStringLiteral("nope.txt"), QStringLiteral("a.txt")});
    EXPECT_TRUE(error.startsWith(UnzipFailed)) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("nope.txt")));
    EXPECT_EQ(ReadBytes(out + QStringLiteral("/c.txt")), "C");
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/a.txt")));
}

// An archive unpacks to no more than its entries' bounds: bytes shared by
// entries are refused outright, and of the entries a caller takes each must
// fit its limit; the others are never written.
TEST_F(ZipArchiveTest, EntriesAreTakenOnlyWithinTheirBounds)
{
    const QByteArray good = StoredZip({{"a.txt", "hello"}, {"b.txt", "world"}, {"c.txt", "!"}});
    // Start of the second directory record: the first one takes 46 fixed bytes plus 5 for the name
    // a.txt.
    const int second = good.indexOf("PK\x01\x02") + 46 + 5;
    // Replaces bytes with the same number of bytes, so the other offsets in the archive stay
    // valid.
    auto patched = [&](int offset, const QByteArray& bytes) {
        QByteArray copy = good;
        copy.replace(offset, bytes.size(), bytes);
        return copy;
    };
    // The callback answers for each name: nullopt means the entry is not taken, a number is the
    // most bytes it may hold. Both files are exactly 5 bytes, so they just fit, and c.txt is left
    // out.
    const TZipTools::TEntryLimit aAndB = [](const QString& name) -> std::optional<uint64_t> {
        if (name == QStringLiteral("a.txt") || name == QStringLiteral("b.txt"))
            return 5;
        return std::nullopt;
    };
    const TZipTools::TEntryLimit smallA = [](const QString& name) -> std::optional<uint64_t> {
        return name == QStringLiteral("a.txt") ? std::optional<uint64_t>(4) : std::nullopt;
    };
    struct TCase
    {
        const char* what;
        QByteArray archive;
        TZipTools::TEntryLimit limit;
        QString error; // empty: succeeds
        QStringList extracted;
    };
    // In the third overlap-free layout each local entry takes 30 + 5 + 5 = 40 bytes. Claiming 12
    // bytes of data moves the first entry's end from 40 to 47, 7 bytes into the second. Twelve
    // also exceeds the limit of 5, yet the overlap is what must be reported.
    const std::vector<TCase> cases{
        {"taken entries only", good, aAndB, {}, {"a.txt", "b.txt"}},
        {"entry over its limit", good, smallA, "declares 5 bytes", {}},
        // The second directory entry points at the first local entry.
        {"two entries on one", patched(second + 42, QByteArray(4, '\0')), aAndB, "entries overlap", {}},
        // The first entry's data claims the second's local header.
        {"data into the next entry", patched(good.indexOf("PK\x01\x02") + 20, QByteArray("\x0c\0\0\0\x0c\0\0\0", 8)),
         aAndB, "entries overlap", {}},
        {"a name taken twice", StoredZip({{"a.txt", "one"}, {"a.txt", "two"}}), aAndB, "twice", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = path(QStringLiteral("bounds.zip"));
        const QString out = path(QStringLiteral("bounds-out"));
        // Clears the previous case's files, which would otherwise show up in the listing below.
        QDir(out).removeRecursively();
        WriteBytes(archive, c.archive);
        const QString error = TZipTools::unzipEntries(archive, out, c.limit);
        if (c.error.isEmpty())
            EXPECT_EQ(error, QString());
        else
            EXPECT_TRUE(error.startsWith(UnzipFailed) && error.contains(c.error)) << error.toStdString();
        // Refused cases expect no files, not even a valid entry ahead of the faulty one, such as
        // the first of the two a.txt. The successful case relies on entryList sorting by name.
        EXPECT_EQ(QDir(out).entryList(QDir::Files), c.extracted);
    }

    // A listed entry over the most an entry may hold is refused as well.
    const QString archive = path(QStringLiteral("bounds.zip"));
    WriteBytes(archive, good);
    const QString error = TZipTools::unzipFiles(archive, path(QStringLiteral("listed")), QStringList{"b.txt"}, 4);
    EXPECT_TRUE(error.contains(QStringLiteral("declares 5 bytes"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("listed/b.txt"))));
}

TEST_F(ZipArchiveTest, ArchivesFromOtherProgramsAreRead)
{
    const QString zip = Program("zip");
    const QString sevenZip = Program("7z");
    if (zip.isEmpty() && sevenZip.isEmpty())
        GTEST_SKIP() << "neither zip nor 7z installed";
    const QString in = path(QStringLiteral("in"));
    writeSamples(QStringLiteral("in"));
    WriteBytes(in + QStringLiteral("/sub/nested.txt"), "nested");

    struct TCase
    {
        QString FProgram;
        QStringList FArgs;
    };
    std::vector<TCase> cases;
    if (!zip.isEmpty()) {
        // "{}" stands for the archive path, filled in later. The programs run inside the in folder
        // and pack ".", which keeps entry names relative; the archive itself is written outside
        // that folder.
        cases.push_back({zip, {QStringLiteral("-qr"), QStringLiteral("{}"), QStringLiteral(".")}});
        cases.push_back({zip, {QStringLiteral("-qr0"), QStringLiteral("{}"), QStringLiteral(".")}});
    }
    if (!sevenZip.isEmpty())
        for (const char* method : {"-mm=Deflate", "-mm=Copy", "-mm=Deflate64"})
            cases.push_back({sevenZip, {QStringLiteral("a"), QStringLiteral("-tzip"), QString::fromLatin1(method),
                                        QStringLiteral("{}"), QStringLiteral(".")}});
    int index = 0;
    for (TCase& c : cases) {
        const QString archive = path(QStringLiteral("made%1.zip").arg(index));
        // The increment comes on the second use, so madeN.zip and outN share a number and no case
        // unpacks over another's files.
        const QString out = path(QStringLiteral("out%1").arg(index++));
        c.FArgs.replaceInStrings(QStringLiteral("{}"), archive);
        SCOPED_TRACE(c.FArgs.join(QLatin1Char(' ')).toStdString());
        QByteArray output;
        ASSERT_EQ(RunProgram(c.FProgram, c.FArgs, in, &output), 0) << output.constData();
        // Makes sure the case really reaches the Deflate64 decoder: method 9 must occur at least
        // once, though not in every entry.
        if (c.FArgs.contains(QStringLiteral("-mm=Deflate64"))) {
            TZipReader reader;
            ASSERT_EQ(reader.open(archive), QString());
            EXPECT_TRUE(std::any_of(reader.entries().begin(), reader.entries().end(),
                                    [](const TZipEntry& e) { return e.FMethod == 9; }));
        }
        ASSERT_EQ(TZipTools::unzipFiles(archive, out), QString());
        expectSamplesIn(out);
        EXPECT_EQ(ReadBytes(out + QStringLiteral("/sub/nested.txt")), "nested");
    }
}

TEST_F(ZipArchiveTest, EntryNamesCannotLeaveTheTargetFolder)
{
    // Two levels deep, so that names climbing one or two folders still land inside the temporary
    // folder, where the checks can find them. "x/../../evil.txt", for example, would end up as
    // a/evil.txt.
    const QString out = path(QStringLiteral("a/out"));
    QDir().mkpath(out);
    for (const QByteArray& name : {QByteArray("../evil.txt"), QByteArray("/tmp/evil.txt"), QByteArray("x/../../evil.txt"),
                                  QByteArray("C:/evil.txt"), QByteArray("x\\..\\..\\evil.txt"), QByteArray("..")}) {
        SCOPED_TRACE(name.constData());
        const QString archive = path(QStringLiteral("evil.zip"));
        WriteBytes(archive, StoredZip({{name, "evil"}}));
        const QString error = TZipTools::unzipFiles(archive, out);
        EXPECT_TRUE(error.startsWith(UnzipFailed)) << error.toStdString();
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("a/evil.txt"))));
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("evil.txt"))));
    }
    // The shared /tmp may already hold a file of that name, so only one with this test's content
    // counts as a failure.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/evil.txt")) && ReadBytes(QStringLiteral("/tmp/evil.txt")) == "evil");

    // A link inside the folder must not carry an entry outside either.
    QDir().mkpath(path(QStringLiteral("elsewhere")));
    // The entry name link/evil.txt has no "..", so looking at the name alone cannot reveal that it
    // leads outside; the link on disk has to be noticed.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere")), out + QStringLiteral("/link")));
    WriteBytes(path(QStringLiteral("evil.zip")), StoredZip({{"link/evil.txt", "evil"}}));
    EXPECT_TRUE(TZipTools::unzipFiles(path(QStringLiteral("evil.zip")), out).startsWith(UnzipFailed));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("elsewhere/evil.txt"))));

    // Harmless dots and backslash folders are fine.
    WriteBytes(path(QStringLiteral("ok.zip")), StoredZip({{"./x/./y.txt", "y"}, {"w\\z.txt", "z"}}));
    ASSERT_EQ(TZipTools::unzipFiles(path(QStringLiteral("ok.zip")), out), QString());
    EXPECT_EQ(ReadBytes(out + QStringLiteral("/x/y.txt")), "y");
    EXPECT_EQ(ReadBytes(out + QStringLiteral("/w/z.txt")), "z");
}

TEST_F(ZipArchiveTest, DamagedArchivesGiveErrors)
{
    const QByteArray good = StoredZip({{"a.txt", "hello"}, {"b.txt", "world"}});
    auto patched = [&](int offset, const QByteArray& bytes) {
        QByteArray copy = good;
        copy.replace(offset, bytes.size(), bytes);
        return copy;
    };
    // The contents hold no "PK", so the first match is the first directory record, and likewise
    // for the end record below.
    const int directory = good.indexOf("PK\x01\x02");
    const int end = good.indexOf("PK\x05\x06");
    struct TCase
    {
        const char* FWhat;
        QByteArray FBytes;
    };
    // Each case changes one thing in a valid archive of 204 bytes, apart from the first two, which
    // are no archives. The values are little-endian: 00 10 00 00 is offset 4096, far past the end.
    // Byte arrays containing zeros are given explicit lengths, because construction from a plain C
    // string would stop at the first zero.
    const std::vector<TCase> cases = {
        {"empty file", QByteArray()},
        {"not a zip", QByteArray(5000, 'z')},
        {"crc mismatch", patched(30 + 5, "J")},
        {"unsupported method", patched(directory + 10, QByteArray("\x0c\x00", 2))},
        {"encrypted", patched(directory + 8, QByteArray("\x01\x00", 2))},
        {"size beyond archive", patched(directory + 20, QByteArray("\xff\xff\x00\x00\xff\xff\x00\x00", 8))},
        {"offset beyond data", patched(directory + 42, QByteArray("\x00\x10\x00\x00", 4))},
        {"bad local header", patched(0, "XXXX")},
        {"entry count too large", patched(end + 8, QByteArray("\xff\x00\xff\x00", 4))},
        {"directory beyond end", patched(end + 16, QByteArray("\xff\xff\xff\x00", 4))},
        {"zip64 marker", patched(directory + 24, QByteArray("\xff\xff\xff\xff", 4))},
        {"several disks", patched(end + 4, QByteArray("\x01\x00", 2))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FWhat);
        const QString archive = path(QStringLiteral("bad.zip"));
        WriteBytes(archive, c.FBytes);
        const QString error = TZipTools::unzipFiles(archive, path(QStringLiteral("out")));
        EXPECT_TRUE(error.startsWith(UnzipFailed)) << error.toStdString();
        // The general message alone is not enough; a reason must follow it.
        EXPECT_GT(error.size(), UnzipFailed.size());
    }
    const QString missing = TZipTools::unzipFiles(path(QStringLiteral("none.zip")), path(QStringLiteral("out")));
    EXPECT_TRUE(missing.startsWith(UnzipFailed));
}

// Every cut and many byte flips of a deflated archive end in a result, never a crash or a hang.
TEST_F(ZipArchiveTest, TruncatedAndCorruptedArchivesNeverCrash)
{
    const QString source = path(QStringLiteral("in/data.bin"));
    // Repeated text and random bytes together give the compressed stream both matches and
    // literals.
    WriteBytes(source, QByteArray("pixel rows ").repeated(300) + RandomBytes(2000, 3));
    const QString archive = path(QStringLiteral("good.zip"));
    ASSERT_EQ(TZipTools::zipFiles(archive, {source}, false), QString());
    const QByteArray good = ReadBytes(archive);
    const QString bad = path(QStringLiteral("bad.zip"));

    // Stops one byte short of the full size, so each length is a real cut and has to fail.
    for (int length = 0; length < good.size(); ++length) {
        WriteBytes(bad, good.left(length));
        EXPECT_TRUE(TZipTools::unzipFiles(bad, path(QStringLiteral("cut"))).startsWith(UnzipFailed)) << length;
    }
    QRandomGenerator random(11);
    for (int round = 0; round < 300; ++round) {
        QByteArray copy = good;
        // The same position may be picked twice, or a byte replaced by its own value, so damage is
        // not certain in each round.
        for (int flips = 0; flips < 3; ++flips)
            copy[random.bounded(static_cast<int>(copy.size()))] = static_cast<char>(random.bounded(256));
        WriteBytes(bad, copy);
        const QString error = TZipTools::unzipFiles(bad, path(QStringLiteral("flip")));
        // Success is allowed here, but then the extracted file must equal the source. An error
        // needs no further check.
        if (error.isEmpty()) {
            EXPECT_EQ(ReadBytes(path(QStringLiteral("flip/data.bin"))), ReadBytes(source)) << round;
        }
    }
}

// Deflate64 streams written bit by bit: the 16-bit length of code 285, a
// distance code beyond 32 KiB, and the faults a decoder must catch.
class TBitWriter
{
public:
    // Appends the lowest bit first, as Deflate does for plain numbers and extra bits: bits(1, 2)
    // adds a 1, then a 0.
    void bits(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            bit((value >> i) & 1);
    }
    // Huffman codes go most significant bit first.
    void code(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
    // Encodes a symbol with Deflate's fixed Huffman table, whose code lengths are 8, 9, 7 and 8
    // bits over the four ranges. For example 'a' (97) becomes 0x91 in 8 bits, 256 becomes seven
    // zero bits, and 285 becomes 0xC5 in 8 bits.
    void fixedLiteral(int symbol)
    {
        if (symbol < 144)
            code(0x30 + symbol, 8);
        else if (symbol < 256)
            code(0x190 + symbol - 144, 9);
        else if (symbol < 280)
            code(symbol - 256, 7);
        else
            code(0xC0 + symbol - 280, 8);
    }
    // Pads with zero bits to the next byte boundary and adds nothing when already on one. A stored
    // block needs this between its 3 header bits and its length.
    void align()
    {
        while (FCount != 0)
            bit(0);
    }
    void byte(uint8_t value) { bits(value, 8); }
    std::vector<uint8_t> FBytes;

private:
    // Expects b to be 0 or 1. A new byte is added only when the last one is full, and its unused
    // high bits stay zero.
    void bit(uint32_t b)
    {
        if (FCount == 0)
            FBytes.push_back(0);
        FBytes.back() |= static_cast<uint8_t>(b << FCount);
        FCount = (FCount + 1) % 8;
    }
    // Number of bits used in the last byte; 0 means the next bit opens a new byte.
    int FCount = 0;
};

// Returns the decoder's error, empty on success. Output is cleared first, so one array can serve
// several runs; after an error it may hold the part delivered until then. The default limit is 16
// MiB.
QString Inflate64(const std::vector<uint8_t>& stream, QByteArray& out, uint64_t limit = 1 << 24)
{
    out.clear();
    return InflateDeflate64(stream.data(), stream.size(), limit, [&](const uint8_t* data, size_t length) {
        out.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
        return true;
    });
}

TEST(Deflate64Test, LongLengthsAndFarDistances)
{
    const QByteArray history = RandomBytes(40000, 5);
    TBitWriter w;
    // Stored block with the history, then a fixed block copying from 40000 back.
    w.bits(0, 1);
    // Block type 0, stored, after a final-block bit of 0 because another block follows.
    w.bits(0, 2);
    w.align();
    w.bits(history.size(), 16);
    // A stored block repeats its length as a one's complement: 40000 is 0x9C40, so this is 0x63BF.
    // The mask cuts the wider integer down to 16 bits.
    w.bits(~history.size() & 0xFFFF, 16);
    for (char c : history)
        w.byte(static_cast<uint8_t>(c));
    w.bits(1, 1);
    w.bits(1, 2);
    w.fixedLiteral(285); // length 3 + 16 extra bits
    // 3 + 997 gives a length of 1000, well above the 258 that plain Deflate can express.
    w.bits(997, 16);
    w.code(30, 5); // distance 32769 + 14 extra bits
    // 32769 + 7231 = 40000, so the copy begins at the very first byte of the history.
    w.bits(40000 - 32769, 14);
    w.fixedLiteral('!');
    // Symbol 256 ends the block.
    w.fixedLiteral(256);

    QByteArray out;
    ASSERT_EQ(Inflate64(w.FBytes, out), QString());
    ASSERT_EQ(out.size(), 40000 + 1000 + 1);
    EXPECT_EQ(out.mid(40000, 1000), history.left(1000));
    EXPECT_EQ(out.back(), '!');

    // The same stream with less room than it decodes to is refused.
    EXPECT_FALSE(Inflate64(w.FBytes, out, 40500).isEmpty());
    // Cut anywhere, it reports the end of the data.
    for (size_t cut = 0; cut < w.FBytes.size(); cut += 97) {
        // The first cut is an empty stream, which must be an error too.
        std::vector<uint8_t> part(w.FBytes.begin(), w.FBytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(Inflate64(part, out).isEmpty()) << cut;
    }
}

TEST(Deflate64Test, MalformedStreamsAreRefused)
{
    TBitWriter tooFar; // distance 2 with one byte of output
    tooFar.bits(1, 1);
    tooFar.bits(1, 2);
    tooFar.fixedLiteral('a');
    // Symbol 257 is a copy of length 3, and distance code 1 means 2 bytes back, one before the
    // start of the output.
    tooFar.fixedLiteral(257);
    tooFar.code(1, 5);
    tooFar.fixedLiteral(256);

    TBitWriter badType;
    badType.bits(1, 1);
    // Type 3 is reserved in Deflate.
    badType.bits(3, 2);

    TBitWriter badStored;
    // Writes the final bit (1) and the stored type (0) in one go, since bits are taken lowest
    // first.
    badStored.bits(1, 3);
    badStored.align();
    badStored.bits(5, 16);
    // The complement of 5 would be 0xFFFA; repeating 5 makes the length check fail.
    badStored.bits(5, 16);

    TBitWriter badLength; // literal/length symbol 286 does not exist
    badLength.bits(1, 1);
    badLength.bits(1, 2);
    // The fixed table does have a code for 286, here 0xC6, so the bits decode properly and the
    // symbol itself must be refused.
    badLength.fixedLiteral(286);

    for (const TBitWriter* w : {&tooFar, &badType, &badStored, &badLength}) {
        QByteArray out;
        EXPECT_FALSE(Inflate64(w->FBytes, out).isEmpty());
    }
}

} // namespace
