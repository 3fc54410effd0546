/*
 * Loads plug-in libraries with dlopen, binds their exported functions by name and sorts the usable
 * ones into image and animation accessors. LoadFileIoPlugins walks the folder, lets create() bind
 * each library, then calls its initialize before an adapter takes over the plug-in object. A
 * library that drops out on the way is unloaded with its object, and the walk goes on with the
 * next file. Progress from the libraries runs through one shared id, which finishProcessing()
 * closes.
 */
#include "fileformats/graphics_file_io_plugin.h"

#include <QDir>

#include <dlfcn.h>

#include "core/language.h"
#include "core/progress.h"
#include "fileformats/animation_file_accessor.h"
#include "fileformats/file_io_plugin_adapters.h"
#include "fileformats/image_file_accessor.h"

namespace {

// The id is created on the first call and kept in a static, so every plug-in reports into the same
// progress job.
int32_t PluginProgressId()
{
    static const int32_t id = CreateProgressId();
    return id;
}

// The library receives this as a bare function pointer without a context argument, so it cannot
// tell which plug-in is calling.
void PluginProgress(int32_t percent)
{
    ReportProgress(PluginProgressId(), percent);
}

const QString LineBreak = QStringLiteral("\r\n");

} // namespace

TGraphicsFileIoPlugin::~TGraphicsFileIoPlugin()
{
    // The object exists before the library is loaded, so the handle is still null when dlopen
    // failed in create().
    if (FDllHandle != nullptr)
        dlclose(FDllHandle);
}

std::unique_ptr<TGraphicsFileIoPlugin> TGraphicsFileIoPlugin::create(const QString& dllPath, QString& error)
{
    error.clear();
    std::unique_ptr<TGraphicsFileIoPlugin> plugin(new TGraphicsFileIoPlugin(dllPath));
    // RTLD_NOW makes a library with unresolved functions fail here instead of in a later call.
    // RTLD_LOCAL keeps its symbols out of the lookup of libraries loaded afterwards, which matters
    // because all plug-ins export the same names.
    plugin->FDllHandle = dlopen(QFile::encodeName(dllPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (plugin->FDllHandle == nullptr) {
        error = QStringLiteral("Can not load library");
        return nullptr;
    }
    bool complete = true;
    // Casts each address to the type of the member it fills. One missing export turns complete to
    // false for good, though the remaining names are still looked up.
    auto resolve = [&](auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(plugin->FDllHandle, name));
        complete = complete && entry != nullptr;
    };
    resolve(plugin->dllFinishProcessing, "finishProcessing");
    resolve(plugin->dllInitialize, "initialize");
    resolve(plugin->dllSetProgressCallback, "setProgressCallback");
    resolve(plugin->dllGetErrorMessage, "getErrorMessage");
    resolve(plugin->dllGetFileTypeId, "getFileTypeId");
    resolve(plugin->dllIsReadSupported, "isReadSupported");
    resolve(plugin->dllIsWriteSupported, "isWriteSupported");
    resolve(plugin->dllIsWriteTrueColorSupported, "isWriteTrueColorSupported");
    resolve(plugin->dllGetFileBoxDescription, "getFileBoxDescription");
    resolve(plugin->dllGetFileExtension, "getFileExtension");
    resolve(plugin->dllSetFilename, "setFilename");
    resolve(plugin->dllCanHandle, "canHandle");
    resolve(plugin->dllLoadBasicData, "loadBasicData");
    resolve(plugin->dllGetWidth, "getWidth");
    resolve(plugin->dllGetHeight, "getHeight");
    resolve(plugin->dllGetImageCount, "getImageCount");
    resolve(plugin->dllCanExtractPalette, "canExtractPalette");
    resolve(plugin->dllGetRgbPalette, "getRgbPalette");
    resolve(plugin->dllGetTransparentColor, "getTransparentColor");
    resolve(plugin->dllIsAlphaEnabled, "isAlphaEnabled");
    resolve(plugin->dllLoadNextImage, "loadNextImage");
    resolve(plugin->dllBeginWrite, "beginWrite");
    resolve(plugin->dllWriteNextImage, "writeNextImage");
    if (!complete) {
        error = QStringLiteral("Invalid plugin dll");
        return nullptr; // unloads the library
    }
    // Set once all exports are known to exist and before the caller runs initialize, so progress
    // can be reported from that call on.
    plugin->dllSetProgressCallback(PluginProgress);
    return plugin;
}

QString TGraphicsFileIoPlugin::getErrorMessage() const
{
    return fromWide(dllGetErrorMessage());
}

bool TGraphicsFileIoPlugin::hasErrorMessage() const
{
    const uint16_t* message = dllGetErrorMessage();
    return message != nullptr && message[0] != 0;
}

void TGraphicsFileIoPlugin::finishProcessing()
{
    dllFinishProcessing();
    // Must follow the library call, or a percentage reported from inside it would arrive after the
    // end mark.
    ReportProgress(PluginProgressId(), -1);
}

QString TGraphicsFileIoPlugin::fromWide(const uint16_t* text)
{
    // No length is passed, so the text has to end with a zero unit. The characters are copied into
    // the QString.
    return text == nullptr ? QString() : QString::fromUtf16(reinterpret_cast<const char16_t*>(text));
}

std::u16string TGraphicsFileIoPlugin::toWide(const QString& text)
{
    return text.toStdU16String();
}

QString LoadFileIoPlugins(const QString& folder, std::vector<std::unique_ptr<TImageFileAccessor>>& imageAccessors,
                          std::vector<std::unique_ptr<TAnimationFileAccessor>>& animationAccessors)
{
    QString errors;
    if (folder.isEmpty())
        return errors;
    const QDir directory(folder);
    const QStringList names = directory.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
    // Kept in a variable for the whole loop because each initialize call gets a pointer into its
    // bytes.
    const QByteArray language = LanguageName().toLocal8Bit();
    for (const QString& name : names) {
        const QString path = directory.absoluteFilePath(name);
        QString error;
        std::unique_ptr<TGraphicsFileIoPlugin> plugin = TGraphicsFileIoPlugin::create(path, error);
        if (!plugin) {
            errors += error + QStringLiteral("(") + path + QStringLiteral(")") + LineBreak;
            continue;
        }
        uint16_t version = 65535;
        uint8_t isAnimation = 0;
        if (plugin->dllInitialize(language.constData(), &version, &isAnimation) == 0) {
            // A refusal without a message still names the library.
            const QString message = plugin->getErrorMessage();
            // The message is already a QString of its own here, so it stays valid when the
            // continue destroys the plug-in and unloads the library.
            errors += (message.isEmpty() ? QStringLiteral("Invalid plugin dll") : message) + QStringLiteral("(")
                      + path + QStringLiteral(")") + LineBreak;
            continue;
        }
        if (version > 1)
            continue;
        // The adapter takes ownership, which keeps the library loaded beyond this iteration. A
        // library that leaves isAnimation unwritten counts as an image plug-in, since it starts at
        // 0.
        if (isAnimation != 0)
            animationAccessors.push_back(std::make_unique<TAnimationFileIoPlugin>(std::move(plugin)));
        else
            imageAccessors.push_back(std::make_unique<TImageFileIoPlugin>(std::move(plugin)));
    }
    return errors;
}
