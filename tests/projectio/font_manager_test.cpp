// The font manager: the system font the program ships, and the fonts of the
// fonts folder with their alpha companions left out of the list.

#include "projectio/font_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fileformats/file_accessor_manager.h"
#include "fileformats/image_file_accessor_png.h"
#include "model/paint/bitmap_font.h"

namespace {

// A font image of `glyphs` characters, each two pixels wide and three high.
void WriteFont(const QString& file, int glyphs, const char* format = "BMP")
{
    QImage image(1 + glyphs * 3, 4, QImage::Format_Indexed8);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 0, 255)});
    image.fill(0);
    image.setPixel(0, 0, 2);
    for (int g = 0; g < glyphs; ++g) {
        image.setPixel(3 + g * 3, 0, 2);
        image.setPixel(1 + g * 3, 2, 1);
    }
    ASSERT_TRUE(image.save(file, format));
}

class FontManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateFileAccessorManager({}); }
    void TearDown() override { FreeFileAccessorManager(); }
};

TEST_F(FontManagerTest, FolderFontsSkipAlphaCompanionsAndKeepTheirPaths)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    WriteFont(folder.filePath(QStringLiteral("a.bmp")), 3);
    WriteFont(folder.filePath(QStringLiteral("a.alpha.bmp")), 3);
    WriteFont(folder.filePath(QStringLiteral("sub/b.bmp")), 2);
    QFile broken(folder.filePath(QStringLiteral("c.bmp")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not an image");
    broken.close();

    TFontManager fonts(folder.path());
    EXPECT_FALSE(fonts.loadSystemFont()) << "the folder has none";
    EXPECT_EQ(fonts.systemFont(), nullptr);
    fonts.readFontFiles();
    ASSERT_TRUE(fonts.fontsLoaded());
    ASSERT_EQ(fonts.fonts().size(), 2u) << "unreadable files are skipped";
    EXPECT_EQ(fonts.fonts()[0]->name(), QStringLiteral("a.bmp"));
    EXPECT_EQ(fonts.fonts()[1]->name(), QStringLiteral("sub/b.bmp"));
    EXPECT_EQ(fonts.fonts()[0]->getCharCount(), 3);
}

// Other parts of the program bind the PNG codec for a while (a brush
// container's images, a project's frames); their going must leave the
// reader that the fonts use callable.
TEST_F(FontManagerTest, PngFontsStayReadableAfterAnotherCodecUserWent)
{
    FreeFileAccessorManager();
    TFileAccessorManagerOptions options;
    options.pngioFolder = QStringLiteral(TESSARY_PNGIO_DIR);
    CreateFileAccessorManager(options);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("a.png"));
    WriteFont(file, 3, "PNG");

    TFontManager fonts(folder.path());
    fonts.readFontFiles();
    ASSERT_EQ(fonts.fonts().size(), 1u);
    {
        TImageFileAccessorPng passing(QStringLiteral(TESSARY_PNGIO_DIR));
        passing.setFilename(file);
        ASSERT_EQ(passing.getFileInfo(), QString());
    }
    fonts.readFontFiles();
    ASSERT_EQ(fonts.fonts().size(), 1u);
    EXPECT_EQ(fonts.fonts()[0]->getCharCount(), 3);
}

TEST_F(FontManagerTest, TheShippedSystemFontHoldsThePrintableCharacters)
{
    const QString shipped = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fonts"));
    ASSERT_TRUE(InitializeFontManager(shipped));
    const TBitmapFont* font = FontManager()->systemFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getCharCount(), 126 - 33 + 1);
    EXPECT_GT(font->getTextWidth(QStringLiteral("AB")), font->getTextWidth(QStringLiteral("A")));
    FinalizeFontManager();
    EXPECT_EQ(FontManager(), nullptr);
}

} // namespace
