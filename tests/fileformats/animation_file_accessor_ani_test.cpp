/*
 * Tests reading and writing animated cursors through round trips, hand-built RIFF files and
 * outside programs. The fixture keeps one accessor for reading while the tests write through
 * separate objects, so state left in a writer cannot help the read. Small byte helpers assemble
 * chunks for files that must be refused, such as bad step tables and oversized icons. A read
 * follows a fixed order: file information, planes sized from it, then the frames. Later tests
 * compare the icon masks with one shared transparent index and feed damaged bytes to the reader.
 */
#include "fileformats/animation_file_accessor_ani.h"

#include <gtest/gtest.h>

#include <bit>

#include "image_format_test_support.h"
#include "model/project/project.h"

using namespace formats_test;

namespace {

void PutU32(QByteArray& out, uint32_t v)
{
    // Low byte first, as RIFF numbers are stored: 600000 (0x000927C0) becomes C0 27 09 00.
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

QByteArray Chunk(const char* id, const QByteArray& payload)
{
    QByteArray out(id, 4);
    PutU32(out, uint32_t(payload.size()));
    out += payload;
    // A chunk takes an even number of bytes, but the size written above leaves the pad byte out. A
    // 5-byte payload thus stores size 5 and fills 14 bytes with its header.
    if (payload.size() % 2 != 0)
        out.append('\0');
    return out;
}

QByteArray Table(std::initializer_list<uint32_t> values)
{
    QByteArray out;
    for (uint32_t v : values)
        PutU32(out, v);
    return out;
}

QByteArray Anih(uint32_t frames, uint32_t steps, uint32_t jifRate)
{
    // Nine 32-bit values make 36 bytes, which is also the first value, the header's own size. The
    // last but one is the display time in 1/60 s, used for every step when there is no rate table.
    return Chunk("anih", Table({36, frames, steps, 0, 0, 0, 0, jifRate, 1}));
}

QByteArray Riff(const QByteArray& body)
{
    QByteArray out("RIFF");
    // The RIFF size counts the four bytes of "ACON" and the body, but not "RIFF" and the size
    // field itself.
    PutU32(out, uint32_t(body.size() + 4));
    return out + "ACON" + body;
}

class AniTest : public FormatTest
{
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        // Three frames, so that delays[1] to delays[3] exist; frames and delays are numbered from
        // 1.
        ASSERT_TRUE(project.setSize(32, 32, 3));
    }

    static std::unique_ptr<TFramePlanes> Frames(int32_t side, int32_t count, bool alpha)
    {
        auto planes = std::make_unique<TFramePlanes>(false);
        TPlaneTypeSet types{fctIndexedColor};
        if (alpha)
            types.include(fctAlpha);
        EXPECT_TRUE(planes->setDimensions(types, side, side, count));
        // The content follows from the frame number: frame f uses seed 3 f, so frame 3 can be made
        // again with TestFrame(32, 32, 9, 200) for a comparison.
        for (int32_t f = 1; f <= count; ++f) {
            planes->getFrame(fctIndexedColor, f)->assign(*TestFrame(side, side, uint32_t(f * 3), 200));
            if (alpha) {
                TFrame* a = planes->getFrame(fctAlpha, f);
                // One zero pixel in an otherwise 255 plane, at (f, f), so the place differs from
                // frame to frame and a mixed-up order would show.
                a->setGrayPalette(8);
                a->fill(255);
                a->setPixel(f, f, 0);
            }
        }
        return planes;
    }

    // The icon chunks of our writer for frames of the given seeds.
    QByteArray icons(int32_t count)
    {
        auto planes = Frames(32, count, false);
        TAnimationFileAccessorAni writer;
        writer.setFilename(path(QStringLiteral("icons.ani")));
        EXPECT_EQ(writer.writeAnimation(*planes, QString()), QString());
        const QByteArray bytes = ReadAll(path(QStringLiteral("icons.ani")));
        // Takes everything after "fram" to the end of the file, so the result starts with the
        // 8-byte header of the first icon chunk and can go behind "fram" in a new LIST.
        return bytes.mid(bytes.indexOf("fram") + 4);
    }

    QString read(const QString& file, std::unique_ptr<TFramePlanes>& planes, TProject* bound)
    {
        // The accessor serves several reads in one test, so what the previous file left is cleared
        // first.
        accessor.reset();
        accessor.setFilename(file);
        const QString error = accessor.getFileInfo();
        if (!error.isEmpty())
            return error;
        // The planes can only be made now, since their size, frame count and alpha plane come from
        // getFileInfo. After an error above, the caller's pointer is left as it was.
        planes = std::make_unique<TFramePlanes>(false);
        TPlaneTypeSet types{fctIndexedColor};
        if (accessor.isAlphaEnabled())
            types.include(fctAlpha);
        if (!planes->setDimensions(types, accessor.getWidth(), accessor.getHeight(), accessor.numberOfFrames()))
            return QStringLiteral("no planes");
        // The project receives the delays and the hot spot while the frames load; with null just
        // the pictures are wanted.
        accessor.setProject(bound);
        return accessor.loadAnimation(*planes);
    }

    TProject project{true};
    TAnimationFileAccessorAni accessor;
};

TEST_F(AniTest, DelaysBecomeRatesAndFramesReadBack)
{
    project.delays[1] = 100;
    // A delay of zero has no rate of its own and tests the lower bound of one unit.
    project.delays[2] = 0;
    project.delays[3] = 50;
    project.projectSettings()->setCursorHotSpotX(5);
    project.projectSettings()->setCursorHotSpotY(9);
    auto planes = Frames(32, 3, false);
    const QString file = path(QStringLiteral("walk.ani"));
    TAnimationFileAccessorAni writer;
    writer.setProject(&project);
    writer.setFilename(file);
    ASSERT_EQ(writer.writeAnimation(*planes, QString()), QString());
    const QByteArray bytes = ReadAll(file);
    // Rates count 1/60 s: 100 ms gives 6, 50 ms gives 3 and 0 ms is raised to 1. The 8 skips the
    // chunk id and size.
    EXPECT_EQ(bytes.mid(bytes.indexOf("rate") + 8, 12), Table({6, 1, 3}));
    // After the header size, frame count and step count, the next two fields carry the hot spot
    // (5, 9).
    EXPECT_EQ(bytes.mid(bytes.indexOf("anih") + 8, 20), Table({36, 3, 3, 5, 9}));

    std::unique_ptr<TFramePlanes> back;
    TProject target(true);
    ASSERT_EQ(read(file, back, &target), QString());
    EXPECT_EQ(accessor.numberOfFrames(), 3);
    // Reading takes 16 ms for each unit, so the delays do not come back exactly: 6, 1 and 3 give
    // 96, 16 and 48.
    EXPECT_EQ(target.delays[1], 96);
    EXPECT_EQ(target.delays[2], 16);
    EXPECT_EQ(target.delays[3], 48);
    EXPECT_EQ(target.projectSettings()->cursorHotSpotX(), 5);
    EXPECT_EQ(target.projectSettings()->cursorHotSpotY(), 9);
    for (int32_t f = 1; f <= 3; ++f)
        EXPECT_TRUE(SameColors(*planes->getFrame(fctIndexedColor, f), *back->getFrame(fctIndexedColor, f))) << f;
}

TEST_F(AniTest, AlphaStaysInsideTheIconsWithoutASideCopy)
{
    auto planes = Frames(32, 2, true);
    const QString file = path(QStringLiteral("glow.ani"));
    TAnimationFileAccessorAni writer;
    writer.setFilename(file);
    ASSERT_EQ(writer.writeAnimation(*planes, QString()), QString());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("glow.alpha.ani"))));
    std::unique_ptr<TFramePlanes> back;
    ASSERT_EQ(read(file, back, nullptr), QString());
    ASSERT_TRUE(accessor.isAlphaEnabled());
    // Pixel (2, 2) is the one cleared in frame 2. Its neighbour (3, 3) is the cleared one of frame
    // 3 in a longer set and must stay visible here.
    EXPECT_EQ(back->getFrame(fctAlpha, 2)->getPixel(2, 2), 0);
    EXPECT_NE(back->getFrame(fctAlpha, 2)->getPixel(3, 3), 0);

    // Frames of 16 x 16 are refused with a text of their own.
    auto small = Frames(16, 1, false);
    EXPECT_EQ(writer.writeAnimation(*small, QString()), GetText(QStringLiteral("STRING_CONST.0191")));
}

TEST_F(AniTest, StepTablesChooseIconsAndTheHeaderRateAppliesWithoutRates)
{
    const QByteArray list = icons(3);
    const QString file = path(QStringLiteral("seq.ani"));
    // Step values count icons from 0, so {2, 0, 1} shows the third icon first. No rate chunk is
    // present, and the header's 6 must apply to every step: 6 x 16 = 96 ms.
    WriteAll(file, Riff(Anih(3, 3, 6) + Chunk("seq ", Table({2, 0, 1})) + Chunk("LIST", "fram" + list)));
    std::unique_ptr<TFramePlanes> back;
    TProject target(true);
    ASSERT_EQ(read(file, back, &target), QString());
    auto third = TestFrame(32, 32, 9, 200);
    EXPECT_TRUE(SameColors(*third, *back->getFrame(fctIndexedColor, 1)));
    EXPECT_EQ(target.delays[1], 96);
    EXPECT_EQ(target.delays[3], 96);

    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    QByteArray longRates;
    for (int i = 0; i < 257; ++i)
        PutU32(longRates, 1);
    // Skips the header of the first icon chunk and takes the start of its data; Chunk then gives
    // these bytes a header with a matching size.
    const QByteArray icon = list.mid(8, 200);
    const Case refused[] = {
        {"icon outside the frame list", Riff(Anih(1, 1, 6) + Chunk("icon", icon))},
        {"step naming a missing icon", Riff(Anih(3, 3, 6) + Chunk("seq ", Table({0, 5, 1})) + Chunk("LIST", "fram" + list))},
        {"rate table over 256 entries", Riff(Anih(3, 3, 6) + Chunk("rate", longRates) + Chunk("LIST", "fram" + list))},
        {"more steps than icons", Riff(Anih(3, 4, 6) + Chunk("LIST", "fram" + list))},
        {"not ACON", QByteArray("RIFF\4\0\0\0AVI ")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        WriteAll(file, c.bytes);
        accessor.setFilename(file);
        // The refusal must come from getFileInfo already, before any planes are made from the
        // file's numbers.
        EXPECT_EQ(accessor.getFileInfo(), GetText(QStringLiteral("STRING_CONST.0048")));
    }
    // An icon chunk over 512000 bytes.
    QByteArray huge("icon");
    // The size field agrees with the bytes that follow, so the chunk is too long without being cut
    // short.
    PutU32(huge, 600000);
    huge += QByteArray(600000, '\0');
    WriteAll(file, Riff(Anih(1, 1, 6) + Chunk("LIST", "fram" + huge)));
    // The file name set in the loop still holds; just the contents of the file have changed.
    EXPECT_EQ(accessor.getFileInfo(), GetText(QStringLiteral("STRING_CONST.0048")));
}

TEST_F(AniTest, OutsideReadersTakeOurCursors)
{
    project.projectSettings()->setCursorHotSpotX(3);
    project.projectSettings()->setCursorHotSpotY(4);
    auto planes = Frames(32, 2, false);
    const QString file = path(QStringLiteral("outside.ani"));
    TAnimationFileAccessorAni writer;
    writer.setProject(&project);
    writer.setFilename(file);
    ASSERT_EQ(writer.writeAnimation(*planes, QString()), QString());

    const QString python = PythonWithPillow();
    REQUIRE_TOOL(python);
    const QString icotool = Tool(QStringLiteral("icotool"));
    REQUIRE_TOOL(icotool);
    // Split the RIFF into its icon files.
    ASSERT_TRUE(RunProgram(python, {QStringLiteral("-c"), QStringLiteral(R"(
import struct, sys
d = open(sys.argv[1], 'rb').read()
p = d.index(b'fram') + 4; n = 0
while p + 8 <= len(d) and d[p:p + 4] == b'icon':
    size, = struct.unpack_from('<I', d, p + 4)
    open('%s.%d.cur' % (sys.argv[1], n), 'wb').write(d[p + 8:p + 8 + size]); n += 1
    p += 8 + size + (size & 1)
)"), file}));
    // The script above numbers the icons from 0 and writes each one as a cursor file beside the
    // animation.
    for (int i = 0; i < 2; ++i) {
        QByteArray listing;
        ASSERT_TRUE(RunProgram(icotool, {QStringLiteral("-l"), file + QStringLiteral(".%1.cur").arg(i)}, &listing));
        EXPECT_TRUE(listing.contains("--hotspot-x=3")) << listing.toStdString();
        EXPECT_TRUE(listing.contains("--width=32")) << listing.toStdString();
    }
    // The split files covered single icons; this has a second reader open the whole animation.
    QByteArray loaded;
    ASSERT_TRUE(RunProgram(python, {QStringLiteral("-c"), QStringLiteral(R"(
import sys, gi
gi.require_version('GdkPixbuf', '2.0')
from gi.repository import GdkPixbuf
a = GdkPixbuf.PixbufAnimation.new_from_file(sys.argv[1])
print(a.get_width(), a.get_height())
)"), file}, &loaded))
        << loaded.toStdString();
    EXPECT_EQ(loaded.trimmed(), "32 32");
}

// The number of masked pixels of each icon of a cursor of 8-bit 32 x 32 icons.
std::vector<int32_t> MaskedPixels(const QByteArray& cursor)
{
    // Start of the mask in an icon: 6 bytes of directory and 16 of its entry, a 40-byte bitmap
    // header, 256 palette entries of 4 bytes and 1024 pixel bytes, 2110 in all.
    constexpr qsizetype maskAt = 22 + 40 + 1024 + 32 * 32;
    std::vector<int32_t> counts;
    qsizetype at = cursor.indexOf("fram") + 4;
    // Past the end of the data mid gives an empty array, which ends the loop like any other chunk
    // id.
    while (cursor.mid(at, 4) == "icon") {
        const auto* size = reinterpret_cast<const uint8_t*>(cursor.constData() + at + 4);
        // Two bytes of the size are enough: such an icon has 2110 bytes plus a mask of 32 rows of
        // 4 bytes, 2238 together.
        const qsizetype length = size[0] | (size[1] << 8);
        int32_t count = 0;
        for (char byte : cursor.mid(at + 8 + maskAt, 128))
            count += std::popcount(uint8_t(byte));
        counts.push_back(count);
        at += 8 + length + (length & 1);
    }
    return counts;
}

int32_t PixelsOf(const TFrame& frame, int32_t index)
{
    // Counts by palette index and not by colour, so an opaque pixel with the same colour under
    // another index is left out.
    int32_t count = 0;
    for (int32_t y = 0; y < frame.height(); ++y)
        for (int32_t x = 0; x < frame.width(); ++x)
            count += frame.getPixel(x, y) == index ? 1 : 0;
    return count;
}

// Two cursors whose third icon masks other indexes than the first two and
// shows black at index 255, which the first two leave free.
TEST_F(AniTest, IconsMaskingDifferentIndexesShareOneTransparentColourAndWriteBackUnchanged)
{
    for (const char* name : {"mask_index_per_frame_1.ani", "mask_index_per_frame_2.ani"}) {
        SCOPED_TRACE(name);
        const QString fixture = QStringLiteral(TESSARY_TEST_DATA_DIR "/animated_cursors/") + QString::fromLatin1(name);
        const std::vector<int32_t> masked = MaskedPixels(ReadAll(fixture));
        ASSERT_EQ(masked.size(), 3u);
        std::unique_ptr<TFramePlanes> first;
        ASSERT_EQ(read(fixture, first, nullptr), QString());
        // Kept in a variable because the second read resets the accessor and may settle on another
        // index.
        const int32_t transparent = accessor.transparentColor();
        // Equal counts show both that every masked pixel moved to the shared index and that no
        // visible pixel of the frame landed on it.
        for (int32_t f = 1; f <= 3; ++f)
            EXPECT_EQ(PixelsOf(*first->getFrame(fctIndexedColor, f), transparent), masked[size_t(f - 1)]) << f;

        const QString copy = path(QStringLiteral("copy.ani"));
        TAnimationFileAccessorAni writer;
        writer.setFilename(copy);
        // The writer has no project here, so it must be told which index to turn into mask bits.
        writer.setTransparentColor(transparent);
        ASSERT_EQ(writer.writeAnimation(*first, QString()), QString());
        EXPECT_EQ(MaskedPixels(ReadAll(copy)), masked);
        std::unique_ptr<TFramePlanes> second;
        ASSERT_EQ(read(copy, second, nullptr), QString());
        for (int32_t f = 1; f <= 3; ++f) {
            const TFrame& before = *first->getFrame(fctIndexedColor, f);
            const TFrame& after = *second->getFrame(fctIndexedColor, f);
            EXPECT_TRUE(SameColors(before, after)) << f;
            // Compares being transparent rather than the index itself, since each file may have
            // its own transparent index.
            for (int32_t y = 0; y < 32; ++y)
                for (int32_t x = 0; x < 32; ++x)
                    ASSERT_EQ(before.getPixel(x, y) == transparent, after.getPixel(x, y) == accessor.transparentColor())
                        << f << ": " << x << "," << y;
        }

        // Pillow sees the written icons as the first read shows them.
        const QString python = PythonWithPillow();
        REQUIRE_TOOL(python);
        QByteArray rgba;
        ASSERT_TRUE(RunProgram(python, {QStringLiteral("-c"), QStringLiteral(R"(
import io, struct, sys
from PIL import Image
d = open(sys.argv[1], 'rb').read()
p = d.index(b'fram') + 4
while p + 8 <= len(d) and d[p:p + 4] == b'icon':
    size, = struct.unpack_from('<I', d, p + 4)
    sys.stdout.buffer.write(Image.open(io.BytesIO(d[p + 8:p + 8 + size])).convert('RGBA').tobytes())
    p += 8 + size + (size & 1)
)"), copy}, &rgba));
        ASSERT_EQ(rgba.size(), 3 * 32 * 32 * 4);
        for (int32_t f = 1; f <= 3; ++f) {
            const TFrame& frame = *first->getFrame(fctIndexedColor, f);
            for (int32_t y = 0; y < 32; ++y)
                for (int32_t x = 0; x < 32; ++x) {
                    // Pillow's output is the three icons in turn, four bytes a pixel. Frame 2, y =
                    // 1, x = 5 lies at ((32 + 1) x 32 + 5) x 4 = 4244.
                    const qsizetype at = ((qsizetype(f - 1) * 32 + y) * 32 + x) * 4;
                    const bool clear = frame.getPixel(x, y) == transparent;
                    ASSERT_EQ(uint8_t(rgba[at + 3]) == 0, clear) << f << ": " << x << "," << y;
                    const TRGBTableEntry e = frame.getRgbTableEntry(frame.getPixel(x, y));
                    const char shown[] = {char(e.red), char(e.green), char(e.blue)};
                    // The colour beneath a fully transparent pixel is not part of the picture and
                    // is not compared.
                    if (!clear) {
                        ASSERT_EQ(rgba.mid(at, 3), QByteArray(shown, 3)) << f << ": " << x << "," << y;
                    }
                }
        }
    }
}

TEST_F(AniTest, DamagedFilesEndInAnErrorOrARead)
{
    const QString good = path(QStringLiteral("good.ani"));
    auto planes = Frames(32, 2, false);
    TAnimationFileAccessorAni writer;
    writer.setFilename(good);
    ASSERT_EQ(writer.writeAnimation(*planes, QString()), QString());
    const QString damaged = path(QStringLiteral("damaged.ani"));
    // The result of read is dropped on purpose: an error text and a loaded animation both pass,
    // and what counts is that each call returns. Cutting to 1400 bytes keeps the number of
    // variants down.
    ForEveryDamage(ReadAll(good).left(1400), 41, 300, [&](const QByteArray& bytes) {
        WriteAll(damaged, bytes);
        std::unique_ptr<TFramePlanes> back;
        read(damaged, back, nullptr);
    });
}

} // namespace
