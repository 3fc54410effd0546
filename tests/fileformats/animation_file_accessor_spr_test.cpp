/*
 * Checks the SPR animation writer and reader against each other and against the file's byte
 * layout. Frames are built in memory, saved through a fresh writer, then loaded back through the
 * fixture's accessor, which asks the file for its size first so that the planes can be dimensioned
 * before any pixels are read. The other tests cut, damage or mislabel a file, load into planes
 * smaller than the picture, or interrupt a save. Pixels are compared through colours, while delays
 * travel through a project.
 */
#include "fileformats/animation_file_accessor_spr.h"

#include <gtest/gtest.h>

#include "core/file_utils.h"
#include "image_format_test_support.h"
#include "model/project/project.h"
#include "support/fake_ui_services.h"

using namespace formats_test;

namespace {

class SprTest : public FormatTest
{
protected:
    // Seeds each frame with 11 times its number (11, 22, 33), so a frame loaded into the wrong
    // place is told apart from the right one. Frame numbers start at 1.
    static std::unique_ptr<TFramePlanes> Frames(int32_t width, int32_t height, int32_t count)
    {
        auto planes = std::make_unique<TFramePlanes>(false);
        EXPECT_TRUE(planes->setDimensions({fctIndexedColor}, width, height, count));
        for (int32_t f = 1; f <= count; ++f)
            planes->getFrame(fctIndexedColor, f)->assign(*TestFrame(width, height, uint32_t(f * 11), 256));
        return planes;
    }

    // Uses a new accessor for each save, so nothing set here can reach the one that reads. A
    // transparent colour of -1 leaves the trailer out.
    QString write(const QString& file, TFramePlanes& planes, int32_t transparent, TProject* project = nullptr)
    {
        TAnimationFileAccessorSpr writer;
        writer.setProject(project);
        writer.setFilename(file);
        writer.setTransparentColor(transparent);
        return writer.writeAnimation(planes, QString());
    }

    // Loads the file's frames after frame number first; a count of 0 loads them all. The file
    // information has to be fetched before the planes are sized, as width, height and frame count
    // come from it.
    QString read(const QString& file, TFramePlanes& planes, int32_t first, int32_t count, TProject* project)
    {
        accessor.reset();
        accessor.setFilename(file);
        const QString error = accessor.getFileInfo();
        if (!error.isEmpty())
            return error;
        // A damaged header can claim a huge picture, so the volume is limited before memory is
        // asked for. The 64-bit product matters: 65535 x 65535 alone is 4294836225, beyond 32
        // bits.
        if (int64_t{accessor.getWidth()} * accessor.getHeight() * accessor.numberOfFrames() > 20000000)
            return QStringLiteral("too large for the test");
        // Room for the whole file behind the offset, even if fewer frames are requested: first 4,
        // count 3 and 10 frames in the file give 14. At least one frame is made when the header
        // says none.
        if (!planes.setDimensions({fctIndexedColor}, accessor.getWidth(), accessor.getHeight(),
                                  std::max(first + std::max(count, accessor.numberOfFrames()), 1)))
            return QStringLiteral("no planes");
        accessor.setFirstFrame(first);
        accessor.setFramesToProcess(count);
        accessor.setProject(project);
        return accessor.loadAnimation(planes);
    }

    // Outlives read(), so a test can still ask for the transparent colour afterwards.
    TAnimationFileAccessorSpr accessor;
};

TEST_F(SprTest, ThreeFramesWithATransparentIndexMake3094Bytes)
{
    TProject project(true);
    ASSERT_TRUE(project.setSize(16, 16, 3));
    // An ordinary delay and both ends of the 16-bit range.
    project.delays[1] = 120;
    project.delays[2] = 0;
    project.delays[3] = 65535;
    auto planes = Frames(16, 16, 3);
    const QString file = path(QStringLiteral("hero.spr"));
    ASSERT_EQ(write(file, *planes, 5, &project), QString());
    const QByteArray bytes = ReadAll(file);
    // 9 header bytes, three frames of 2 + 768 + 256 bytes (delay, palette, pixels) and a 7-byte
    // trailer: 9 + 3 x 1026 + 7 = 3094.
    ASSERT_EQ(bytes.size(), 3094);
    EXPECT_EQ(bytes.left(9), QByteArray::fromHex("535052" "0300" "1000" "1000"));
    // The first frame's delay follows the header directly, low byte first: 0x0078 is 120.
    EXPECT_EQ(bytes.mid(9, 2), QByteArray::fromHex("7800"));
    EXPECT_EQ(bytes.right(7), QByteArray("TRANSP\x05", 7));

    // A reader written from the layout table alone.
    const QString python = PythonWithPillow();
    REQUIRE_TOOL(python);
    QByteArray listing;
    // The script prints only after its last assertion, so a wrong signature or a leftover byte
    // gives no listing at all.
    ASSERT_TRUE(RunProgram(python, {QStringLiteral("-c"), QStringLiteral(R"(
import struct, sys
d = open(sys.argv[1], 'rb').read()
assert d[:3] == b'SPR'
n, w, h = struct.unpack_from('<HHH', d, 3); p = 9; out = []
for i in range(n):
    delay, = struct.unpack_from('<H', d, p); p += 2 + 768 + w * h; out.append(str(delay))
if d[p:p + 6] == b'TRANSP': out.append('t%d' % d[p + 6]); p += 7
assert p == len(d)
print(' '.join(out))
)"), file}, &listing));
    EXPECT_EQ(listing.trimmed(), "120 0 65535 t5");

    TFramePlanes back(false);
    TProject target(true);
    ASSERT_EQ(read(file, back, 0, 0, &target), QString());
    EXPECT_EQ(accessor.transparentColor(), 5);
    EXPECT_EQ(target.delays[1], 120);
    EXPECT_EQ(target.delays[3], 65535);
    for (int32_t f = 1; f <= 3; ++f)
        EXPECT_TRUE(SameColors(*planes->getFrame(fctIndexedColor, f), *back.getFrame(fctIndexedColor, f))) << f;
}

TEST_F(SprTest, RangesTrailersAndShortFiles)
{
    auto planes = Frames(7, 5, 10);
    const QString file = path(QStringLiteral("ten.spr"));
    ASSERT_EQ(write(file, *planes, -1), QString());
    EXPECT_NE(ReadAll(file).right(7).left(6), "TRANSP");

    // Frames 5 to 7 from a request of 3 starting after frame 4.
    TFramePlanes back(false);
    // Frames 1 to 3 of the file land in 5 to 7, hence the f - 4 below; frame 8 exists but must
    // stay blank.
    ASSERT_EQ(read(file, back, 4, 3, nullptr), QString());
    EXPECT_EQ(accessor.transparentColor(), -1);
    for (int32_t f = 5; f <= 7; ++f)
        EXPECT_TRUE(SameColors(*planes->getFrame(fctIndexedColor, f - 4), *back.getFrame(fctIndexedColor, f))) << f;
    EXPECT_EQ(back.getFrame(fctIndexedColor, 8)->getMaxColorUsed(), 0);

    // A file cut inside a frame's rows, or inside its palette.
    const QByteArray bytes = ReadAll(file);
    // The header still promises ten frames of 35 pixels. The first cut leaves 10 pixels of frame
    // 1, the second 100 bytes of its palette.
    for (qsizetype cut : {qsizetype(9 + 2 + 768 + 10), qsizetype(9 + 2 + 100)}) {
        WriteAll(file, bytes.left(cut));
        TFramePlanes partial(false);
        EXPECT_EQ(read(file, partial, 0, 0, nullptr), WithEndsEarly(GetText(QStringLiteral("STRING_CONST.0042"))));
    }
    WriteAll(file, "SPX\1\0\1\0\1\0");
    TFramePlanes none(false);
    EXPECT_EQ(read(file, none, 0, 0, nullptr), GetText(QStringLiteral("STRING_CONST.0043")));
}

TEST_F(SprTest, RowsAreClippedToSmallerFrames)
{
    auto planes = Frames(9, 6, 1);
    const QString file = path(QStringLiteral("clip.spr"));
    ASSERT_EQ(write(file, *planes, -1), QString());
    // Sized by hand and loaded without read(), which would have made the planes as large as the
    // file's 9 x 6 picture.
    TFramePlanes small(false);
    ASSERT_TRUE(small.setDimensions({fctIndexedColor}, 4, 3, 1));
    accessor.reset();
    accessor.setFilename(file);
    ASSERT_EQ(accessor.getFileInfo(), QString());
    ASSERT_EQ(accessor.loadAnimation(small), QString());
    // The last pixel of the small frame is right only if the reader skips the 5 surplus pixels of
    // each row: it is pixel 21 of the file (2 x 9 + 3), not 11 (2 x 4 + 3).
    EXPECT_EQ(small.getFrame(fctIndexedColor, 1)->getPixel(3, 2), planes->getFrame(fctIndexedColor, 1)->getPixel(3, 2));
}

TEST_F(SprTest, EscapeWhileSavingKeepsTheOldFile)
{
    const QString file = path(QStringLiteral("keep.spr"));
    auto planes = Frames(5, 5, 2);
    ASSERT_EQ(write(file, *planes, -1), QString());
    const QByteArray before = ReadAll(file);
    // Created after the first save, so Escape is held down only for the second one.
    TFakeUiServices ui;
    ui.escapeDown = true;
    auto other = Frames(6, 6, 3);
    EXPECT_EQ(write(file, *other, -1), GetText(QStringLiteral("STRING_CONST.0044")));
    EXPECT_EQ(ReadAll(file), before);
}

TEST_F(SprTest, DamagedFilesEndInAnErrorOrARead)
{
    auto planes = Frames(6, 4, 2);
    const QString good = path(QStringLiteral("good.spr"));
    ASSERT_EQ(write(good, *planes, 3), QString());
    const QString damaged = path(QStringLiteral("damaged.spr"));
    ForEveryDamage(ReadAll(good), 43, 300, [&](const QByteArray& bytes) {
        WriteAll(damaged, bytes);
        TFramePlanes back(false);
        // The result is dropped on purpose: an error text and a successful load are both accepted,
        // and what counts is that the call returns.
        read(damaged, back, 0, 0, nullptr);
    });
}

} // namespace
