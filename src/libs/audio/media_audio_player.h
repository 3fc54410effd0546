#pragma once

// The audio track player on Qt Multimedia: a media player with its own audio
// output on the default device. Never shown.

#include <memory>

#include "platform/gui/audio_player.h"

class QAudioOutput;
class QMediaPlayer;

class TMediaAudioPlayer final : public IAudioPlayer
{
public:
    TMediaAudioPlayer();
    ~TMediaAudioPlayer() override;
    TMediaAudioPlayer(const TMediaAudioPlayer&) = delete;
    TMediaAudioPlayer& operator=(const TMediaAudioPlayer&) = delete;

    bool prepare(const QString& filePath) override;
    void play() override;
    void pause() override;
    void rewind() override;
    void stop() override;
    bool isPlaying() const override;

private:
    std::unique_ptr<QAudioOutput> FAudioOutput;
    std::unique_ptr<QMediaPlayer> FPlayer;
};
