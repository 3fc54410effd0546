#include "platform/gui/media_audio_player.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

// The FFmpeg libraries keep a few small allocations for the whole run.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libavutil.so\n";
}

namespace {

// A valid WAV file of silence: 8 kHz, 8 bits, mono.
QByteArray SilentWav(int32_t samples)
{
    QByteArray data;
    const auto add32 = [&data](uint32_t value) {
        for (int32_t shift = 0; shift < 32; shift += 8)
            data.append(char((value >> shift) & 0xFF));
    };
    const auto add16 = [&data](uint16_t value) {
        data.append(char(value & 0xFF));
        data.append(char(value >> 8));
    };
    data.append("RIFF");
    add32(uint32_t(36 + samples));
    data.append("WAVEfmt ");
    add32(16);
    add16(1);
    add16(1);
    add32(8000);
    add32(8000);
    add16(1);
    add16(8);
    data.append("data");
    add32(uint32_t(samples));
    data.append(QByteArray(samples, char(128)));
    return data;
}

TEST(MediaAudioPlayer, OpensOnlyExistingFilesAndStaysQuietWithoutOne)
{
    TMediaAudioPlayer player;
    EXPECT_FALSE(player.prepare(QStringLiteral("/nonexistent-folder/track.wav")));
    player.play();
    EXPECT_FALSE(player.isPlaying());

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("track.wav"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(SilentWav(8000));
    out.close();
    EXPECT_TRUE(player.prepare(file));
    // Prepared means paused at the start, not playing.
    EXPECT_FALSE(player.isPlaying());
    player.rewind();
    player.stop();
    EXPECT_FALSE(player.isPlaying());
}

} // namespace
