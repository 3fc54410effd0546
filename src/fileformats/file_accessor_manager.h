#pragma once

// TFileAccessorManager: the one registry of file formats. It makes one
// accessor per built-in format and per accepted file-IO plug-in, owns them,
// keeps each kind sorted by its dialog description, builds the lists of
// readers, writers and appendable formats with their file-dialog filters,
// finds an accessor by type id, extension or file content, and caches the
// format lists the single-image export asks for.
//
// Type ids and extensions are compared exactly; the first match in list
// order wins. The lists and filters do not change after construction; only
// the cache of getMatchingImageAccessors grows. UI thread only.

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "fileformats/image_file_accessor.h"

class TFrame;
class TAnimationFileAccessor;
class TAnimationFileIoPlugin;
class TImageFileIoPlugin;
class TPaletteFileAccessor;
class TTileMapFileAccessor;

struct TFileAccessorManagerOptions
{
    // Where the file-IO plug-ins lie; empty for none.
    QString pluginFolder;
    // Where the PNG codec library lies; empty for the program folder.
    QString pngioFolder;
};

class TFileAccessorManager
{
public:
    using TImageList = std::vector<TImageFileAccessor*>;
    using TAnimationList = std::vector<TAnimationFileAccessor*>;

    explicit TFileAccessorManager(const TFileAccessorManagerOptions& options = {});
    ~TFileAccessorManager();
    TFileAccessorManager(const TFileAccessorManager&) = delete;
    TFileAccessorManager& operator=(const TFileAccessorManager&) = delete;

    // --- Images -----------------------------------------------------------------------------

    TImageFileAccessor* getImageFileAccessor(const QString& typeId, bool readRequired, bool writeRequired) const;
    // Throws std::out_of_range outside the list.
    TImageFileAccessor* getImageFileAccessor(int32_t index) const;
    int32_t getImageFileAccessorCount() const;
    TImageFileAccessor* getImageFileAccessorByExtension(const QString& extension, bool readRequired,
                                                        bool writeRequired) const;
    int32_t getImageFileWriteAccessorIndex(const QString& typeId) const;
    TImageFileAccessor* getImageFileReadAccessor(const QString& fileName, QString& error) const;
    bool isImageFile(const QString& typeId) const;
    TImageFileAccessor* getMatchingImageFileAccessor(const QString& fileName, QString& error);

    // --- Animations ---------------------------------------------------------------------------

    TAnimationFileAccessor* getAnimationFileAccessor(const QString& typeId, bool readRequired,
                                                     bool writeRequired) const;
    TAnimationFileAccessor* getAnimationFileAccessor(int32_t index) const;
    int32_t getAnimationFileAccessorCount() const;
    TAnimationFileAccessor* getAnimationFileAccessorByExtension(const QString& extension, bool readRequired,
                                                                bool writeRequired) const;
    int32_t getAnimationFileWriteAccessorIndex(const QString& typeId) const;
    TAnimationFileAccessor* getAnimationFileReadAccessor(const QString& fileName, bool allowImageToAnimConversion,
                                                         QString& error) const;
    bool isAnimationFile(const QString& typeId) const;
    TAnimationFileAccessor* getMatchingAnimationFileAccessor(const QString& fileName, bool forceAnimationFile,
                                                             QString& error);

    // --- Tile maps and palettes ------------------------------------------------------------------

    int32_t getTileMapFileAccessorCount() const;
    TTileMapFileAccessor* getTileMapFileAccessor(int32_t index) const;
    TTileMapFileAccessor* getTileMapFileAccessor(const QString& typeId) const;
    int32_t getPaletteFileAccessorCount() const;
    TPaletteFileAccessor* getPaletteFileAccessor(int32_t index) const;
    TPaletteFileAccessor* getPaletteFileAccessor(const QString& typeId) const;
    TPaletteFileAccessor* getMatchingPaletteFileAccessor(const QString& fileName, QString& error);

    // --- Filters and usage lists ------------------------------------------------------------------

    static int32_t getImageFilterIndex(const TImageList& accessors, const QString& typeId);
    static int32_t getAnimationFilterIndex(const TAnimationList& accessors, const QString& typeId);
    static int32_t getPaletteFilterIndex(const std::vector<TPaletteFileAccessor*>& accessors, const QString& typeId);
    // Writable formats sharing a usage with the set (any, for an empty set),
    // readable and writable as required; cached by the arguments.
    const TImageList& getMatchingImageAccessors(TImageFileUsage usages, bool readRequired, bool writeRequired);
    QString getMatchingImageAccessorsFilter(TImageFileUsage usages, bool readRequired, bool writeRequired);
    static QString getImageFilter(const TImageList& accessors, bool addAllKnownTypes);

    // Finds the image accessor by content and loads the file into the frames,
    // creating and sizing them as needed (the alpha frame only when the file
    // has alpha). An error text; "The selected File can not be loaded as
    // Image." when no image format recognises the file.
    QString loadImageFile(const QString& fileName, std::unique_ptr<TFrame>& colorFrame,
                          std::unique_ptr<TFrame>& alphaFrame);

    // The type id of a file found by content (empty when none; error only for
    // a file that cannot be read). Public for the tests and the open commands.
    QString detectFileTypeId(const QString& fileName, bool skipAnimationProbe, bool forceAnimationFile,
                             QString& error);
    QString detectPaletteFileTypeId(const QString& fileName, QString& error);

    // --- Lists and filters -----------------------------------------------------------------------

    const TImageList& imageFileAccessors() const { return FImageFileAccessorRefs; }
    const TImageList& imageReadFileAccessors() const { return FImageReadFileAccessors; }
    const QString& imageReadFileFilter() const { return FImageReadFileFilter; }
    const TImageList& imageWriteFileAccessors() const { return FImageWriteFileAccessors; }
    const QString& imageWriteFileFilter() const { return FImageWriteFileFilter; }
    const TAnimationList& animationFileAccessors() const { return FAnimationFileAccessorRefs; }
    const TAnimationList& animationReadFileAccessors() const { return FAnimationReadFileAccessors; }
    const QString& animationReadFileFilter() const { return FAnimationReadFileFilter; }
    const TAnimationList& animationAppendFileAccessors() const { return FAnimationAppendFileAccessors; }
    const QString& animationAppendFileFilter() const { return FAnimationAppendFileFilter; }
    const TAnimationList& animationWriteFileAccessors() const { return FAnimationWriteFileAccessors; }
    const QString& animationWriteFileFilter() const { return FAnimationWriteFileFilter; }
    const std::vector<TTileMapFileAccessor*>& tileMapFileAccessors() const { return FTileMapFileAccessorRefs; }
    const QString& tileMapFileFilter() const { return FTileMapFileFilter; }
    const TImageList& tileLibraryReadFileAccessors() const { return FTileLibraryReadFileAccessors; }
    const QString& tileLibraryReadFileFilter() const { return FTileLibraryReadFileFilter; }
    const TImageList& tileLibraryWriteFileAccessors() const { return FTileLibraryWriteFileAccessors; }
    const QString& tileLibraryWriteFileFilter() const { return FTileLibraryWriteFileFilter; }
    const std::vector<TPaletteFileAccessor*>& paletteFileAccessors() const { return FPaletteFileAccessorRefs; }
    const QString& paletteFileFilter() const { return FPaletteFileFilter; }

    // The failures collected while the plug-ins were loaded (also sent as one
    // error notification).
    const QString& pluginErrors() const { return FPluginErrors; }

private:
    void registerImageAccessors();
    void registerAnimationAccessors();
    void registerPluginAccessors();
    void registerTileMapAccessors();
    void registerPaletteAccessors();
    void sortAccessors();
    void buildAccessorLists();
    static QString getUsageCacheKey(TImageFileUsage usages, bool readRequired, bool writeRequired);

    TFileAccessorManagerOptions FOptions;
    std::vector<std::unique_ptr<TImageFileAccessor>> FImageFileAccessors;
    TImageList FImageFileAccessorRefs;
    TImageList FImageReadFileAccessors;
    QString FImageReadFileFilter;
    TImageList FImageWriteFileAccessors;
    QString FImageWriteFileFilter;
    std::vector<std::unique_ptr<TAnimationFileAccessor>> FAnimationFileAccessors;
    TAnimationList FAnimationFileAccessorRefs;
    TAnimationList FAnimationReadFileAccessors;
    QString FAnimationReadFileFilter;
    TAnimationList FAnimationAppendFileAccessors;
    QString FAnimationAppendFileFilter;
    TAnimationList FAnimationWriteFileAccessors;
    QString FAnimationWriteFileFilter;
    std::vector<std::unique_ptr<TTileMapFileAccessor>> FTileMapFileAccessors;
    std::vector<TTileMapFileAccessor*> FTileMapFileAccessorRefs;
    QString FTileMapFileFilter;
    TImageList FTileLibraryReadFileAccessors;
    QString FTileLibraryReadFileFilter;
    TImageList FTileLibraryWriteFileAccessors;
    QString FTileLibraryWriteFileFilter;
    std::vector<std::unique_ptr<TPaletteFileAccessor>> FPaletteFileAccessors;
    std::vector<TPaletteFileAccessor*> FPaletteFileAccessorRefs;
    QString FPaletteFileFilter;
    std::map<QString, TImageList> FCachedImageFileAccessors;
    std::map<QString, QString> FCachedImageFileAccessorFilters;
    // Plug-in adapters, in list order, for the content tests of detection.
    std::vector<TImageFileIoPlugin*> FImagePlugins;
    std::vector<TAnimationFileIoPlugin*> FAnimationPlugins;
    QString FPluginErrors;
};

// The program's registry: null before CreateFileAccessorManager and after
// FreeFileAccessorManager.
TFileAccessorManager* FileAccessorManager();
void CreateFileAccessorManager(const TFileAccessorManagerOptions& options);
void FreeFileAccessorManager();
