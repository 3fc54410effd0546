/*
 * Lets the tile export write through the registered file accessors by wrapping them in the
 * export's own writer interfaces. A lookup finds the accessor in the registry and returns a
 * wrapper that is made once per accessor and kept in FImageWriters or FMapWriters. The caller gets
 * a plain pointer and must not delete it or use it after this object is gone. Standard exceptions
 * thrown while writing are caught here and become error texts.
 */
#include "fileformats/tile_export_file_accessors.h"

#include <exception>

#include "core/text_table.h"
#include "fileformats/accessor_support.h"
#include "fileformats/file_accessor_manager.h"
#include "fileformats/image_file_accessor.h"
#include "fileformats/tile_map_file_accessor.h"
#include "model/image/frame.h"

namespace {

QString WriteErrorText(const QString& fileName)
{
    return GetText(QStringLiteral("STRING_CONST.001F")) + QStringLiteral("\r\n") + fileName;
}

// Holds only a reference, so the accessor must outlive it. The file name and transparent colour
// are stored in the accessor itself, not in the wrapper.
class TImageAccessorWriter : public ITileExportImageWriter
{
public:
    explicit TImageAccessorWriter(TImageFileAccessor& accessor) : FAccessor(accessor) {}

    QString getFileTypeId() const override { return FAccessor.getFileTypeId(); }
    QString getFileExtension() const override { return FAccessor.getFileExtension(); }
    void setFilename(const QString& fileName) override { FAccessor.setFilename(fileName); }
    void setTransparentColor(int32_t transparentColor) override { FAccessor.setTransparentColor(transparentColor); }
    TFilesToWrite sideFilesWritten(bool withAlpha) override
    {
        // The accessor lists what it would write, its main file included. That name is taken out
        // to leave the side files, so setFilename has to come first.
        TFilesToWrite files = FilesToWrite(FAccessor.getFilesWritten(QString(), withAlpha));
        files.named.removeAll(FAccessor.getFileName());
        return files;
    }

    QString writeImage(const TFrame& colorFrame, const TFrame* alphaFrame) override
    {
        try {
            // The accessor takes frames it may touch; the export's stay as they are.
            TFrame color(colorFrame);
            // Without an alpha frame the accessor receives a null pointer rather than an empty
            // frame.
            std::unique_ptr<TFrame> alpha = alphaFrame != nullptr ? std::make_unique<TFrame>(*alphaFrame) : nullptr;
            return FAccessor.writeImage(&color, alpha.get(), QString());
        } catch (const std::exception& exception) {
            const QString message = QString::fromLocal8Bit(exception.what());
            // An exception without a text gets the general write error, so a caught failure does
            // not come back as an empty string.
            return message.isEmpty() ? WriteErrorText(FAccessor.getFileName()) : message;
        }
    }

private:
    TImageFileAccessor& FAccessor;
};

class TMapAccessorWriter : public ITileExportMapWriter
{
public:
    explicit TMapAccessorWriter(TTileMapFileAccessor& accessor) : FAccessor(accessor) {}

    QString getFileExtension() const override { return FAccessor.getFileExtension(); }
    bool requiresLibrary() const override
    {
        return FAccessor.options().contains(TTileMapFileAccessor::tmfaRequiresLibrary);
    }
    bool supportsLayers() const override
    {
        return FAccessor.options().contains(TTileMapFileAccessor::tmfaSupportsLayers);
    }
    void setTileLibrary(std::shared_ptr<ITileLibrary> library) override
    {
        FAccessor.setTileLibrary(std::move(library));
    }
    bool saveToFile(const QString& fileName, const TTileMap& map) override
    {
        return guarded(fileName, [&] { return FAccessor.saveToFile(fileName, map); });
    }
    bool saveToFile(const QString& fileName, const QList<TTileMap*>& maps) override
    {
        return guarded(fileName, [&] { return FAccessor.saveToFile(fileName, maps); });
    }
    // A text from the last guarded write comes first. After a success FCaught is empty, and the
    // accessor's own text is passed on.
    QString lastError() const override { return FCaught.isEmpty() ? FAccessor.lastError() : FCaught; }

private:
    // A write that throws fails with the exception's message; one that fails
    // without a text gets the general write error, so that the export never
    // reports a failure as success.
    template <typename TWrite>
    bool guarded(const QString& fileName, TWrite write)
    {
        // Clears the text of an earlier failure, which lastError would otherwise still report
        // after a successful write.
        FCaught.clear();
        bool written = false;
        try {
            written = write();
        } catch (const std::exception& exception) {
            FCaught = QString::fromLocal8Bit(exception.what());
        }
        // Also reached when an exception had an empty message. The order is exception text, then
        // accessor text, then the general error with the file name.
        if (!written && FCaught.isEmpty())
            FCaught = FAccessor.lastError().isEmpty() ? WriteErrorText(fileName) : FAccessor.lastError();
        return written;
    }

    TTileMapFileAccessor& FAccessor;
    QString FCaught;
};

} // namespace

TTileExportFileAccessors::TTileExportFileAccessors(const TFileAccessorManager& registry,
                                                   TTileCodeWriter saveTileCodes)
    : FRegistry(registry), FSaveTileCodes(std::move(saveTileCodes))
{
}

TTileExportFileAccessors::~TTileExportFileAccessors() = default;

ITileExportImageWriter* TTileExportFileAccessors::getImageFileAccessor(const QString& fileTypeId)
{
    TImageFileAccessor* accessor = FRegistry.getImageFileAccessor(fileTypeId, false, true);
    if (accessor == nullptr)
        return nullptr;
    // The accessor is shared, so it is put back to its starting state on each lookup, even when
    // its wrapper already exists. Ask for the writer first and set the file name and colour
    // afterwards.
    accessor->setProject(nullptr);
    accessor->reset();
    // The first lookup adds an empty entry that is filled in place. Type ids that lead to the same
    // accessor share one writer, and the writer keeps its address when the map grows.
    std::unique_ptr<ITileExportImageWriter>& writer = FImageWriters[accessor];
    if (!writer)
        writer = std::make_unique<TImageAccessorWriter>(*accessor);
    return writer.get();
}

ITileExportMapWriter* TTileExportFileAccessors::getTileMapFileAccessor(const QString& fileTypeId)
{
    TTileMapFileAccessor* accessor = FRegistry.getTileMapFileAccessor(fileTypeId);
    if (accessor == nullptr)
        return nullptr;
    // Kept per accessor like the image writers, but without a reset: a tile library set through
    // the writer is not cleared here.
    std::unique_ptr<ITileExportMapWriter>& writer = FMapWriters[accessor];
    if (!writer)
        writer = std::make_unique<TMapAccessorWriter>(*accessor);
    return writer.get();
}

QString TTileExportFileAccessors::saveTileCodes(const QString& fileName, ITileLibrary& tiles)
{
    // The tile code writer is optional. Without one the call reports a write error for the file,
    // and calling the empty function is avoided.
    if (!FSaveTileCodes)
        return WriteErrorText(fileName);
    try {
        return FSaveTileCodes(fileName, tiles);
    } catch (const std::exception& exception) {
        return QString::fromLocal8Bit(exception.what());
    }
}
