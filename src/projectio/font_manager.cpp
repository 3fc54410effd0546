/*
 * Loads bitmap fonts from image files and keeps them in one program-wide manager. Initialization
 * creates that manager and reads the system font; the full folder scan is a separate call. Both go
 * through loadFont, which decodes the image into colour and alpha frames and builds the font from
 * them. The manager owns its fonts, so callers get pointers that end with a reload or shut-down.
 */
#include "projectio/font_manager.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "fileformats/file_accessor_manager.h"
#include "fileformats/image_file_accessor.h"
#include "model/image/frame.h"
#include "model/paint/bitmap_font.h"

namespace {

std::unique_ptr<TFontManager> GFontManager;

const QString SystemFontFile = QStringLiteral("system-font.bmp");

// The image's planes; false on any error. The alpha frame stays empty for
// an image without alpha (a reader finds an ".alpha." companion itself).
bool ReadImage(const QString& file, TFrame& colors, TFrame& alpha)
{
    TFileAccessorManager* manager = FileAccessorManager();
    if (manager == nullptr)
        return false;
    QString error;
    TImageFileAccessor* reader = manager->getMatchingImageFileAccessor(file, error);
    if (reader == nullptr)
        return false;
    reader->setProject(nullptr);
    reader->reset();
    reader->setFilename(file);
    // The file info is read first: the sizes asked for after it are used only when it gave no
    // error text.
    if (!reader->getFileInfo().isEmpty() || !colors.resize(reader->getWidth(), reader->getHeight()))
        return false;
    const bool withAlpha = reader->isAlphaEnabled();
    if (withAlpha && !alpha.resize(reader->getWidth(), reader->getHeight()))
        return false;
    return reader->loadImage(&colors, withAlpha ? &alpha : nullptr).isEmpty();
}

} // namespace

TFontManager::TFontManager(const QString& fontsFolder) : FFontsFolder(fontsFolder) {}

// Defined here because destroying the font pointers needs the complete TBitmapFont, which the
// header only forward-declares.
TFontManager::~TFontManager() = default;

bool TFontManager::loadSystemFont()
{
    FSystemFont = loadFont(FFontsFolder, QDir(FFontsFolder).filePath(SystemFontFile));
    return FSystemFont != nullptr;
}

std::unique_ptr<TBitmapFont> TFontManager::loadFont(const QString& fontDirectory, const QString& completeFileName)
{
    TFrame colors;
    TFrame alpha;
    if (!ReadImage(completeFileName, colors, alpha))
        return nullptr;
    // With the folder "fonts", "fonts/small/a.bmp" gets the name "small/a.bmp".
    const QString name = QDir(fontDirectory).relativeFilePath(completeFileName);
    // A width of 0 means ReadImage never sized the alpha frame, so the font is built without one.
    return std::make_unique<TBitmapFont>(name, colors, alpha.width() > 0 ? &alpha : nullptr);
}

void TFontManager::readFontFiles()
{
    FFontList.clear();
    QStringList files;
    QDirIterator walk(FFontsFolder, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext())
        files << walk.next();
    // The directory walk promises no order; sorting by path keeps the list the same between runs.
    files.sort();
    for (const QString& file : files) {
        if (QFileInfo(file).fileName().contains(QLatin1String(".alpha.")))
            continue;
        if (std::unique_ptr<TBitmapFont> font = loadFont(FFontsFolder, file)) {
            FFontList.push_back(std::move(font));
            FFontsLoaded = true;
        }
    }
}

bool InitializeFontManager(const QString& fontsFolder)
{
    GFontManager = std::make_unique<TFontManager>(fontsFolder);
    return GFontManager->loadSystemFont();
}

void FinalizeFontManager()
{
    GFontManager.reset();
}

TFontManager* FontManager()
{
    return GFontManager.get();
}
