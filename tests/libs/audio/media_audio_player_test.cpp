#include "platform/gui/audio_player.h"
#include "platform/gui/audio_player_loader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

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

// The player comes from the library as the program loads it on first use.
TEST(MediaAudioPlayer, OpensOnlyExistingFilesAndStaysQuietWithoutOne)
{
    const std::unique_ptr<IAudioPlayer> loaded = LoadAudioPlayer(QStringLiteral(TESSARY_AUDIO_DIR));
    ASSERT_NE(loaded, nullptr);
    IAudioPlayer& player = *loaded;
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

TEST(MediaAudioPlayer, NoPlayerWhereTheLibraryIsMissingOrNotOurs)
{
    QTemporaryDir empty;
    EXPECT_EQ(LoadAudioPlayer(empty.path()), nullptr);

    // A file of that name that is no library at all.
    QFile fake(QDir(empty.path()).filePath(AudioLibraryFileName()));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a library");
    fake.close();
    EXPECT_EQ(LoadAudioPlayer(empty.path()), nullptr);
}

} // namespace
