#pragma once

#include "libs/pngio/pngio.h"

#include <QLibrary>
#include <QString>

#include <memory>

// Outcome of binding the PNG codec library; the file accessors turn the two
// failures into their own error texts.
enum TPngioBindingResult
{
    pbrBound,
    pbrLibraryNotFound,   // the library could not be loaded
    pbrEntryPointMissing, // loaded, but an entry point is absent
};

// Which entry points an instance needs: the indexed accessor reads and writes
// indexed files, the true-colour accessor only writes.
enum TPngioEntrySet
{
    pesIndexed,   // PNGGetInfo, PNGLoadImage, PNGWriteImage
    pesTrueColor, // PNGWriteImage24, PNGWriteImageTrueColor
};

using TPNGGetInfo = decltype(&::PNGGetInfo);
using TPNGLoadImage = decltype(&::PNGLoadImage);
using TPNGWriteImage = decltype(&::PNGWriteImage);
using TPNGWriteImage24 = decltype(&::PNGWriteImage24);
using TPNGWriteImageTrueColor = decltype(&::PNGWriteImageTrueColor);

// One binding of the PNG codec library, loaded from the program folder on the
// first bind(). A failed bind leaves nothing loaded and is retried by the next
// call; once bound, the library stays loaded until exit.
class TPngioLibrary
{
public:
    // folder: where the library lies; empty for the program folder.
    explicit TPngioLibrary(TPngioEntrySet entrySet, const QString& folder = QString());
    ~TPngioLibrary();
    TPngioLibrary(const TPngioLibrary&) = delete;
    TPngioLibrary& operator=(const TPngioLibrary&) = delete;

    TPngioBindingResult bind();
    bool isBound() const { return FInitialized; }

    // File name of the library inside the folder.
    static QString libraryFileName();

    // Bound entry points of the instance's set; null otherwise.
    TPNGGetInfo PNGGetInfo = nullptr;
    TPNGLoadImage PNGLoadImage = nullptr;
    TPNGWriteImage PNGWriteImage = nullptr;
    TPNGWriteImage24 PNGWriteImage24 = nullptr;
    TPNGWriteImageTrueColor PNGWriteImageTrueColor = nullptr;

private:
    void clearEntryPoints();

    TPngioEntrySet FEntrySet;
    QString FFolder;
    std::unique_ptr<QLibrary> FPNGDllHandle;
    bool FInitialized = false;
};
