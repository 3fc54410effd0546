// Saving and loading project files: the container's layout, the settings
// entry, thumbnails, backups, versions, legacy files and damaged files.

#include "project_file_test_support.h"

#include <QDir>
#include <QRandomGenerator>

#include <functional>

#include "base/boolean_map.h"
#include "model/history/operation_history.h"
#include "model/project/pattern_draw_processor.h"
#include "model/paint/bitmap_brush.h"
#include "projectio/project_settings_keys.h"
#include "projectio/project_thumbnail.h"
#include "projectio/zip_tools.h"
#include "support/frame_test_support.h"
#include "fileformats/animation_file_accessor_flc.h"

namespace {

// Layer 0 an animation with a stroke effect, layer 1 a group, layer 2 an
// animation inside it; alpha, 3 frames, a key frame, a mask, a spare frame
// and two brushes.
TProject& MakeRichProject(TProjectManager& manager)
{
    // The picture is wider than it is high, so a swap of the two sides would show in the
    // comparisons. The last argument false creates the project without the question that
    // SizedProjectAsksFirst provokes with true.
    TProject& project = *manager.createNewProject(24, 16, 3, true, false);
    TProjectLayerStack& stack = *project.layerStack();
    TProjectLayer* first = stack.layer(0);
    first->setCaption(QStringLiteral("Top ü"));
    TProjectLayer* group = stack.appendLayer(TProjectLayer::ltGroup);
    group->setCaption(QStringLiteral("Group"));
    TProjectLayer* inner = stack.appendLayer(TProjectLayer::ltMultiFrame);
    inner->setCaption(QStringLiteral("Inner"));
    // The group has to be appended first, because the inner layer refers to it by its id. The
    // reload test compares both the ids and this link.
    inner->setParentId(group->id());
    inner->opacity = 60;
    TLayerEffectStack::of(*first)->addEffectRenderer(TLayerEffectStack::StrokeEffectId, &project, first);
    TLayerEffectStack::of(*first)->setEnableEffects(true);
    // The group is left out since it holds no frames. The two painted layers get the same pixels,
    // and the frame number in the formula makes the three frames differ from each other.
    for (TProjectLayer* layer : {first, inner})
        for (int32_t frame = 1; frame <= 3; ++frame) {
            TFrame* color = layer->framePlanes()->getFrame(fctIndexedColor, frame);
            TFrame* alpha = layer->framePlanes()->getFrame(fctAlpha, frame);
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = 0; x < 24; ++x) {
                    // Pixels without alpha hold the transparent colour, as loading makes them.
                    const bool clear = (x + y) % 3 == 0;
                    // At x=1, y=0, frame 1 the colour is 7 + 0 + 11 = 18 and the alpha 254. At
                    // x=1, y=2 the sum is 3, so the pixel is clear: colour 3, alpha 0. Where a
                    // pixel isn't clear, alpha runs from 255 in the first column down to 232 in
                    // the last.
                    color->setPixel(x, y, clear ? 3 : static_cast<uint8_t>((x * 7 + y * 3 + frame * 11) & 0xFF));
                    alpha->setPixel(x, y, static_cast<uint8_t>(clear ? 0 : 255 - x));
                }
            (*color->getRgbTablePtr())[5] = TRGBTableEntry{10, 20, static_cast<uint8_t>(30 + frame), 0};
        }
    // This must stay the same index that the clear pixels were painted with above; otherwise the
    // colours under zero alpha would not be the ones a load puts there, and the plane comparison
    // would fail.
    first->setTransparentColor(3);
    inner->setTransparentColor(3);
    project.timeLine()->getKeyFrame(2, true)->title = QStringLiteral("Jump");
    project.enablePixelSelection(true);
    project.pixelSelection()->map()->setValue(3, 4);
    // The last pixel of the 24 x 16 picture, so a mask that loses its final column or row on the
    // way through the file is noticed.
    project.pixelSelection()->map()->setValue(23, 15);
    project.createSpareFrame();
    project.getSpareFrame(fctIndexedColor)->setPixel(1, 1, 77);
    // Opaque everywhere except one pixel of 128. A load that merely made a fresh opaque or empty
    // alpha plane could not produce that value.
    project.getSpareFrame(fctAlpha)->fill(255);
    project.getSpareFrame(fctAlpha)->setPixel(2, 2, 128);
    auto* brushes = dynamic_cast<TBrushContainer*>(project.brushContainer());
    TBitmapBrush brush;
    brush.createRectangle(5, 3);
    brushes->addEntry(brush);
    // The brush is reshaped and added again, so the second entry differs from the first in size
    // and in having two frames. The 9 is set on its second frame to prove that later frames of a
    // brush are stored too.
    brush.resize(4, 4, 2, TPlaneTypeSet{fctIndexedColor});
    brush.getFrame(fctIndexedColor, 2)->setPixel(1, 1, 9);
    brushes->addEntry(brush);
    // This puts a bitmap in front of the archive. The layout test depends on it when it looks for
    // the "BM" signature and the archive's offset.
    project.projectSettings()->setStoreThumbnail(true);
    // Repeat counts above 64, as the pattern dialog allows.
    TPatternRepeatSettings pattern = project.getPatternDrawProcessor()->getSettings();
    pattern.patternRepeatX = 80;
    pattern.patternRepeatY = 100;
    // The settings were changed in a local copy, so without this call the new repeat counts would
    // not reach the project.
    project.getPatternDrawProcessor()->updateSettings(pattern, project);
    project.setActiveFrameIndex(2);
    // Set so that the tests can see a successful save clear the mark.
    project.setUnsavedChanges(true);
    return project;
}

// Compares frame by frame and pixel by pixel and stops at the first difference. A failed ASSERT
// leaves just this helper, so the calling test goes on with its next layer.
void ExpectSamePlanes(const TFramePlanes& expected, const TFramePlanes& actual)
{
    // The loop below takes its range from the expected planes and uses it on both sides, so the
    // counts have to agree before a frame is fetched. Frames are numbered from 1.
    ASSERT_EQ(expected.getFrameCount(), actual.getFrameCount());
    for (int32_t frame = 1; frame <= expected.getFrameCount(); ++frame)
        for (TFrameContainerType type : AllFrameContainerTypes) {
            // A plane type may be absent, such as alpha in a project without it. Both sides must
            // then lack it, and it is skipped before a frame of it is asked for.
            ASSERT_EQ(expected.contains(type), actual.contains(type));
            if (!expected.contains(type))
                continue;
            const TFrame& a = *expected.getFrame(type, frame);
            const TFrame& b = *actual.getFrame(type, frame);
            ASSERT_EQ(a.width(), b.width());
            for (int32_t y = 0; y < a.height(); ++y)
                for (int32_t x = 0; x < a.width(); ++x)
                    ASSERT_EQ(a.getPixel(x, y), b.getPixel(x, y)) << frame << " " << x << "," << y;
            // The palette is compared for the colour plane alone, and for each frame, because
            // MakeRichProject gives entry 5 another blue value per frame: 31, 32 and 33.
            if (type == fctIndexedColor) {
                EXPECT_TRUE(*a.getRgbTablePtr() == *b.getRgbTablePtr()) << frame;
            }
        }
}

// Lists the entries in the order of the archive's directory, read by Python's own zip module
// rather than by the code under test. If Python can't start or rejects the file, the list is empty
// and the caller's comparison fails.
QStringList ArchiveNames(const QString& archive)
{
    QString output;
    QProcess process;
    process.start(QStringLiteral("python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import sys,zipfile\nfor n in zipfile.ZipFile(sys.argv[1]).namelist(): print(n)"),
                   archive});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ProjectFileTest : public ProjectFileTestBase
{
};

TEST_F(ProjectFileTest, RichProjectComesBackUnchanged)
{
    // The original stays open in the manager during the whole test, because the loaded project is
    // compared with it in memory. That is also why two projects are counted after the load.
    TProject& original = MakeRichProject(*manager);
    const QString file = path(QStringLiteral("rich.tsr"));
    ASSERT_EQ(manager->save(original, file, true), QString());
    EXPECT_EQ(original.fileName(), file);
    EXPECT_FALSE(original.unsavedChanges());

    TProject* loaded = manager->load(file, false);
    ASSERT_NE(loaded, nullptr) << (popups.empty() ? QString() : popups.front()).toStdString();
    // The text behind << is evaluated only when the check fails, so front() isn't called on an
    // empty list here. The check above can fail with no message at all, hence its own test for
    // empty.
    EXPECT_TRUE(popups.empty()) << popups.front().toStdString();
    EXPECT_EQ(manager->getCount(), 2);
    EXPECT_EQ(loaded->getWidth(), 24);
    EXPECT_EQ(loaded->getHeight(), 16);
    EXPECT_EQ(loaded->getFrameCount(), 3);
    EXPECT_TRUE(loaded->isAlphaEnabled());
    EXPECT_EQ(loaded->getActiveFrameIndex(), 2);
    EXPECT_FALSE(loaded->unsavedChanges());
    const TProjectLayerStack& a = *original.layerStack();
    const TProjectLayerStack& b = *loaded->layerStack();
    ASSERT_EQ(b.count(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.layer(i)->id(), a.layer(i)->id());
        EXPECT_EQ(b.layer(i)->layerType(), a.layer(i)->layerType());
        EXPECT_EQ(b.layer(i)->caption(), a.layer(i)->caption());
        EXPECT_EQ(b.layer(i)->parentId(), a.layer(i)->parentId());
        EXPECT_EQ(b.layer(i)->opacity, a.layer(i)->opacity);
        EXPECT_EQ(b.layer(i)->transparentColor(), a.layer(i)->transparentColor());
        // The group has no frames, so its planes must not be dereferenced. It is compared by its
        // properties alone.
        if (a.layer(i)->hasFrames())
            ExpectSamePlanes(*a.layer(i)->framePlanes(), *b.layer(i)->framePlanes());
    }
    const TLayerEffectStack* effects = TLayerEffectStack::of(*b.layer(0));
    ASSERT_EQ(effects->getEffectRenderers().size(), 1u);
    EXPECT_EQ(effects->getEffectRenderers()[0]->getTypeIdentifier(), TLayerEffectStack::StrokeEffectId);
    EXPECT_TRUE(effects->enableEffects());
    ASSERT_NE(loaded->timeLine()->getEntry(2), nullptr);
    EXPECT_EQ(loaded->timeLine()->getEntry(2)->title, QStringLiteral("Jump"));
    // Only frame 2 was given a key frame. A load that made entries for other frames as well would
    // be caught here.
    EXPECT_EQ(loaded->timeLine()->getEntry(1), nullptr);
    ASSERT_TRUE(loaded->isPixelSelectionEnabled());
    EXPECT_TRUE(loaded->pixelSelection()->map()->getValue(3, 4));
    EXPECT_TRUE(loaded->pixelSelection()->map()->getValue(23, 15));
    EXPECT_FALSE(loaded->pixelSelection()->map()->getValue(4, 4));
    ASSERT_TRUE(loaded->isSpareFrameEnabled());
    EXPECT_EQ(loaded->getSpareFrame(fctIndexedColor)->getPixel(1, 1), 77);
    // The spare frame's alpha travels in its side entry.
    EXPECT_EQ(loaded->getSpareFrame(fctAlpha)->getPixel(2, 2), 128);
    const auto* brushes = dynamic_cast<TBrushContainer*>(loaded->brushContainer());
    // MakeRichProject adds two brushes, and the container of a new project already holds one,
    // which makes three. Index 2 is therefore the brush with two frames.
    ASSERT_EQ(brushes->getNumberOfEntries(), 3);
    EXPECT_EQ(brushes->getEntry(2)->brush()->getFrameCount(), 2);
    EXPECT_EQ(brushes->getEntry(2)->brush()->getFrame(fctIndexedColor, 2)->getPixel(1, 1), 9);
    EXPECT_TRUE(loaded->projectSettings()->storeThumbnail());
    EXPECT_EQ(loaded->getPatternDrawProcessor()->getSettings().patternRepeatX, 80);
    EXPECT_EQ(loaded->getPatternDrawProcessor()->getSettings().patternRepeatY, 100);
}

TEST_F(ProjectFileTest, ContainerLayoutAndSettingsEntryAreExact)
{
    TProject& project = MakeRichProject(*manager);
    const QString file = path(QStringLiteral("layout.tsr"));
    ASSERT_EQ(manager->save(project, file, true), QString());
    const QByteArray bytes = readAll(file);
    ASSERT_TRUE(bytes.startsWith("BM"));
    // Reads the four bytes after the signature as a little-endian number: 00 10 02 00 would give
    // 0x21000 = 135168. The casts to uint8_t keep bytes of 0x80 and above from being widened as
    // negative values, and the top byte is shifted as unsigned so that it can't run into a sign
    // bit.
    const uint32_t offset = static_cast<uint8_t>(bytes[2]) | (static_cast<uint8_t>(bytes[3]) << 8)
                          | (static_cast<uint8_t>(bytes[4]) << 16) | (uint32_t{static_cast<uint8_t>(bytes[5])} << 24);
    ASSERT_LT(offset, static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(bytes.mid(offset, 2), QByteArray("PK"));
    const QString archive = path(QStringLiteral("archive.zip"));
    // The file is cut at the offset into a bare archive and a bare bitmap, so that outside tools
    // can judge each half alone.
    writeAll(archive, bytes.mid(offset));
    writeAll(path(QStringLiteral("thumb.bmp")), bytes.left(offset));

    // Entry order and names; the group at position 1 has no entry.
    const QStringList expected{QStringLiteral("~tessary.tsr"),         QStringLiteral("~tessary.layer-0.tsd"),
                               QStringLiteral("~tessary.layer-0.alpha.tsd"), QStringLiteral("~tessary.layer-2.tsd"),
                               QStringLiteral("~tessary.layer-2.alpha.tsd"), QStringLiteral("~tessary.msk"),
                               QStringLiteral("~spare-frame.png"),     QStringLiteral("~spare-frame.alpha.png"),
                               QStringLiteral("~tessary.brc")};
    // The comparison covers the order as well as the names: settings first, each layer followed by
    // its alpha, then mask, spare frame and brushes.
    EXPECT_EQ(ArchiveNames(archive), expected);
    QString output;
    // testzip reads each entry and checks its CRC, giving None when all match. Compression type 8
    // is deflate. A failed assert ends Python with an exit code other than 0.
    EXPECT_EQ(python(QStringLiteral("import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\n"
                                    "assert all(i.compress_type==8 for i in z.infolist())"),
                     {archive}, &output), 0) << output.toStdString();
    // The whole file has to pass as well. Python looks for the directory from the end of the file
    // and allows for the data in front, so the thumbnail doesn't disturb it.
    EXPECT_EQ(python(QStringLiteral("import sys,zipfile\nassert zipfile.ZipFile(sys.argv[1]).testzip() is None"),
                     {file}, &output), 0) << output.toStdString();
    EXPECT_EQ(run(QStringLiteral("7z"), {QStringLiteral("t"), archive}, &output), 0) << output.toStdString();
    // Behind the thumbnail 7z needs to be told the type, as for any archive with data in front.
    EXPECT_EQ(run(QStringLiteral("7z"), {QStringLiteral("t"), QStringLiteral("-tzip"), file}, &output), 0)
        << output.toStdString();

    // Given a list of names, the call unpacks just the settings entry. The call without a list
    // further down unpacks the layers, which the ffmpeg check needs.
    ASSERT_EQ(TZipTools::unzipFiles(archive, folder.path(), QStringList{QStringLiteral("~tessary.tsr")}), QString());
    const QByteArray settings = readAll(path(QStringLiteral("~tessary.tsr")));
    EXPECT_TRUE(settings.startsWith("\xEF\xBB\xBF[_ident_ts_project]\r\nversion=8\r\n\r\n[settings]\r\n"));
    // With CRLF line ends, a blank line reads \r\n\r\n. Two line feeds in a row would mean that a
    // bare one had slipped in.
    EXPECT_FALSE(settings.contains("\n\n"));
    // configparser finds every section in order and the keys of each.
    const QString script = QStringLiteral(
        "import sys,configparser\nc=configparser.RawConfigParser(strict=False,interpolation=None)\n"
        "c.optionxform=str\nc.read(sys.argv[1],encoding='utf-8-sig')\nprint(','.join(c.sections()))\n"
        "for k in sys.argv[2:]:\n  s,n=k.split(':')\n  assert c.has_option(s,n),k\n");
    // Each argument after the file is a section and a key parted by one colon, such as
    // settings:mask, and the script asserts that the pair exists. Key names are compared with
    // their case kept, and the utf-8-sig encoding drops the byte order mark, which would otherwise
    // stand before the first section.
    EXPECT_EQ(python(script,
                     {path(QStringLiteral("~tessary.tsr")), QStringLiteral("settings:stencil"),
                      QStringLiteral("settings:alpha-gradient.count"), QStringLiteral("settings:drawgrid.gridCount"),
                      QStringLiteral("settings:colorConstraints.overallColors"), QStringLiteral("settings:mask"),
                      QStringLiteral("settings:hasSpareFrame"), QStringLiteral("settings:avi.AVICO_dwFlags"),
                      QStringLiteral("options:autoBackupTime"), QStringLiteral("layers:layer1.parentId"),
                      QStringLiteral("layers:layer0.effects0.identifier"), QStringLiteral("layers:activeLayerId"),
                      QStringLiteral("lightTable:backwardFrame9.opacity"), QStringLiteral("timeline:keyFrame0.caption"),
                      QStringLiteral("timeline:audio.mute")},
                     &output), 0) << output.toStdString();
    // "files" comes last, also with no key in it (the project has no animation or image files).
    EXPECT_EQ(output.trimmed(), QStringLiteral("_ident_ts_project,settings,options,layers,lightTable,timeline,files"));
    EXPECT_TRUE(settings.endsWith("\r\n\r\n[files]\r\n\r\n"));
    EXPECT_FALSE(settings.contains("layer1.effects")) << "a group carries no effects";

    // ImageMagick sees a 32-bit BMP with the longer side 256.
    EXPECT_EQ(run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h %[bit-depth] %A"),
                                               path(QStringLiteral("thumb.bmp"))}, &output), 0);
    EXPECT_TRUE(output.startsWith(QStringLiteral("BMP"))) << output.toStdString();
    // The 24 pixels of width become 256, and 16 * 256 / 24 = 170.67 is cut to 170. The final True
    // says that the bitmap has an alpha channel.
    EXPECT_TRUE(output.contains(QStringLiteral(" 256 170 8 True"))) << output.toStdString();

    // ffmpeg decodes a layer entry as the animation of the layer.
    ASSERT_EQ(TZipTools::unzipFiles(archive, folder.path()), QString());
    const QString frames = path(QStringLiteral("frames.gray"));
    if (run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                       QStringLiteral("-i"), path(QStringLiteral("~tessary.layer-2.alpha.tsd")),
                                       QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                                       QStringLiteral("gray"), frames}, &output) == 0) {
        const QByteArray gray = readAll(frames);
        // ffmpeg also shows the ring frame that closes the loop.
        ASSERT_GE(gray.size(), 24 * 16 * 3) << output.toStdString();
        const TFrame& alpha = *project.layerStack()->layer(2)->framePlanes()->getFrame(fctAlpha, 3);
        // Frame 3 starts after two full frames of 24 * 16 = 384 bytes, so row 5, column 7 is byte
        // 768 + 120 + 7 = 895. The size check before it guarantees at least 1152 bytes.
        EXPECT_EQ(static_cast<uint8_t>(gray[2 * 24 * 16 + 5 * 24 + 7]), alpha.getPixel(7, 5));
    } else {
        // A missing ffmpeg counts as a failure too, so the check can't be skipped unnoticed.
        ADD_FAILURE() << output.toStdString();
    }
}

TEST_F(ProjectFileTest, EachSaveAndLoadWorksInAPrivateFolderThatIsRemovedAfterwards)
{
    // Declared before the switch below and so destroyed after it: TMPDIR points back to its old
    // value before this folder is removed.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    struct TTempFolderSwitch
    {
        explicit TTempFolderSwitch(const QString& folder) { qputenv("TMPDIR", folder.toLocal8Bit()); }
        ~TTempFolderSwitch()
        {
            // A null array means that the variable wasn't set at all, which differs from set but
            // empty, so it is removed again rather than left as an empty value. As a destructor,
            // this also runs when an ASSERT ends the test early.
            if (old.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", old);
        }
        // The initializer of this member runs before the constructor's body, so the old value is
        // read before it is overwritten.
        QByteArray old = qgetenv("TMPDIR");
    } tempSwitch(temp.path());
    // Makes sure the switch took effect. Otherwise the checks below would watch a folder that
    // saves and loads don't use, and would find it empty whatever happened.
    ASSERT_EQ(QDir::tempPath(), QDir(temp.path()).canonicalPath());
    // Hidden names are listed as well, so a leftover starting with a dot counts. The project files
    // themselves go to the fixture's folder and don't appear here.
    const auto leftOver = [&] { return QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); };

    TProject& project = *manager->createNewProject(8, 6, 2, true, false);
    const QString file = path(QStringLiteral("private.tsr"));
    EXPECT_EQ(manager->save(project, file, true), QString());
    EXPECT_EQ(leftOver(), QStringList());
    TProject* loaded = manager->load(file, false);
    ASSERT_NE(loaded, nullptr);
    manager->deleteProject(loaded);
    EXPECT_EQ(leftOver(), QStringList());
    // A failed load cleans up as well.
    writeAll(path(QStringLiteral("cut.tsr")), readAll(file).left(200));
    // An archive's directory stands at its end, so the first 200 bytes don't include it and the
    // load has to give up.
    EXPECT_EQ(manager->load(path(QStringLiteral("cut.tsr")), false), nullptr);
    EXPECT_EQ(leftOver(), QStringList());

    // Brush files are held to the same rule, although they are saved and loaded without a project.
    TBrushContainer brushes;
    TBitmapBrush brush;
    ASSERT_TRUE(brush.resize(3, 2, 1, TPlaneTypeSet{fctIndexedColor}));
    brushes.addEntry(brush);
    EXPECT_EQ(brushes.saveToFile(path(QStringLiteral("b.brc"))), QString());
    EXPECT_EQ(brushes.loadFromFile(path(QStringLiteral("b.brc"))), QString());
    EXPECT_EQ(leftOver(), QStringList());
}

TEST_F(ProjectFileTest, ThumbnailSizes)
{
    struct Case { int32_t width, height, thumbWidth, thumbHeight; };
    // The longer side becomes 256 and small pictures are enlarged: 640 x 400 gives 400 * 256 / 640
    // = 160. The last two cases pin the edges. 49 x 49 ends at 255, one short of the target, so a
    // change to rounding would show, and the width of 1 x 32000 comes to 0.
    for (const Case& c : {Case{640, 400, 256, 160}, Case{100, 50, 256, 128}, Case{300, 300, 256, 256},
                          Case{49, 49, 255, 255}, Case{1, 32000, 0, 256}}) {
        const TPoint size = CalculateThumbnailSize(c.width, c.height);
        EXPECT_EQ(size.x, c.thumbWidth) << c.width << "x" << c.height;
        EXPECT_EQ(size.y, c.thumbHeight) << c.width << "x" << c.height;
    }
}

TEST_F(ProjectFileTest, WithoutThumbnailTheFileIsTheArchive)
{
    TProject& project = *manager->createNewProject(8, 8, 1, false, false);
    const QString file = path(QStringLiteral("plain.tsr"));
    ASSERT_EQ(manager->save(project, file, true), QString());
    EXPECT_TRUE(readAll(file).startsWith("PK"));
    QString output;
    EXPECT_EQ(python(QStringLiteral("import sys,zipfile\nassert zipfile.ZipFile(sys.argv[1]).testzip() is None"),
                     {file}, &output), 0) << output.toStdString();
    EXPECT_EQ(run(QStringLiteral("7z"), {QStringLiteral("t"), file}, &output), 0) << output.toStdString();
    // With no alpha, mask or spare frame, just the settings, the one layer and the brushes are
    // left; optional parts get no placeholder entries.
    EXPECT_EQ(ArchiveNames(file), (QStringList{QStringLiteral("~tessary.tsr"), QStringLiteral("~tessary.layer-0.tsd"),
                                               QStringLiteral("~tessary.brc")}));
    QString error;
    EXPECT_EQ(TProjectManager::scanType(file, error), QStringLiteral("tsrzip"));
    EXPECT_NE(manager->load(file, false), nullptr);
}

TEST_F(ProjectFileTest, RotatingBackupsAndOneTimeCopy)
{
    TProject& project = *manager->createNewProject(8, 8, 1, false, false);
    project.projectSettings()->setAutoBackupFiles(3);
    project.projectSettings()->setAutoBackupTime(0);
    const QString file = path(QStringLiteral("work.tsr"));
    const auto backup = [&](int32_t n) { return path(QStringLiteral("work-backup#%1.tsr").arg(n)); };
    ASSERT_EQ(manager->save(project, file, true), QString());
    QList<QByteArray> states{readAll(file)};
    for (int32_t round = 1; round <= 3; ++round) {
        // One pixel changes in each round, so the saved files differ and the contents show which
        // state a backup holds.
        project.getFramePlane(1, fctIndexedColor)->setPixel(0, 0, static_cast<uint8_t>(round));
        ASSERT_EQ(manager->save(project, file, true), QString());
        states << readAll(file);
    }
    // Backup 1 holds the state before the last save, backup 3 the oldest.
    EXPECT_EQ(readAll(backup(1)), states[2]);
    EXPECT_EQ(readAll(backup(2)), states[1]);
    EXPECT_EQ(readAll(backup(3)), states[0]);
    // The project has the current version so far, so the rotating backups haven't set off the
    // one-time copy as well.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("work.backup.tsr"))));

    // A file of an older version keeps a one-time copy of its old content.
    project.setFileVersion(7.0f);
    const QByteArray before = readAll(file);
    // Only the version in memory was lowered, and the file on disk is what gets copied. The save
    // then raises the version to 8, so the next save finds nothing old and leaves the copy as it
    // is.
    ASSERT_EQ(manager->save(project, file, true), QString());
    EXPECT_EQ(readAll(path(QStringLiteral("work.backup.tsr"))), before);
    EXPECT_EQ(project.fileVersion(), 8.0f);
    ASSERT_EQ(manager->save(project, file, true), QString());
    EXPECT_EQ(readAll(path(QStringLiteral("work.backup.tsr"))), before);
}

TEST_F(ProjectFileTest, FailedAndEmergencySavesKeepTheProjectState)
{
    TProject& project = *manager->createNewProject(8, 8, 1, false, false);
    project.setFileName(path(QStringLiteral("old.tsr")));
    project.setFileVersion(7.0f);
    project.setUnsavedChanges(true);
    // A folder that does not exist: nothing can be written.
    EXPECT_NE(manager->save(project, path(QStringLiteral("missing/new.tsr")), true), QString());
    // The name, the mark and the version may change only after the file is written. A failed save
    // must leave the user with the project still unsaved under its old name.
    EXPECT_EQ(project.fileName(), path(QStringLiteral("old.tsr")));
    EXPECT_TRUE(project.unsavedChanges());
    EXPECT_EQ(project.fileVersion(), 7.0f);

    // With the last argument false, the project is written without being tied to the new file: it
    // keeps its old name, its unsaved mark and its version 7, even though the save succeeds.
    EXPECT_EQ(manager->save(project, path(QStringLiteral("emergency.tsr")), false), QString());
    EXPECT_EQ(project.fileName(), path(QStringLiteral("old.tsr")));
    EXPECT_TRUE(project.unsavedChanges());
    EXPECT_EQ(project.fileVersion(), 7.0f);
}

// A project saved at step 2 of 3 whose history then loses the saved step
// counts as unsaved: its caption shows the mark, and the emergency backup
// (like closing) sees unsaved work.
TEST_F(ProjectFileTest, LosingTheSavedStepAfterASaveLeavesTheProjectUnsaved)
{
    // Undo and redo do nothing, because the test is about the position in the history and not
    // about any content.
    struct TNoChange : IProjectUndoStep
    {
        void undo(TProject&) override {}
        void redo(TProject&) override {}
    };
    const struct
    {
        const char* name;
        std::function<void(TOperationHistory&)> afterSave;
    } cases[] = {
        {"history cleared", [](TOperationHistory& h) { h.clear(); }},
        {"saved step removed", [](TOperationHistory& h) { h.remove(2); }},
    };
    // The factory is set before any project is created, since each project's history is fetched
    // and dereferenced below. It is global, so the remover takes it away even if an ASSERT returns
    // early, and later tests start without it.
    InitializeOperationHistory();
    struct TFactoryRemover
    {
        ~TFactoryRemover() { SetProjectHistoryFactory(nullptr); }
    } removeFactoryAfterwards;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProject& project = *manager->createNewProject(8, 8, 1, false, false);
        TOperationHistory& history = *TOperationHistory::of(project);
        for (int32_t i = 0; i < 3; ++i)
            history.appendProjectStep(std::make_unique<TNoChange>(), QString());
        // Three steps less one undo leave the history at step 2, which is the state that gets
        // saved.
        history.undo();
        ASSERT_EQ(manager->save(project, path(QStringLiteral("saved.tsr")), true), QString());
        ASSERT_FALSE(project.unsavedChanges());

        c.afterSave(history);
        EXPECT_TRUE(project.unsavedChanges());
        EXPECT_TRUE(project.getFilenameShortLabel(fnlmProjectOnly).endsWith(u'*'));
        // Both cases write the same backup name. Without this, the file left by the first case
        // would satisfy the check in the second.
        QFile::remove(path(QStringLiteral("emergency_backup_0.tsr")));
        manager->emergencyBackup();
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("emergency_backup_0.tsr"))));
        // Empties the list again, so that the next case's project is once more at position 0, the
        // number in the backup's name.
        manager->deleteProject(&project);
    }
}

TEST_F(ProjectFileTest, EmergencyBackupNumbersFollowListPositions)
{
    for (int32_t i = 0; i < 3; ++i)
        manager->createNewProject(8, 8, 1, false, false);
    // The unsaved projects are the first and the third. A running count would name the files 0 and
    // 1; the list position gives 0 and 2 and leaves 1 out.
    manager->getProject(0)->setUnsavedChanges(true);
    manager->getProject(2)->setUnsavedChanges(true);
    popups.clear();
    manager->emergencyBackup();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("emergency_backup_0.tsr"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("emergency_backup_1.tsr"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("emergency_backup_2.tsr"))));
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_TRUE(popups[0].contains(folder.path()));
    // A backup isn't a save by the user, so the project still counts as unsaved afterwards.
    EXPECT_TRUE(manager->getProject(0)->unsavedChanges());

    for (int32_t i = 0; i < 3; ++i)
        manager->getProject(i)->setUnsavedChanges(false);
    popups.clear();
    manager->emergencyBackup();
    EXPECT_TRUE(popups.empty());
}

TEST_F(ProjectFileTest, VersionsAndLegacyFiles)
{
    const QString newer = path(QStringLiteral("newer.tsr"));
    // One above version 8, which saving writes. The load has to refuse it with one message and
    // leave no half-read project in the list.
    writeAll(newer, "[_ident_ts_project]\r\nversion=9\r\n[settings]\r\nwidth=8\r\n");
    EXPECT_EQ(manager->load(newer, false), nullptr);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_TRUE(popups[0].contains(QStringLiteral("newer Software Version (9)"))) << popups[0].toStdString();
    EXPECT_EQ(manager->getCount(), 0);

    // A version-6 settings file with its animation beside it.
    TFramePlanes planes(false);
    ASSERT_TRUE(planes.setDimensions(TPlaneTypeSet{fctIndexedColor}, 10, 6, 3));
    // The same pixel holds 10, 20 and 30 in the three frames, so the checks after the load can
    // tell which frame went where.
    for (int32_t frame = 1; frame <= 3; ++frame)
        planes.getFrame(fctIndexedColor, frame)->setPixel(2, 1, static_cast<uint8_t>(frame * 10));
    TAnimationFileAccessorFlc flc;
    flc.setFilename(path(QStringLiteral("old.tsd")));
    ASSERT_EQ(flc.writeAnimation(planes, QString()), QString());
    writeAll(path(QStringLiteral("old.tsr")),
             "[settings]\r\nspareFrame=1\r\nenableTransparency=1\r\ntransparentColor=4\r\n"
             "gradient_1.start=16\r\ngradient_1.end=31\r\n[lighttable]\r\nlayerCount=1\r\nlayer0_name=Old\r\n");
    popups.clear();
    TProject* legacy = manager->load(path(QStringLiteral("old.tsr")), false);
    ASSERT_NE(legacy, nullptr);
    EXPECT_TRUE(popups.empty()) << popups.front().toStdString();
    // The settings name no version at all, and the load then reports 2.
    EXPECT_EQ(legacy->fileVersion(), 2.0f);
    EXPECT_EQ(legacy->getWidth(), 10);
    // With spareFrame=1 the first of the three frames becomes the spare frame, which is why that
    // one holds 10. The two others move up, so frame 1 of the project holds 20.
    EXPECT_EQ(legacy->getFrameCount(), 2);
    ASSERT_TRUE(legacy->isSpareFrameEnabled());
    EXPECT_EQ(legacy->getSpareFrame(fctIndexedColor)->getPixel(2, 1), 10);
    EXPECT_EQ(legacy->getFramePlane(1, fctIndexedColor)->getPixel(2, 1), 20);
    EXPECT_EQ(legacy->layerStack()->layer(0)->caption(), QStringLiteral("Old"));
    EXPECT_EQ(legacy->transparentColorIndex(), 4);
    ASSERT_EQ(legacy->gradients(fctIndexedColor)->gradients().size(), 1u);

    // Saving it again makes the one-time copy of the old settings file.
    ASSERT_EQ(manager->save(*legacy, path(QStringLiteral("old.tsr")), true), QString());
    EXPECT_TRUE(readAll(path(QStringLiteral("old.backup.tsr"))).startsWith("[settings]"));
    // The animation now sits inside the saved project, so the loose file beside it is gone. The
    // load that follows has to manage without it.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("old.tsd"))));
    EXPECT_NE(manager->load(path(QStringLiteral("old.tsr")), false), nullptr);
}

TEST_F(ProjectFileTest, ScanTypeByExtensionAndFirstBytes)
{
    struct Case { const char* name; QByteArray bytes; const char* kind; };
    // The marker stands behind 5000 blanks, past the part of the file that is searched, so this
    // file gets no kind. One byte of other text before it, as in e.tsr, does no harm.
    QByteArray late(5000, ' ');
    late += "[_ident_ts_project]";
    for (const Case& c : {Case{"a.tsr", "[settings]\r\nwidth=1\r\n", "tsr"}, Case{"a.ini", "[settings]\r\n", ""},
                          Case{"b.tsr", "PK", "tsrzip"}, Case{"c.TSR", "BM\x10", "tsr.zip.thumbnail.prefix"},
                          Case{"d.tsr", "", ""}, Case{"e.tsr", "x[_ident_ts_project]", "tsr"},
                          Case{"f.tsr", late, ""}, Case{"g.tsr", QByteArray("\0PK", 3), ""}}) {
        writeAll(path(QString::fromLatin1(c.name)), c.bytes);
        // Filled beforehand to prove that a scan clears the text, also when it recognizes nothing.
        QString error = QStringLiteral("stale");
        EXPECT_EQ(TProjectManager::scanType(path(QString::fromLatin1(c.name)), error), QString::fromLatin1(c.kind))
            << c.name;
        EXPECT_EQ(error, QString()) << c.name;
    }
    QString error;
    // The kind is empty here just as for an unknown file; the error text alone tells the two
    // apart.
    EXPECT_EQ(TProjectManager::scanType(path(QStringLiteral("none.tsr")), error), QString());
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error opening File! ["))) << error.toStdString();
}

TEST_F(ProjectFileTest, ListOperations)
{
    TProject* a = manager->createNewProject();
    TProject* b = manager->createNewProject();
    TProject* c = manager->createNewProject();
    struct Case { int32_t from, to; std::vector<TProject*> order; };
    for (const Case& test : {Case{2, 0, {c, a, b}}, Case{0, 2, {b, c, a}}, Case{0, 3, {a, b, c}}}) {
        // These two moves bring back the order a, b, c before each case, so that no case builds on
        // the one before it.
        manager->moveBefore(manager->indexOf(a), 0);
        manager->moveBefore(manager->indexOf(b), 1);
        // The second number is the position the project has after the move: 0 to 2 puts the first
        // one last. Position 3 lies beyond the end of a list of three, and the order stays as it
        // was.
        manager->moveBefore(test.from, test.to);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(manager->getProject(i), test.order[static_cast<size_t>(i)]) << test.from << "->" << test.to;
    }
    a->setUid(QString());
    // A project with an empty uid is in the list at this point, yet an empty search text must not
    // find it.
    EXPECT_EQ(manager->findByUid(QString()), nullptr);
    EXPECT_EQ(manager->findById(b->integerId()), b);
    // Extracting hands the ownership to the caller, so the project leaves the list but lives until
    // the end of the test. With the third one deleted, the first has no other beside it, hence the
    // -1 below.
    std::unique_ptr<TProject> extracted = manager->extractProject(b);
    EXPECT_EQ(extracted.get(), b);
    manager->deleteProject(c);
    EXPECT_EQ(manager->findIdOfAnyOther(a), -1);
    // The limit itself isn't enough: with 22 bytes per pixel, 100 * 100 * 22 = 220000 bytes are
    // refused and 220001 accepted.
    EXPECT_TRUE(TProjectManager::hasEnoughMemory(100, 100, 10, true, 100 * 100 * 22 + 1));
    EXPECT_FALSE(TProjectManager::hasEnoughMemory(100, 100, 10, true, 100 * 100 * 22));
}

TEST_F(ProjectFileTest, SizedProjectAsksFirst)
{
    answer = mrNo;
    EXPECT_EQ(manager->createNewProject(10, 10, 2, false, true), nullptr);
    // Two messages: the question, answered with No, and then the notice that nothing was created.
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_EQ(popups[1], QStringLiteral("The Project was not created."));
    EXPECT_EQ(manager->getCount(), 0);
    popups.clear();
    // More memory than any machine has.
    EXPECT_EQ(manager->createNewProject(32000, 32000, 9999, true, false), nullptr);
    // A single plane would already take 32000 * 32000 * 9999 bytes, about 10 TB. That goes far
    // beyond 32 bits, so a size computed too narrowly could wrap to something that seems to fit.
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0], QStringLiteral("Not enough Memory available!"));
    EXPECT_EQ(manager->getCount(), 0);
}

TEST_F(ProjectFileTest, MemoryRunningOutWhileASizedProjectIsMadeLeavesNothingInTheList)
{
    TProject* open = manager->createNewProject();
    bool created = false;
    // Each round lets one more allocation succeed before memory runs out, so the failure passes
    // through the steps of the creation until one attempt gets through. The limit of 100 keeps the
    // loop finite.
    for (int32_t successes = 0; successes < 100 && !created; ++successes) {
        SCOPED_TRACE(successes);
        popups.clear();
        TProject* made = nullptr;
        {
            // The inner block ends the shortage before the checks, which allocate memory
            // themselves.
            TAllocationFailure failure(successes);
            made = manager->createNewProject(8, 6, 3, true, false);
        }
        if (made != nullptr) {
            created = true;
            EXPECT_TRUE(popups.empty());
            EXPECT_EQ(manager->getCount(), 2);
            EXPECT_EQ(made->getFrameCount(), 3);
            EXPECT_TRUE(made->isAlphaEnabled());
            break;
        }
        EXPECT_EQ(popups, std::vector<QString>{QStringLiteral("Not enough Memory available!")});
        // A project that failed halfway has to be gone again, with the one opened earlier still in
        // its place.
        ASSERT_EQ(manager->getCount(), 1);
        EXPECT_EQ(manager->getProject(0), open);
    }
    // Without this, a creation that failed in all 100 rounds would pass the test.
    EXPECT_TRUE(created);
}

TEST_F(ProjectFileTest, SettingsNumbers)
{
    struct Case { double in, half; };
    // 10.25 lies exactly between two steps and goes up to 10.5, while 10.2 is nearer to 10 and
    // goes down.
    for (const Case& c : {Case{10.3, 10.5}, Case{10.2, 10}, Case{10.8, 11}, Case{10.25, 10.5}})
        EXPECT_EQ(RoundToHalf(c.in), c.half) << c.in;
    EXPECT_EQ(FormatSettingsFloat(8), QStringLiteral("8"));
    EXPECT_EQ(FormatSettingsFloat(2.5), QStringLiteral("2.5"));
    // A decimal comma is read like a point. The second argument is what comes back when the text
    // is no number, as in the next check.
    EXPECT_EQ(ParseSettingsFloat(QStringLiteral("2,5"), 0), 2.5);
    EXPECT_EQ(ParseSettingsFloat(QStringLiteral("x"), 7), 7);
}

TEST_F(ProjectFileTest, DamagedFilesGiveErrorTexts)
{
    TProject& project = *manager->createNewProject(8, 6, 2, true, false);
    project.projectSettings()->setStoreThumbnail(true);
    const QString file = path(QStringLiteral("small.tsr"));
    ASSERT_EQ(manager->save(project, file, true), QString());
    const QByteArray good = readAll(file);
    const QString damaged = path(QStringLiteral("damaged.tsr"));
    // A fixed seed makes the same damage in each run, so a round number in a failure message is
    // enough to repeat it.
    QRandomGenerator random(1234);
    int32_t loaded = 0;
    for (int32_t round = 0; round < 340; ++round) {
        QByteArray bytes = good;
        if (round < 40) {
            // The first 40 rounds cut the file short: round 0 leaves nothing, round 20 half, round
            // 39 all but the last fortieth. The other 300 flip four random bits in the full file.
            bytes.truncate(static_cast<qsizetype>(good.size() * round / 40));
        } else {
            for (int32_t flip = 0; flip < 4; ++flip)
                bytes[random.bounded(static_cast<int>(bytes.size()))] ^= static_cast<char>(1 << random.bounded(8));
        }
        writeAll(damaged, bytes);
        popups.clear();
        TProject* result = manager->load(damaged, false);
        // A flipped bit may hit something that does no harm, such as a pixel of the thumbnail, so
        // opening is allowed. What isn't allowed is a refusal without a message.
        if (result != nullptr) {
            ++loaded;
            manager->deleteProject(result);
        } else {
            EXPECT_FALSE(popups.empty()) << round;
        }
    }
    // At least one round must have been refused, or the damage never reached anything that a load
    // checks.
    EXPECT_LT(loaded, 340);
}

namespace {

TEST_F(ProjectFileTest, AviCompressionChoiceTravelsInTheAvicoKeys)
{
    TProject& original = MakeRichProject(*manager);
    // The values differ from one another, so keys mixed up while writing or reading would show.
    original.AviCompressOptions.fccHandler = AviHandlerMjpeg;
    original.AviCompressOptions.dwQuality = 8500;
    original.AviCompressOptions.dwKeyFrameEvery = 12;
    original.AviCompressOptionsDefined = true;
    const QString file = path(QStringLiteral("avi.tsr"));
    ASSERT_EQ(manager->save(original, file, true), QString());
    TProject* loaded = manager->load(file, false);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->AviCompressOptionsDefined);
    EXPECT_EQ(loaded->AviCompressOptions.fccHandler, AviHandlerMjpeg);
    EXPECT_EQ(loaded->AviCompressOptions.dwQuality, 8500u);
    EXPECT_EQ(loaded->AviCompressOptions.dwKeyFrameEvery, 12u);

    // Not chosen yet: still not chosen after a save and a load.
    original.AviCompressOptionsDefined = false;
    const QString plain = path(QStringLiteral("plain.tsr"));
    ASSERT_EQ(manager->save(original, plain, true), QString());
    TProject* again = manager->load(plain, false);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->AviCompressOptionsDefined);
}

} // namespace
