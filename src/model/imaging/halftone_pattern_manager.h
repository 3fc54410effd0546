#pragma once

// The program's list of the halftone patterns of one folder: every image file
// directly in it that a reader accepts, sorted by file name, each with the
// eight level scales kept in the folder's ".ts_patterns". Patterns load their
// image on first use.

#include "core/preferences.h"
#include "model/imaging/halftone_pattern.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class THalftonePatternManager : public IHalftonePatternCatalog
{
public:
    static constexpr const char* SettingsFileName = ".ts_patterns";
    static constexpr const char* DefaultPatternName = "Ordered Dither (Bayer 8x8).png";

    THalftonePatternManager() = default;
    THalftonePatternManager(const THalftonePatternManager&) = delete;
    THalftonePatternManager& operator=(const THalftonePatternManager&) = delete;

    // Saves the scales of the current folder, then reads the folder's patterns
    // and their scales. An empty argument reloads the current folder; a folder
    // that does not exist leaves everything as it is.
    void loadPatterns(const QString& folder) override;
    QString defaultPatternFile() const override;
    bool hasPattern(const QString& fileName) const override;
    // The paint-mode pattern takes over the named pattern's file and scales.
    void takeOverPaintModePattern(const QString& fileName) override;

    // File names compare without regard to case; null when none matches.
    TManagedHalftonePattern* getPatternByFileName(const QString& fileName) const;
    // By file name without folder, case-sensitive (upper case first).
    void sort();
    // Writes ".ts_patterns" of the current folder; false when it could not.
    bool saveSettings() const;
    // Copies the scales of a pattern to the listed pattern of the same file.
    void updateSettings(const TManagedHalftonePattern& pattern);

    // The pattern the paint modes draw with; the manager does not own it.
    void setPaintModePattern(TManagedHalftonePattern* pattern) { FPaintModePattern = pattern; }

    const QString& folder() const { return FFolder; }
    int32_t count() const { return static_cast<int32_t>(FPatterns.size()); }
    TManagedHalftonePattern* pattern(int32_t index) const { return FPatterns.at(static_cast<size_t>(index)).get(); }
    // Counts the reloads, so that a list shown elsewhere knows to refill.
    int32_t folderUpdateCounter() const { return FFolderUpdateCounter; }

    // "pattern." + the file name without folder, "=" made "_", + ".scales".
    static QString settingsKey(const QString& fileName);

private:
    void readSettings();

    QString FFolder;
    std::vector<std::unique_ptr<TManagedHalftonePattern>> FPatterns;
    int32_t FFolderUpdateCounter = 0;
    TManagedHalftonePattern* FPaintModePattern = nullptr;
};

// "Ordered Dither (Bayer 8x8).png" in the patterns folder.
QString GetDefaultHalftonePatternFile();

// The program's manager: null outside start-up and shut-down.
THalftonePatternManager* HalftonePatternManager();
void SetHalftonePatternManager(THalftonePatternManager* manager);
