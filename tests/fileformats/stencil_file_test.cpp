#include "fileformats/stencil_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/text_table.h"
#include "model/paint/stencil.h"

namespace {

class StencilFileTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeTextResources(QDir::tempPath() + QStringLiteral("/x3-no-language/")); }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    static bool writeBytes(const QString& fileName, const QByteArray& bytes)
    {
        QFile file(fileName);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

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
    QString error = QStringLiteral("stale");
    accessor.save(stencil.getStencil(), fileName, error);
    EXPECT_TRUE(error.isEmpty());

    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 256);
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

TEST_F(StencilFileTest, LoadFailuresLeaveTheFlagsUnchanged)
{
    const struct {
        int size; // -1: no file
        const char* key;
    } cases[] = {{257, "STRING_CONST.003F"}, {0, "STRING_CONST.003F"}, {255, "STRING_CONST.003F"},
                 {-1, "STRING_CONST.0040"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const QString fileName = dir.filePath(QStringLiteral("bad%1.stn").arg(c.size));
        if (c.size >= 0) {
            ASSERT_TRUE(writeBytes(fileName, QByteArray(c.size, '\x01')));
        }
        TBoolArray8 flags = pattern();
        QString error;
        accessor.load(flags, fileName, error);
        EXPECT_EQ(error, GetText(QString::fromLatin1(c.key)));
        EXPECT_EQ(flags, pattern());
    }
}

TEST_F(StencilFileTest, SaveIntoMissingFolderFails)
{
    QString error;
    accessor.save(pattern(), dir.filePath("missing/colours.stn"), error);
    EXPECT_EQ(error, GetText(QStringLiteral("STRING_CONST.0041")));
    // The same accessor goes on working after a failure.
    accessor.save(pattern(), dir.filePath("colours.stn"), error);
    EXPECT_TRUE(error.isEmpty());
}

} // namespace
