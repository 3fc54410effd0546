#pragma once

// TFontManager: the program's bitmap fonts. The system font
// ("system-font.bmp" in the fonts folder) is read at start-up; the other
// images of the fonts folder and its subfolders are read when first asked
// for (an image's ".alpha." companion holds its alpha plane). A font is
// named by its path relative to the fonts folder.

#include <QString>

#include <memory>
#include <vector>

class TBitmapFont;

class TFontManager
{
public:
    explicit TFontManager(const QString& fontsFolder);
    ~TFontManager();
    TFontManager(const TFontManager&) = delete;
    TFontManager& operator=(const TFontManager&) = delete;

    const QString& fontsFolder() const { return FFontsFolder; }
    // None when "system-font.bmp" could not be read.
    const TBitmapFont* systemFont() const { return FSystemFont.get(); }
    bool loadSystemFont();
    // Reads every font image of the folder again; unreadable files are skipped.
    void readFontFiles();
    bool fontsLoaded() const { return FFontsLoaded; }
    const std::vector<std::unique_ptr<TBitmapFont>>& fonts() const { return FFontList; }

    // A font from an image of the folder (with its ".alpha." companion when
    // there is one); none when it cannot be read.
    static std::unique_ptr<TBitmapFont> loadFont(const QString& fontDirectory, const QString& completeFileName);

private:
    QString FFontsFolder;
    std::vector<std::unique_ptr<TBitmapFont>> FFontList;
    bool FFontsLoaded = false;
    std::unique_ptr<TBitmapFont> FSystemFont;
};

// Start-up: makes the program's font manager and reads the system font;
// false when that could not be read (the manager exists all the same).
bool InitializeFontManager(const QString& fontsFolder);
void FinalizeFontManager();
// None outside start-up .. shut-down.
TFontManager* FontManager();
