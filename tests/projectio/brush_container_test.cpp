// The brush container: slots, thumbnails, its chunk file and the brush
// restore handler on the bus.

#include "project_file_test_support.h"

#include "model/paint/bitmap_brush.h"
#include "model/project/project_events.h"
#include "projectio/brush_processing_storage.h"
#include "support/file_size_limit.h"

#include <QRandomGenerator>

// Builds brushes whose pixels can be worked out by hand and lists the chunks of a saved file with
// a separate Python script. The layout on disk is thus checked without the container's own loader,
// which could share a mistake with the writer.
class BrushContainerTest : public ProjectFileTestBase
{
protected:
    // A still picture brush; with alpha, its alpha plane is a ramp.
    static std::unique_ptr<TBitmapBrush> stillBrush(int32_t width, int32_t height, bool alpha)
    {
        auto brush = std::make_unique<TBitmapBrush>();
        TPlaneTypeSet planes{fctIndexedColor};
        if (alpha)
            planes.include(fctAlpha);
        // An EXPECT, because an ASSERT can only be used in a function that returns void. Frames
        // count from 1, so the single frame made here is frame 1.
        EXPECT_TRUE(brush->resize(width, height, 1, planes));
        brush->setBrushType(BtPicture);
        brush->setTransparentColor(2);
        brush->handle.handleType = bhtCustom;
        brush->handle.customCenterOffset = TPoint{-3, 4};
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                // Colour is x + y and alpha is x * 20, so pixel (3, 2) has colour 5 and pixel (3,
                // 0) has alpha 60. Alpha wraps at 256: column 13 gives 260, stored as 4.
                brush->getFrame(fctIndexedColor, 1)->setPixel(x, y, static_cast<uint8_t>(x + y));
                if (alpha)
                    brush->getFrame(fctAlpha, 1)->setPixel(x, y, static_cast<uint8_t>(x * 20));
            }
        return brush;
    }

    // (name, payload size) of every chunk, read by an independent walker.
    QString walk(const QString& file)
    {
        QString output;
        // A chunk is a four-letter name, a little-endian 32-bit length and its data. The length
        // includes these eight bytes, so adding it to the position leads to the next chunk. The
        // third number printed is the first data byte, or -1 for a chunk without data.
        python(QStringLiteral("import sys,struct\nd=open(sys.argv[1],'rb').read()\np=0\nr=[]\n"
                              "while p<len(d):\n  n=d[p:p+4].decode();l=struct.unpack('<i',d[p+4:p+8])[0]\n"
                              "  r.append('%s:%d:%d'%(n,l,d[p+8] if l>8 else -1));p+=l\nprint(' '.join(r))"),
               {file}, &output);
        return output.trimmed();
    }
};

TEST_F(BrushContainerTest, EmptyContainerWritesOnlyTheStartChunk)
{
    TBrushContainer container;
    // Even an empty container has one entry: slot 0 holds no brush, and added brushes start at
    // slot 1.
    EXPECT_EQ(container.getNumberOfEntries(), 1);
    EXPECT_TRUE(container.getEntry(0)->isEmpty());
    EXPECT_TRUE(container.getEntry(0)->lastEntry());
    EXPECT_EQ(container.thumbnailSize(), 60);
    const QString file = path(QStringLiteral("empty.brc"));
    ASSERT_EQ(container.saveToFile(file), QString());
    // Four letters, the length 12 in little-endian order and four zero bytes: 8 + 4 = 12.
    EXPECT_EQ(readAll(file), QByteArray("BRCN\x0c\x00\x00\x00\x00\x00\x00\x00", 12));
}

TEST_F(BrushContainerTest, SaveAndLoadKeepTheBrushes)
{
    TBrushContainer container;
    container.addEntry(*stillBrush(6, 3, false));
    container.addEntry(*stillBrush(5, 4, true));
    auto animated = stillBrush(4, 4, false);
    // Three frames make this an animated brush, which is saved as another kind of chunk than the
    // still ones. The mark in frame 3 and the current frame 2 show after loading that frames keep
    // their order and the position is stored.
    ASSERT_TRUE(animated->resize(4, 4, 3, TPlaneTypeSet{fctIndexedColor}));
    animated->getFrame(fctIndexedColor, 3)->setPixel(2, 2, 99);
    animated->setCurrentFrameIndex(2);
    container.addEntry(*animated);
    EXPECT_TRUE(container.hasUnsavedChanges());
    const QString file = path(QStringLiteral("brushes.brc"));
    ASSERT_EQ(container.saveToFile(file), QString());
    EXPECT_FALSE(container.hasUnsavedChanges());
    EXPECT_EQ(container.latestFilename(), file);
    // Slot indexes in the headers; alpha chunks only for the brush with alpha.
    const QStringList chunks = walk(file).split(u' ');
    // One start chunk, one for each of the two still brushes, one alpha chunk after the second of
    // them and one for the animation.
    ASSERT_EQ(chunks.size(), 5) << walk(file).toStdString();
    EXPECT_EQ(chunks[0], QStringLiteral("BRCN:12:0"));
    EXPECT_TRUE(chunks[1].startsWith(QStringLiteral("BCI2:")) && chunks[1].endsWith(QStringLiteral(":1")));
    EXPECT_TRUE(chunks[2].startsWith(QStringLiteral("BCI2:")) && chunks[2].endsWith(QStringLiteral(":2")));
    EXPECT_TRUE(chunks[3].startsWith(QStringLiteral("BCIA:")));
    EXPECT_TRUE(chunks[4].startsWith(QStringLiteral("BCA3:")) && chunks[4].endsWith(QStringLiteral(":3")));

    TBrushContainer loaded;
    ASSERT_EQ(loaded.loadFromFile(file), QString());
    // The empty slot 0 is not in the file but is there again after loading, which makes four
    // entries from three brushes.
    ASSERT_EQ(loaded.getNumberOfEntries(), 4);
    EXPECT_TRUE(loaded.getEntry(0)->isEmpty());
    const TBitmapBrush& still = *loaded.getEntry(2)->brush();
    EXPECT_EQ(still.width(), 5);
    EXPECT_EQ(still.height(), 4);
    EXPECT_TRUE(still.isAlphaEnabled());
    EXPECT_EQ(still.getFrame(fctAlpha, 1)->getPixel(3, 0), 60);
    EXPECT_EQ(still.getFrame(fctIndexedColor, 1)->getPixel(3, 2), 5);
    EXPECT_EQ(still.transparentColor(), 2);
    EXPECT_EQ(still.handle.handleType, bhtCustom);
    EXPECT_EQ(still.handle.customCenterOffset.x, -3);
    EXPECT_EQ(still.handle.customCenterOffset.y, 4);
    const TBitmapBrush& anim = *loaded.getEntry(3)->brush();
    EXPECT_EQ(anim.getFrameCount(), 3);
    EXPECT_EQ(anim.currentFrameIndex(), 2);
    EXPECT_EQ(anim.getFrame(fctIndexedColor, 3)->getPixel(2, 2), 99);
}

TEST_F(BrushContainerTest, OlderChunksAndRefusedFiles)
{
    // An old "BCIM" still brush: 5-byte header, handle centre, offset (0, 0).
    TBrushContainer source;
    source.addEntry(*stillBrush(3, 2, false));
    const QString file = path(QStringLiteral("new.brc"));
    ASSERT_EQ(source.saveToFile(file), QString());
    QByteArray bytes = readAll(file);
    // The start chunk takes 12 bytes, and with a single brush saved the rest of the file is that
    // brush's chunk.
    const qsizetype at = 12;
    QByteArray chunk = bytes.mid(at);
    QByteArray old = "BCIM";
    // The old header has 5 bytes where the new one has 14, so the whole chunk is 9 bytes shorter
    // and its length field has to say so.
    const int32_t length = static_cast<int32_t>(chunk.size()) - 9;
    old.append(reinterpret_cast<const char*>(&length), 4);
    old.append(chunk.mid(8, 5));
    // Skips the name and length (8 bytes) and the new header (14 bytes), and takes over the
    // picture data from byte 22 on.
    old.append(chunk.mid(8 + 14));
    const QString oldFile = path(QStringLiteral("old.brc"));
    // The closing chunk has an unknown name and just its eight header bytes; the loader has to
    // pass over it and still accept the file.
    writeAll(oldFile, bytes.left(at) + old + QByteArray("XXXX\x08\x00\x00\x00", 8));
    TBrushContainer loaded;
    ASSERT_EQ(loaded.loadFromFile(oldFile), QString());
    ASSERT_EQ(loaded.getNumberOfEntries(), 2);
    // The source brush had a custom handle at (-3, 4). Neither value exists in the old header, so
    // the defaults must appear.
    EXPECT_EQ(loaded.getEntry(1)->brush()->handle.handleType, bhtCenter);
    EXPECT_EQ(loaded.getEntry(1)->brush()->handle.customCenterOffset.x, 0);

    // A wrong first chunk and a damaged file keep the brushes there were.
    const QString wrong = path(QStringLiteral("wrong.brc"));
    writeAll(wrong, QByteArray("BRCX\x0c\x00\x00\x00\x00\x00\x00\x00", 12));
    EXPECT_EQ(loaded.loadFromFile(wrong), QStringLiteral("Invalid Brush Container File."));
    EXPECT_EQ(loaded.getNumberOfEntries(), 2);
    // Cuts begin one byte after the start chunk, because the first 12 bytes alone are a valid
    // empty container and would load. Steps of 7 place the cuts in headers as well as in picture
    // data.
    for (qsizetype cut = 13; cut < bytes.size(); cut += 7) {
        writeAll(wrong, bytes.left(cut));
        EXPECT_NE(loaded.loadFromFile(wrong), QString()) << cut;
        EXPECT_EQ(loaded.getNumberOfEntries(), 2);
        // A refused file must not become the latest file name either, which still belongs to the
        // brushes in memory.
        EXPECT_EQ(loaded.latestFilename(), oldFile);
    }
    // Seeded byte flips end in brushes or an error text, and an error keeps the brushes.
    QRandomGenerator random(31);
    // The fixed seed repeats the same damage on each run, so the round number printed on failure
    // is enough to find the case again.
    for (int32_t round = 0; round < 300; ++round) {
        QByteArray damaged = bytes;
        // A flip may write the value that was already there or hit a byte that does not matter, so
        // a successful load is allowed and only the failing ones are checked.
        for (int32_t flip = 0; flip < 3; ++flip)
            damaged[random.bounded(static_cast<int>(damaged.size()))] = static_cast<char>(random.bounded(256));
        writeAll(wrong, damaged);
        TBrushContainer target;
        // A brush of its own in each target shows whether a failed load threw away what was there
        // before.
        target.addEntry(*stillBrush(2, 2, false));
        const int32_t before = target.getNumberOfEntries();
        if (!target.loadFromFile(wrong).isEmpty()) {
            EXPECT_EQ(target.getNumberOfEntries(), before) << round;
        }
    }
}

TEST_F(BrushContainerTest, FailedSaveKeepsTheOldFileAndState)
{
    TBrushContainer container;
    container.addEntry(*stillBrush(3, 3, false));
    const QString file = path(QStringLiteral("keep.brc"));
    ASSERT_EQ(container.saveToFile(file), QString());
    const QByteArray before = readAll(file);
    // Added after the save, so there is a change for the failing save to leave marked as unsaved.
    container.addEntry(*stillBrush(4, 4, false));
    // The codec cannot be bound: the still brush cannot be written.
    SetProjectFilePngLibraryFolder(path(QStringLiteral("no-codec")));
    EXPECT_NE(container.saveToFile(file), QString());
    // The codec folder is a setting outside the container, so it is put back before the checks;
    // otherwise later tests could not write still brushes.
    SetProjectFilePngLibraryFolder(QStringLiteral(TESSARY_PNGIO_DIR));
    EXPECT_EQ(readAll(file), before);
    EXPECT_TRUE(container.hasUnsavedChanges());
    EXPECT_EQ(container.latestFilename(), file);
}

TEST_F(BrushContainerTest, SaveCutShortByAFullDiskKeepsTheOldFileAndState)
{
    using namespace file_size_limit;
    // A third answer from the child, for a save that reported its error but lost the unsaved mark
    // or the file name.
    constexpr int LostState = 2;
    TBrushContainer container;
    container.addEntry(*stillBrush(3, 3, false));
    const QString file = path(QStringLiteral("keep.brc"));
    ASSERT_EQ(container.saveToFile(file), QString());
    // The larger brushes make the new file longer than the old one and give the limits more places
    // to cut it: still data, alpha and animation frames.
    container.addEntry(*stillBrush(40, 30, true));
    auto animated = stillBrush(20, 20, false);
    ASSERT_TRUE(animated->resize(20, 20, 3, TPlaneTypeSet{fctIndexedColor}));
    container.addEntry(*animated);
    // The new file's length, from a save in a child left alone.
    const QString newFile = path(QStringLiteral("new.brc"));
    // The child works on its own copy of the container, so this save leaves the parent's unsaved
    // mark and latest file name as they were. The rounds below rely on both.
    const int saved = RunWithFileSizeLimit(
        RLIM_INFINITY, [&] { return container.saveToFile(newFile).isEmpty() ? ReportedSuccess : ReportedError; });
    ASSERT_EQ(saved, ReportedSuccess);
    const qint64 fullLength = readAll(newFile).size();
    // Removed before the snapshot, so that the folder holds just the file that each failed save
    // has to preserve.
    QFile::remove(newFile);
    // Comparing the whole folder also catches a partly written temporary file left behind by a
    // failed save.
    const auto before = FolderSnapshot(folder.path());

    for (const rlim_t limit : LimitsBelow(fullLength)) {
        SCOPED_TRACE(testing::Message() << "limit " << limit << " of " << fullLength << " bytes");
        const int outcome = RunWithFileSizeLimit(limit, [&] {
            if (container.saveToFile(file).isEmpty())
                return ReportedSuccess;
            // The state is judged inside the child because the parent's container never sees the
            // failed save.
            return container.hasUnsavedChanges() && container.latestFilename() == file ? ReportedError : LostState;
        });
        EXPECT_EQ(outcome, ReportedError);
        EXPECT_EQ(FolderSnapshot(folder.path()), before);
    }
}

TEST_F(BrushContainerTest, SlotLimitAndCopies)
{
    TBrushContainer container;
    auto brush = stillBrush(2, 2, false);
    // Ends when addEntry returns null, which is how a full container refuses another brush.
    while (container.addEntry(*brush) != nullptr) {
    }
    // The empty slot 0 counts towards the limit, so one brush fewer than the slot count fits in.
    EXPECT_EQ(container.getNumberOfEntries(), GetBrushContainerSlotCount());
    TBrushContainer small;
    small.addEntry(*brush);
    small.addEntry(*stillBrush(3, 3, false));
    // The slots are 0 (empty), 1 (2x2) and 2 (3x3). Copying onto slot 2, the last one, adds slot 3
    // and leaves the 3x3 brush where it is.
    small.copyBrush(1, 2);
    EXPECT_EQ(small.getNumberOfEntries(), 4) << "onto the last slot appends";
    // Slot 1 is not the last, so it is overwritten. Its new width of 3 also proves that slot 2
    // survived the copy before.
    small.copyBrush(2, 1);
    EXPECT_EQ(small.getEntry(1)->brush()->width(), 3);
}

TEST_F(BrushContainerTest, ThumbnailPlacement)
{
    struct Case { int32_t width, height; bool autoZoom; TRectangle area; };
    // Zoomed, 10x30 doubles to 20x60 with a left edge of (60 - 20) / 2 = 20; unzoomed it is only
    // centred. 200x50 is too wide and shrinks to 60x15, with a top of 22.5 cut to 22. 1x500 would
    // shrink to a width of 0.12, which is held at 1 so that the brush stays visible.
    for (const Case& c : {Case{10, 30, true, TRectangle::fromValues(20, 0, 20, 60)},
                          Case{10, 30, false, TRectangle::fromValues(25, 15, 10, 30)},
                          Case{200, 50, false, TRectangle::fromValues(0, 22, 60, 15)},
                          Case{1, 500, false, TRectangle::fromValues(29, 0, 1, 60)}}) {
        const TRectangle area = CalculateBrushThumbnailArea(c.width, c.height, 60, c.autoZoom);
        EXPECT_TRUE(area.equals(c.area)) << c.width << "x" << c.height << " at " << area.left << "," << area.top
                                         << " " << area.width << "x" << area.height;
    }
    // The drawn thumbnail: an opaque brush shows its colour, the rest the checkerboard.
    TBrushContainer container;
    auto brush = stillBrush(10, 30, false);
    (*brush->getFrame(fctIndexedColor, 1)->getRgbTablePtr())[10] = TRGBTableEntry{200, 0, 0, 0};
    // Index 10 differs from the transparent colour 2, so the whole brush is opaque and shows the
    // red of 200 set in its palette.
    brush->getFrame(fctIndexedColor, 1)->fill(10);
    container.addEntry(*brush);
    const TBaseBitmap& thumbnail = container.getEntry(1)->thumbnail();
    EXPECT_EQ(thumbnail.getWidth(), 60);
    TPixel pixel;
    thumbnail.getPixel(30, 30, pixel);
    EXPECT_EQ(pixel.red, 200);
    // This point lies left of the centred brush whether or not it was zoomed, and the background
    // there must be opaque.
    thumbnail.getPixel(2, 2, pixel);
    EXPECT_EQ(pixel.alpha, 255);
}

TEST_F(BrushContainerTest, ProcessingStorageRestoresBrushes)
{
    // Creating the container also brings up the processing storage, which then receives the brush
    // events from the queue; freeing the container takes it away again.
    CreateBrushContainer();
    ASSERT_NE(BrushProcessingStorage(), nullptr);
    auto picture = stillBrush(3, 3, false);
    TBitmapBrush brush;
    brush.assign(*picture);
    // The first redefinition makes the storage keep a copy of the 3x3 picture as the restore
    // brush.
    AppEventQueue()->process(std::make_unique<TBrushRedefinitionEvent>(&brush));
    EXPECT_TRUE(BrushProcessingStorage()->hasRestoreBrush());
    brush.createRectangle(7, 7);
    AppEventQueue()->process(std::make_unique<TBrushModificationEvent>(&brush, true));
    EXPECT_TRUE(BrushProcessingStorage()->hasPenTipBrush());
    // The widths 3, 7 and 2 all differ, so the width after a restore tells which copy it came
    // from.
    brush.createRectangle(2, 2);
    AppEventQueue()->process(std::make_unique<TBrushPenTipRestoreRequiredEvent>(&brush));
    EXPECT_EQ(brush.width(), 7) << "the pen-tip copy wins";
    // The brush is now the 7-wide rectangle. This redefinition drops the pen-tip copy, yet the
    // 3-wide restore brush stays, as the next restore shows.
    AppEventQueue()->process(std::make_unique<TBrushRedefinitionEvent>(&brush));
    EXPECT_FALSE(BrushProcessingStorage()->hasPenTipBrush());
    brush.assign(*stillBrush(5, 5, false));
    AppEventQueue()->process(std::make_unique<TBrushPenTipRestoreRequiredEvent>(&brush));
    EXPECT_EQ(brush.width(), 3) << "the restore brush comes back";
    // A copy that comes with a redefinition (one made aside of a large
    // pasted brush) is kept in place of one of the storage's own.
    brush.assign(*stillBrush(6, 6, false));
    AppEventQueue()->process(std::make_unique<TBrushRedefinitionEvent>(&brush, stillBrush(4, 4, false)));
    // Width 6 was redefined, 4 came along as the copy and 5 is current, so a result of 4 can come
    // from the passed copy alone.
    brush.assign(*stillBrush(5, 5, false));
    AppEventQueue()->process(std::make_unique<TBrushPenTipRestoreRequiredEvent>(&brush));
    EXPECT_EQ(brush.width(), 4) << "the copy that came along is the restore brush";
    FreeBrushContainer();
    EXPECT_EQ(BrushProcessingStorage(), nullptr);
}
