#pragma once

// The entry point of the audio library, which the program loads the first
// time playback needs sound (see platform/gui/audio_player_loader.h).

#include "platform/gui/audio_player.h"

#define TESSARY_AUDIO_EXPORT __attribute__((visibility("default")))

// A new player on the default output device; the caller owns it. The library
// must stay loaded while the player lives.
extern "C" TESSARY_AUDIO_EXPORT IAudioPlayer* TessaryCreateAudioPlayer();
