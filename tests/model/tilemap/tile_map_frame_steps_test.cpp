// The frame steps of a tile-map project carry the maps with the frames:
// deleting frames through "TMAP" records, the multi-layer step and the frame
// structure steps, each undone and redone against every cell of every map.

#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>

#include <memory>

#include "model/history/frame_data_records.h"
#include "model/history/frame_delete_operation.h"
#include "model/history/frame_structure_operations.h"
#include "model/history/multi_layer_operation.h"
#include "model/history/undo_block_file.h"
#include "model/image/frame_planes.h"
#include "support/tile_map_test_support.h"

namespace
{

// Two helpers do the checking: mapSnapshot compares complete map contents before and after a step,
// while expectMapsFollowFrames needs no earlier state and can be called after any step that keeps
// frames and maps paired.
class TileMapFrameStepsTest : public TileMapTestBase
{
protected:
    // 32 x 24 pixels (4 x 3 cells of 8 x 8) in two animation layers. Pixel
    // (0, 0) of every frame and cell (0, 0) of its map carry the same number,
    // so that a frame and its map can be seen to move together; the other
    // cells differ per layer and frame, some of them mirrored.
    TProject& makeMapProject(int32_t frames)
    {
        TProject& project = makeProject(32, 24, frames);
        TProjectLayer* second = project.layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
        EXPECT_NE(second, nullptr);
        EXPECT_TRUE(engineOf(project).addTileMapsForLayer(second->id()));
        int32_t layerNumber = 0;
        for (TProjectLayer* layer : project.layerStack()->layers()) {
            ++layerNumber;
            for (int32_t f = 1; f <= frames; ++f) {
                // Distinct per layer and frame: layer 2, frame 3 gives 43. It must fit the 8-bit
                // pixel as well as the cell, and stays unique across layers only while there are
                // fewer than 20 frames.
                const auto mark = static_cast<uint16_t>(layerNumber * 20 + f);
                layer->framePlanes()->getFrame(fctIndexedColor, f)->setPixel(0, 0, static_cast<uint8_t>(mark));
                TTileMap& map = *engineOf(project).getTileMap(layer->id(), f);
                // With 4 x 3 cells, y * 4 + x runs from 0 to 11 and stays below 16, so no two
                // cells filled here share a number. For mark 43 they run from 688 to 699.
                for (int32_t y = 0; y < map.height(); ++y)
                    for (int32_t x = 0; x < map.width(); ++x)
                        map.setTile(x, y, static_cast<uint16_t>(mark * 16 + y * 4 + x),
                                    TTileOrientation{(x + f) % 2 == 1, (y + layerNumber) % 3 == 0});
                // Must follow the loops, which also fill cell (0, 0) with a different number; this
                // puts back the mark that the pixel carries.
                map.setTile(0, 0, mark);
            }
        }
        return project;
    }

    // Every cell of every map of every layer, frame by frame.
    static QStringList mapSnapshot(const TProject& project)
    {
        QStringList lines;
        // Lines are grouped by layer, then by frame. With two layers of two frames, index 2 is the
        // second layer's frame 1; a test below relies on this order.
        for (const TProjectLayer* layer : project.layerStack()->layers())
            for (int32_t f = 1; f <= project.getFrameCount(); ++f) {
                const TTileMap* map = engineOf(project).getTileMap(layer->id(), f);
                QString line = layer->id() + QStringLiteral(" %1:").arg(f);
                // A lost map gets a line of its own instead of being passed over, so it shows up
                // as a difference between two snapshots.
                if (map == nullptr) {
                    lines.append(line + QStringLiteral(" none"));
                    continue;
                }
                for (int32_t y = 0; y < map->height(); ++y)
                    for (int32_t x = 0; x < map->width(); ++x)
                        line += QStringLiteral(" %1").arg(map->getTile(x, y)->toDWord(), 0, 16);
                lines.append(line);
            }
        return lines;
    }

    // Every frame's map still belongs to it: pixel (0, 0) and cell (0, 0) agree.
    static void expectMapsFollowFrames(const TProject& project, const char* when)
    {
        for (const TProjectLayer* layer : project.layerStack()->layers())
            for (int32_t f = 1; f <= project.getFrameCount(); ++f) {
                const TTileMap* map = engineOf(project).getTileMap(layer->id(), f);
                // A failed assertion leaves only this helper; the calling test goes on.
                ASSERT_NE(map, nullptr) << when << ", frame " << f;
                EXPECT_EQ(map->getTile(0, 0)->tileIndex,
                          layer->framePlanes()->getFrame(fctIndexedColor, f)->getPixel(0, 0))
                    << when << ", frame " << f;
            }
    }

    static TOperationHistory& history(const TProject& project) { return historyOf(project); }
};

// A writer that refuses to open, or to write, the "_map" file only.
std::unique_ptr<TFileWriter> MapFileFailure(int32_t blockSize, bool failOpening)
{
    // Derives from the real compressed writer, so every file but the map file is written as usual
    // and the failure hits the step part way through its work.
    struct TMapFileFailure : TCompressedFileWriter
    {
        TMapFileFailure(int32_t blockSize, bool failOpening)
            : TCompressedFileWriter(blockSize), FFailOpening(failOpening)
        {
        }
        bool openFile(const QString& fileName, bool erase) override
        {
            // Decided anew at each opening, so one writer may be used for several files. The later
            // calls to write and getLatestErrorMessage depend on this flag.
            FMapFile = fileName.endsWith(QStringLiteral("_map"));
            // When opening is meant to fail, the base class is not called, so no map file is
            // created by it.
            return !(FMapFile && FFailOpening) && TCompressedFileWriter::openFile(fileName, erase);
        }
        bool write(const void* data, int32_t size) override
        {
            return !FMapFile && TCompressedFileWriter::write(data, size);
        }
        // Whole rows handed over in one piece take the same way.
        bool writeAndFlush(const void* data, int32_t size) override { return write(data, size) && flush(); }
        QString getLatestErrorMessage() override
        {
            // A fixed text, so the test can tell that the step passes on the writer's own message.
            return FMapFile ? QStringLiteral("map file failed") : TCompressedFileWriter::getLatestErrorMessage();
        }
        bool FFailOpening;
        bool FMapFile = false;
    };
    return std::make_unique<TMapFileFailure>(blockSize, failOpening);
}

// --- Frame delete step ------------------------------------------------------------------------------------

TEST_F(TileMapFrameStepsTest, DeletingFramesGivesEveryLayerItsMapsBackOnUndo)
{
    TProject& project = makeMapProject(5);
    const QStringList before = mapSnapshot(project);
    // Declared outside the block because the name is needed after the step, which knows it, has
    // been destroyed.
    QString mapFile;
    {
        // The block ends the step's life on purpose: its destruction is what must remove the map
        // file, and this is checked right after it.
        TFrameDeleteOperation step(&history(project));
        // Frame numbers start at 1. Frames 2 and 4 of 5 are not adjacent, so the undo has to put
        // maps back in two separate places.
        ASSERT_EQ(step.execute({2, 4}), QString());
        mapFile = step.dataFileName() + QStringLiteral("_map");
        EXPECT_TRUE(QFile::exists(mapFile));
        EXPECT_EQ(project.getFrameCount(), 3);
        expectMapsFollowFrames(project, "after the deletion");
        // Taken once, before any undo, as the state each redo must reach again.
        const QStringList after = mapSnapshot(project);
        // The second cycle shows that undo and redo leave the stored data usable for another pass.
        for (int cycle = 0; cycle < 2; ++cycle) {
            ASSERT_TRUE(step.undo());
            EXPECT_EQ(mapSnapshot(project), before) << "cycle " << cycle;
            expectMapsFollowFrames(project, "after the undo");
            ASSERT_TRUE(step.redo());
            EXPECT_EQ(mapSnapshot(project), after) << "cycle " << cycle;
        }
    }
    EXPECT_FALSE(QFile::exists(mapFile)) << "the step deletes its map file";
    EXPECT_TRUE(popups.empty());
}

TEST_F(TileMapFrameStepsTest, AMapFileThatCannotBeKeptRefusesTheDeletion)
{
    for (const bool failOpening : {true, false}) {
        SCOPED_TRACE(failOpening ? "open fails" : "write fails");
        TProject& project = makeMapProject(4);
        const QStringList before = mapSnapshot(project);
        // Installed only after the project is built and before the step is created, so that the
        // failure falls within the deletion.
        UndoDataFiles::setWriterFactory(
            [failOpening](int32_t blockSize) { return MapFileFailure(blockSize, failOpening); });
        TFrameDeleteOperation step(&history(project));
        EXPECT_EQ(step.execute({1, 3}), QStringLiteral("map file failed"));
        // Taken out again before the remaining checks, so the failing writer does not reach the
        // next round or later tests. The check above is an EXPECT, so this line runs even if that
        // one fails.
        UndoDataFiles::setWriterFactory(nullptr);
        // A refused deletion must leave everything as it was: the frames are still there and no
        // map cell has changed.
        EXPECT_EQ(project.getFrameCount(), 4);
        EXPECT_EQ(mapSnapshot(project), before);
    }
}

// --- "TMAP" records -----------------------------------------------------------------------------------------

class TileMapRecordsTest : public TileMapFrameStepsTest
{
protected:
    void SetUp() override
    {
        TileMapFrameStepsTest::SetUp();
        // The helpers below share this one file. Each write opens it with erase set, so a test
        // only reads back what was written last.
        FFileName = UndoDataFiles::dataFileName(UndoDataFiles::saveDirectory(), 999999);
    }

    void writeBytes(const QByteArray& bytes)
    {
        TCompressedFileWriter writer(FrameDeleteUndoBlockSize);
        ASSERT_TRUE(writer.openFile(FFileName, true));
        ASSERT_TRUE(writer.write(bytes.constData(), static_cast<int32_t>(bytes.size())));
        ASSERT_TRUE(writer.flush());
    }
    QByteArray readBytes()
    {
        // An upper limit of 65536 bytes for the whole file, as the loop below does not check the
        // buffer's end. The tests write two records at most.
        QByteArray bytes(1 << 16, '\0');
        TCompressedFileReader reader(FrameDeleteUndoBlockSize);
        EXPECT_TRUE(reader.openFile(FFileName));
        int32_t size = 0;
        // Reads byte by byte until a read fails, since the unpacked size is not known beforehand;
        // the count of successful reads becomes the size.
        while (reader.read(bytes.data() + size, 1))
            ++size;
        bytes.resize(size);
        return bytes;
    }
    // Returns the reader's error message, empty on success, and changes the maps of the given
    // project.
    QString readInto(TProject& project)
    {
        TCompressedFileReader reader(FrameDeleteUndoBlockSize);
        EXPECT_TRUE(reader.openFile(FFileName));
        return TTileMapDataDeserializer(reader).read(engineOf(project));
    }
    // The records of the layers' maps of the frame over the tile area.
    QByteArray recordsOf(TProject& project, const QStringList& layerIds, const TRectangle& area, int32_t frame)
    {
        {
            TCompressedFileWriter writer(FrameDeleteUndoBlockSize);
            EXPECT_TRUE(writer.openFile(FFileName, true));
            // One serializer writes the records back to back, in the order of the ids. The
            // writer's block closes before readBytes opens the same file.
            TTileMapDataSerializer serializer(writer);
            for (const QString& id : layerIds)
                EXPECT_EQ(serializer.write(engineOf(project), id, area, frame), QString());
            EXPECT_TRUE(writer.flush());
        }
        return readBytes();
    }

    QString FFileName;
};

TEST_F(TileMapRecordsTest, ARecordHoldsItsHeaderAndTheCellsOfItsArea)
{
    TProject& project = makeMapProject(2);
    const QString id = project.layerStack()->layer(0)->id();
    // Wider than the 4 x 3 map: the record keeps the part inside it.
    const QByteArray record = recordsOf(project, {id}, TRectangle::fromValues(1, 1, 9, 1), 2);
    // The area starts at column 1 and asks for 9 columns, but the map ends after column 3. Columns
    // 1 to 3 remain, one row high: 3 cells of 4 bytes.
    ASSERT_EQ(record.size(), MapRecordHeaderSize + 3 * 4);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(record.constData()), 4), QStringLiteral("TMAP"));
    // The length follows the 8 bytes of the tag, four UTF-16 characters, and counts the whole
    // record, header included. That lets a reader step over a record it cannot use.
    EXPECT_EQ(qFromLittleEndian<uint32_t>(record.constData() + 8), uint32_t(MapRecordHeaderSize + 12));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(record.constData() + 12), id.size()), id);
    // From here on come the frame, left, top, width and height, 4 bytes each. The width is the
    // clipped 3, not the 9 asked for.
    EXPECT_EQ(qFromLittleEndian<int32_t>(record.constData() + 116), 2);
    EXPECT_EQ(qFromLittleEndian<int32_t>(record.constData() + 120), 1);
    EXPECT_EQ(qFromLittleEndian<int32_t>(record.constData() + 124), 1);
    EXPECT_EQ(qFromLittleEndian<int32_t>(record.constData() + 128), 3);
    EXPECT_EQ(qFromLittleEndian<int32_t>(record.constData() + 132), 1);
    const TTileReference cell = *mapOf(project, 2).getTile(2, 1);
    // Skips the first cell, (1, 1), to reach (2, 1). In the first layer's frame 2 the mark is 22,
    // so the number there is 22 * 16 + 1 * 4 + 2 = 358, with no mirroring.
    const char* bytes = record.constData() + MapRecordHeaderSize + 4;
    // A cell is a 16-bit tile number followed by one byte for each mirror direction, where any
    // value but zero means mirrored.
    EXPECT_EQ(qFromLittleEndian<uint16_t>(bytes), cell.tileIndex);
    EXPECT_EQ(bytes[2] != 0, cell.orientation.mirrorX);
    EXPECT_EQ(bytes[3] != 0, cell.orientation.mirrorY);
}

TEST_F(TileMapRecordsTest, RecordsOfMissingLayersAreSkippedAndDamagedOnesRefused)
{
    TProject& project = makeMapProject(2);
    const QString first = project.layerStack()->layer(0)->id();
    const QString second = project.layerStack()->layer(1)->id();
    const QStringList before = mapSnapshot(project);
    const QByteArray records = recordsOf(project, {first, second}, TRectangle::fromValues(0, 0, 4, 3), 1);
    const int32_t recordSize = MapRecordHeaderSize + 12 * 4;
    ASSERT_EQ(records.size(), 2 * recordSize);
    // Both maps are emptied so that a successful read is visible; without this the cells would
    // match even if nothing were read.
    engineOf(project).getTileMap(first, 1)->clear();
    engineOf(project).getTileMap(second, 1)->clear();

    // The first record names a layer that is gone: skipped by its length, the second one is read.
    QByteArray unknown = records;
    // Replaces the first character of the id in the first record only, so it matches no layer
    // while the length stays right.
    qToLittleEndian<uint16_t>(u'#', unknown.data() + 12);
    writeBytes(unknown);
    EXPECT_EQ(readInto(project), QString());
    // Index 2 is the second layer's frame 1, which was restored; index 0 is the first layer's
    // frame 1, which must still be empty.
    EXPECT_EQ(mapSnapshot(project)[2], before[2]);
    EXPECT_NE(mapSnapshot(project)[0], before[0]);

    struct TDamage
    {
        const char* what;
        int offset;
        int32_t value;
    };
    // Each entry overwrites one 32-bit header field of the first record. "Area below the map", for
    // instance, moves the top to 1 while the height stays 3, so the area would reach row 4 of a
    // map with 3 rows.
    const TDamage damages[] = {
        {"length beyond the area", 8, recordSize + 4},
        {"length below the header", 8, 100},
        {"area wider than the map", 128, 5},
        {"area below the map", 124, 1},
        {"negative left", 120, -1},
        {"negative height", 132, -3},
    };
    for (const TDamage& damage : damages) {
        // A fresh copy each time, so damages do not add up.
        QByteArray bytes = records;
        qToLittleEndian<int32_t>(damage.value, bytes.data() + damage.offset);
        // A width of 5 needs 5 * 3 * 4 = 60 bytes of cells. The length is adjusted to agree, so
        // that the record is refused for its area and not for a length that does not fit.
        if (damage.offset == 128)
            qToLittleEndian<uint32_t>(uint32_t(MapRecordHeaderSize + 5 * 3 * 4), bytes.data() + 8);
        writeBytes(bytes);
        EXPECT_NE(readInto(project), QString()) << damage.what;
    }
    // A cut inside a record fails; one before the next record's tag and length reads as the end.
    for (int cut = 13; cut < records.size(); cut += 29) {
        // The remainder is how much of the current record is left. Below 12 bytes the tag and
        // length are incomplete, which counts as the end of the data; the first cut, 13, keeps
        // both plus one byte of the id.
        if (cut % recordSize < 12)
            continue;
        writeBytes(records.left(cut));
        EXPECT_NE(readInto(project), QString()) << "cut at " << cut;
    }
    // The undamaged records cover all 12 cells of both emptied maps, so reading them brings back
    // the full starting state.
    writeBytes(records);
    EXPECT_EQ(readInto(project), QString());
    EXPECT_EQ(mapSnapshot(project), before);
}

// --- Multi-layer step ---------------------------------------------------------------------------------------

TEST_F(TileMapFrameStepsTest, MultiLayerStepsGiveEachLayerItsOwnMapsBack)
{
    TProject& project = makeMapProject(4);
    const QStringList before = mapSnapshot(project);

    auto deletion = std::make_unique<TMultiLayerOperation>(&history(project), QString(), 2, 2, mlotDeleteFrame);
    // store must run before the project is changed, as it saves what the undo will need; the step
    // joins the history only after the change is done.
    ASSERT_TRUE(deletion->store());
    project.removeFrames(2, 2);
    ASSERT_TRUE(history(project).append(std::move(deletion)));
    // The state between the two steps, which is both the target of undoing the resize and of
    // redoing the deletion.
    const QStringList afterDeletion = mapSnapshot(project);

    auto resize = std::make_unique<TMultiLayerOperation>(&history(project), QString(), 1, 2, mlotResize);
    ASSERT_TRUE(resize->store());
    // The project shrinks from 32 x 24 pixels, so undoing this step must bring back cells that no
    // longer exist in the smaller maps.
    ASSERT_TRUE(project.setSize(16, 16, 2));
    ASSERT_TRUE(history(project).append(std::move(resize)));
    const QStringList afterResize = mapSnapshot(project);

    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        // Undo takes the steps in reverse, the resize first, since the stored deletion belongs to
        // the larger size.
        history(project).undo();
        EXPECT_EQ(mapSnapshot(project), afterDeletion) << "the resize undone";
        history(project).undo();
        EXPECT_EQ(mapSnapshot(project), before) << "the deletion undone";
        expectMapsFollowFrames(project, "after both undos");
        history(project).redo();
        EXPECT_EQ(mapSnapshot(project), afterDeletion);
        history(project).redo();
        EXPECT_EQ(mapSnapshot(project), afterResize);
    }
    EXPECT_TRUE(popups.empty());
}

// --- Frame structure steps -------------------------------------------------------------------------------------

TEST_F(TileMapFrameStepsTest, InsertedCopiesMovedAndRotatedFramesTakeTheirMapsAlong)
{
    TProject& project = makeMapProject(5);
    // The rotation is given only a direction, so the layers and frames it works on are selected
    // beforehand.
    project.layerStack()->selectAll();
    project.timeLine()->selection().select(2, 4, true);
    const QStringList before = mapSnapshot(project);

    auto rotate = std::make_unique<TFramePositionRotateOperation>(&history(project));
    // Unlike the multi-layer step, these steps make the change themselves in execute; they are
    // appended once that has succeeded, and the history then owns them.
    ASSERT_TRUE(rotate->execute(rdRight));
    ASSERT_TRUE(history(project).append(std::move(rotate)));
    expectMapsFollowFrames(project, "after the rotation");

    auto copies = std::make_unique<TFrameInsertCopyOperation>(&history(project));
    ASSERT_TRUE(copies->execute({1, 4}, 2, 1));
    ASSERT_TRUE(history(project).append(std::move(copies)));
    expectMapsFollowFrames(project, "after the copies");

    auto move = std::make_unique<TFrameMoveOperation>(&history(project));
    ASSERT_TRUE(move->execute({1, 2}, 6, 1));
    ASSERT_TRUE(history(project).append(std::move(move)));
    expectMapsFollowFrames(project, "after the move");
    // Taken after all three steps as the goal of the redo loop. Between steps only the pairing of
    // frames and maps is checked.
    const QStringList after = mapSnapshot(project);

    // One undo for each appended step: the move, the copies, then the rotation. The pairing is
    // checked after each, as a later undo could hide a wrong state in between.
    for (int i = 0; i < 3; ++i) {
        history(project).undo();
        expectMapsFollowFrames(project, "after an undo");
    }
    EXPECT_EQ(mapSnapshot(project), before);
    for (int i = 0; i < 3; ++i) {
        history(project).redo();
        expectMapsFollowFrames(project, "after a redo");
    }
    EXPECT_EQ(mapSnapshot(project), after);
}

} // namespace
