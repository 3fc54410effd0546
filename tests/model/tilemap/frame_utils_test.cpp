/*
 * Checks the frame utilities that place pixels, clear frames, swap or replace colours and record
 * differences, in plain projects and in tile-map projects. Most tests change frames, look at
 * pixels and the history count, then undo and compare again. An untouched history has one entry,
 * so a count of 2 means that a change over several frames became one undo step. Failures while
 * writing undo data are provoked with a writer that stops accepting data; then the frames must be
 * back as they were and the history unchanged.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/boolean_map.h"
#include "model/history/combined_operation.h"
#include "model/history/multi_bitmap_operation.h"
#include "model/image/frame_planes.h"
#include "model/project/i_frame_modification_processing.h"
#include "model/tilemap/frame_utils.h"
#include "support/frame_test_support.h"
#include "support/tile_map_test_support.h"

namespace
{

class FrameUtilsTest : public TileMapTestBase
{
protected:
    void TearDown() override
    {
        // Takes away the services a test may have installed, so that its post-processing does not
        // reach later tests.
        SetFrameModificationServices({});
        TileMapTestBase::TearDown();
    }
};

// --- Placing pixels ---------------------------------------------------------------------------------

// A plain project of 10 x 8 pixels and 8 frames, frame f filled with f, and
// three 4 x 3 source frames: pixel i of source frame s is 10 * s + i, but
// pixel 5 of each is the transparent colour 0.
class PlacePixelsTest : public FrameUtilsTest
{
protected:
    void TearDown() override
    {
        // The project goes first, while what the base fixture set up for it still exists.
        FProject.reset();
        FrameUtilsTest::TearDown();
    }
    void SetUp() override
    {
        FrameUtilsTest::SetUp();
        // Made once the history factory is in place.
        FProject = std::make_unique<TProject>();
        ASSERT_TRUE(project().setSize(10, 8, 8));
        for (int32_t f = 1; f <= 8; ++f)
            frame(f).fill(static_cast<uint8_t>(f));
        project().setActiveFrameIndex(1);
        ASSERT_TRUE(source.setDimensions({fctIndexedColor}, 4, 3, 3));
        // Gives nearly every source pixel its own value, so a wrong offset or frame shows at once.
        // Pixel (3, 2) of frame 2 has i = 11 and the value 31.
        for (int32_t s = 1; s <= 3; ++s)
            for (int32_t i = 0; i < 12; ++i)
                source.getFrame(fctIndexedColor, s)->setPixel(i % 4, i / 4,
                                                              static_cast<uint8_t>(i == 5 ? 0 : 10 * s + i));
    }

    TFrame& frame(int32_t f) { return *layer().framePlanes()->getFrame(fctIndexedColor, f); }
    TProjectLayer& layer() { return *project().layerStack()->activeLayer(); }
    TOperationHistory& history() { return historyOf(project()); }
    // The indices are one-based offsets from targetStart, and source frames are taken in sequence
    // from firstSource. With targetStart 5, indices {1, 3} and firstSource 2, frame 5 takes source
    // frame 2 and frame 7 takes source frame 3. The whole 4 x 3 source is used, with colour 0 as
    // transparent.
    TRectangle place(const TPoint& at, const TIntegerArray& indices, int32_t firstSource, int32_t targetStart = 1)
    {
        return TFrameUtils::placePixels(layer(), targetStart, at, source, indices, firstSource,
                                        static_cast<int32_t>(indices.size()), TRectangle::fromValues(4, 3), 0,
                                        project());
    }

    TProject& project() { return *FProject; }

    std::unique_ptr<TProject> FProject;
    TFramePlanes source{false};
};

TEST_F(PlacePixelsTest, SourceFramesGoToTheNamedTargetFramesAndOneUndoTakesThemBack)
{
    const std::vector<uint8_t> untouched = PixelsOf(frame(6));
    EXPECT_EQ(place({3, 2}, {1, 3}, 2, 5), TRectangle::fromValues(3, 2, 4, 3));
    // Frame 5 takes source frame 2, frame 7 source frame 3.
    EXPECT_EQ(frame(5).getPixel(3, 2), 20);
    // The far corner of the area, source pixel (3, 2): 20 + 11.
    EXPECT_EQ(frame(5).getPixel(6, 4), 31);
    EXPECT_EQ(frame(7).getPixel(3, 2), 30);
    EXPECT_EQ(frame(5).getPixel(4, 3), 5) << "the transparent pixel leaves the frame's own";
    EXPECT_EQ(frame(5).getPixel(7, 2), 5) << "outside the area";
    EXPECT_EQ(PixelsOf(frame(6)), untouched);
    // Two frames were changed, but only one step was added to the first entry.
    EXPECT_EQ(history().getCount(), 2);
    // The marks set while placing must be gone afterwards, or they would count towards the next
    // change.
    EXPECT_EQ(project().modificationMap()->getValue(3, 2), false);

    history().undo();
    // All 10 x 8 pixels have the frame's own value again.
    EXPECT_EQ(CountOf(frame(5), 5), 80);
    EXPECT_EQ(CountOf(frame(7), 7), 80);
    history().redo();
    EXPECT_EQ(frame(7).getPixel(6, 4), 41);
}

TEST_F(PlacePixelsTest, APositionPartlyOutsideShrinksTheSourceOnTheSameSides)
{
    // One column is cut on the left and two rows at the top, so 3 x 1 pixels remain. The first is
    // source pixel (1, 2) with i = 2 * 4 + 1 = 9, hence the value 19.
    EXPECT_EQ(place({-1, -2}, {1}, 1), TRectangle::fromValues(0, 0, 3, 1));
    // Source row 2, columns 1 to 3, at the top-left corner.
    EXPECT_EQ(frame(1).getPixel(0, 0), 19);
    EXPECT_EQ(frame(1).getPixel(2, 0), 21);
    EXPECT_EQ(frame(1).getPixel(3, 0), 1);
    EXPECT_EQ(frame(1).getPixel(0, 1), 1);
    EXPECT_EQ(place({20, 0}, {1}, 1), TRectangle::emptyRectangle()) << "wholly outside";
    // The one step comes from the first call; the call wholly outside adds none.
    EXPECT_EQ(history().getCount(), 2);
}

// The undo data of the second frame cannot be written: both frames are put
// back, nothing is recorded and nothing counts as changed.
TEST_F(PlacePixelsTest, AFrameThatCannotBeRecordedTakesBackEveryPlacedFrame)
{
    // Three rows go to the file (those of the first frame), then the disk is full.
    auto writes = std::make_shared<int32_t>(0);
    // The counter is shared through a pointer, so it goes on across all writers the factory makes
    // and lives as long as the factory does.
    UndoDataFiles::setWriterFactory([writes](int32_t blockSize) -> std::unique_ptr<TFileWriter> {
        struct TFillingUp : TCompressedFileWriter
        {
            TFillingUp(int32_t size, std::shared_ptr<int32_t> count) : TCompressedFileWriter(size), writes(count) {}
            bool write(const void* data, int32_t size) override
            {
                // Counts before comparing: calls 1 to 3 pass on to the real writer, and from call
                // 4 on each fails without writing.
                return ++*writes <= 3 && TCompressedFileWriter::write(data, size);
            }
            // Whole rows handed over in one piece take the same way.
            bool writeAndFlush(const void* data, int32_t size) override { return write(data, size) && flush(); }
            QString getLatestErrorMessage() override { return QStringLiteral("disk full"); }
            std::shared_ptr<int32_t> writes;
        };
        return std::make_unique<TFillingUp>(blockSize, writes);
    });
    EXPECT_EQ(place({3, 2}, {1, 2}, 1), TRectangle::emptyRectangle());
    EXPECT_EQ(CountOf(frame(1), 1), 80);
    EXPECT_EQ(CountOf(frame(2), 2), 80);
    EXPECT_EQ(history().getCount(), 1);
    // Exactly one message, although two frames are taken back.
    EXPECT_EQ(popups, std::vector<QString>{QStringLiteral("disk full")});
}

// --- Clearing frames --------------------------------------------------------------------------------

// The plain project above with a fixed background taken from frame 1, whose
// colour 1 is red; frames 2 and 3 have colour 1 green. Clearing copies the
// background in, pixels and table.
class ClearFramesTest : public PlacePixelsTest
{
protected:
    void SetUp() override
    {
        PlacePixelsTest::SetUp();
        // The order matters: frame 1 must have its red before it becomes the background, and
        // frames 2 and 3 get their green afterwards, so that clearing visibly changes their
        // tables.
        setColorOne(1, 255, 0, 0);
        ASSERT_TRUE(project().fixBackGround(true));
        setColorOne(2, 0, 255, 0);
        setColorOne(3, 0, 255, 0);
    }
    void setColorOne(int32_t f, uint8_t red, uint8_t green, uint8_t blue)
    {
        // Works on a copy of the table and hands it back through setPalette, so the other colours
        // stay as they were.
        TRGBTable8 table = *frame(f).getRgbTablePtr();
        table[1].red = red;
        table[1].green = green;
        table[1].blue = blue;
        frame(f).setPalette(table, fpsOverrideBackup);
    }
    // Tells the two tables apart: 255 is the frame's own green, 0 the red of the background.
    uint8_t greenOfColorOne(int32_t f) { return frame(f).getRgbTableEntry(1).green; }
    void clearFramesTwoAndThree() { TFrameUtils::clearFrames(project(), 2, 3, flsAll, -1, true); }
};

TEST_F(ClearFramesTest, UndoAndRedoBringBackPixelsAndTables)
{
    clearFramesTwoAndThree();
    // The background is frame 1, filled with 1, so a cleared frame has that value in all 80
    // pixels.
    EXPECT_EQ(CountOf(frame(2), 1), 80);
    EXPECT_EQ(greenOfColorOne(3), 0) << "the background's table came in";
    ASSERT_EQ(history().getCount(), 2);

    history().undo();
    for (int32_t f : {2, 3}) {
        SCOPED_TRACE(f);
        // Pixels and tables are checked separately, since an undo that restored the pixels alone
        // would pass the first check.
        EXPECT_EQ(CountOf(frame(f), static_cast<uint8_t>(f)), 80);
        EXPECT_EQ(greenOfColorOne(f), 255);
    }
    EXPECT_EQ(CountOf(frame(4), 4), 80) << "untouched";
    history().redo();
    EXPECT_EQ(CountOf(frame(3), 1), 80);
    EXPECT_EQ(greenOfColorOne(2), 0);
    EXPECT_EQ(greenOfColorOne(3), 0);
}

// The undo data of the second frame cannot be written: both frames come back,
// pixels and tables, and nothing is recorded.
TEST_F(ClearFramesTest, AFrameThatCannotBeRecordedLeavesEveryFrameAsItWas)
{
    // Frame 2 goes to the file (its rows in one piece), then the disk is full.
    auto writes = std::make_shared<int32_t>(0);
    UndoDataFiles::setWriterFactory([writes](int32_t blockSize) -> std::unique_ptr<TFileWriter> {
        struct TFillingUp : TCompressedFileWriter
        {
            TFillingUp(int32_t size, std::shared_ptr<int32_t> count) : TCompressedFileWriter(size), writes(count) {}
            bool write(const void* data, int32_t size) override
            {
                // Call 1 passes and call 2 fails. One write is enough for a frame here because
                // full rows go out together, whereas the 4 pixel wide area in the placing test
                // needs one write per row.
                return ++*writes <= 1 && TCompressedFileWriter::write(data, size);
            }
            // Whole rows handed over in one piece take the same way.
            bool writeAndFlush(const void* data, int32_t size) override { return write(data, size) && flush(); }
            QString getLatestErrorMessage() override { return QStringLiteral("disk full"); }
            std::shared_ptr<int32_t> writes;
        };
        return std::make_unique<TFillingUp>(blockSize, writes);
    });
    clearFramesTwoAndThree();
    for (int32_t f : {2, 3}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(CountOf(frame(f), static_cast<uint8_t>(f)), 80);
        // The table of frame 2 must come back too, although its undo data had been written without
        // error.
        EXPECT_EQ(greenOfColorOne(f), 255);
    }
    EXPECT_EQ(history().getCount(), 1);
    EXPECT_EQ(popups, std::vector<QString>{QStringLiteral("disk full")});
}

// Records how placePixels asks for post-processing; grows the area to the
// whole canvas and records one step, as tile mapping does.
class TTileLikeProcessing : public IFrameModificationProcessing
{
public:
    TTileLikeProcessing(TProject& project, bool recordUndoData) : FProject(project), FRecordUndoData(recordUndoData) {}
    TRectangle processModification(const QString& layerId, int32_t frameNumber, const TRectangle& area,
                                   TCanvasModificationProcessingOptions options) override
    {
        EXPECT_TRUE(FRecordUndoData);
        EXPECT_EQ(layerId, FProject.layerStack()->activeLayer()->id());
        EXPECT_EQ(options, (TCanvasModificationProcessingOptions{cmpoPatternDrawing, cmpoSimpleStereoDrawing,
                                                                 cmpoTileMapping}));
        // The marks have to be set at the time of this call, as the processing depends on them;
        // they are cleared only once placing is over.
        EXPECT_TRUE(FProject.modificationMap()->getValue(area.left, area.top)) << "the changed pixels are marked";
        frames.push_back(frameNumber);
        // Made for the first frame and kept for the following ones, so that several frames end in
        // one step.
        if (!FRecorded)
            FRecorded = std::make_unique<TCombinedOperation>(TOperationHistory::of(FProject), QString());
        // A larger area than was passed in; the caller has to take it over as its own result.
        return FProject.getSizeAsRectangle();
    }
    bool hasRecordedOperation() const override { return FRecorded != nullptr; }
    // Hands ownership to the caller and leaves the pointer null, so hasRecordedOperation is false
    // from then on.
    std::unique_ptr<TProcessedOperation> consumeRecordedOperation() override { return std::move(FRecorded); }

    // Static because the object is created inside placePixels, where the test cannot reach it. It
    // outlives each object and must be cleared before use.
    static inline std::vector<int32_t> frames;

private:
    TProject& FProject;
    bool FRecordUndoData;
    std::unique_ptr<TCombinedOperation> FRecorded;
};

TEST_F(PlacePixelsTest, InATileMapProjectThePostProcessingRecordsTheUndo)
{
    TTileLikeProcessing::frames.clear();
    SetFrameModificationServices({[](TProject& host, bool recordUndoData, TPlaneTypeSet) {
                                      return std::make_unique<TTileLikeProcessing>(host, recordUndoData);
                                  },
                                  {}});
    project().projectType = ptTileMap;
    // The 4 x 3 area at (1, 1) has become the whole canvas, as returned by the processing.
    EXPECT_EQ(place({1, 1}, {1, 2}, 1), TRectangle::fromValues(10, 8));
    EXPECT_EQ(TTileLikeProcessing::frames, (std::vector<int32_t>{1, 2}));
    ASSERT_EQ(history().getCount(), 2);
    EXPECT_NE(dynamic_cast<TCombinedOperation*>(history().getOperation(1)), nullptr);
    // The step is the one from the processing; placing must not record its own bitmap step as
    // well.
    EXPECT_FALSE(history().getOperation(1)->isOperation(OperationClass<TMultiBitmapOperation>));
}

TEST_F(FrameUtilsTest, ASingleImageLayerIsSwappedOnceWhateverTheFrameCount)
{
    TProject plain;
    plain.setSize(4, 4, 4);
    TProjectLayer* single = plain.layerStack()->appendLayer(TProjectLayer::ltSingleFrame);
    ASSERT_NE(single, nullptr);
    TFrame& image = *single->framePlanes()->getFrame(fctIndexedColor, 1);
    image.setPixel(1, 1, 3);
    // The layer has one image while the project has four frames. Swapping 3 and 8 once per frame
    // would turn the pixel back on every second pass and leave 3 after four.
    EXPECT_TRUE(TFrameUtils::swapReplaceColors(plain, 3, 8, 0, true, false, false));
    EXPECT_EQ(image.getPixel(1, 1), 8);
    ASSERT_NE(TOperationHistory::of(plain), nullptr);
    TOperationHistory::of(plain)->undo();
    EXPECT_EQ(image.getPixel(1, 1), 3);
}

TEST_F(FrameUtilsTest, AReplaceThatFindsNothingLeavesNoUndoStep)
{
    TProject plain;
    plain.setSize(4, 4, 3);
    TOperationHistory* history = TOperationHistory::of(plain);
    ASSERT_NE(history, nullptr);
    // Taken from the project instead of assuming a number, since the test is only about the
    // difference.
    const int32_t steps = history->getCount();
    EXPECT_FALSE(TFrameUtils::swapReplaceColors(plain, 7, 8, 0, false, false, false));
    // The same with swapping: neither 7 nor 8 occurs in the empty frames.
    EXPECT_FALSE(TFrameUtils::swapReplaceColors(plain, 7, 8, 0, true, false, false));
    EXPECT_EQ(history->getCount(), steps);
}

TEST_F(FrameUtilsTest, InATileMapProjectTheTilesChangeAndOneUndoRestoresThemAll)
{
    TProject& project = makeProject(24, 8);
    addSolidTile(project, 3);
    addSolidTile(project, 4);
    auto mixed = engineOf(project).tileLibrary()->createEmptyTile();
    mixed->colorFrame()->setPixel(2, 2, 3);
    // The pixel was written directly into the tile, so hashes from its empty state must be reset
    // before the library takes it.
    mixed->resetHashes();
    engineOf(project).tileLibrary()->addTile(std::move(mixed));
    // Cells 0 to 2 get tiles 1 to 3: solid 3, solid 4, and the tile with a single 3 at (2, 2).
    for (int32_t x = 0; x < 3; ++x)
        mapOf(project).setTile(x, 0, static_cast<uint16_t>(x + 1));
    engineOf(project).renderMaps(false);
    // Replaces 3 by 9 in the tiles. The solid 4 in the middle stays, and the single pixel shows at
    // x = 16 + 2.
    EXPECT_TRUE(TFrameUtils::swapReplaceColors(project, 3, 9, 0, false, false, false));
    EXPECT_EQ(frameOf(project).getPixel(0, 0), 9);
    EXPECT_EQ(frameOf(project).getPixel(8, 0), 4);
    EXPECT_EQ(frameOf(project).getPixel(16 + 2, 2), 9);
    EXPECT_EQ(engineOf(project).checkIntegrity(), QString());
    // Two tiles changed, yet there is one step, and a single undo restores both.
    EXPECT_EQ(historyOf(project).getCount(), 2);
    historyOf(project).undo();
    EXPECT_EQ(frameOf(project).getPixel(0, 0), 3);
    EXPECT_EQ(frameOf(project).getPixel(16 + 2, 2), 3);
}

TEST_F(FrameUtilsTest, ClearingFramesOfATileMapProjectClearsTheMapsWithUndo)
{
    TProject& project = makeProject(16, 16, 2);
    // Drawn on frame 2, so its cell (0, 0) refers to a new tile before the clearing.
    stroke(project, {{TRectangle::fromValues(1, 1, 2, 2), 5}}, 2);
    TItemSelection frames(3);
    frames.select(2, true);
    TFrameUtils::clearFrames(project, frames, flsAll, -1, true);
    // The cell is back on the empty tile, so the map itself was cleared and not just the rendered
    // pixels.
    EXPECT_EQ(mapOf(project, 2).getTile(0, 0)->tileIndex, 0);
    EXPECT_EQ(frameOf(project, 2).getPixel(1, 1), 0);
    historyOf(project).undo();
    EXPECT_EQ(frameOf(project, 2).getPixel(1, 1), 5);
}

TEST_F(FrameUtilsTest, RecordDifferencesMarksOnlyDifferingPixelsAndKeepsMarks)
{
    TFrame a;
    TFrame b;
    FillFrame(a, 3, 2, {1, 2, 3, 4, 5, 6});
    FillFrame(b, 3, 2, {1, 9, 3, 4, 5, 7});
    TBooleanMap map;
    ASSERT_TRUE(map.resize(3, 2, false));
    // Set beforehand at a pixel where both frames have 4: the function adds marks and must not
    // remove this one.
    map.setValue(0, 1);
    // The frames differ at (1, 0), 2 against 9, and at (2, 1), 6 against 7. The area is larger
    // than the 3 x 2 frames and has to be cut to them.
    TFrameUtils::recordDifferences(a, b, map, TRectangle::fromValues(0, 0, 10, 10));
    EXPECT_TRUE(map.getValue(1, 0));
    EXPECT_TRUE(map.getValue(2, 1));
    EXPECT_TRUE(map.getValue(0, 1));
    EXPECT_FALSE(map.getValue(0, 0));
    TBooleanMap untouched;
    ASSERT_TRUE(untouched.resize(3, 2, false));
    TFrameUtils::recordDifferences(a, a, untouched, a.getRectangle());
    EXPECT_TRUE(untouched.isEmpty());
}

} // namespace
