/*
 * Tests single presets and the preset list with its text file of bracketed sections, one per
 * preset beside the [.info] header. Data takes two routes: presets built in memory are written out
 * and checked as raw lines or read back, and hand-written files are read to see how odd values are
 * treated. FillPreset and ExpectStoredValuesEqual serve the copy, reset and round-trip tests
 * alike, so a new stored field belongs in both. List tests share a process-wide documents folder
 * override, which has to be set before a user folder is asked for and cleared afterwards. List
 * calls return an empty string for success and a message for failure.
 */
#include "projectio/project_configurations.h"
#include "projectio/project_preset.h"

#include "core/file_utils.h"
#include "platform/known_folders.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A preset with every stored value away from its default.
void FillPreset(TProjectPreset& preset)
{
    preset.title = QStringLiteral("Game Boy");
    preset.version = 7;
    preset.projectType = ptTileMap;
    preset.canvasWidth = 160;
    preset.canvasHeight = 144;
    preset.frameCount = 12;
    preset.tileWidth = 8;
    preset.tileHeight = 16;
    preset.tileMirrorX = true;
    preset.tileMirrorY = false;
    preset.paletteFolder = QStringLiteral("/somewhere/else");
    preset.paletteFile = QStringLiteral("gb.rgbpal");
    // Seen by the copy and reset tests, but not kept by the file: after loading, the palette is
    // expected to be all zero again.
    preset.paletteData[3].green = 200;
    preset.channelBitDepthSettings = {5, 6, 5, 1};
    preset.transparencyPresetMode = tpmGivenIndex;
    preset.transparencyColorIndex = 17;
    preset.backgroundPresetMode = bpmColor;
    // Above the largest signed 32-bit number (decimal 4293844428), so a round trip through a
    // signed conversion would show up.
    preset.backgroundColor = 0xFFEEDDCCu;
    preset.drawingGridSize = {4, 6};
    preset.showDrawingGrid = true;
    preset.pixelSize = {2, 1};
    preset.lockGridSize = {16, 8};
    preset.enableLockGrid = true;
    preset.animationFileType = QStringLiteral("gif");
    preset.imageFileType = QStringLiteral("png");
    // Line breaks in notes are a lone carriage return in memory; with this form the text comes
    // back from the file unchanged.
    preset.notes = QStringLiteral("first\rsecond");
    TGradient* gradient = preset.gradients.addGradient();
    gradient->title = QStringLiteral("sky");
    gradient->setRange(10, 20);
    preset.colorConstraints.limitOverallColors = true;
    preset.colorConstraints.overallColors = 4;
    preset.colorConstraints.globalColors = {0, 3};
}

// Leaves out id and paletteData on purpose of its callers: copies have their own id, and the
// palette is not written to the file. Tests that care about these two check them separately. The
// checks are non-fatal, so one run reports all differing fields.
void ExpectStoredValuesEqual(const TProjectPreset& actual, const TProjectPreset& expected)
{
    EXPECT_EQ(actual.title, expected.title);
    EXPECT_EQ(actual.version, expected.version);
    EXPECT_EQ(actual.projectType, expected.projectType);
    EXPECT_EQ(actual.canvasWidth, expected.canvasWidth);
    EXPECT_EQ(actual.canvasHeight, expected.canvasHeight);
    EXPECT_EQ(actual.frameCount, expected.frameCount);
    EXPECT_EQ(actual.tileWidth, expected.tileWidth);
    EXPECT_EQ(actual.tileHeight, expected.tileHeight);
    EXPECT_EQ(actual.tileMirrorX, expected.tileMirrorX);
    EXPECT_EQ(actual.tileMirrorY, expected.tileMirrorY);
    EXPECT_EQ(actual.paletteFolder, expected.paletteFolder);
    EXPECT_EQ(actual.paletteFile, expected.paletteFile);
    EXPECT_EQ(actual.channelBitDepthSettings, expected.channelBitDepthSettings);
    EXPECT_EQ(actual.channelBitDepthDefined, expected.channelBitDepthDefined);
    EXPECT_EQ(actual.transparencyPresetMode, expected.transparencyPresetMode);
    EXPECT_EQ(actual.transparencyColorIndex, expected.transparencyColorIndex);
    EXPECT_EQ(actual.backgroundPresetMode, expected.backgroundPresetMode);
    EXPECT_EQ(actual.backgroundColorIndex, expected.backgroundColorIndex);
    EXPECT_EQ(actual.backgroundColor, expected.backgroundColor);
    EXPECT_EQ(actual.drawingGridSize, expected.drawingGridSize);
    EXPECT_EQ(actual.showDrawingGrid, expected.showDrawingGrid);
    EXPECT_EQ(actual.pixelSize, expected.pixelSize);
    EXPECT_EQ(actual.lockGridSize, expected.lockGridSize);
    EXPECT_EQ(actual.enableLockGrid, expected.enableLockGrid);
    EXPECT_EQ(actual.animationFileType, expected.animationFileType);
    EXPECT_EQ(actual.imageFileType, expected.imageFileType);
    EXPECT_EQ(actual.notes, expected.notes);
    EXPECT_TRUE(actual.gradients.equals(expected.gradients));
    EXPECT_TRUE(actual.colorConstraints.equals(expected.colorConstraints));
}

// ---------------------------------------------------------------------------------------
// TProjectPreset
// ---------------------------------------------------------------------------------------

TEST(ProjectPresetTest, NewPresetHasDefaultsAndAnUpperCaseGuid)
{
    const TProjectPreset preset;
    // Braces, then groups of 8, 4, 4, 4 and 12 hex digits; the class A-F without a-f is what makes
    // lower case fail.
    const QRegularExpression guid(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    EXPECT_TRUE(guid.match(preset.id).hasMatch()) << preset.id.toStdString();
    // A second preset shows that the id is made per object and is not a shared constant.
    EXPECT_NE(preset.id, TProjectPreset().id);
    EXPECT_EQ(preset.version, 0);
    EXPECT_TRUE(preset.channelBitDepthDefined);
    EXPECT_EQ(preset.channelBitDepthSettings, (TChannelBitDepthSettings{8, 8, 8, 8}));
    EXPECT_EQ(preset.paletteData, TRGBTable8{});
    EXPECT_TRUE(preset.gradients.isEmpty());
    EXPECT_EQ(preset.gradients.planeType(), fctIndexedColor);
    EXPECT_TRUE(preset.colorConstraints.equals(TColorConstraintSettings()));
}

// Two ways of copying with different id rules: the copy constructor makes a fresh id, while assign
// leaves the target's own id alone. Neither takes over the source's id, so two presets in a list
// do not end up sharing one.
TEST(ProjectPresetTest, CopyTakesEveryValueButGetsANewId)
{
    TProjectPreset source;
    FillPreset(source);
    const TProjectPreset copy(source);
    EXPECT_NE(copy.id, source.id);
    ExpectStoredValuesEqual(copy, source);
    EXPECT_EQ(copy.paletteData, source.paletteData);
    // The gradients are copies, not shared.
    EXPECT_NE(copy.gradients.getGradient(0), source.gradients.getGradient(0));

    TProjectPreset target;
    // Saved before the call, because comparing target.id with itself afterwards would prove
    // nothing.
    const QString targetId = target.id;
    target.assign(source);
    EXPECT_EQ(target.id, targetId);
    ExpectStoredValuesEqual(target, source);

    // Assigning to itself must not clear the gradients before copying them; a plain
    // clear-then-copy would leave a count of 0 here.
    source.assign(source);
    EXPECT_EQ(source.gradients.getCount(), 1);
    EXPECT_EQ(source.title, QStringLiteral("Game Boy"));
}

TEST(ProjectPresetTest, ResetKeepsIdVersionPaletteAndGradients)
{
    TProjectPreset preset;
    FillPreset(preset);
    // FillPreset leaves this flag at its default of true, so it is switched off here to see reset
    // bring it back.
    preset.channelBitDepthDefined = false;
    const QString id = preset.id;
    const TRGBTable8 palette = preset.paletteData;
    preset.reset();

    EXPECT_EQ(preset.id, id);
    EXPECT_EQ(preset.version, 7);
    EXPECT_EQ(preset.paletteData, palette);
    EXPECT_EQ(preset.gradients.getCount(), 1);

    // The expected state is a fresh preset plus the two kept values that the comparison looks at,
    // version and gradients. Id and palette are not part of that comparison and were checked
    // above.
    TProjectPreset defaults;
    defaults.version = 7;
    defaults.gradients.assign(preset.gradients);
    ExpectStoredValuesEqual(preset, defaults);
}

// The test is a case-sensitive prefix match on "preset_default". The bare prefix counts, one
// letter less does not, and neither does a capital P. An id made by the constructor starts with a
// brace and so is never built-in.
TEST(ProjectPresetTest, BuiltInByIdPrefix)
{
    const struct
    {
        const char* id;
        bool builtIn;
    } cases[] = {
        {"preset_default_1", true},
        {"preset_default", true},
        {"Preset_default_1", false},
        {"preset_defaul", false},
        {"", false},
        {"{0A1B2C3D-0000-0000-0000-000000000000}", false},
    };
    for (const auto& c : cases) {
        TProjectPreset preset;
        preset.id = QString::fromUtf8(c.id);
        EXPECT_EQ(preset.isBuiltIn(), c.builtIn) << c.id;
    }
}

// ---------------------------------------------------------------------------------------
// TProjectConfigurations
// ---------------------------------------------------------------------------------------

class ProjectConfigurationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Set before the folder exists, which is fine because only the path is handed over; the
        // folder itself is made on the next line.
        SetDocumentsFolderOverride(folder.filePath(QStringLiteral("Documents")));
        ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("Documents"))));
    }
    // The override is global and names a folder that is deleted with the fixture, so it must not
    // stay in force for later tests.
    void TearDown() override { SetDocumentsFolderOverride(QString()); }

    QString path(const QString& name) const { return folder.filePath(name); }

    static void writeText(const QString& fileName, const QString& text)
    {
        QFile file(fileName);
        // Opened without text mode, so line feeds are written as they stand on every platform.
        // Hand-written files thus have bare line feeds while exported ones have CR LF, and the
        // tests need the reader to accept both. Opening this way also empties an existing file,
        // which lets a test rewrite the same name.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    static QByteArray readBytes(const QString& fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The lines of one section, without the header.
    static QStringList sectionLines(const QString& fileName, const QString& section)
    {
        // Decoding drops the leading byte order mark; otherwise a header on the first line would
        // not start with a bracket and its section would be missed.
        const QString text = QString::fromUtf8(readBytes(fileName));
        QStringList result;
        bool inside = false;
        // Splitting at CR LF also checks the line ends: with bare line feeds the text would stay
        // in one piece and the sections would come out empty.
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            if (line.startsWith(u'[')) {
                // Compares the whole header, so asking for "p" does not pick up a section named
                // "p1". Any other header ends the current section.
                inside = line == u'[' + section + u']';
                continue;
            }
            if (inside)
                result.append(line);
        }
        return result;
    }

    // Cuts at the first equals sign, so a value may contain more of them. For a line without one,
    // indexOf gives -1 and left(-1) returns the whole line.
    static QStringList keysOf(const QStringList& lines)
    {
        QStringList keys;
        for (const QString& line : lines)
            keys.append(line.left(line.indexOf(u'=')));
        return keys;
    }

    // Appends directly to the list's storage, with no sorting and no check for a duplicate id. The
    // list owns the preset; the returned pointer stays good while the list grows or is sorted,
    // because only the owning pointers move, and ends when the preset is removed.
    static TProjectPreset* add(TProjectConfigurations& list, const QString& id, const QString& title,
                               int32_t version = 0)
    {
        auto preset = std::make_unique<TProjectPreset>();
        preset->id = id;
        preset->title = title;
        preset->version = version;
        list.presets().push_back(std::move(preset));
        return list.presets().back().get();
    }

    // Follows the list's current order, so comparing with a fixed list of titles checks order and
    // count together.
    static QStringList titles(const TProjectConfigurations& list)
    {
        QStringList result;
        for (const auto& preset : list.presets())
            result.append(preset->title);
        return result;
    }

    QTemporaryDir folder;
};

// Pins down the start of the file format: byte order mark, [.info] section, then the keys of a
// preset in a fixed order. Version, title, type and bit depths appear although they hold defaults;
// the canvas keys appear because a width was set.
TEST_F(ProjectConfigurationsTest, MinimalPresetWritesOnlyItsSetKeys)
{
    TProjectConfigurations list;
    TProjectPreset* preset = add(list, QStringLiteral("p1"), QStringLiteral("Small"));
    preset->canvasWidth = 320;
    preset->canvasHeight = 200;
    const QString file = path(QStringLiteral("minimal.cfg"));
    ASSERT_EQ(list.exportToFile({preset}, file), QString());

    EXPECT_TRUE(readBytes(file).startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(sectionLines(file, QStringLiteral(".info")), QStringList{QStringLiteral("version=0")});
    const QStringList lines = sectionLines(file, QStringLiteral("p1"));
    QStringList expected = {QStringLiteral("version=0"),          QStringLiteral("title=Small"),
                            QStringLiteral("type=0"),             QStringLiteral("canvas.width=320"),
                            QStringLiteral("canvas.height=200"),  QStringLiteral("channel.red.bits=8"),
                            QStringLiteral("channel.green.bits=8"), QStringLiteral("channel.blue.bits=8"),
                            QStringLiteral("channel.alpha.bits=8")};
    // Makes sure something follows the nine fixed keys, since the loop below would pass without
    // checking anything if nothing did.
    ASSERT_GT(lines.size(), expected.size());
    EXPECT_EQ(lines.mid(0, expected.size()), expected);
    // The rest may only be colour constraint keys, so a newly written key of another kind makes
    // this test fail until it is added to the expected lines.
    for (const QString& key : keysOf(lines.mid(expected.size())))
        EXPECT_TRUE(key.startsWith(QStringLiteral("colorConstraints."))) << key.toStdString();
}

// Optional keys are written in groups, and one value decides for its group. A width of 0 drops the
// height too: canvasHeight 5 with no width writes no canvas.height. The reverse also holds:
// tileWidth 8 alone brings in tile.height and both mirror flags. For transparency and background
// the mode decides which index or colour key goes with it.
TEST_F(ProjectConfigurationsTest, ConditionalKeysFollowTheirModesAndSizes)
{
    const struct
    {
        const char* name;
        // The lambdas below capture nothing, so they convert to this plain function pointer.
        void (*change)(TProjectPreset&);
        QStringList present;
        QStringList absent;
    } cases[] = {
        {"nothing set", [](TProjectPreset&) {}, {},
         {"canvas.width", "frameCount", "tile.width", "transparency.mode", "background.mode",
          "drawingGrid.width", "lockGrid.width", "pixel.width", "notes", "gradient.count",
          "colors.paletteFile", "colors.paletteFolder", "animation.fileType", "image.fileType"}},
        {"bit depths undefined", [](TProjectPreset& p) { p.channelBitDepthDefined = false; }, {},
         {"channel.red.bits", "channel.alpha.bits"}},
        {"tiles", [](TProjectPreset& p) { p.tileWidth = 8; },
         {"tile.width", "tile.height", "tile.mirrorX", "tile.mirrorY"}, {}},
        {"height without width", [](TProjectPreset& p) { p.canvasHeight = 5; p.drawingGridSize.y = 3; }, {},
         {"canvas.height", "drawingGrid.height"}},
        {"automatic transparency", [](TProjectPreset& p) { p.transparencyPresetMode = tpmAutomatic; },
         {"transparency.mode"}, {"transparency.colorIndex"}},
        {"given transparent index", [](TProjectPreset& p) { p.transparencyPresetMode = tpmGivenIndex; },
         {"transparency.mode", "transparency.colorIndex"}, {}},
        {"white background", [](TProjectPreset& p) { p.backgroundPresetMode = bpmWhite; },
         {"background.mode"}, {"background.colorIndex", "background.color"}},
        {"given background index", [](TProjectPreset& p) { p.backgroundPresetMode = bpmGivenIndex; },
         {"background.mode", "background.colorIndex"}, {"background.color"}},
        {"background colour", [](TProjectPreset& p) { p.backgroundPresetMode = bpmColor; },
         {"background.mode", "background.color"}, {"background.colorIndex"}},
        {"grids and pixel", [](TProjectPreset& p) { p.drawingGridSize.x = 1; p.lockGridSize.x = 1; p.pixelSize.x = 1; },
         {"drawingGrid.width", "drawingGrid.height", "drawingGrid.show", "lockGrid.width", "lockGrid.height",
          "lockGrid.enable", "pixel.width", "pixel.height"}, {}},
        {"gradients", [](TProjectPreset& p) { p.gradients.addGradient(); }, {"gradient.count"}, {}},
    };
    for (const auto& c : cases) {
        TProjectConfigurations list;
        TProjectPreset* preset = add(list, QStringLiteral("p"), QStringLiteral("t"));
        c.change(*preset);
        // The same name is used for every case, so each export must replace the file completely;
        // keys left from the case before would break the absent checks.
        const QString file = path(QStringLiteral("keys.cfg"));
        ASSERT_EQ(list.exportToFile({preset}, file), QString()) << c.name;
        const QStringList keys = keysOf(sectionLines(file, QStringLiteral("p")));
        for (const QString& key : c.present)
            EXPECT_TRUE(keys.contains(key)) << c.name << ": " << key.toStdString();
        for (const QString& key : c.absent)
            EXPECT_FALSE(keys.contains(key)) << c.name << ": " << key.toStdString();
    }
}

// Covers the whole path of the user's own file: save to the user data folder, load into a second
// list, compare. The full preset has non-default values for most fields, the plain one has its bit
// depths marked as undefined.
TEST_F(ProjectConfigurationsTest, SaveAndLoadKeepEveryStoredValue)
{
    TProjectConfigurations list;
    // The title is left empty because FillPreset sets it, along with version 7; it does not touch
    // the id, which is used to find the preset again.
    TProjectPreset* full = add(list, QStringLiteral("{FULL}"), QString());
    FillPreset(*full);
    TProjectPreset* plain = add(list, QStringLiteral("preset_default_1"), QStringLiteral("Amiga"), 2);
    plain->channelBitDepthDefined = false;
    ASSERT_EQ(list.update(QString()), QString()); // no file: nothing to merge
    ASSERT_EQ(list.savePresets(), QString());
    EXPECT_TRUE(QFile::exists(CombinePath(GetUserDataFolder(), QStringLiteral("project.presets.cfg"))));

    TProjectConfigurations loaded;
    ASSERT_EQ(loaded.loadPresets(), QString());
    ASSERT_EQ(loaded.presets().size(), 2u);
    const TProjectPreset* fullRead = loaded.getById(QStringLiteral("{FULL}"));
    ASSERT_NE(fullRead, nullptr);
    ExpectStoredValuesEqual(*fullRead, *full);
    EXPECT_EQ(fullRead->paletteData, TRGBTable8{}); // the palette stays out of the file

    // Without stored depths the defaults come back, and the depths count as defined.
    const TProjectPreset* plainRead = loaded.getById(QStringLiteral("preset_default_1"));
    ASSERT_NE(plainRead, nullptr);
    EXPECT_EQ(plainRead->version, 2);
    EXPECT_TRUE(plainRead->channelBitDepthDefined);
    EXPECT_EQ(plainRead->channelBitDepthSettings, TChannelBitDepthSettings());
    // They were added as Game Boy, then Amiga, so this order shows that the presets are sorted by
    // title between adding and loading.
    EXPECT_EQ(titles(loaded), (QStringList{QStringLiteral("Amiga"), QStringLiteral("Game Boy")}));
}

// A line holds one value, so a break in the notes is written as the two characters backslash and
// n. All three kinds of break are written alike and read back as a carriage return, so CR LF
// shrinks to one character: "a\r\nb" has four characters and returns as the three of "a\rb". A
// break at the end is kept.
TEST_F(ProjectConfigurationsTest, NotesStayOnOneLine)
{
    const struct
    {
        QString notes;
        QString written;
        QString readBack;
    } cases[] = {
        {QStringLiteral("a\r\nb"), QStringLiteral("notes=a\\nb"), QStringLiteral("a\rb")},
        {QStringLiteral("a\rb\r"), QStringLiteral("notes=a\\nb\\n"), QStringLiteral("a\rb\r")},
        // A lone line feed would otherwise split the value over two lines.
        {QStringLiteral("a\nb"), QStringLiteral("notes=a\\nb"), QStringLiteral("a\rb")},
    };
    for (const auto& c : cases) {
        TProjectConfigurations list;
        TProjectPreset* preset = add(list, QStringLiteral("n"), QStringLiteral("t"));
        preset->notes = c.notes;
        const QString file = path(QStringLiteral("notes.cfg"));
        ASSERT_EQ(list.exportToFile({preset}, file), QString());
        EXPECT_TRUE(sectionLines(file, QStringLiteral("n")).contains(c.written)) << c.written.toStdString();

        TProjectConfigurations imported;
        ASSERT_EQ(imported.importFromFile(file), QString());
        ASSERT_EQ(imported.presets().size(), 1u);
        EXPECT_EQ(imported.presets()[0]->notes, c.readBack);
    }
}

// The palettes folder depends on the user, so its path is left out and reads back as empty, while
// the palette file name is kept. Another folder is stored as it is, as the round trip of
// FillPreset's "/somewhere/else" shows.
TEST_F(ProjectConfigurationsTest, UsersPalettesFolderIsNotStored)
{
    TProjectConfigurations list;
    TProjectPreset* preset = add(list, QStringLiteral("p"), QStringLiteral("t"));
    preset->paletteFolder = GetPalettesFolder();
    preset->paletteFile = QStringLiteral("my.rgbpal");
    ASSERT_EQ(list.savePresets(), QString());

    EXPECT_FALSE(keysOf(sectionLines(TProjectConfigurations::userPresetsFileName(), QStringLiteral("p")))
                     .contains(QStringLiteral("colors.paletteFolder")));
    TProjectConfigurations loaded;
    ASSERT_EQ(loaded.loadPresets(), QString());
    ASSERT_EQ(loaded.presets().size(), 1u);
    EXPECT_EQ(loaded.presets()[0]->paletteFolder, QString());
    EXPECT_EQ(loaded.presets()[0]->paletteFile, QStringLiteral("my.rgbpal"));
}

TEST_F(ProjectConfigurationsTest, ReadingTakesSectionsInOrderAndChecksValues)
{
    const QString file = path(QStringLiteral("hand.cfg"));
    // Each value probes a limit. Bits of 0 and 9 are refused and leave 8, while 4 is taken; the
    // alpha key is missing and also gives 8. Type 3 and transparency mode 4 fall back to the unset
    // value, whereas 2 and 3 in the second section are accepted. Index 256 and -1 become 0, a
    // dollar sign marks hex so $10 is 16, and a flag is true for a non-zero number but not for
    // "yes". The unknown key is skipped without an error.
    writeText(file, QStringLiteral("[.info]\nversion=5\n"
                                   "[second]\ntitle=B\nunknown=1\ncanvas.width=-5\ncanvas.height=abc\n"
                                   "type=3\nchannel.red.bits=0\nchannel.green.bits=9\nchannel.blue.bits=4\n"
                                   "transparency.mode=4\ntransparency.colorIndex=256\n"
                                   "background.mode=6\nbackground.color=4294967295\nbackground.colorIndex=-1\n"
                                   "frameCount=$10\ntile.mirrorX=yes\ntile.mirrorY=2\n"
                                   "[first]\ntitle=A\ntype=2\ntransparency.mode=3\n"));
    TProjectConfigurations list;
    ASSERT_EQ(list.importFromFile(file), QString());
    ASSERT_EQ(list.presets().size(), 2u);
    // Import keeps the file's order and does not sort.
    EXPECT_EQ(titles(list), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    // The file says 5, but importing does not take over the file's version; the list stays at its
    // own 0.
    EXPECT_EQ(list.fileVersion(), 0);

    const TProjectPreset& bad = *list.presets()[0];
    EXPECT_EQ(bad.canvasWidth, 0);
    EXPECT_EQ(bad.canvasHeight, 0);
    EXPECT_EQ(bad.projectType, ptUnspecified);
    EXPECT_EQ(bad.channelBitDepthSettings, (TChannelBitDepthSettings{8, 8, 4, 8}));
    EXPECT_EQ(bad.transparencyPresetMode, tpmUndefined);
    EXPECT_EQ(bad.transparencyColorIndex, 0);
    EXPECT_EQ(bad.backgroundPresetMode, bpmColor);
    EXPECT_EQ(bad.backgroundColor, 0xFFFFFFFFu);
    EXPECT_EQ(bad.backgroundColorIndex, 0);
    EXPECT_EQ(bad.frameCount, 16);
    EXPECT_FALSE(bad.tileMirrorX);
    EXPECT_TRUE(bad.tileMirrorY);

    const TProjectPreset& good = *list.presets()[1];
    EXPECT_EQ(good.projectType, ptBitmapFont);
    EXPECT_EQ(good.transparencyPresetMode, tpmAlpha);
}

// A missing file is a normal first start and gives no message, while something that exists but
// cannot be read gives one. The calls differ in what they do to the list then: update and import
// leave it unchanged, loadPresets empties it in both cases.
TEST_F(ProjectConfigurationsTest, MissingFileIsAnEmptyListUnreadableFileAnError)
{
    TProjectConfigurations list;
    add(list, QStringLiteral("old"), QStringLiteral("Old"));
    EXPECT_EQ(list.loadPresets(), QString());
    EXPECT_TRUE(list.presets().empty());
    EXPECT_EQ(list.fileVersion(), 0);

    // A folder where the file should be cannot be read as one.
    ASSERT_TRUE(QDir().mkpath(TProjectConfigurations::userPresetsFileName()));
    // Added again because the loadPresets call above emptied the list; without an entry the next
    // checks could not show that a failed update keeps what is there.
    add(list, QStringLiteral("kept"), QStringLiteral("Kept"));
    EXPECT_NE(list.update(TProjectConfigurations::userPresetsFileName()), QString());
    EXPECT_EQ(titles(list), QStringList{QStringLiteral("Kept")});
    EXPECT_NE(list.importFromFile(TProjectConfigurations::userPresetsFileName()), QString());
    EXPECT_EQ(list.presets().size(), 1u);
    // The list is cleared although reading fails, so a caller cannot count on the old presets
    // after an error here.
    EXPECT_NE(list.loadPresets(), QString());
    EXPECT_TRUE(list.presets().empty());
}

TEST_F(ProjectConfigurationsTest, FailedWriteIsReportedAndReplacesNothing)
{
    TProjectConfigurations list;
    TProjectPreset* preset = add(list, QStringLiteral("p"), QStringLiteral("t"));
    const QString blocker = path(QStringLiteral("plain-file"));
    writeText(blocker, QStringLiteral("x"));
    // The parent of this path is a plain file, so the target cannot be created at all.
    EXPECT_NE(list.exportToFile({preset}, blocker + QStringLiteral("/inside.cfg")), QString());

    // A folder in the target's place cannot be replaced; it stays as it was.
    const QString target = path(QStringLiteral("folder.cfg"));
    // The child keeps the folder from being empty, so a simple folder removal would fail too, and
    // its survival shows that nothing was cleared before the failed write.
    ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/child")));
    EXPECT_NE(list.exportToFile({preset}, target), QString());
    EXPECT_TRUE(QDir(target + QStringLiteral("/child")).exists());
}

// The exported file gets the given presets in the given order, but the version of the whole list.
// A reader that compares versions therefore treats the extract as being as new as its source.
TEST_F(ProjectConfigurationsTest, ExportWritesTheSubsetWithTheListVersion)
{
    const QString shipped = path(QStringLiteral("shipped.cfg"));
    writeText(shipped, QStringLiteral("[.info]\nversion=9\n[z]\ntitle=Zeta\n[a]\ntitle=alpha\n[m]\ntitle=Mid\n"));
    TProjectConfigurations list;
    // Update rather than import, because update takes over the file's version and ids. The list
    // starts at version 0, so 9 counts as newer and all three presets are added.
    ASSERT_EQ(list.update(shipped), QString());
    ASSERT_EQ(list.fileVersion(), 9);
    // Has a generated id and is not exported, so it must show up in the sorted list but not in the
    // file.
    list.presets().push_back(std::make_unique<TProjectPreset>());
    list.presets().back()->title = QStringLiteral("Aardvark");

    const QString file = path(QStringLiteral("export.cfg"));
    ASSERT_EQ(list.exportToFile({list.getById(QStringLiteral("a")), list.getById(QStringLiteral("z"))}, file),
              QString());
    // Exporting sorts the list itself as well.
    EXPECT_EQ(titles(list), (QStringList{QStringLiteral("Aardvark"), QStringLiteral("Mid"), QStringLiteral("Zeta"),
                                         QStringLiteral("alpha")}));

    TProjectConfigurations exported;
    // Update does not sort, so the titles below show the order in the file. The presets were
    // passed as alpha, Zeta, the reverse of sorted order, which keeps the two apart.
    ASSERT_EQ(exported.update(file), QString());
    EXPECT_EQ(exported.fileVersion(), 9);
    // The given order is the file's order.
    EXPECT_EQ(titles(exported), (QStringList{QStringLiteral("alpha"), QStringLiteral("Zeta")}));
}

// Merging has two gates. The file's version must be above the list's, or nothing is read in at
// all; then a preset with a known id is replaced only if its own version is higher. Presets
// missing from the file stay, and unknown ids are appended at the end.
TEST_F(ProjectConfigurationsTest, UpdateMergesOnlyANewerList)
{
    const QString file = path(QStringLiteral("update.cfg"));
    // Both runs use the same four presets and change only the file version, so a different result
    // can come only from the first gate.
    const auto writeUpdate = [&](int32_t version) {
        writeText(file, QStringLiteral("[.info]\nversion=%1\n"
                                       "[lower]\nversion=2\ntitle=Lower new\n"
                                       "[equal]\nversion=2\ntitle=Equal new\n"
                                       "[higher]\nversion=2\ntitle=Higher new\n"
                                       "[fresh]\nversion=1\ntitle=Fresh\nframeCount=4\n")
                            .arg(version));
    };
    // A list of version 3 holding three of the ids at lower, equal and higher revisions.
    const auto makeList = [this](TProjectConfigurations& list) {
        // A file with nothing but a version raises the list from 0 to 3 without adding presets.
        // The four entries are then added by hand at the revisions the test needs.
        const QString base = path(QStringLiteral("base.cfg"));
        writeText(base, QStringLiteral("[.info]\nversion=3\n"));
        ASSERT_EQ(list.update(base), QString());
        ASSERT_EQ(list.fileVersion(), 3);
        add(list, QStringLiteral("lower"), QStringLiteral("Lower old"), 1);
        add(list, QStringLiteral("equal"), QStringLiteral("Equal old"), 2);
        add(list, QStringLiteral("higher"), QStringLiteral("Higher old"), 3);
        add(list, QStringLiteral("mine"), QStringLiteral("Mine"), 0);
    };
    {
        // Version 3 against 3 is not newer, so even "lower" (1 against 2) is not replaced and
        // "fresh" is not added.
        writeUpdate(3);
        TProjectConfigurations list;
        makeList(list);
        ASSERT_EQ(list.update(file), QString());
        EXPECT_EQ(list.fileVersion(), 3);
        EXPECT_EQ(titles(list), (QStringList{QStringLiteral("Lower old"), QStringLiteral("Equal old"),
                                             QStringLiteral("Higher old"), QStringLiteral("Mine")}));
    }
    {
        // Version 4 against 3 opens the first gate. Then 1 against 2 is replaced, 2 against 2 and
        // 3 against 2 are kept, "mine" is not in the file and stays, and "fresh" goes to the end.
        writeUpdate(4);
        TProjectConfigurations list;
        makeList(list);
        // Taken before the update so that the address can be compared afterwards: values are
        // replaced inside the existing object, and pointers held by callers remain good.
        const TProjectPreset* lower = list.getById(QStringLiteral("lower"));
        ASSERT_EQ(list.update(file), QString());
        EXPECT_EQ(list.fileVersion(), 4);
        EXPECT_EQ(titles(list), (QStringList{QStringLiteral("Lower new"), QStringLiteral("Equal old"),
                                             QStringLiteral("Higher old"), QStringLiteral("Mine"),
                                             QStringLiteral("Fresh")}));
        // Replaced in place, under its own id, with the newer revision.
        EXPECT_EQ(list.getById(QStringLiteral("lower")), lower);
        EXPECT_EQ(lower->version, 2);
        const TProjectPreset* fresh = list.getById(QStringLiteral("fresh"));
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->frameCount, 4);
    }
}

// Unlike update, import ignores ids and versions: the preset is added even though "dup" is taken,
// and gets a new id so that a lookup of "dup" still finds the old one. Importing a file twice
// would therefore add its presets twice.
TEST_F(ProjectConfigurationsTest, ImportAddsCopiesUnderNewIds)
{
    const QString file = path(QStringLiteral("import.cfg"));
    writeText(file, QStringLiteral("[.info]\nversion=8\n[dup]\ntitle=Imported\ncanvas.width=64\ncanvas.height=32\n"));
    TProjectConfigurations list;
    add(list, QStringLiteral("dup"), QStringLiteral("Zeta"));
    ASSERT_EQ(list.importFromFile(file), QString());
    EXPECT_EQ(list.fileVersion(), 0);
    ASSERT_EQ(list.presets().size(), 2u);
    // Imported presets go to the end and the list is not sorted, so the new one is at index 1,
    // after Zeta.
    const TProjectPreset& imported = *list.presets()[1];
    EXPECT_NE(imported.id, QStringLiteral("dup"));
    EXPECT_FALSE(imported.id.isEmpty());
    EXPECT_EQ(imported.title, QStringLiteral("Imported"));
    EXPECT_EQ(imported.canvasWidth, 64);
    EXPECT_EQ(list.getById(QStringLiteral("dup"))->title, QStringLiteral("Zeta"));
}

TEST_F(ProjectConfigurationsTest, SortFindAndRemove)
{
    TProjectConfigurations list;
    add(list, QStringLiteral("a"), QStringLiteral("alpha"));
    TProjectPreset* zeta = add(list, QStringLiteral("Z"), QStringLiteral("Zeta"));
    add(list, QStringLiteral("b"), QStringLiteral("Beta"));
    // Sorts by title and not by id. The pointer to Zeta stays usable, as the lookup below
    // confirms.
    list.sort();
    EXPECT_EQ(titles(list), (QStringList{QStringLiteral("Beta"), QStringLiteral("Zeta"), QStringLiteral("alpha")}));

    EXPECT_EQ(list.getById(QStringLiteral("Z")), zeta);
    // Ids are compared with case, just as in the check for built-in presets.
    EXPECT_EQ(list.getById(QStringLiteral("z")), nullptr);
    EXPECT_EQ(list.getById(QString()), nullptr);

    const TProjectPreset stranger;
    // Removing a preset that is not in the list does nothing, so callers need no lookup first.
    list.remove(&stranger);
    EXPECT_EQ(list.presets().size(), 3u);
    // The list owns its presets, so this also destroys the object. The pointer must not be used
    // from here on, and the last check goes by id instead.
    list.remove(zeta);
    EXPECT_EQ(titles(list), (QStringList{QStringLiteral("Beta"), QStringLiteral("alpha")}));
    EXPECT_EQ(list.getById(QStringLiteral("Z")), nullptr);
}

} // namespace
