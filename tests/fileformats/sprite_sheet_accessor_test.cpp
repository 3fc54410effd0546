/*
 * Checks the accessors that store an animation as one picture cut into equal cells, with a side
 * file holding the grid, the frame durations and the key frames. Writing asks for the number of
 * rows, composes the sheet and saves both files; reading takes the grid from the side file, or
 * asks for the frame size if there is none, and splits the picture into planes. The fake dialogs
 * supply the answers and count the questions. Python and ImageMagick serve as independent readers
 * and writers of the same files.
 */
#include "fileformats/animation_file_accessor_sprite_sheet.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "fileformats/image_file_accessor_bmp.h"
#include "fileformats/sprite_sheet_side_file.h"
#include "format_test_support.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "support/fake_sprite_sheet_dialogs.h"

using namespace formats_test;

namespace {

// Frames sharing one palette, each with its own few colours.
std::unique_ptr<TFramePlanes> SheetPlanes(int32_t width, int32_t height, int32_t frames)
{
    auto planes = std::make_unique<TFramePlanes>(false);
    planes->setDimensions({fctIndexedColor}, width, height, frames);
    for (int32_t f = 1; f <= frames; ++f) {
        TFrame* frame = planes->getFrame(fctIndexedColor, f);
        frame->assign(*TestFrame(width, height, uint32_t(f), 6));
        // The common palette is set after the assign, so that it is the one that stays. Without it
        // the frames would not fit a single indexed sheet.
        frame->setPalette(TestPalette(1), fpsOverrideBackup);
        // The top row carries the frame number, index 13 for frame 3, so a frame put into the
        // wrong cell shows up in the comparison.
        frame->fill(TRectangle{0, 0, width, 1}, uint8_t(10 + f));
    }
    return planes;
}

// The load helper returns null if the header or the planes fail, but returns the planes even when
// loadAnimation reports an error. Tests must therefore check the error text before they touch the
// result.
class SpriteSheetAccessorTest : public FormatTest
{
protected:
    // The reading order of the callers: reset, name, header, planes, project, load.
    std::unique_ptr<TFramePlanes> load(TAnimationFileAccessor& accessor, const QString& file, TProject* project,
                                       QString& error, int32_t firstFrame = 0)
    {
        accessor.reset();
        accessor.setFilename(file);
        error = accessor.getFileInfo();
        if (!error.isEmpty())
            return nullptr;
        // The planes must have room for the frames in front of the loaded ones: 12 sheet frames
        // with firstFrame 5 need 17, and the first sheet frame lands in frame 6.
        auto planes = std::make_unique<TFramePlanes>(false);
        if (!planes->setDimensions({fctIndexedColor}, accessor.getWidth(), accessor.getHeight(),
                                   accessor.numberOfFrames() + firstFrame)) {
            error = QStringLiteral("planes");
            return nullptr;
        }
        accessor.setFirstFrame(firstFrame);
        accessor.setProject(project);
        error = accessor.loadAnimation(*planes);
        return planes;
    }

    // Tests set the answers before the call that asks and read the counters afterwards. The
    // counters add up over a whole test, so a second question in the same test gives 2.
    TFakeSpriteSheetDialogs dialogs;
};

// Text that does not parse, or whose top level is no object, gives an empty object. Such a failure
// shows up as wrong values in the caller's checks, not here.
QJsonObject ReadJsonObject(const QString& file)
{
    return QJsonDocument::fromJson(ReadAll(file)).object();
}

TEST_F(SpriteSheetAccessorTest, WritesSheetAndSideFileAndReadsThemBack)
{
    TProject project(true);
    ASSERT_TRUE(project.setSize(8, 6, 10));
    for (int32_t f = 1; f <= 10; ++f)
        project.delays[size_t(f)] = uint16_t(40 + f);
    // With true the key frame is created if it is missing; with false, as used on the target
    // below, the call only looks and gives null where there is none.
    TTimeLineKeyFrame* named = project.timeLine()->getKeyFrame(2, true);
    named->title = QStringLiteral("Jump \"high\"");
    named->color = 0x123456;
    // This key frame has a colour but no title. The side file must leave out its caption and still
    // let the reader restore the key frame from the colour.
    TTimeLineKeyFrame* unnamed = project.timeLine()->getKeyFrame(5, true);
    unnamed->title.clear();
    unnamed->color = 0x00FF00;
    auto planes = SheetPlanes(8, 6, 10);

    const QString file = path(QStringLiteral("walk.bmp"));
    // A side file in the fixed form lies there before the save. It must be gone afterwards, as the
    // save writes the JSON form in its place.
    ASSERT_TRUE(WriteAll(path(QStringLiteral("walk.asd")), QByteArrayLiteral("ASDE\x01\x00\x01\x00")));
    // Three rows for 10 frames give 4 columns, the quotient rounded up, so the sheet is 4 * 8 = 32
    // by 3 * 6 = 18 pixels with two empty cells.
    dialogs.rowsAnswer = 3;
    TAnimationFileAccessorBmp sbmp;
    sbmp.setProject(&project);
    sbmp.setFilename(file);
    ASSERT_EQ(sbmp.writeAnimation(*planes, QString()), QString());
    EXPECT_EQ(dialogs.rowsAsked, 1);
    EXPECT_EQ(project.spriteSheetRows, 3);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("walk.asd"))));

    // The side file: members in their order, one entry per frame.
    const QString side = path(QStringLiteral("walk.asd.json"));
    // Python keeps the members in file order through the pairs hook, whereas QJsonObject sorts its
    // keys and could not show the order.
    const QString python = PythonWithPillow();
    REQUIRE_TOOL(python);
    QByteArray keys;
    ASSERT_TRUE(RunProgram(python, {QStringLiteral("-c"),
                                    QStringLiteral("import json,sys\n"
                                                   "d=json.load(open(sys.argv[1]),object_pairs_hook=lambda p:p)\n"
                                                   "print(','.join(k for k,v in d))\n"
                                                   "f=dict(d)['frames']\n"
                                                   "print(len(f),[k for k,v in f[1]],[k for k,v in f[4]],"
                                                   "[k for k,v in f[0]])\n"
                                                   "from PIL import Image\n"
                                                   "print(Image.open(sys.argv[2]).size)"),
                                    side, file},
                           &keys));
    // The lists belong to frames 2, 5 and 1 in that turn, since the array counts from 0: titled
    // key frame, key frame with a colour only, and plain frame.
    EXPECT_EQ(keys, QByteArray("version,fileName,width,height,columns,rows,frames\n"
                               "10 ['caption', 'color', 'duration'] ['color', 'duration'] ['duration']\n"
                               "(32, 18)\n"));
    const QJsonObject json = ReadJsonObject(side);
    EXPECT_EQ(json.value(QStringLiteral("version")).toString(), QStringLiteral("1.0"));
    EXPECT_EQ(json.value(QStringLiteral("fileName")).toString(), QStringLiteral("walk.bmp"));
    EXPECT_EQ(json.value(QStringLiteral("columns")).toInt(), 4);
    EXPECT_EQ(json.value(QStringLiteral("rows")).toInt(), 3);
    EXPECT_EQ(json.value(QStringLiteral("frames")).toArray().at(1).toObject().value(QStringLiteral("caption")),
              QStringLiteral("Jump \"high\""));

    TProject target(true);
    ASSERT_TRUE(target.setSize(8, 6, 10));
    QString error;
    TAnimationFileAccessorBmp reader;
    auto back = load(reader, file, &target, error);
    ASSERT_EQ(error, QString());
    // The side file supplies the grid, so the frame size must not be asked for.
    EXPECT_EQ(dialogs.sizeAsked, 0);
    ASSERT_EQ(back->frameCount(), 10);
    for (int32_t f = 1; f <= 10; ++f) {
        EXPECT_TRUE(SameColors(*planes->getFrame(fctIndexedColor, f), *back->getFrame(fctIndexedColor, f)));
        // Delays count from 1 like the frames, so frame 3 must come back with 43.
        EXPECT_EQ(target.delays[size_t(f)], 40 + f);
    }
    EXPECT_EQ(target.spriteSheetRows, 3);
    ASSERT_NE(target.timeLine()->getKeyFrame(2, false), nullptr);
    EXPECT_EQ(target.timeLine()->getKeyFrame(2, false)->title, QStringLiteral("Jump \"high\""));
    EXPECT_EQ(target.timeLine()->getKeyFrame(2, false)->color, 0x123456u);
    ASSERT_NE(target.timeLine()->getKeyFrame(5, false), nullptr) << "\"color\" alone marks a key frame";
    EXPECT_EQ(target.timeLine()->getKeyFrame(5, false)->title, QString());
    EXPECT_EQ(target.timeLine()->getKeyFrame(3, false), nullptr);

    // ImageMagick cuts the sheet into the same frames.
    const QString convert = Tool(QStringLiteral("convert"));
    REQUIRE_TOOL(convert);
    ASSERT_TRUE(RunProgram(convert, {file, QStringLiteral("-crop"), QStringLiteral("8x6"), QStringLiteral("+repage"),
                                     QStringLiteral("+adjoin"), path(QStringLiteral("cell_%02d.ppm"))}));
    for (int32_t f = 1; f <= 10; ++f) {
        // ImageMagick numbers its tiles from 0 and goes row by row, so frame f is tile f - 1,
        // written with two digits.
        const QByteArray ppm = ReadAll(path(QStringLiteral("cell_%1.ppm").arg(f - 1, 2, 10, QChar(u'0'))));
        ASSERT_TRUE(ppm.startsWith("P6\n8 6\n255\n")) << f;
        // The pixels are the last 8 * 6 * 3 = 144 bytes, three per pixel, whatever the length of
        // the text header.
        const QByteArray rgb = ppm.right(8 * 6 * 3);
        const TFrame& frame = *planes->getFrame(fctIndexedColor, f);
        for (int32_t i = 0; i < 48; ++i) {
            // The running index goes row by row: pixel 13 is column 5 of row 1.
            const uint32_t want = RgbAt(frame, i % 8, i / 8);
            const uint32_t got = (uint32_t(uint8_t(rgb[i * 3])) << 16) | (uint32_t(uint8_t(rgb[i * 3 + 1])) << 8)
                                 | uint8_t(rgb[i * 3 + 2]);
            ASSERT_EQ(got, want) << "frame " << f << " pixel " << i;
        }
    }
}

TEST_F(SpriteSheetAccessorTest, ImageWithoutSideFileAsksForTheFrameSize)
{
    auto image = TestFrame(64, 32, 3, 4);
    TImageFileAccessorBmp bmp;
    bmp.setFilename(path(QStringLiteral("strip.bmp")));
    ASSERT_EQ(bmp.writeImage(image.get(), nullptr, QString()), QString());

    TAnimationFileAccessorBmp sbmp;
    sbmp.reset();
    // The size dialog is not confirmed yet, so the header read ends with an error text. The
    // question still received the size of the whole picture.
    EXPECT_EQ(sbmp.getFileInfo(path(QStringLiteral("strip.bmp"))), GetText(QStringLiteral("STRING_CONST.0037")));
    EXPECT_EQ(dialogs.askedSheetWidth, 64);
    EXPECT_EQ(dialogs.askedSheetHeight, 32);

    dialogs.sizeConfirmed = true;
    // Cells of 16 x 16 cut the 64 x 32 picture into 4 columns and 2 rows, which makes 8 frames.
    dialogs.frameWidthAnswer = 16;
    dialogs.frameHeightAnswer = 16;
    TProject project(true);
    ASSERT_TRUE(project.setSize(16, 16, 8));
    QString error;
    auto planes = load(sbmp, path(QStringLiteral("strip.bmp")), &project, error);
    ASSERT_EQ(error, QString());
    // One question comes from the refused attempt above and one from the header read in load. The
    // loading step itself must use the answer already given.
    EXPECT_EQ(dialogs.sizeAsked, 2) << "asked once per header, not again while loading";
    EXPECT_EQ(sbmp.stripColumns(), 4);
    EXPECT_EQ(sbmp.stripRows(), 2);
    EXPECT_EQ(sbmp.numberOfFrames(), 8);
    for (int32_t f = 1; f <= 8; ++f)
        EXPECT_EQ(project.delays[size_t(f)], 80);
    // Frame 6 is the sixth cell: column 1 of row 1, whose top left corner is at 16, 16.
    EXPECT_EQ(RgbAt(*planes->getFrame(fctIndexedColor, 6), 3, 2), RgbAt(*image, 16 + 3, 16 + 2));
}

// A 10 x 2 grid holding 12 frames: rows alone would give 6 columns.
TEST_F(SpriteSheetAccessorTest, ReadingSplitsWithTheSideFileColumns)
{
    // Each of the 20 cells gets its own index: cell 13 sits at column 3 of row 1, from pixel 12,
    // 4, and holds index 14.
    auto image = TestFrame(40, 8, 5, 200);
    for (int32_t k = 0; k < 20; ++k)
        image->fill(TRectangle{(k % 10) * 4, (k / 10) * 4, 4, 4}, uint8_t(k + 1));
    TImageFileAccessorBmp bmp;
    bmp.setFilename(path(QStringLiteral("grid.bmp")));
    ASSERT_EQ(bmp.writeImage(image.get(), nullptr, QString()), QString());
    // This side file has only the grid and the durations. The missing version, file name and
    // picture size must not stop the read.
    QByteArray json = "{\"columns\": 10, \"rows\": 2, \"frames\": [";
    for (int i = 0; i < 12; ++i)
        json += i == 0 ? "{\"duration\": 5}" : ",{\"duration\": 5}";
    ASSERT_TRUE(WriteAll(path(QStringLiteral("grid.asd.json")), json + "]}"));

    TAnimationFileAccessorBmp sbmp;
    QString error;
    // Loading starts behind five existing frames and without a project, so the durations in the
    // side file have nowhere to go and must do no harm.
    auto planes = load(sbmp, path(QStringLiteral("grid.bmp")), nullptr, error, 5);
    ASSERT_EQ(error, QString());
    ASSERT_EQ(planes->frameCount(), 17);
    // From k = 10 the pixels come from the second row of the sheet. With 6 columns the split would
    // already go wrong at the first cell, which would no longer be 4 pixels wide.
    for (int32_t k = 0; k < 12; ++k)
        EXPECT_EQ(planes->getFrame(fctIndexedColor, 6 + k)->getPixel(1, 1), k + 1) << "frame " << k + 1;
}

TEST_F(SpriteSheetAccessorTest, BrokenOrAbsurdSideFilesGiveAnErrorText)
{
    auto image = TestFrame(16, 8, 5, 8);
    TImageFileAccessorBmp bmp;
    bmp.setFilename(path(QStringLiteral("s.bmp")));
    ASSERT_EQ(bmp.writeImage(image.get(), nullptr, QString()), QString());
    const QString invalid = GetText(QStringLiteral("STRING_CONST.100A"));
    // The grid is 16 x 8 cells of one pixel, so 128 frames is the most it can hold, and the list
    // has 10001 entries.
    QByteArray manyFrames = "{\"columns\": 16, \"rows\": 8, \"frames\": [{}";
    for (int i = 0; i < 10000; ++i)
        manyFrames += ",{}";
    manyFrames += "]}";
    // The fixed form has a four-byte mark, then columns and rows as little-endian 16-bit values.
    // The cases break the mark, the length and the column count. The JSON cases break the grid
    // with zero columns, 9 rows on 8 pixels of height, three frames in two cells, a fractional
    // column count, and an array at the top level.
    const struct
    {
        const char* name;
        QByteArray content;
        QString error;
    } cases[] = {
        {"s.asd", QByteArrayLiteral("ASDX\x02\x00\x01\x00"), invalid},
        {"s.asd", QByteArrayLiteral("ASDE\x02\x00"), invalid},
        {"s.asd", QByteArrayLiteral("ASDE\x00\x00\x01\x00"), invalid},
        {"s.asd", QByteArrayLiteral("ASDE\x11\x00\x01\x00"), invalid}, // 17 columns of a 16 pixel image
        {"s.asd.json", QByteArrayLiteral("{\"columns\": 0, \"rows\": 1}"), invalid},
        {"s.asd.json", QByteArrayLiteral("{\"columns\": 2, \"rows\": 9}"), invalid},
        {"s.asd.json", QByteArrayLiteral("{\"columns\": 2, \"rows\": 1, \"frames\": [{},{},{}]}"), invalid},
        {"s.asd.json", QByteArrayLiteral("{\"columns\": 2.5, \"rows\": 1}"), invalid},
        {"s.asd.json", QByteArrayLiteral("[1, 2]"), invalid},
        {"s.asd.json", manyFrames, invalid},
    };
    TAnimationFileAccessorBmp sbmp;
    for (const auto& c : cases) {
        // Both forms are removed before each case. A JSON file left over from an earlier case
        // would be read in place of a fixed one.
        QFile::remove(path(QStringLiteral("s.asd")));
        QFile::remove(path(QStringLiteral("s.asd.json")));
        ASSERT_TRUE(WriteAll(path(QString::fromLatin1(c.name)), c.content));
        sbmp.reset();
        EXPECT_EQ(sbmp.getFileInfo(path(QStringLiteral("s.bmp"))), c.error) << c.content.left(60).constData();
    }
    // This JSON breaks off in the middle. The check asks only for some error text and not for its
    // wording.
    ASSERT_TRUE(WriteAll(path(QStringLiteral("s.asd.json")), "{\"columns\": 2,"));
    sbmp.reset();
    EXPECT_FALSE(sbmp.getFileInfo(path(QStringLiteral("s.bmp"))).isEmpty());
    // A side file that cannot be used is an error and not a reason to fall back on the size
    // question.
    EXPECT_EQ(dialogs.sizeAsked, 0);

    // Every save removes the fixed form and writes the JSON form: beside a
    // JSON file an older fixed one, valid or not, is left aside and told.
    ASSERT_TRUE(WriteAll(path(QStringLiteral("s.asd.json")), "{\"columns\": 4, \"rows\": 2}"));
    // The second content is no grid at all. It must be told like the first, because the fixed file
    // is not read while a JSON file lies beside it.
    for (const QByteArray& older : {QByteArrayLiteral("ASDE\x02\x00\x01\x00"), QByteArrayLiteral("not a grid")}) {
        ASSERT_TRUE(WriteAll(path(QStringLiteral("s.asd")), older));
        sbmp.reset();
        sbmp.setFilename(path(QStringLiteral("s.bmp")));
        ASSERT_EQ(sbmp.getFileInfo(), QString()) << older.constData();
        // 16 pixels over 4 columns give a frame width of 4. Without a frames list every cell
        // counts as a frame, 4 * 2 = 8.
        EXPECT_EQ(sbmp.getWidth(), 4);
        EXPECT_EQ(sbmp.numberOfFrames(), 8);
        EXPECT_EQ(sbmp.sideFileNotices(),
                  QStringList{"The older Grid file " + path(QStringLiteral("s.asd")) + " beside s.bmp is left aside: "
                              "the Grid is read from " + path(QStringLiteral("s.asd.json")) + "."});
        EXPECT_EQ(sprite_sheet_side_file::FileRead(path(QStringLiteral("s.bmp"))), path(QStringLiteral("s.asd.json")));
    }
    // Alone, the fixed form is read, and nothing is told.
    QFile::remove(path(QStringLiteral("s.asd.json")));
    // Two columns and one row on 16 x 8 pixels give two frames 8 pixels wide.
    ASSERT_TRUE(WriteAll(path(QStringLiteral("s.asd")), QByteArrayLiteral("ASDE\x02\x00\x01\x00")));
    sbmp.reset();
    sbmp.setFilename(path(QStringLiteral("s.bmp")));
    ASSERT_EQ(sbmp.getFileInfo(), QString());
    EXPECT_EQ(sbmp.getWidth(), 8);
    EXPECT_EQ(sbmp.numberOfFrames(), 2);
    EXPECT_TRUE(sbmp.sideFileNotices().isEmpty());

    // Every cut of either form, and seeded flips, end in a text or a read.
    const QByteArray good = sprite_sheet_side_file::ToJson({QStringLiteral("s.bmp"), 16, 8, 4, 2},
                                                           std::vector<TExtraFrameData>(8));
    QFile::remove(path(QStringLiteral("s.asd")));
    ForEveryDamage(good, 7, 300, [&](const QByteArray& bytes) {
        WriteAll(path(QStringLiteral("s.asd.json")), bytes);
        sbmp.reset();
        const QString result = sbmp.getFileInfo(path(QStringLiteral("s.bmp")));
        // Damage may leave a readable file, which is fine as long as the frame size that comes out
        // is usable.
        if (result.isEmpty()) {
            EXPECT_GT(sbmp.getWidth(), 0);
        }
    });
    // The JSON file has to go first. It takes precedence, so the damaged fixed files would
    // otherwise never be read.
    QFile::remove(path(QStringLiteral("s.asd.json")));
    ForEveryDamage(QByteArrayLiteral("ASDE\x04\x00\x02\x00"), 9, 300, [&](const QByteArray& bytes) {
        WriteAll(path(QStringLiteral("s.asd")), bytes);
        sbmp.reset();
        const QString result = sbmp.getFileInfo(path(QStringLiteral("s.bmp")));
        if (result.isEmpty()) {
            EXPECT_GT(sbmp.getHeight(), 0);
        }
    });
}

TEST_F(SpriteSheetAccessorTest, CanHandleTheExtensionAndWithoutConversionOnlyWithASideFile)
{
    TAnimationFileAccessorPng spng;
    // The old text shows that canHandle clears the error when it accepts a file.
    QString error = QStringLiteral("stale");
    // The upper case extension must be recognised like the lower case one.
    const QString walk = path(QStringLiteral("WALK.PNG"));
    EXPECT_TRUE(spng.canHandle(walk, true, error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(spng.canHandle(walk, false, error));
    EXPECT_FALSE(spng.canHandle(path(QStringLiteral("walk.bmp")), true, error));
    // Four bytes are no complete grid. canHandle needs only the presence of the side file; its
    // content matters when the header is read.
    ASSERT_TRUE(WriteAll(path(QStringLiteral("WALK.asd")), "ASDE"));
    EXPECT_TRUE(spng.canHandle(walk, false, error));
    EXPECT_EQ(spng.getFileTypeId(), QStringLiteral("spng"));
    EXPECT_EQ(spng.getFileBoxDescription(), QStringLiteral("PNG - Sprite Sheet PNG"));
    EXPECT_EQ(TAnimationFileAccessorBmp24().getFileBoxDescription(),
              QStringLiteral("BMP - Sprite Sheet Bitmap 24/32 Bit"));
    EXPECT_TRUE(TAnimationFileAccessorBmp24().isWriteTrueColorSupported());
    EXPECT_FALSE(TAnimationFileAccessorBmp().isWriteTrueColorSupported());
}

TEST_F(SpriteSheetAccessorTest, FramesOfSeveralPalettesGoThroughTheTrueColourPath)
{
    auto planes = SheetPlanes(4, 3, 8);
    // One frame with a different palette is enough to make an indexed sheet impossible. The
    // indexed writer must refuse before it creates the picture.
    planes->getFrame(fctIndexedColor, 7)->setPalette(TestPalette(9), fpsOverrideBackup);
    dialogs.rowsAnswer = 1;
    TAnimationFileAccessorBmp sbmp;
    sbmp.setFilename(path(QStringLiteral("mixed.bmp")));
    EXPECT_EQ(sbmp.writeAnimation(*planes, QString()),
              GetText(QStringLiteral("STRING_CONST.saving.error.animStripColorDepth")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("mixed.bmp"))));

    TAnimationFileAccessorBmp24 sbmp24;
    sbmp24.setFilename(path(QStringLiteral("mixed.bmp")));
    // Writing starts behind frame 5, so only frames 6, 7 and 8 go into the sheet, and the rows
    // question must speak of 3 frames.
    sbmp24.setFirstFrame(5);
    // Zero rows means the dialog was cancelled. That gives its own error text and must leave no
    // side file behind.
    dialogs.rowsAnswer = 0;
    EXPECT_EQ(sbmp24.writeAnimationTrueColor(*planes, QString()), GetText(QStringLiteral("STRING_CONST.001F")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("mixed.asd.json"))));
    dialogs.rowsAnswer = 1;
    ASSERT_EQ(sbmp24.writeAnimationTrueColor(*planes, QString()), QString());
    EXPECT_EQ(dialogs.askedFrames, 3);

    TImageFileAccessorBmp24 check;
    ASSERT_EQ(check.getFileInfo(path(QStringLiteral("mixed.bmp"))), QString());
    // Three frames of 4 pixels in a single row make 12.
    ASSERT_EQ(check.getWidth(), 12);
    TFrame sheet;
    ASSERT_TRUE(sheet.resize(12, 3));
    check.setFilename(path(QStringLiteral("mixed.bmp")));
    ASSERT_EQ(check.loadImage(&sheet, nullptr), QString());
    for (int32_t cell = 0; cell < 3; ++cell) // frame 6 in cell 0
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                ASSERT_EQ(RgbAt(sheet, cell * 4 + x, y), RgbAt(*planes->getFrame(fctIndexedColor, 6 + cell), x, y));
    // The side file lists the frames written, 3, and not the 8 that the planes hold.
    EXPECT_EQ(ReadJsonObject(path(QStringLiteral("mixed.asd.json"))).value(QStringLiteral("frames")).toArray().size(),
              3);
}

// A sheet that ImageMagick puts together loads frame for frame.
TEST_F(SpriteSheetAccessorTest, LoadsAMontageWithAHandWrittenSideFile)
{
    const QString montage = Tool(QStringLiteral("montage"));
    REQUIRE_TOOL(montage);
    auto planes = SheetPlanes(6, 5, 10);
    QStringList args;
    for (int32_t f = 1; f <= 10; ++f) {
        TImageFileAccessorBmp bmp;
        const QString name = path(QStringLiteral("f%1.bmp").arg(f));
        bmp.setFilename(name);
        ASSERT_EQ(bmp.writeImage(planes->getFrame(fctIndexedColor, f), nullptr, QString()), QString());
        // The order of the arguments is the order of the cells, so the names must be added by
        // rising frame number.
        args << name;
    }
    // Four columns are fixed and the rows follow from the 10 pictures. The zero geometry leaves no
    // gaps between cells, which the split relies on, and the BMP3 prefix chooses the BMP variant.
    args << QStringLiteral("-tile") << QStringLiteral("4x") << QStringLiteral("-geometry") << QStringLiteral("+0+0")
         << QStringLiteral("BMP3:") + path(QStringLiteral("montage.bmp"));
    ASSERT_TRUE(RunProgram(montage, args));
    // The record matches the montage: 4 * 6 = 24 by 3 * 5 = 15 pixels. The ten entries limit the
    // frames to 10, although the grid has 12 cells.
    ASSERT_EQ(sprite_sheet_side_file::Write(path(QStringLiteral("montage.bmp")),
                                            {QStringLiteral("montage.bmp"), 24, 15, 4, 3},
                                            std::vector<TExtraFrameData>(10)),
              QString());
    TAnimationFileAccessorBmp24 sbmp24;
    QString error;
    auto back = load(sbmp24, path(QStringLiteral("montage.bmp")), nullptr, error);
    ASSERT_EQ(error, QString());
    ASSERT_EQ(back->frameCount(), 10);
    // Colours are compared and not indices, since ImageMagick need not keep the palette of the
    // single pictures.
    for (int32_t f = 1; f <= 10; ++f)
        EXPECT_TRUE(SameColors(*planes->getFrame(fctIndexedColor, f), *back->getFrame(fctIndexedColor, f))) << f;
}

} // namespace
