// The save dialogs' type positions over a writer list, and which writer a
// chosen path picks.

#include <gtest/gtest.h>

#include <QString>

#include <vector>

#include "ui/mainwindow/file_type_positions.h"

namespace {

struct TFakeWriter
{
    QString typeId;
    QString extension;
    QString getFileTypeId() const { return typeId; }
    QString getFileExtension() const { return extension; }
};

TEST(FileTypePositionsTest, PositionsAreOneBasedAndTheChosenExtensionWinsOverThePreselectedType)
{
    TFakeWriter bmp{QStringLiteral("bmp"), QStringLiteral("bmp")};
    TFakeWriter png{QStringLiteral("png"), QStringLiteral("png")};
    TFakeWriter pcx{QStringLiteral("pcx8"), QStringLiteral("pcx")};
    TFakeWriter png24{QStringLiteral("png24"), QStringLiteral("png")};
    const std::vector<TFakeWriter*> writers{&bmp, &png24, &png, &pcx};

    EXPECT_EQ(FileTypePosition(writers, QStringLiteral("png")), 3);
    EXPECT_EQ(FileTypePosition(writers, QStringLiteral("gone")), 0);
    EXPECT_EQ(WriterAtPosition(writers, 4), &pcx);
    EXPECT_EQ(WriterAtPosition(writers, 0), nullptr);
    EXPECT_EQ(WriterAtPosition(writers, 5), nullptr);

    struct Case
    {
        const char* fileName;
        int32_t preselected;
        TFakeWriter* expected;
    };
    const Case cases[] = {
        {"/a/b.PCX", 1, &pcx},     // the extension, in any case
        {"/a/b", 3, &png},         // no extension: the dialog's type
        {"/a/b.unknown", 1, &bmp}, // an extension no writer has
        {"/a/b.x", 0, nullptr},
        {"/a/b.png", 2, &png24},   // two writers of the extension: the dialog's
        {"/a/b.png", 1, &png},     // else the one named like the extension
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriterForChosenFile(writers, QString::fromLatin1(c.fileName), c.preselected), c.expected)
            << c.fileName;

    EXPECT_EQ(PreselectedTypePosition(writers, QStringLiteral("pcx8"), QStringLiteral("png")), 4);
    EXPECT_EQ(PreselectedTypePosition(writers, QString(), QStringLiteral("png")), 3);
    EXPECT_EQ(PreselectedTypePosition(writers, QStringLiteral("gone"), QStringLiteral("gone")), 1);
}

} // namespace
