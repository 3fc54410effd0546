#include "platform/pngio_binding.h"

#include "platform/known_folders.h"

#include <QDir>

TPngioLibrary::TPngioLibrary(TPngioEntrySet entrySet, const QString& folder)
    : FEntrySet(entrySet), FFolder(folder)
{
}

// A bound library stays loaded until exit: several bindings share it, and
// the entry points of one must stay valid whenever another goes.
TPngioLibrary::~TPngioLibrary() = default;

QString TPngioLibrary::libraryFileName()
{
    return QStringLiteral("libtessary_pngio.so");
}

void TPngioLibrary::clearEntryPoints()
{
    PNGGetInfo = nullptr;
    PNGLoadImage = nullptr;
    PNGWriteImage = nullptr;
    PNGWriteImage24 = nullptr;
    PNGWriteImageTrueColor = nullptr;
}

TPngioBindingResult TPngioLibrary::bind()
{
    if (FInitialized)
        return pbrBound;
    const QString folder = FFolder.isEmpty() ? SystemProgramFolder() : FFolder;
    // The full path keeps the loader from searching anywhere but the folder.
    auto library = std::make_unique<QLibrary>(QDir(folder).absoluteFilePath(libraryFileName()));
    if (!library->load())
        return pbrLibraryNotFound;

    bool complete = true;
    auto resolve = [&](auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(library->resolve(name));
        complete = complete && entry != nullptr;
    };
    if (FEntrySet == pesIndexed) {
        resolve(PNGWriteImage, "PNGWriteImage");
        resolve(PNGGetInfo, "PNGGetInfo");
        resolve(PNGLoadImage, "PNGLoadImage");
    } else {
        resolve(PNGWriteImage24, "PNGWriteImage24");
        resolve(PNGWriteImageTrueColor, "PNGWriteImageTrueColor");
    }
    if (!complete) {
        clearEntryPoints();
        library->unload();
        return pbrEntryPointMissing;
    }
    FPNGDllHandle = std::move(library);
    FInitialized = true;
    return pbrBound;
}
