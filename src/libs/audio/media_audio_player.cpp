#include "libs/audio/media_audio_player.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace {

// Qt picks its media back-end when the first media object is made. The
// GStreamer one crashes there when GStreamer's plug-in packages are missing;
// the FFmpeg one needs nothing beyond Qt's own package. A choice made in the
// environment stands.
bool ChooseMediaBackend()
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    return true;
}

} // namespace

TMediaAudioPlayer::TMediaAudioPlayer()
    : FAudioOutput((ChooseMediaBackend(), std::make_unique<QAudioOutput>())),
      FPlayer(std::make_unique<QMediaPlayer>())
{
    FPlayer->setAudioOutput(FAudioOutput.get());
}

TMediaAudioPlayer::~TMediaAudioPlayer()
{
    // The player lets go of the output before the output goes.
    FPlayer->stop();
    FPlayer.reset();
}

bool TMediaAudioPlayer::prepare(const QString& filePath)
{
    FPlayer->stop();
    if (!QFileInfo(filePath).isFile()) {
        FPlayer->setSource(QUrl());
        return false;
    }
    FPlayer->setSource(QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath()));
    // Pausing loads the media and keeps it at the start, so a later play starts at once.
    FPlayer->pause();
    return FPlayer->error() == QMediaPlayer::NoError;
}

void TMediaAudioPlayer::play()
{
    if (!FPlayer->source().isEmpty())
        FPlayer->play();
}

void TMediaAudioPlayer::pause()
{
    FPlayer->pause();
}

void TMediaAudioPlayer::rewind()
{
    FPlayer->pause();
    FPlayer->setPosition(0);
}

void TMediaAudioPlayer::stop()
{
    FPlayer->stop();
}

bool TMediaAudioPlayer::isPlaying() const
{
    return FPlayer->playbackState() == QMediaPlayer::PlayingState;
}
