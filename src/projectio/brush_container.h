#pragma once

// TBrushContainer: a list of stored brushes with a thumbnail each, at most
// 255 slots; slot 0 is always the empty slot that `clear` makes. There is one
// global container and one per project, which the project file embeds.
//
// The file is a chunk file: "BRCN" with four zero bytes, then per stored
// brush "BCI2" (14-byte header + PNG) and "BCIA" (alpha PNG) for still
// brushes, or "BCA3" (18-byte header + FLC) and "BCAA" (alpha FLC) for
// animated ones. The older "BCIM", "BCAN" and "BCA2" are read too; other
// chunks where a brush is expected are skipped by their length.
//
// Each file operation works in its own private temporary folder. A failed
// save leaves the old file, hasUnsavedChanges and latestFilename as they
// were; a failed load leaves the brushes as they were.

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/pixel_types.h"
#include "core/preference_records.h"
#include "model/project/project_parts.h"
#include "projectio/brush_container_entry.h"

class TBitmapBrush;

inline constexpr int32_t GetBrushContainerSlotCount()
{
    return 255;
}

class TBrushContainer : public IProjectBrushContainer
{
public:
    static constexpr int32_t DefaultThumbnailSize = 60;

    // Display settings from the preferences; one empty slot.
    TBrushContainer();
    ~TBrushContainer() override;
    TBrushContainer(const TBrushContainer&) = delete;
    TBrushContainer& operator=(const TBrushContainer&) = delete;

    bool hasUnsavedChanges() const override { return FUnsavedChanges; }
    void setUnsavedChanges(bool value) { FUnsavedChanges = value; }
    const QString& latestFilename() const { return FLatestFilename; }
    int32_t displayPos() const { return FDisplayPos; }
    void setDisplayPos(int32_t value) { FDisplayPos = value; }
    int32_t thumbnailSize() const { return FThumbnailSize; }
    // A different size resizes and redraws every thumbnail.
    void setThumbnailSize(int32_t value);
    const TBrushContainerPreferences& settings() const { return FSettings; }

    // Only slot 0, empty; the unsaved flag stays.
    void clear();
    int32_t getNumberOfEntries() const { return static_cast<int32_t>(FBrushEntries.size()); }
    // Requires a valid index.
    TBrushContainerEntry* getEntry(int32_t index) const { return FBrushEntries.at(static_cast<size_t>(index)).get(); }
    int32_t indexOf(const TBrushContainerEntry* entry) const;

    // None when the container is full or the copy cannot be made.
    TBrushContainerEntry* addEntry(const TBitmapBrush& brush);
    TBrushContainerEntry* insertBrush(int32_t entryIdx, const TBitmapBrush& brush);
    bool storeBrush(int32_t entryIdx, const TBitmapBrush& brush);
    bool swapBrush(int32_t entryIdx, TBitmapBrush& brush);
    bool getBrush(int32_t entryIdx, TBitmapBrush& brush) const;
    void removeEntry(int32_t index);
    void moveBrush(int32_t sourceIdx, int32_t destIdx);
    void copyBrush(int32_t sourceIdx, int32_t destIdx);
    void updateThumbnails();
    // False when nothing differs; the caller then redraws with updateThumbnails.
    bool updateSettings(const TBrushContainerPreferences& settings, TPixel projectBackgroundColor);

    // Error texts, empty on success.
    QString saveToFile(const QString& filename);
    QString loadFromFile(const QString& filename);

private:
    using TEntries = std::vector<std::unique_ptr<TBrushContainerEntry>>;

    std::unique_ptr<TBrushContainerEntry> makeEntry(bool lastEntry) const;
    TBrushContainerEntry* placeEntry(int32_t index, const TBitmapBrush& brush);
    QString writeFile(const QString& filename, const QString& folder);
    QString readFile(const QString& filename, const QString& folder, TEntries& entries);

    bool FUnsavedChanges = false;
    QString FLatestFilename;
    TEntries FBrushEntries;
    TBrushContainerPreferences FSettings;
    TPixel FProjectBackgroundColor = TPixel::fromDword(0);
    int32_t FDisplayPos = 0;
    int32_t FThumbnailSize = DefaultThumbnailSize;
    int32_t FProgressId;
};

// Gives every project made from now on its own brush container.
void InstallProjectBrushContainers();
void RemoveProjectBrushContainers();

// The global container and the bus handler of brush restores: created at
// start-up (the handler joins the bus, which owns it) and freed at shut-down.
void CreateBrushContainer();
void FreeBrushContainer();
// None outside start-up and shut-down.
TBrushContainer* GlobalBrushContainer();
