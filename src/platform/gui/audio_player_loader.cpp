#include "platform/gui/audio_player_loader.h"

#include "platform/gui/audio_player.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

QString AudioLibraryFileName()
{
    return QStringLiteral("libtessary_audio.so");
}

std::unique_ptr<IAudioPlayer> LoadAudioPlayer(const QString& folder)
{
    const QString from = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    // The full path keeps the loader from searching anywhere but the folder.
    QLibrary library(QDir(from).absoluteFilePath(AudioLibraryFileName()));
    if (!library.load())
        return nullptr;
    using TCreate = IAudioPlayer* (*)();
    const auto create = reinterpret_cast<TCreate>(library.resolve("TessaryCreateAudioPlayer"));
    if (create == nullptr) {
        library.unload();
        return nullptr;
    }
    // The QLibrary object goes; the library stays loaded, as the player needs it.
    return std::unique_ptr<IAudioPlayer>(create());
}
