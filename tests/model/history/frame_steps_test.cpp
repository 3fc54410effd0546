// The frame steps of a whole project: deleting frames through "FRAM" records,
// the multi-layer step, the frame structure steps and the setting steps,
// each undone and redone against a snapshot of every layer, palette, delay
// and time-line entry.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

#include <memory>

#include "history_test_support.h"
#include "model/history/frame_data_records.h"
#include "model/history/frame_delete_operation.h"
#include "model/history/frame_structure_operations.h"
#include "model/history/multi_layer_operation.h"
#include "model/history/setting_operations.h"
#include "model/image/frame_planes.h"
#include "model/paint/gradient.h"
#include "model/project/project.h"

namespace {

// Runs steps on a real project filled with distinct data. A test takes a snapshot, runs a step,
// undoes and redoes it, and compares snapshots, so a loss in an unexpected layer, palette or delay
// is found too.
class FrameStepsTest : public HistoryTestBase
{
protected:
    void SetUp() override
    {
        HistoryTestBase::SetUp();
        TOperationHistory::installProjectHistoryFactory();
    }
    void TearDown() override
    {
        // The project is destroyed while the history factory is still installed; the global
        // factory is then cleared for the next test.
        FProject.reset();
        SetProjectHistoryFactory(nullptr);
        HistoryTestBase::TearDown();
    }

    // Two animation layers (the second with alpha) and an image layer, each
    // frame with its own pixels, table, delay and every second one a key frame.
    TProject& makeProject(int32_t frames, bool alpha = true)
    {
        FProject = std::make_unique<TProject>();
        TProject& project = *FProject;
        // EXPECT_TRUE is used because this method returns a reference, and ASSERT_TRUE works only
        // in functions that return nothing.
        EXPECT_TRUE(project.setSize(6, 5, frames));
        if (alpha) {
            EXPECT_TRUE(project.enableAlpha(true, 8));
        }
        TProjectLayerStack& stack = *project.layerStack();
        stack.insertLayer(stack.layer(0), TProjectLayer::ltMultiFrame, false);
        stack.insertLayer(stack.layer(0), TProjectLayer::ltSingleFrame, false);
        int32_t seed = 0;
        // The seed differs for each layer, which keeps layers apart even when their frame numbers
        // match.
        for (TProjectLayer* layer : stack.layers()) {
            ++seed;
            for (int32_t f = 1; f <= layer->framePlanes()->frameCount(); ++f)
                for (TFrameContainerType plane : AllFrameContainerTypes)
                    if (TFrame* frame = layer->framePlanes()->getFrame(plane, f)) {
                        // Layer, frame, position and plane all enter the value, so mixed-up data
                        // changes the hash. In the first layer, frame 2 has 50 + 18 + 6 = 74 plus
                        // the plane number at x 3, y 2. Larger sums wrap to a byte.
                        for (int32_t y = 0; y < frame->height(); ++y)
                            for (int32_t x = 0; x < frame->width(); ++x)
                                frame->setPixel(x, y, static_cast<uint8_t>(seed * 50 + f * 9 + x * y + plane));
                        // The table is copied before it is changed, so only entry 3 differs. Frame
                        // 2 of the first layer gets red 2 * 11 + 1 = 23.
                        TRGBTable8 table = *frame->getRgbTablePtr();
                        table[3].red = static_cast<uint8_t>(f * 11 + seed);
                        frame->setPalette(table, fpsBackupCurrent);
                    }
        }
        // Delay f is 100 + f, which lets tests name the frame a delay came from: 102 belongs to
        // frame 2. Entry 0 is filled as well.
        for (int32_t f = 0; f <= frames; ++f)
            project.delays[static_cast<size_t>(f)] = static_cast<uint16_t>(100 + f);
        for (int32_t f = 1; f <= frames; f += 2)
            project.timeLine()->getKeyFrame(f, true)->title = QStringLiteral("key %1").arg(f);
        project.timeLine()->audio().filePath = QStringLiteral("/music.wav");
        // The audio starts at the last frame, so a deletion anywhere before it has to move the
        // start.
        project.timeLine()->audio().startFrame = frames;
        project.setActiveFrameIndex(2);
        return project;
    }

    // One line per frame of every layer (pixels and both tables), then the
    // delays, the key frames, the audio start and the active frame.
    static QStringList snapshot(TProject& project)
    {
        QStringList lines;
        // The frame lines have to come first, layer by layer. frameLine picks them by index, and
        // some tests compare only the leading lines.
        for (const TProjectLayer* layer : project.layerStack()->layers())
            for (int32_t f = 1; f <= layer->framePlanes()->frameCount(); ++f) {
                QCryptographicHash hash(QCryptographicHash::Md5);
                for (TFrameContainerType plane : AllFrameContainerTypes)
                    if (const TFrame* frame = layer->framePlanes()->getFrame(plane, f)) {
                        for (int32_t y = 0; y < frame->height(); ++y)
                            for (int32_t x = 0; x < frame->width(); ++x) {
                                const char pixel = static_cast<char>(frame->getPixel(x, y));
                                hash.addData(QByteArrayView(&pixel, 1));
                            }
                        hash.addData(QByteArrayView(reinterpret_cast<const char*>(frame->getRgbTablePtr()), 1024));
                        hash.addData(
                            QByteArrayView(reinterpret_cast<const char*>(frame->getBackupRgbTablePtr()), 1024));
                    }
                lines.append(layer->id() + QString::number(f) + QString::fromLatin1(hash.result().toHex()));
            }
        QString delays;
        for (int32_t f = 0; f <= project.getFrameCount(); ++f)
            delays += QString::number(project.delays[static_cast<size_t>(f)]) + QLatin1Char(',');
        lines.append(delays);
        QString keys;
        // The second argument is false here, so a missing key frame gives null and taking a
        // snapshot does not create one.
        for (int32_t f = 1; f <= project.getFrameCount(); ++f)
            if (const TTimeLineKeyFrame* key = project.timeLine()->getKeyFrame(f, false))
                keys += key->title + QLatin1Char(';');
        lines.append(keys);
        lines.append(QStringLiteral("audio %1 active %2 frames %3")
                         .arg(project.timeLine()->audio().startFrame)
                         .arg(project.getActiveFrameIndex())
                         .arg(project.getFrameCount()));
        return lines;
    }

    // The hash line of frame f of the first layer.
    static QString frameLine(TProject& project, int32_t f)
    {
        // The layer id and frame number are cut off the front, leaving only the hash. This allows
        // comparing a frame before and after it moves, such as old frame 3 with new frame 2. The
        // index f - 1 works because the first layer's lines lead the list.
        return snapshot(project)[f - 1].mid(project.layerStack()->layer(0)->id().size() + QString::number(f).size());
    }

    TOperationHistory& history() { return *TOperationHistory::of(*FProject); }

private:
    std::unique_ptr<TProject> FProject;
};

// --- Frame delete step --------------------------------------------------------------------------------

TEST_F(FrameStepsTest, DeletingFrames2And4And5Of6AndUndoingRestoresEverything)
{
    TProject& project = makeProject(6);
    const QStringList before = snapshot(project);
    const QString frame1 = frameLine(project, 1);
    const QString frame3 = frameLine(project, 3);
    const QString frame6 = frameLine(project, 6);

    auto step = std::make_unique<TFrameDeleteOperation>(&history());
    // execute deletes the frames itself and returns an error text, empty on success. The step then
    // goes into the history with its work already done.
    ASSERT_EQ(step->execute({2, 4, 5}), QString());
    ASSERT_TRUE(history().append(std::move(step)));
    EXPECT_EQ(project.getFrameCount(), 3);
    EXPECT_EQ(frameLine(project, 1), frame1);
    // Without frames 2, 4 and 5 the rest close up: old 3 becomes 2 and old 6 becomes 3.
    EXPECT_EQ(frameLine(project, 2), frame3);
    EXPECT_EQ(frameLine(project, 3), frame6);
    EXPECT_EQ(project.timeLine()->audio().startFrame, 3) << "three deleted frames lay before the audio start";
    const QStringList after = snapshot(project);

    for (int cycle = 0; cycle < 2; ++cycle) {
        history().undo();
        EXPECT_EQ(snapshot(project), before);
        history().redo();
        EXPECT_EQ(snapshot(project), after);
    }
    EXPECT_TRUE(popups.empty());
}

TEST_F(FrameStepsTest, UnopenableFrameDeleteFileDeletesNothing)
{
    TProject& project = makeProject(4);
    const QStringList before = snapshot(project);
    // The replacement writer fails at the first thing a step needs, opening its file. This shows
    // that the frames are removed only once their data can be stored.
    UndoDataFiles::setWriterFactory([](int32_t blockSize) -> std::unique_ptr<TFileWriter> {
        struct TUnopenable : TCompressedFileWriter
        {
            using TCompressedFileWriter::TCompressedFileWriter;
            bool openFile(const QString&, bool) override { return false; }
            QString getLatestErrorMessage() override { return QStringLiteral("cannot open"); }
        };
        return std::make_unique<TUnopenable>(blockSize);
    });
    TFrameDeleteOperation step(&history());
    // The writer's message comes back as the result of execute, and the step is not appended.
    EXPECT_EQ(step.execute({2}), QStringLiteral("cannot open"));
    EXPECT_EQ(snapshot(project), before);
}

TEST_F(FrameStepsTest, RedoThatCannotWriteReportsAndDeletesNothing)
{
    TProject& project = makeProject(4);
    auto step = std::make_unique<TFrameDeleteOperation>(&history());
    ASSERT_EQ(step->execute({2, 3}), QString());
    history().append(std::move(step));
    history().undo();
    const QStringList restored = snapshot(project);
    // The writer is replaced only now, so the first deletion could store its data. Redo deletes
    // the frames again and has to write them anew, which is where it fails.
    UndoDataFiles::setWriterFactory([](int32_t blockSize) -> std::unique_ptr<TFileWriter> {
        struct TFull : TCompressedFileWriter
        {
            using TCompressedFileWriter::TCompressedFileWriter;
            bool write(const void*, int32_t) override { return false; }
            // Whole rows handed over in one piece take the same way.
            bool writeAndFlush(const void* data, int32_t size) override { return write(data, size) && flush(); }
            QString getLatestErrorMessage() override { return QStringLiteral("disk full"); }
        };
        return std::make_unique<TFull>(blockSize);
    });
    history().redo();
    EXPECT_EQ(snapshot(project), restored);
    // The redo did not happen, so the position stays at 0, in agreement with the frames that are
    // still there.
    EXPECT_EQ(history().getPosition(), 0);
    EXPECT_EQ(popups, std::vector<QString>{QStringLiteral("disk full")});
}

TEST_F(FrameStepsTest, DamagedOrTruncatedRecordsAreRefusedWithoutWritingOutside)
{
    // Alpha is left out because the test needs a single record, that of one colour frame.
    TProject& project = makeProject(2, false);
    const QString fileName = UndoDataFiles::dataFileName(UndoDataFiles::saveDirectory(), 999999);
    {
        // The inner block closes the writer before the reader opens the same file.
        TCompressedFileWriter writer(FrameDeleteUndoBlockSize);
        ASSERT_TRUE(writer.openFile(fileName, true));
        TLayerDataSerializer serializer(writer);
        ASSERT_EQ(serializer.write(*project.layerStack()->layer(0), {fctIndexedColor}, project.getSizeAsRectangle(),
                                   1),
                  QString());
        ASSERT_TRUE(writer.flush());
    }
    // The raw bytes of one record, then every damage of its header fields.
    QByteArray record;
    {
        TCompressedFileReader reader(FrameDeleteUndoBlockSize);
        ASSERT_TRUE(reader.openFile(fileName));
        // The frame has 6 by 5 pixels of one byte each, so 30 bytes follow the header.
        record.resize(FrameRecordHeaderSize + 30);
        ASSERT_TRUE(reader.read(record.data(), static_cast<int32_t>(record.size())));
    }
    // Writes the bytes over the same file, reads them back into the first project and returns the
    // reader's verdict: an empty text when the record was accepted. Here too the writer is closed
    // before the reader opens the file.
    const auto readBack = [&](const QByteArray& bytes) {
        {
            TCompressedFileWriter writer(FrameDeleteUndoBlockSize);
            EXPECT_TRUE(writer.openFile(fileName, true));
            EXPECT_TRUE(writer.write(bytes.constData(), static_cast<int32_t>(bytes.size())));
            EXPECT_TRUE(writer.flush());
        }
        TCompressedFileReader reader(FrameDeleteUndoBlockSize);
        EXPECT_TRUE(reader.openFile(fileName));
        return TLayerDataDeserializer(reader).read(*project.layerStack());
    };
    // The untouched record has to pass first; otherwise the refusals below could have a cause
    // other than the damage.
    EXPECT_EQ(readBack(record), QString());
    struct TDamage
    {
        const char* what;
        int offset;
        int32_t value;
    };
    // Each entry breaks one limit of the 6 by 5 frame. A left edge of 3 with the width still 6
    // would reach to 9, and the length is one byte more than the header and the 30 pixels.
    const TDamage damages[] = {
        {"length beyond the area", 8, FrameRecordHeaderSize + 31},
        {"width wider than the frame", 132, 60},
        {"negative width", 132, -6},
        {"left outside", 124, 3},
        {"plane type 7", 120, 7},
    };
    for (const TDamage& damage : damages) {
        QByteArray bytes = record;
        // The plane type is written as a single byte; the other fields are four-byte numbers in
        // little-endian order.
        if (damage.offset == 120)
            bytes[120] = static_cast<char>(damage.value);
        else
            qToLittleEndian<int32_t>(damage.value, bytes.data() + damage.offset);
        // For the width of 60 the length is made to match, header plus 60 * 5 = 300 bytes.
        // Otherwise a check of the length alone could refuse the record, and the width would go
        // untested.
        if (damage.offset == 132 && damage.value > 0)
            qToLittleEndian<uint32_t>(static_cast<uint32_t>(FrameRecordHeaderSize + damage.value * 5),
                                      bytes.data() + 8);
        EXPECT_NE(readBack(bytes), QString()) << damage.what;
    }
    // The cuts fall at 13, 110 and every 97 bytes after that, so the file ends at different points
    // of the record and the reader meets missing data in different places.
    for (int cut = 13; cut < record.size(); cut += 97)
        EXPECT_NE(readBack(record.left(cut)), QString()) << "cut at " << cut;
}

// --- Multi-layer step ------------------------------------------------------------------------------------

TEST_F(FrameStepsTest, MultiLayerDeletionOfFrames3To5RestoresEveryLayer)
{
    TProject& project = makeProject(10);
    // A playback range of 2 to 9 encloses the deleted frames. The snapshot leaves this range out,
    // so it is checked separately after each undo.
    project.timeLine()->setPlaybackStartFrame(2);
    project.timeLine()->setPlaybackEndFrame(9);
    const QStringList before = snapshot(project);
    auto step = std::make_unique<TMultiLayerOperation>(&history(), QString(), 3, 3, mlotDeleteFrame);
    // This step only records and does not delete anything itself. It has to be stored while frames
    // 3 to 5 still exist, and the project removes them afterwards.
    ASSERT_TRUE(step->store());
    project.removeFrames(3, 3);
    history().append(std::move(step));
    const QStringList after = snapshot(project);
    for (int cycle = 0; cycle < 2; ++cycle) {
        history().undo();
        EXPECT_EQ(snapshot(project), before);
        EXPECT_EQ(project.timeLine()->playbackStartFrame(), 2);
        EXPECT_EQ(project.timeLine()->playbackEndFrame(), 9);
        history().redo();
        EXPECT_EQ(snapshot(project), after);
    }
}

TEST_F(FrameStepsTest, RedoOfAnInsertionBringsBackTheCopiedPixels)
{
    TProject& project = makeProject(4);
    ASSERT_TRUE(project.insertFrames(3, 2, true));
    auto step = std::make_unique<TMultiLayerOperation>(&history(), QString(), 3, 2, mlotInsertFrame);
    // For an insertion the order is reversed: the step is stored afterwards, when the new frames
    // exist. Undo removes them, so redo can only get their pixels from the stored data.
    ASSERT_TRUE(step->store());
    history().append(std::move(step));
    const QStringList after = snapshot(project);
    history().undo();
    EXPECT_EQ(project.getFrameCount(), 4);
    history().redo();
    EXPECT_EQ(snapshot(project), after);
}

TEST_F(FrameStepsTest, UndoingAResizeRestoresSizePixelsAndSpareFrame)
{
    TProject& project = makeProject(3);
    ASSERT_TRUE(project.copyFrameToSpareFrame(project.layerStack()->layer(0), 2));
    const QStringList before = snapshot(project);
    // The snapshot starts at frame 1 and misses the spare frame, so one of its pixels is kept
    // here. Position (4, 3) lies outside the later 3 by 2 size, so its value has to come from the
    // stored data.
    const QString spareBefore = QString::number(project.getSpareFrame(fctIndexedColor)->getPixel(4, 3));
    auto step = std::make_unique<TMultiLayerOperation>(&history(), QString(), 1, 3, mlotResize);
    // The step is stored before the resize, because the smaller size cuts off pixels that the undo
    // needs.
    ASSERT_TRUE(step->store());
    ASSERT_TRUE(project.setSize(3, 2, 3));
    history().append(std::move(step));
    const QStringList after = snapshot(project);
    history().undo();
    EXPECT_EQ(project.getWidth(), 6);
    EXPECT_EQ(snapshot(project), before);
    ASSERT_NE(project.getSpareFrame(fctIndexedColor), nullptr);
    EXPECT_EQ(QString::number(project.getSpareFrame(fctIndexedColor)->getPixel(4, 3)), spareBefore);
    history().redo();
    EXPECT_EQ(snapshot(project), after);
}

TEST_F(FrameStepsTest, MultiLayerStoreThatCannotWriteIsRefused)
{
    TProject& project = makeProject(3);
    UndoDataFiles::setWriterFactory([](int32_t blockSize) -> std::unique_ptr<TFileWriter> {
        struct TFull : TCompressedFileWriter
        {
            using TCompressedFileWriter::TCompressedFileWriter;
            bool write(const void*, int32_t) override { return false; }
            // Whole rows handed over in one piece take the same way.
            bool writeAndFlush(const void* data, int32_t size) override { return write(data, size) && flush(); }
            QString getLatestErrorMessage() override { return QStringLiteral("disk full"); }
        };
        return std::make_unique<TFull>(blockSize);
    });
    auto step = std::make_unique<TMultiLayerOperation>(&history(), QString(), 1, 3, mlotCompleteBackup);
    EXPECT_FALSE(step->store());
    // The failed store makes the history refuse the step. The user is told once, for both calls
    // together.
    EXPECT_FALSE(history().append(std::move(step)));
    EXPECT_EQ(popups, std::vector<QString>{QStringLiteral("disk full")});
    (void)project;
}

TEST_F(FrameStepsTest, AMultiLayerRestoreThatCannotReadIsReportedAndRefused)
{
    TProject& project = makeProject(4);
    auto step = std::make_unique<TMultiLayerOperation>(&history(), QString(), 2, 2, mlotDeleteFrame);
    ASSERT_TRUE(step->store());
    project.removeFrames(2, 2);
    history().append(std::move(step));
    // The reader is replaced after the step was stored, so the data file was written normally and
    // only reading it back fails.
    UndoDataFiles::setReaderFactory([](int32_t blockSize) -> std::unique_ptr<TFileReader> {
        struct TBroken : TCompressedFileReader
        {
            using TCompressedFileReader::TCompressedFileReader;
            bool read(void*, int32_t) override { return false; }
            QString getLatestErrorMessage() override { return QStringLiteral("unreadable"); }
        };
        return std::make_unique<TBroken>(blockSize);
    });
    history().undo();
    EXPECT_EQ(popups, std::vector<QString>{QStringLiteral("unreadable")});
}

// --- Frame structure steps --------------------------------------------------------------------------------

TEST_F(FrameStepsTest, CopiesOfFrames2And3InsertedBefore2CopyTheFormerFrames)
{
    TProject& project = makeProject(5);
    const QStringList before = snapshot(project);
    const QString frame2 = frameLine(project, 2);
    const QString frame3 = frameLine(project, 3);
    auto step = std::make_unique<TFrameInsertCopyOperation>(&history());
    ASSERT_TRUE(step->execute({2, 3}, 2, 3));
    history().append(std::move(step));
    EXPECT_EQ(project.getFrameCount(), 7);
    // The copies take positions 2 and 3 and push the former frame 2 to position 4. The hashes at 2
    // and 4 are therefore the same.
    EXPECT_EQ(frameLine(project, 2), frame2);
    EXPECT_EQ(frameLine(project, 3), frame3);
    EXPECT_EQ(frameLine(project, 4), frame2);
    EXPECT_EQ(project.delays[2], 102);
    const QStringList after = snapshot(project);
    history().undo();
    EXPECT_EQ(project.getFrameCount(), 5);
    // After the undo the active frame is 3, the last argument given to execute, and not 2 as
    // before the step. The next check compares only the 15 frame lines, five for each of three
    // layers, and leaves out the line that names the active frame.
    EXPECT_EQ(project.getActiveFrameIndex(), 3);
    EXPECT_EQ(snapshot(project).mid(0, 15), before.mid(0, 15));
    history().redo();
    EXPECT_EQ(snapshot(project), after);
}

TEST_F(FrameStepsTest, InsertionsReachingTenThousandFramesAreRefused)
{
    TProject& project = makeProject(2, false);
    TFrameInsertOperation insert(&history());
    // 2 existing frames and 9998 new ones make exactly 10000, which is already too many. The
    // copying step below reaches the same total with 9998 copies of frame 1.
    EXPECT_FALSE(insert.execute(1, 9998, false));
    TFrameInsertCopyOperation copies(&history());
    TIntegerArray many(9998, 1);
    EXPECT_FALSE(copies.execute(many, 1, 1));
    EXPECT_EQ(project.getFrameCount(), 2);
}

TEST_F(FrameStepsTest, MovingFramesOntoThemselvesRecordsNothing)
{
    TProject& project = makeProject(4);
    TFrameMoveOperation move(&history());
    // Putting frame 2 before position 2 leaves the order as it is. execute returns false, which
    // tells the caller that there is no step to append.
    EXPECT_FALSE(move.execute({2}, 2, 2));
    auto real = std::make_unique<TFrameMoveOperation>(&history());
    const QStringList before = snapshot(project);
    ASSERT_TRUE(real->execute({1}, 3, 1));
    history().append(std::move(real));
    history().undo();
    // Four frames in three layers give the 12 lines compared here, pixels and tables only.
    EXPECT_EQ(snapshot(project).mid(0, 12), before.mid(0, 12));
}

TEST_F(FrameStepsTest, RotatingARangeTwiceAndUndoingTwiceRestoresTheOrder)
{
    TProject& project = makeProject(5);
    // The rotation works on the selected layers and the selected range, so both have to be set
    // first.
    project.layerStack()->selectAll();
    project.timeLine()->selection().select(2, 4, true);
    const QStringList before = snapshot(project);
    // Three frames rotate, so 2, 3, 4 becomes 4, 2, 3 and then 3, 4, 2. A third turn would restore
    // the order, while after two it still differs from the start.
    for (int i = 0; i < 2; ++i) {
        auto rotate = std::make_unique<TFramePositionRotateOperation>(&history());
        ASSERT_TRUE(rotate->execute(rdRight));
        history().append(std::move(rotate));
    }
    EXPECT_NE(snapshot(project), before);
    EXPECT_EQ(project.delays[2], 102) << "delays stay";
    history().undo();
    history().undo();
    EXPECT_EQ(snapshot(project), before);
}

// --- Setting steps -----------------------------------------------------------------------------------------

TEST_F(FrameStepsTest, DelayStepStoresFrameCountPlusOneEntries)
{
    TProject& project = makeProject(12, false);
    auto step = std::make_unique<TDelayChangeOperation>(&history(), QString());
    step->store();
    for (int32_t f = 0; f <= 12; ++f)
        project.delays[static_cast<size_t>(f)] = 7;
    // Entry 13 lies past the 13 stored ones, 0 to 12, and is changed after the step was stored.
    // Undo has to leave it alone.
    project.delays[13] = 55;
    history().append(std::move(step));
    history().undo();
    // Frame 12 had the delay 100 + 12 from makeProject.
    EXPECT_EQ(project.delays[12], 112);
    EXPECT_EQ(project.delays[13], 55) << "entries beyond the stored ones stay";
    history().redo();
    EXPECT_EQ(project.delays[12], 7);
}

TEST_F(FrameStepsTest, UndoingTheDeletionOfTheThirdGradientPutsItBackAtIndex2)
{
    TProject& project = makeProject(1, false);
    TGradientCollection& gradients = *project.gradients(fctIndexedColor);
    // Gradients that the project already has would shift the indexes, so the collection is emptied
    // to put g0 to g3 at 0 to 3.
    gradients.clear();
    for (int i = 0; i < 4; ++i) {
        TGradient* gradient = gradients.addGradient();
        gradient->setId(QStringLiteral("g%1").arg(i));
        gradient->setRange(static_cast<uint8_t>(i), static_cast<uint8_t>(i + 10));
    }
    auto step = std::make_unique<TGradientOperation>(&history(), QString(), QStringLiteral("g2"), fctIndexedColor,
                                                     gopDelete);
    // The gradient is stored while it is still in the collection, since both its content and its
    // index are lost once it is removed.
    step->store();
    gradients.removeGradient(gradients.getGradientById(QStringLiteral("g2")));
    history().append(std::move(step));
    history().undo();
    ASSERT_EQ(gradients.getCount(), 4);
    EXPECT_EQ(gradients.getGradient(2)->id(), QStringLiteral("g2"));
    // The range of g2 runs from 2 to 12 with both ends counted, which makes 11.
    EXPECT_EQ(gradients.getGradient(2)->getLength(), 11);
    history().redo();
    EXPECT_EQ(gradients.getGradientById(QStringLiteral("g2")), nullptr);
}

TEST_F(FrameStepsTest, SpareFrameSwapIsItsOwnInverse)
{
    TProject& project = makeProject(2, false);
    TProjectLayer* layer = project.layerStack()->layer(2);
    // Index 2 depends on how makeProject inserts its layers, so the type is checked before the
    // test relies on it.
    ASSERT_EQ(layer->layerType(), TProjectLayer::ltMultiFrame);
    const QStringList before = snapshot(project);
    auto step =
        std::make_unique<TSimpleOperation>(&history(), QString(), layer->id(), 1, 2, sotSpareFrameSwap);
    step->store();
    // Swapping frame and spare frame twice gives the first state again. Undo and redo can
    // therefore both do the same swap.
    ASSERT_TRUE(project.swapFrameWithSpareFrame(layer, 2));
    history().append(std::move(step));
    history().undo();
    EXPECT_EQ(snapshot(project), before);
    history().redo();
    // This also shows that the two frames differ; with equal content the undo check above would
    // prove nothing.
    EXPECT_NE(snapshot(project), before);
}

TEST_F(FrameStepsTest, PatternDrawingStepAppliesItselfOnceAndUndoes)
{
    TProject& project = makeProject(1, false);
    // execute switches the mode on and returns the finished step. Appending must only record it,
    // which the width measured in between confirms.
    std::unique_ptr<TPatternDrawingEnableOperation> step = TPatternDrawingEnableOperation::execute(project, true);
    EXPECT_TRUE(project.isPatternDrawingEnabled());
    const int32_t width = project.getWidth();
    history().append(std::move(step));
    EXPECT_EQ(project.getWidth(), width) << "appending does not apply it again";
    history().undo();
    EXPECT_FALSE(project.isPatternDrawingEnabled());
    // The undo has to return the project to its original width of 6 as well as switch the mode
    // off.
    EXPECT_EQ(project.getWidth(), 6);
}

} // namespace
