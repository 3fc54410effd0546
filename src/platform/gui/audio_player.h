#pragma once

// The audio track player that animation playback drives. One player serves
// every project: the application makes it on first use and owns it; where
// none is installed, playback is silent.

#include <QString>

class IAudioPlayer
{
public:
    virtual ~IAudioPlayer() = default;

    // Loads the file and holds it paused at its start, ready to play at once.
    // False when the file cannot be opened.
    virtual bool prepare(const QString& filePath) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Back to the start of the track, paused.
    virtual void rewind() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
};
