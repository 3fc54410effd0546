/*
 * Generates small ANIM files with a Python script passed on the command line, loads them through
 * one accessor and checks frame counts, pixels, colour tables and error texts. Each test first
 * builds a file in its own layout; most then load it through the fixture's read helper, which
 * gives an empty string on success. Expected pixels come from ffmpeg or from an intact load of the
 * same file, while damaged input is made by changing or cutting the bytes of a good file. The
 * accessor is shared by the loads within a test, so its size and frame count describe only the
 * file opened last.
 */
#include "fileformats/animation_file_accessor_iff.h"

#include <gtest/gtest.h>

#include "image_format_test_support.h"

using namespace formats_test;

namespace {

// Builds an ANIM op-5 file: argv path, width, height, planes, real frames,
// interleave (0 = 2), then flags: "cmap3" gives frame 3 its own colours,
// "packed" packs the first body. Two loop frames that return to frames 1
// and 2 follow the real ones, as animation programs write them.
const char* const AnimBuilder = R"(
import struct, sys, random
path, W, H, P, N, IL = sys.argv[1], *map(int, sys.argv[2:7])
flags = sys.argv[7:]
random.seed(W * 31 + N)
frames = [[[random.randrange(1 << P) for x in range(W)] for y in range(H)] for f in range(N)]
frames += [frames[0], frames[min(1, N - 1)]]
RL = (W + 15) // 16 * 2
def chunk(i, d): return i + struct.pack('>I', len(d)) + d + (b'\0' if len(d) % 2 else b'')
def plane_row(row, p):
    out = bytearray(RL)
    for x, v in enumerate(row):
        if v >> p & 1: out[x >> 3] |= 0x80 >> (x & 7)
    return bytes(out)
def pack(row):
    out = bytearray(); i = 0
    while i < len(row):
        j = i
        while j + 1 < len(row) and row[j + 1] == row[i] and j - i < 126: j += 1
        if j > i: out += bytes([257 - (j - i + 1), row[i]]); i = j + 1; continue
        j = i
        while j + 1 < len(row) and row[j] != row[j + 1] and j - i < 126: j += 1
        out += bytes([j - i]) + row[i:j + 1]; i = j + 1
    return bytes(out)
def colors(seed):
    r = random.Random(seed); return bytes(r.randrange(256) for i in range(768))
packed = 'packed' in flags
bmhd = struct.pack('>HHhhBBBBHBBhh', W, H, 0, 0, P, 0, 1 if packed else 0, 0, 0, 1, 1, W, H)
body = b''.join((pack if packed else bytes)(plane_row(frames[0][y], p)) for y in range(H) for p in range(P))
forms = [b'ILBM' + chunk(b'BMHD', bmhd) + chunk(b'CMAP', colors(1)) + chunk(b'BODY', body)]
step = IL if IL else 2
for k in range(1, len(frames)):
    base = frames[max(k - step, 0)]
    new = frames[k]
    planes = []
    for p in range(P):
        data = bytearray(); changed = False
        for x in range(0, W, 8):
            col_new = [plane_row(new[y], p)[x >> 3] for y in range(H)]
            col_old = [plane_row(base[y], p)[x >> 3] for y in range(H)]
            ops = []; y = 0
            while y < H:
                if col_new[y] == col_old[y]:
                    n = 1
                    while y + n < H and col_new[y + n] == col_old[y + n] and n < 127: n += 1
                    ops.append(bytes([n])); y += n; continue
                n = 1
                while y + n < H and col_new[y + n] == col_new[y] and n < 255: n += 1
                if n >= 3: ops.append(bytes([0, n, col_new[y]])); y += n; continue
                n = 1
                while y + n < H and col_new[y + n] != col_old[y + n] and n < 127: n += 1
                ops.append(bytes([0x80 | n]) + bytes(col_new[y:y + n])); y += n
            changed = changed or any(o[0] != 0 and o[0] < 0x80 and len(o) == 1 and False for o in ops) or col_new != col_old
            data += bytes([len(ops)]) + b''.join(ops)
        planes.append(bytes(data) if changed else None)
    ptrs = []; payload = b''
    for d in planes:
        if d is None: ptrs.append(0); continue
        ptrs.append(64 + len(payload)); payload += d
    ptrs += [0] * (16 - len(ptrs))
    dlta = struct.pack('>16I', *ptrs) + payload
    anhd = struct.pack('>BBHHhhII BB I', 5, 0, W, H, 0, 0, 0, 1, IL, 0, 0) + bytes(16)
    form = b'ILBM' + chunk(b'ANHD', anhd) + chunk(b'DLTA', dlta)
    if 'cmap3' in flags and k == 2: form += chunk(b'CMAP', colors(3))
    forms.append(form)
data = b''.join(chunk(b'FORM', f) for f in forms)
open(path, 'wb').write(b'FORM' + struct.pack('>I', len(data) + 4) + b'ANIM' + data)
)";

// GoogleTest creates a new fixture object for each TEST_F, so accessor state can carry over
// between files of one test but not between tests.
class IffAnimTest : public FormatTest
{
protected:
    // The arguments must follow the script's order: width, height, planes, real frames,
    // interleave, then flags. False means that no Python was found or that the run failed, so
    // callers assert on it before opening the file.
    bool build(const QString& file, const QStringList& arguments)
    {
        const QString python = PythonWithPillow();
        // With -c, Python sets sys.argv[0] to "-c", so the file lands in argv[1], the five numbers
        // in argv[2] to argv[6] and the flags from argv[7] on.
        return !python.isEmpty() && RunProgram(python, QStringList{QStringLiteral("-c"), QString::fromLatin1(AnimBuilder), file} + arguments);
    }

    // Returns the first error text, or an empty string once the planes are filled. Errors before
    // setDimensions leave the planes as the caller passed them.
    QString read(const QString& file, TFramePlanes& planes)
    {
        // Tests call this repeatedly on the same accessor, so what the previous file left is
        // cleared before the new name is set.
        accessor.reset();
        accessor.setFilename(file);
        // The size and frame count used below come from this call, so it has to succeed before
        // planes can be laid out.
        const QString error = accessor.getFileInfo();
        if (!error.isEmpty())
            return error;
        // Damaged headers can claim huge sizes, so this stops before planes are requested. The
        // product is computed in 64 bits: 65535 x 65535 alone is 4294836225, which would overflow
        // a 32-bit int.
        if (int64_t{accessor.getWidth()} * accessor.getHeight() * accessor.numberOfFrames() > 20000000)
            return QStringLiteral("too large for the test");
        if (!planes.setDimensions({fctIndexedColor}, accessor.getWidth(), accessor.getHeight(), accessor.numberOfFrames()))
            return QStringLiteral("no planes");
        return accessor.loadAnimation(planes);
    }

    // Returns the decoded frames back to back as RGB, three bytes per pixel, with no header or row
    // padding. The option -vsync 0 passes frames through without repeating or dropping any to fit
    // a rate, so position in the output matches position in the file.
    static QByteArray FfmpegFrames(const QString& file)
    {
        QProcess process;
        process.start(Tool(QStringLiteral("ffmpeg")),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file, QStringLiteral("-vsync"),
                       QStringLiteral("0"), QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                       QStringLiteral("rgb24"), QStringLiteral("-")});
        // A failed start or a run over 60 seconds gives an empty array, which then fails the
        // caller's size check.
        if (!process.waitForFinished(60000))
            return QByteArray();
        return process.readAllStandardOutput();
    }

    TAnimationFileAccessorIff accessor;
};

// Eight real frames make ten FORMs and are reported as 8, the loop frames being left out. One real
// frame makes three FORMs, and there all 3 are counted, because loop frames are taken off only
// above three.
TEST_F(IffAnimTest, FrameCountsLeaveOutTheLoopFrames)
{
    REQUIRE_TOOL(PythonWithPillow());
    const QString file = path(QStringLiteral("count.anim"));
    struct Case
    {
        int realFrames; // plus two loop frames
        int expected;
    };
    for (const Case c : {Case{8, 8}, Case{1, 3}}) {
        ASSERT_TRUE(build(file, {QStringLiteral("16"), QStringLiteral("4"), QStringLiteral("2"),
                                 QString::number(c.realFrames), QStringLiteral("0")}));
        // Counting needs the file information alone, so no planes are set up and no pixels are
        // loaded.
        accessor.setFilename(file);
        ASSERT_EQ(accessor.getFileInfo(), QString());
        EXPECT_EQ(accessor.numberOfFrames(), c.expected) << c.realFrames;
    }
}

TEST_F(IffAnimTest, DeltasDecodeAsFfmpegDecodesThem)
{
    REQUIRE_TOOL(PythonWithPillow());
    REQUIRE_TOOL(Tool(QStringLiteral("ffmpeg")));
    struct Case
    {
        const char* name;
        QStringList arguments;
    };
    // Width 21 is not a multiple of 16, so a plane row takes 4 bytes though the pixels fill only
    // 3; this checks that row padding is handled along with the packed body. The other case covers
    // an unpacked body and the full 256 colour indexes.
    const Case cases[] = {
        {"interleave 2, packed", {QStringLiteral("21"), QStringLiteral("9"), QStringLiteral("5"), QStringLiteral("6"),
                                  QStringLiteral("0"), QStringLiteral("packed")}},
        {"raw body, 8 planes", {QStringLiteral("16"), QStringLiteral("5"), QStringLiteral("8"), QStringLiteral("4"),
                                QStringLiteral("0")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("delta.anim"));
        ASSERT_TRUE(build(file, c.arguments));
        TFramePlanes planes(false);
        ASSERT_EQ(read(file, planes), QString());
        const int32_t w = accessor.getWidth();
        const int32_t h = accessor.getHeight();
        const QByteArray decoded = FfmpegFrames(file);
        const qsizetype frameBytes = qsizetype(w) * h * 3;
        // ffmpeg may also output the loop frames, so more data than needed is accepted. Too little
        // would make the slices below run short. For 21 x 9 a frame is 567 bytes, and the six
        // counted frames need 3402.
        ASSERT_GE(decoded.size(), frameBytes * accessor.numberOfFrames());
        // Planes number frames from 1 while the raw output starts at offset 0, so frame 2 of the
        // 21 x 9 case begins at byte 567.
        for (int32_t f = 1; f <= accessor.numberOfFrames(); ++f)
            EXPECT_TRUE(FrameMatchesRgb(*planes.getFrame(fctIndexedColor, f), decoded.mid((f - 1) * frameBytes, frameBytes)))
                << f;
    }
}

// Interleave 0 builds each frame from the one two before it, giving two chains: 1, 3, 5 and 2, 4.
// Only frame 3 has its own CMAP, so its colours must reach frame 5 but not frame 4, although 4
// comes later in the file.
TEST_F(IffAnimTest, ADeltaFramesColoursPassOnThroughTheCopies)
{
    REQUIRE_TOOL(PythonWithPillow());
    const QString file = path(QStringLiteral("colors.anim"));
    ASSERT_TRUE(build(file, {QStringLiteral("16"), QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("6"),
                             QStringLiteral("0"), QStringLiteral("cmap3")}));
    TFramePlanes planes(false);
    ASSERT_EQ(read(file, planes), QString());
    // The lambda returns the table by value, so the comparisons are between contents and not
    // pointers.
    const auto table = [&](int32_t f) { return *planes.getFrame(fctIndexedColor, f)->getRgbTablePtr(); };
    EXPECT_EQ(table(2), table(1));
    EXPECT_NE(table(3), table(1));
    EXPECT_EQ(table(4), table(1)); // built from frame 2
    EXPECT_EQ(table(5), table(3)); // built from frame 3
}

// Tries each length from the empty file to one byte short of the whole. A cut file may be refused,
// but if it loads it must have the same frame count and the same colours as the intact one.
TEST_F(IffAnimTest, CutShortFilesGiveAnErrorOrTheWholeAnimation)
{
    REQUIRE_TOOL(PythonWithPillow());
    const QString chunkNotFound = GetText(QStringLiteral("STRING_CONST.0022"));
    // 3, 4 and 6 frame FORMs: the loop frames are counted off only above 3,
    // so a lost FORM may leave fewer frames or even more.
    for (int realFrames : {1, 2, 4}) {
        SCOPED_TRACE(realFrames);
        const QString file = path(QStringLiteral("whole.anim"));
        ASSERT_TRUE(build(file, {QStringLiteral("8"), QStringLiteral("3"), QStringLiteral("2"),
                                 QString::number(realFrames), QStringLiteral("1"), QStringLiteral("packed")}));
        const QByteArray whole = ReadAll(file);
        TFramePlanes planes(false);
        ASSERT_EQ(read(file, planes), QString());
        // Kept now because read() resets the accessor for each cut file, after which its count no
        // longer describes the whole one.
        const int32_t frames = accessor.numberOfFrames();
        // The outer FORM header fills bytes 0 to 11 and the first frame's FORM starts at 12, so
        // searching from 13 finds the second frame. The assertion below also catches -1, meaning
        // not found.
        const qsizetype secondForm = whole.indexOf("FORM", 13);
        ASSERT_GT(secondForm, 12);

        const QString cut = path(QStringLiteral("cut.anim"));
        for (qsizetype length = 0; length < whole.size(); ++length) {
            WriteAll(cut, whole.left(length));
            TFramePlanes back(false);
            const QString error = read(cut, back);
            // Anywhere in the 12-byte header of the second frame's FORM.
            if (length >= secondForm && length < secondForm + 12) {
                EXPECT_EQ(error, chunkNotFound) << length;
            }
            if (!error.isEmpty())
                continue;
            // With two real frames the file has four FORMs and counts 2; if the last FORM were
            // lost unnoticed, the remaining three would count as 3. Comparing the counts first
            // also keeps the loop below from asking for frames the cut file lacks.
            ASSERT_EQ(accessor.numberOfFrames(), frames) << "cut to " << length << " of " << whole.size();
            for (int32_t f = 1; f <= frames; ++f)
                EXPECT_TRUE(SameColors(*planes.getFrame(fctIndexedColor, f), *back.getFrame(fctIndexedColor, f)))
                    << "cut to " << length << ", frame " << f;
        }
    }
}

TEST_F(IffAnimTest, TruncatedHeadersAndBadPointersAreRefused)
{
    REQUIRE_TOOL(PythonWithPillow());
    const QString file = path(QStringLiteral("good.anim"));
    ASSERT_TRUE(build(file, {QStringLiteral("16"), QStringLiteral("6"), QStringLiteral("3"), QStringLiteral("4"),
                             QStringLiteral("1"), QStringLiteral("packed")}));
    const QByteArray good = ReadAll(file);
    TFramePlanes planes(false);
    ASSERT_EQ(read(file, planes), QString());

    // The second ANHD cut to 10 bytes, and a DLTA pointer past its chunk.
    const qsizetype anhd = good.indexOf("ANHD");
    QByteArray shortHeader = good;
    // Offsets 4 to 7 after the id hold the big-endian chunk size, so this changes the low byte and
    // turns 40 into 10.
    shortHeader[anhd + 7] = 10;
    const qsizetype dlta = good.indexOf("DLTA");
    QByteArray farPointer = good;
    // Chunk data starts 8 bytes after the id, and DLTA opens with big-endian plane pointers.
    // Setting the top byte of the first makes it at least 0x7F000000, far beyond the chunk.
    farPointer[dlta + 8] = char(0x7F);
    QByteArray op3 = good;
    // The first ANHD data byte is the operation, written as 5 by the builder; 3 is a different
    // delta method, which must be refused.
    op3[anhd + 8] = 3;
    for (const QByteArray& bytes : {shortHeader, farPointer, op3}) {
        WriteAll(path(QStringLiteral("bad.anim")), bytes);
        TFramePlanes back(false);
        EXPECT_EQ(read(path(QStringLiteral("bad.anim")), back), GetText(QStringLiteral("STRING_CONST.0023")));
    }
    const QString damaged = path(QStringLiteral("damaged.anim"));
    // The result of read() is not compared, since a damaged file may either load or be refused.
    // What counts here is that each load returns at all.
    ForEveryDamage(good, 47, 300, [&](const QByteArray& bytes) {
        WriteAll(damaged, bytes);
        TFramePlanes back(false);
        read(damaged, back);
    });
}

} // namespace
