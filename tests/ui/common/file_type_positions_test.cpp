// The save dialogs' type positions over a writer list, and which writer a
// chosen path picks.

#include <gtest/gtest.h>

#include <QString>

#include <vector>

#include "ui/common/file_type_positions.h"

namespace {

struct TFakeWriter
{
    QString typeId;
    QString extension;
    QString getFileTypeId() const { return typeId; }
    QString getFileExtension() const { return extension; }
};

TEST(FileTypePositionsTest, PositionsAreOneBasedAndThePickedTypeWritesUnlessATypedExtensionNamesAnother)
{
    TFakeWriter bmp{QStringLiteral("bmp"), QStringLiteral("bmp")};
    TFakeWriter png{QStringLiteral("png"), QStringLiteral("png")};
    TFakeWriter pcx{QStringLiteral("pcx8"), QStringLiteral("pcx")};
    TFakeWriter png24{QStringLiteral("png24"), QStringLiteral("png")};
    TFakeWriter gpl{QStringLiteral("gimppal"), QStringLiteral("gpl")};
    TFakeWriter rgbPal{QStringLiteral("rgbpal"), QStringLiteral("pal")};
    TFakeWriter jascPal{QStringLiteral("jascpal"), QStringLiteral("pal")};
    const std::vector<TFakeWriter*> writers{&bmp, &png24, &png, &pcx, &gpl, &rgbPal, &jascPal};

    EXPECT_EQ(FileTypePosition(writers, QStringLiteral("png")), 3);
    EXPECT_EQ(FileTypePosition(writers, QStringLiteral("gone")), 0);
    EXPECT_EQ(WriterAtPosition(writers, 4), &pcx);
    EXPECT_EQ(WriterAtPosition(writers, 0), nullptr);
    EXPECT_EQ(WriterAtPosition(writers, 8), nullptr);

    struct Case
    {
        const char* fileName;
        int32_t picked;
        TFakeWriter* expected;
    };
    const Case cases[] = {
        {"/a/b.PCX", 1, &pcx},     // the only writer of the extension, in any case
        {"/a/b", 3, &png},         // no extension: the picked type
        {"/a/b", 5, &gpl},
        {"/a/b.unknown", 1, &bmp}, // an extension no writer has
        {"/a/b.x", 0, nullptr},
        {"/a/b.png", 2, &png24},   // two writers of the extension: the picked one
        {"/a/b.png", 1, &png},     // else the one named like the extension
        {"/a/b.pal", 5, &gpl},     // else the picked type
        {"/a/b.pal", 7, &jascPal},
        {"/a/b.gpl", 6, &gpl},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriterForPickedType(writers, QString::fromLatin1(c.fileName), c.picked), c.expected)
            << c.fileName;

    EXPECT_EQ(PreselectedTypePosition(writers, QStringLiteral("pcx8"), QStringLiteral("png")), 4);
    EXPECT_EQ(PreselectedTypePosition(writers, QString(), QStringLiteral("png")), 3);
    EXPECT_EQ(PreselectedTypePosition(writers, QStringLiteral("gone"), QStringLiteral("gone")), 1);
}

} // namespace
