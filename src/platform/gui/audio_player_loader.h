#pragma once

// The audio track player lives in a library of its own, loaded the first
// time playback needs it: the media framework and the sound-server clients
// it brings cost nothing at start-up, and a program without the library
// plays animations silently.

#include <QString>

#include <memory>

class IAudioPlayer;

// The file name of the audio library in the program's folder.
QString AudioLibraryFileName();

// A player from the audio library in `folder` (empty: the program's folder).
// Null when the library is missing or does not offer its entry point; the
// library then stays unloaded. Once loaded it stays for the whole run.
std::unique_ptr<IAudioPlayer> LoadAudioPlayer(const QString& folder = {});
