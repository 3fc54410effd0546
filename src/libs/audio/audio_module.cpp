/*
 * Hands each caller a new media player as an IAudioPlayer.
 */
#include "libs/audio/audio_module.h"

#include "libs/audio/media_audio_player.h"

IAudioPlayer* TessaryCreateAudioPlayer()
{
    return new TMediaAudioPlayer();
}
