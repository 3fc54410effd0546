#include "platform/regular_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

} // namespace
