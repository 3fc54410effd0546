/*
 * Checks the stencil file, which holds exactly 256 bytes, one flag per palette colour. The tests
 * save and load through one accessor that reports by an error text, empty on success. Files of a
 * wrong length, missing files and folders must give the full text and leave the caller's flags
 * alone.
 */
#include "fileformats/stencil_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/text_table.h"
#include "model/paint/stencil.h"

namespace {

// Every test gets a new temporary folder, deleted with the fixture. The text table is set up once
// before the first test, because error texts are compared word for word.
class StencilFileTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeTextResources(QDir::tempPath() + QStringLiteral("/x3-no-language/")); }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // True only if every byte was taken. The file closes on return, so the accessor then sees the
    // whole content.
    static bool writeBytes(const QString& fileName, const QByteArray& bytes)
    {
        QFile file(fileName);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    // Sets flags 0, 3, 6 and so on up to 255, so that both ends are set and a shift by one is
    // noticed.
    static TBoolArray8 pattern()
    {
        TBoolArray8 flags{};
        for (size_t i = 0; i < flags.size(); ++i)
            flags[i] = i % 3 == 0 || i == 255;
        return flags;
    }

    QTemporaryDir dir;
    TStencilFileAccessor accessor;
};

TEST_F(StencilFileTest, SaveWritesOneByteFlagPerColourAndLoadsBack)
{
    TStencil stencil;
    stencil.setStencil(pattern());
    const QString fileName = dir.filePath("colours.stn");
    // A text left from an earlier call must be cleared by a save that succeeds.
    QString error = QStringLiteral("stale");
    accessor.save(stencil.getStencil(), fileName, error);
    EXPECT_TRUE(error.isEmpty());

    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 256);
    // The length is given explicitly, as the zero bytes would otherwise end the string after the
    // first byte.
    EXPECT_EQ(bytes.left(4), QByteArray("\x01\x00\x00\x01", 4));
    EXPECT_EQ(bytes[255], '\x01');

    TBoolArray8 loaded{};
    accessor.load(loaded, fileName, error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(loaded, pattern());
    TStencil back;
    back.setStencil(loaded);
    EXPECT_EQ(back.toString(), stencil.toString());
}

// Bytes other than 0 and 1 come from foreign files; they protect their colour.
TEST_F(StencilFileTest, AnyNonZeroByteProtects)
{
    QByteArray bytes(256, '\0');
    bytes[3] = '\x02';
    bytes[4] = '\xFF';
    ASSERT_TRUE(writeBytes(dir.filePath("odd.stn"), bytes));
    TBoolArray8 loaded{};
    QString error;
    accessor.load(loaded, dir.filePath("odd.stn"), error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(loaded[3]);
    EXPECT_TRUE(loaded[4]);
    EXPECT_FALSE(loaded[5]);
}

// Each failure names the file and says why; the flags stay as they were.
TEST_F(StencilFileTest, LoadFailuresNameTheFileAndLeaveTheFlagsUnchanged)
{
    const QString endsEarly = QStringLiteral("\r\nUnexpected End of File.");
    // One byte too many is refused without a reason, while a short file adds the end-of-file text.
    const struct {
        int size; // -1: no file, -2: a folder
        QString text; // then " [file]" and the reason
        QString reason;
    } cases[] = {{257, QStringLiteral("Not a valid stencil File!"), QString()},
                 {0, QStringLiteral("Not a valid stencil File!"), endsEarly},
                 {255, QStringLiteral("Not a valid stencil File!"), endsEarly},
                 {-1, QStringLiteral("Error while loading stencil File!"), QStringLiteral("\r\nNo such file or directory")},
                 {-2, QStringLiteral("Error while loading stencil File!"),
                  QStringLiteral("\r\n") + GetText(QStringLiteral("STRING_CONST.general.error.fileIsFolder"))}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const QString fileName = dir.filePath(QStringLiteral("bad%1.stn").arg(c.size));
        if (c.size >= 0) {
            ASSERT_TRUE(writeBytes(fileName, QByteArray(c.size, '\x01')));
        } else if (c.size == -2) {
            // The folder must bear the very name built above from the size -2.
            ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("bad-2.stn")));
        }
        // The bad files are filled with ones while the pattern has gaps, so even a single byte
        // taken over before the failure would change the flags.
        TBoolArray8 flags = pattern();
        QString error;
        accessor.load(flags, fileName, error);
        EXPECT_EQ(error, c.text + QStringLiteral(" [") + fileName + u']' + c.reason);
        EXPECT_EQ(flags, pattern());
    }
}

TEST_F(StencilFileTest, SaveIntoMissingFolderFailsWithTheNameAndTheReason)
{
    QString error;
    // The folder is never created, so the file cannot be opened for writing.
    const QString fileName = dir.filePath("missing/colours.stn");
    accessor.save(pattern(), fileName, error);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error while saving stencil File!\r\n")));
    EXPECT_TRUE(error.contains(fileName));
    EXPECT_TRUE(error.contains(QStringLiteral("No such file or directory")));
    // The same accessor goes on working after a failure.
    accessor.save(pattern(), dir.filePath("colours.stn"), error);
    EXPECT_TRUE(error.isEmpty());
}

} // namespace
