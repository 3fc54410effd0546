#include "platform/regular_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/special_files.h"

namespace {

class RegularFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QString path(const QString& name) const { return folder.filePath(name); }

    QTemporaryDir folder;
};

// A regular file opens, also through a link, and reads from its start.
TEST_F(RegularFileTest, ARegularFileOpensForReading)
{
    QFile written(path(QStringLiteral("a.png")));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write("PNG bytes");
    written.close();
    ASSERT_TRUE(QFile::link(path(QStringLiteral("a.png")), path(QStringLiteral("link.png"))));

    for (const QString& name : {path(QStringLiteral("a.png")), path(QStringLiteral("link.png"))}) {
        QFile file(name);
        const TFileOpening opening = OpenRegularFileForReading(file, QIODevice::ReadOnly | QIODevice::Unbuffered);
        ASSERT_TRUE(opening.isOpen()) << name.toStdString() << ": " << opening.systemReason.toStdString();
        EXPECT_TRUE(file.openMode().testFlag(QIODevice::Unbuffered));
        EXPECT_EQ(file.size(), 9);
        EXPECT_EQ(file.readAll(), QByteArray("PNG bytes"));
    }
}

// What is not a regular file is refused at once with its kind, without
// waiting for a writer to the pipe; what the system refuses comes with its
// own words.
TEST_F(RegularFileTest, EverythingElseIsRefusedAtOnceWithItsReason)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder.png"))));
    ASSERT_TRUE(special_files::MakeNamedPipe(path(QStringLiteral("pipe.png"))));
    const special_files::TBoundSocket socket(path(QStringLiteral("socket.png")));
    ASSERT_TRUE(socket.isBound());
    ASSERT_TRUE(special_files::MakeSelfLink(path(QStringLiteral("loop.png"))));

    struct TCase
    {
        QString name;
        TFileRefusal refusal;
        QString systemReason;
    };
    const TCase cases[] = {
        {path(QStringLiteral("folder.png")), TFileRefusal::folder, {}},
        {path(QStringLiteral("pipe.png")), TFileRefusal::namedPipe, {}},
        {special_files::CharacterDevice(), TFileRefusal::device, {}},
        {path(QStringLiteral("socket.png")), TFileRefusal::socket, {}},
        {path(QStringLiteral("missing.png")), TFileRefusal::system, QString::fromLocal8Bit(std::strerror(ENOENT))},
        {path(QStringLiteral("loop.png")), TFileRefusal::system, QString::fromLocal8Bit(std::strerror(ELOOP))},
        {QString(), TFileRefusal::system, QString::fromLocal8Bit(std::strerror(ENOENT))},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name.toStdString());
        QFile file(test.name);
        QElapsedTimer clock;
        clock.start();
        const TFileOpening opening = OpenRegularFileForReading(file);
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_EQ(opening.refusal, test.refusal);
        EXPECT_EQ(opening.systemReason, test.systemReason);
        EXPECT_FALSE(file.isOpen());
    }
}

// A log is appended to a regular file, made when missing; a pipe or a folder
// in its place is refused at once, whether or not a reader waits on the pipe.
TEST_F(RegularFileTest, AppendingTakesOnlyARegularFile)
{
    QFile existing(path(QStringLiteral("tessary.log")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("one\n");
    existing.close();
    for (const QString& name : {path(QStringLiteral("tessary.log")), path(QStringLiteral("new.log"))}) {
        QFile file(name);
        ASSERT_TRUE(OpenRegularFileForAppending(file).isOpen()) << name.toStdString();
        file.write("two\n");
        file.close();
    }
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("one\ntwo\n"));

    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder.log"))));
    ASSERT_TRUE(special_files::MakeNamedPipe(path(QStringLiteral("pipe.log"))));
    for (const QString& name : {path(QStringLiteral("folder.log")), path(QStringLiteral("pipe.log"))}) {
        SCOPED_TRACE(name.toStdString());
        QFile file(name);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(OpenRegularFileForAppending(file).isOpen());
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_FALSE(file.isOpen());
    }
    // A reader on the pipe lets the opening through; the kind is still refused.
    const int reader = ::open(QFile::encodeName(path(QStringLiteral("pipe.log"))).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    QFile writer(path(QStringLiteral("pipe.log")));
    EXPECT_EQ(OpenRegularFileForAppending(writer).refusal, TFileRefusal::namedPipe);
    ::close(reader);
}

// A file the program keeps for itself refuses a link in its place, to a
// regular file or to none, for reading and for appending: the file it leads
// to stays as it was. Users' own files still follow theirs.
TEST_F(RegularFileTest, ALinkIsRefusedWhereLinksAreRefused)
{
    QFile target(path(QStringLiteral("notes.txt")));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("notes\n");
    target.close();
    ASSERT_TRUE(QFile::link(target.fileName(), path(QStringLiteral("link.txt"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("missing.txt")), path(QStringLiteral("dangling.txt"))));
    for (const QString& name : {path(QStringLiteral("link.txt")), path(QStringLiteral("dangling.txt"))}) {
        SCOPED_TRACE(name.toStdString());
        QFile file(name);
        EXPECT_EQ(OpenRegularFileForReading(file, QIODevice::ReadOnly, TLinkHandling::refuse).refusal,
                  TFileRefusal::otherKind);
        EXPECT_EQ(OpenRegularFileForAppending(file, TLinkHandling::refuse).refusal, TFileRefusal::otherKind);
        EXPECT_FALSE(file.isOpen());
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("missing.txt"))));
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("notes\n"));
    target.close();
    QFile followed(path(QStringLiteral("link.txt")));
    EXPECT_TRUE(OpenRegularFileForReading(followed).isOpen());
}

} // namespace
