// The selection utilities: combining a layer's opaque pixels into the mask by
// each mode, the 1-bit bitmap form of ".sel" files (checked against
// ImageMagick), and removing the selection as one undo step.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include "fileformats/one_bit_bmp.h"
#include "model/image/bitmap.h"
#include "model/project/pixel_selection.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "processing_util_test_support.h"
#include "tools/framework/selection_border_operations.h"
#include "tools/framework/selection_utils.h"

namespace {

using namespace SelectionUtils;

// Draws a mask as text, one string per row with '#' for selected pixels; FillFromRows reads the
// same form back.
QStringList Rows(const TBooleanMap& map)
{
    QStringList result;
    for (int y = 0; y < map.getHeight(); ++y) {
        QString row;
        for (int x = 0; x < map.getWidth(); ++x)
            row += map.getValue(x, y) ? u'#' : u'.';
        result << row;
    }
    return result;
}

// The width comes from the first row, so the list must not be empty and no later row may be
// longer. If the resize fails, ASSERT leaves only this function and the calling test runs on with
// the failure recorded.
void FillFromRows(TBooleanMap& map, const QStringList& rows)
{
    ASSERT_TRUE(map.resize(static_cast<int32_t>(rows.first().size()), static_cast<int32_t>(rows.size()), false));
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == u'#')
                map.setValue(x, y);
}

// The 8 x 6 project (transparent colour 0) with ink at columns 1 .. 3 of row 1;
// the selection holds columns 3 .. 5 of row 1.
class SelectionUtilsTest : public ProcessingUtilTest
{
protected:
    void SetUp() override
    {
        ProcessingUtilTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so without this check
        // the lines below could use a project that was never made.
        if (HasFatalFailure())
            return;
        layer = project->layerStack()->activeLayer();
        // The rectangle is left, top, width, height. Ink and selection overlap in column 3 alone,
        // which gives each mode a different result.
        frameOf(*layer).fill(TRectangle::fromValues(1, 1, 3, 1), 5);
        ASSERT_TRUE(project->enablePixelSelection(true));
        selection().fill(TRectangle::fromValues(3, 1, 3, 1), true);
        project->backupPixelSelection();
    }

    // Frames are counted from 1, and the project has just the one.
    TFrame& frameOf(const TProjectLayer& l) { return *l.framePlanes()->getFrame(fctIndexedColor, 1); }
    TBooleanMap& selection() { return *project->pixelSelection()->map(); }
    // The tests place their expected selections in row 1, so one string is enough to compare.
    QString row1() { return Rows(selection()).at(1); }

    TProjectLayer* layer = nullptr;
};

TEST_F(SelectionUtilsTest, EachModeCombinesTheOpaquePixelsOfTheLayer)
{
    // With colour 0 transparent the layer offers columns 1 .. 3 and the selection holds 3 .. 5:
    // add gives 1 .. 5, remove 4 .. 5, set 1 .. 3 and and only 3. When the layer offers nothing,
    // add and remove leave the selection alone, while set and and empty it.
    struct TCase
    {
        TSelectionModificationMode mode;
        int32_t transparentColor;
        const char* row;
    };
    // Without transparency information (-1) the layer contributes nothing.
    const TCase cases[] = {
        {smmAdd, 0, ".#####.."},    {smmRemove, 0, "....##.."}, {smmSet, 0, ".###...."},
        {smmAnd, 0, "...#...."},    {smmAdd, -1, "...###.."},   {smmRemove, -1, "...###.."},
        {smmSet, -1, "........"},   {smmAnd, -1, "........"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", transparent colour " << c.transparentColor);
        // The mask is changed in place by each case, so the starting selection has to be drawn
        // again.
        selection().clear();
        selection().fill(TRectangle::fromValues(3, 1, 3, 1), true);
        layer->setTransparentColor(c.transparentColor);
        TSelectionUtils::selectByTransparency(*project, *layer, c.mode);
        EXPECT_EQ(row1(), QString::fromLatin1(c.row));
    }
}

TEST_F(SelectionUtilsTest, AlphaDecidesWhenTheProjectHasAnAlphaPlane)
{
    ASSERT_TRUE(project->enableAlpha(true, 8));
    TFrame& alpha = *layer->framePlanes()->getFrame(fctAlpha, 1);
    // The ink in columns 1 .. 3 is still opaque by the transparent colour; with its alpha at 0 it
    // must no longer be selected.
    alpha.fill(TRectangle::fromValues(0, 0, 8, 6), 0);
    // The lowest alpha above 0 already counts as opaque, and the pixel lies outside the ink, so
    // only the alpha plane can have selected it.
    alpha.setPixel(6, 1, 1);
    TSelectionUtils::selectByTransparency(*project, *layer, smmSet);
    EXPECT_EQ(row1(), QStringLiteral("......#."));
}

// A group member without transparency information used to hand on the mask
// of the member before it; now it adds nothing, as a single such layer does.
TEST_F(SelectionUtilsTest, AGroupMemberWithoutTransparencyAddsNoPixels)
{
    TProjectLayerStack& stack = *project->layerStack();
    TProjectLayer* group = stack.appendLayer(TProjectLayer::ltGroup);
    TProjectLayer* opaque = stack.appendLayer(TProjectLayer::ltMultiFrame);
    TProjectLayer* plain = stack.appendLayer(TProjectLayer::ltMultiFrame);
    ASSERT_TRUE(group != nullptr && opaque != nullptr && plain != nullptr);
    group->setId(QStringLiteral("group"));
    for (TProjectLayer* member : {opaque, plain}) {
        // Membership goes by id, so the group needs its id before this loop.
        member->setParentId(group->id());
        member->setVisible(true);
    }
    group->setVisible(true);
    opaque->setTransparentColor(0);
    // Columns 3 .. 4 lie within the selection 3 .. 5, so adding this member changes nothing and an
    // extra pixel could only come from the plain one.
    frameOf(*opaque).fill(TRectangle::fromValues(3, 1, 2, 1), 5);
    plain->setTransparentColor(-1);
    // Filled completely: if this member counted as opaque, add would select the whole row.
    frameOf(*plain).fill(TRectangle::fromValues(0, 0, 8, 6), 5);

    TSelectionUtils::selectByTransparency(*project, *group, smmAdd);
    EXPECT_EQ(row1(), QStringLiteral("...###.."));
    // The members are not united first, which would leave columns 3 .. 4. Each one narrows the
    // mask by itself, and the plain member, offering no pixels, empties it.
    TSelectionUtils::selectByTransparency(*project, *group, smmAnd);
    EXPECT_EQ(row1(), QStringLiteral("........")) << "the plain member's pixels are no opaque pixels";
}

TEST_F(SelectionUtilsTest, TheCommandIsOneUndoStepAndSwitchesTheSelectionOn)
{
    // Drops the selection made in SetUp, so the command has to switch it on itself.
    project->pixelSelection()->reset();
    const int32_t before = history().getPosition();
    TSelectionUtilsUI::selectByTransparency(*project, *layer, smmSet);
    ASSERT_TRUE(project->isPixelSelectionEnabled());
    EXPECT_EQ(row1(), QStringLiteral(".###...."));
    EXPECT_TRUE(project->pixelSelection()->mapBackup()->equalsOther(selection())) << "committed";
    EXPECT_EQ(history().getPosition(), before + 1);
    history().undo();
    // Undo may leave the selection off, or on with an empty mask; both count as nothing selected.
    EXPECT_FALSE(project->isPixelSelectionEnabled() && !project->pixelSelection()->isEmpty());
    history().redo();
    EXPECT_EQ(row1(), QStringLiteral(".###...."));
}

TEST_F(SelectionUtilsTest, RemovingTheSelectionIsOneUndoStep)
{
    const int32_t before = history().getPosition();
    TSelectionUtils::removeSelection(*project);
    EXPECT_FALSE(project->isPixelSelectionEnabled());
    EXPECT_EQ(history().getPosition(), before + 1);
    history().undo();
    // Has to stop the test on failure, as row1() reads the mask of the restored selection.
    ASSERT_TRUE(project->isPixelSelectionEnabled());
    EXPECT_EQ(row1(), QStringLiteral("...###.."));

    // An active but empty selection still records a step and ends up off.
    selection().clear();
    // Commits the empty mask too, so that mask and backup agree before the removal.
    project->backupPixelSelection();
    // Read again because the undo above has moved the position.
    const int32_t again = history().getPosition();
    TSelectionUtils::removeSelection(*project);
    EXPECT_FALSE(project->isPixelSelectionEnabled());
    EXPECT_EQ(history().getPosition(), again + 1);
}

// --- The 1-bit form --------------------------------------------------------------------------

const QStringList Width13 = {
    "#...........#",
    ".#.........##",
    "..#######....",
};

TEST(SelectionBitmapTest, BitmapRowsCarryTheMaskBytesAndComeBackUnchanged)
{
    TBooleanMap mask;
    FillFromRows(mask, Width13);
    const std::unique_ptr<TBitmap> bitmap = TSelectionUtils::selectionTo1BppBitmap(mask);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->pixelFormat(), pf1bit);
    EXPECT_EQ(bitmap->scanLine(0)[0], 0x80) << "pixel 0 is the top bit";
    // Pixel 12 is bit 12 % 8 = 4 of the second byte: 0x80 >> 4 = 0x08. In row 1 pixel 11 adds
    // 0x10, which makes 0x18. The last three bits of that byte lie beyond the width of 13.
    EXPECT_EQ(bitmap->scanLine(0)[1], 0x08);
    EXPECT_EQ(bitmap->scanLine(1)[1], 0x18);

    TBooleanMap back;
    // The mask needs its size beforehand, because loading fills the given mask and does not resize
    // it.
    ASSERT_TRUE(back.resize(13, 3, false));
    ASSERT_TRUE(TSelectionUtils::fillSelectionFrom1BppBitmap(back, *bitmap));
    EXPECT_EQ(Rows(back), Width13);
}

TEST(SelectionBitmapTest, OnlyOneBitBitmapsLoadWhateverTheirPalette)
{
    TBooleanMap mask;
    FillFromRows(mask, Width13);
    std::unique_ptr<TBitmap> bitmap = TSelectionUtils::selectionTo1BppBitmap(mask);
    ASSERT_NE(bitmap, nullptr);
    std::vector<TRGBTableEntry> reversed = bitmap->palette();
    ASSERT_EQ(reversed.size(), 2u);
    // Exchanges the two colours and leaves the pixel bits alone, so the load below passes only if
    // it goes by the bits.
    std::swap(reversed[0], reversed[1]);
    bitmap->setPalette(reversed);

    // A smaller mask takes the overlapping top-left part.
    TBooleanMap small;
    ASSERT_TRUE(small.resize(3, 2, false));
    ASSERT_TRUE(TSelectionUtils::fillSelectionFrom1BppBitmap(small, *bitmap));
    EXPECT_EQ(Rows(small), (QStringList{"#..", ".#."}));

    ASSERT_TRUE(bitmap->setPixelFormat(pf8bit));
    // The mask still holds two pixels from the load before; once cleared, a pixel found afterwards
    // must come from the refused load.
    small.clear();
    EXPECT_FALSE(TSelectionUtils::fillSelectionFrom1BppBitmap(small, *bitmap));
    EXPECT_TRUE(small.isEmpty()) << "the mask stays untouched";
}

// Runs a program to its end and returns an empty string on success, otherwise what it wrote to
// standard error, so that comparing the result with QString() prints the reason for a failure. The
// output is filled in only on success and may be null when it is not wanted.
QString RunImageMagick(const QString& program, const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    process.start(program, arguments);
    // The wait also fails when the program cannot be started. One still running after 30 seconds
    // is killed when the QProcess is destroyed.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromLocal8Bit(process.readAllStandardError());
    if (output != nullptr)
        *output = process.readAllStandardOutput();
    return QString();
}

// What another program sees in a ".sel" file: a 1-bit BMP with the mask's bits.
TEST(SelectionBitmapTest, ASelFileIsAOneBitBmpForImageMagick)
{
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    // findExecutable returns an empty string for a program it cannot find; the test then fails
    // instead of being skipped.
    ASSERT_FALSE(identify.isEmpty() || convert.isEmpty()) << "ImageMagick is required";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TBooleanMap mask;
    FillFromRows(mask, Width13);
    const std::unique_ptr<TBitmap> bitmap = TSelectionUtils::selectionTo1BppBitmap(mask);
    ASSERT_NE(bitmap, nullptr);
    const QString fileName = folder.filePath(QStringLiteral("mask.sel"));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(EncodeOneBitBmp(*bitmap));
    // Closing writes out the buffered bytes, which must be on disk before another process reads
    // the file.
    file.close();

    QByteArray described;
    ASSERT_EQ(RunImageMagick(identify, {QStringLiteral("-format"), QStringLiteral("%m %w %h %z"), fileName},
                             &described),
              QString());
    // simplified() strips surrounding white space such as a line end, so the split yields exactly
    // the four requested fields.
    const QList<QByteArray> description = described.simplified().split(' ');
    ASSERT_EQ(description.size(), 4) << described.toStdString();
    EXPECT_TRUE(description[0].startsWith("BMP")) << "a BMP, whatever its version";
    EXPECT_EQ(description.mid(1), (QList<QByteArray>{"13", "3", "1"})) << "13 x 3, depth 1";

    // Raw PBM: "P4", width and height, then rows of 2 bytes, 1 for black,
    // the palette's entry 0: a selected pixel reads 0.
    QByteArray pbm;
    ASSERT_EQ(RunImageMagick(convert, {fileName, QStringLiteral("pbm:-")}, &pbm), QString());
    const QByteArray header = "P4\n13 3\n";
    ASSERT_TRUE(pbm.startsWith(header)) << pbm.left(16).toStdString();
    // Each row is padded to whole bytes, so 13 pixels take 2 bytes and 3 rows take 6. The check
    // also keeps the indexing below within the data.
    ASSERT_EQ(pbm.size(), header.size() + 2 * 3);
    QStringList rows;
    for (int y = 0; y < 3; ++y) {
        QString row;
        for (int x = 0; x < 13; ++x) {
            // Pixel 12 of row 1 is in byte 1 x 2 + 12 / 8 = 3 after the header, under the bit 0x80
            // >> 4 = 0x08.
            const auto byte = static_cast<uint8_t>(pbm[header.size() + y * 2 + x / 8]);
            row += (byte & (0x80 >> (x % 8))) == 0 ? u'#' : u'.';
        }
        rows << row;
    }
    EXPECT_EQ(rows, Width13);
}

} // namespace
