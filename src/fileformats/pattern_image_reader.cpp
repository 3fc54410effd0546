/*
 * Connects halftone patterns to the image accessors of the registry. For each file the installed
 * lookup asks the registry for a matching accessor, binds the shared adapter to it and returns the
 * adapter, which forwards every question.
 */
#include "fileformats/pattern_image_reader.h"

#include "fileformats/file_accessor_manager.h"
#include "fileformats/image_file_accessor.h"
#include "model/image/frame.h"
#include "model/imaging/halftone_pattern.h"

#include <memory>

namespace {

// Hands the pattern's questions to one image accessor of the registry.
class TAccessorPatternReader : public IPatternImageReader
{
public:
    // Must come before any other call, because the forwarding methods use the pointer unchecked.
    void bind(TImageFileAccessor* accessor) { FAccessor = accessor; }

    void reset() override { FAccessor->reset(); }
    void setFilename(const QString& fileName) override { FAccessor->setFilename(fileName); }
    QString getFileInfo() override { return FAccessor->getFileInfo(); }
    int32_t getWidth() const override { return FAccessor->getWidth(); }
    int32_t getHeight() const override { return FAccessor->getHeight(); }
    QString loadImage(TFrame& colorFrame) override { return FAccessor->loadImage(&colorFrame, nullptr); }

private:
    // Not owned; the adapter never deletes an accessor.
    TImageFileAccessor* FAccessor = nullptr;
};

} // namespace

void InstallPatternImageReader(TFileAccessorManager* registry)
{
    if (!registry) {
        TManagedHalftonePattern::setImageReaderLookup({});
        return;
    }
    // One reader serves every lookup: patterns load one at a time, on the UI thread.
    auto reader = std::make_shared<TAccessorPatternReader>();
    // The lambda's shared pointer keeps the reader alive while the lookup is installed. The
    // registry is held as a plain pointer, so the lookup must be removed with a null call before
    // the registry is destroyed.
    TManagedHalftonePattern::setImageReaderLookup(
        [registry, reader](const QString& fileName, QString& errorText) -> IPatternImageReader* {
            TImageFileAccessor* accessor = registry->getMatchingImageFileAccessor(fileName, errorText);
            if (!accessor)
                return nullptr;
            // Rebinding redirects the reader returned by earlier lookups too, so a caller must
            // finish with one file before looking up the next.
            reader->bind(accessor);
            return reader.get();
        });
}
