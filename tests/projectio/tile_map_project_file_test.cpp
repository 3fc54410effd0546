// Tile-map projects in the project file: the tile library with its alpha and
// codes, the maps of every layer and frame, the engine's flags and settings,
// and the connected projects that share the library.

#include "project_file_test_support.h"

#include <QDir>

#include "core/ini_file.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_library.h"
#include "model/tilemap/tile_map.h"
#include "model/tilemap/tile_map_engine.h"
#include "projectio/project_preset.h"
#include "projectio/zip_reader.h"
#include "projectio/zip_tools.h"

namespace {

// One value serves as the hole colour of the tiles and as the transparent colour of the project
// and its upper layer, so that holes and transparency agree.
constexpr uint8_t Transparent = 3;

// Pixels of tile `n`: a ramp, with holes of no alpha that hold the transparent colour.
void PaintTile(TTile& tile, int32_t n)
{
    for (int32_t y = 0; y < tile.getHeight(); ++y)
        for (int32_t x = 0; x < tile.getWidth(); ++x) {
            // The holes shift with n: in row 0 the first is at x = 4 for tile 1 and at x = 3 for
            // tile 2.
            const bool hole = (x + y + n) % 5 == 0;
            // For tiles 1 to 3 of 8 x 8 pixels the ramp runs from 10 to at most 30 + 7 + 14 = 51,
            // so it never meets the hole colour 3. The alpha of drawn pixels stays at 188 or more,
            // apart from the 0 of a hole.
            tile.colorFrame()->setPixel(x, y, hole ? Transparent : static_cast<uint8_t>(10 * n + x + 2 * y));
            if (tile.alphaFrame() != nullptr)
                tile.alphaFrame()->setPixel(x, y, hole ? 0 : static_cast<uint8_t>(255 - 20 * n - x));
        }
    // The pixels were written straight into the frames, so hashes of the earlier contents must be
    // dropped before the tile goes into a library.
    tile.resetHashes();
}

struct TCell
{
    // The layer is a position in the stack counted from 0, while frames count from 1; x and y are
    // map cells, not pixels.
    int32_t layer, frame, x, y;
    uint16_t tile;
    bool mirrorX, mirrorY;
};

// Layer 0 and layer 2 have maps; layer 1 is a group between them.
const TCell Cells[] = {
    {0, 1, 0, 0, 1, false, false}, {0, 1, 1, 0, 2, true, false}, {0, 1, 2, 1, 3, false, true},
    {0, 1, 3, 1, 1, true, true},   {0, 2, 0, 1, 3, false, false}, {2, 1, 1, 1, 2, false, false},
    {2, 2, 3, 0, 1, true, false},
};

// Returns the names in archive order. If the file cannot be opened the list is empty, so a
// comparison with the expected names fails without a special case.
QStringList EntryNames(const QString& file)
{
    TZipReader reader;
    QStringList names;
    if (reader.open(file).isEmpty())
        for (const TZipEntry& entry : reader.entries())
            names << entry.FName;
    return names;
}

// ASSERT leaves only this helper and not the test that called it, so the caller goes on after a
// mismatch. The sizes are compared first so that the loops stay inside both frames.
void ExpectSameFrame(const TFrame& expected, const TFrame& actual, const char* what)
{
    ASSERT_EQ(expected.width(), actual.width()) << what;
    ASSERT_EQ(expected.height(), actual.height()) << what;
    for (int32_t y = 0; y < expected.height(); ++y)
        for (int32_t x = 0; x < expected.width(); ++x)
            ASSERT_EQ(expected.getPixel(x, y), actual.getPixel(x, y)) << what << " " << x << "," << y;
}

} // namespace

// The tests build a project with makeTileMapProject, usually fill it with fillLibraryAndMaps, then
// save it, load it again and compare the two engines. The helpers must run in this order, since
// filling needs the engine that the first one sets up.
class TileMapProjectFileTest : public ProjectFileTestBase
{
protected:
    // A 32 x 16 tile-map project of 8 x 8 tiles, 2 frames, `alpha`, mirroring both ways.
    TProject& makeTileMapProject(bool alpha)
    {
        TProject& project = *manager->createNewProject(32, 16, 2, alpha, false);
        TProjectLayerStack& stack = *project.layerStack();
        // The first layer is already there, so the group gets position 1 and the upper layer
        // position 2, the positions that Cells counts on.
        TProjectLayer* group = stack.appendLayer(TProjectLayer::ltGroup);
        TProjectLayer* upper = stack.appendLayer(TProjectLayer::ltMultiFrame);
        upper->setParentId(group->id());
        project.setTransparentColorIndex(Transparent);
        upper->setTransparentColor(Transparent);
        TProjectPreset preset;
        preset.tileWidth = 8;
        preset.tileHeight = 8;
        preset.tileMirrorX = true;
        preset.tileMirrorY = true;
        // Called after the transparent colour is set, because the tile library takes its
        // background from the project at this point. False leaves the library without drawn tiles,
        // so the three added later get the indexes 1 to 3.
        manager->initTileMapProject(project, preset, false);
        return project;
    }

    static void fillLibraryAndMaps(TProject& project)
    {
        TTileMapEngine& engine = *TTileMapEngine::of(project);
        ITileLibrary& library = *engine.tileLibrary();
        // The tiles must be in the library before the maps refer to them. They land behind the
        // empty tile 0, so n is also the tile index used in Cells.
        for (int32_t n = 1; n <= 3; ++n) {
            std::unique_ptr<TTile> tile = library.createEmptyTile();
            PaintTile(*tile, n);
            library.addTile(std::move(tile));
        }
        // The tile was moved into the library, so it is reached through getTile from here on.
        // 0x1234 fills both bytes of a code, and tile 3 keeps the one it got.
        library.getTile(1)->setCode(0x1234);
        library.getTile(2)->setCode(7);
        const TProjectLayerStack& stack = *project.layerStack();
        // Cells gives stack positions, but the engine finds a map by layer id, so each position is
        // translated. Layer 0, frame 1 alone covers all four combinations of mirroring.
        for (const TCell& cell : Cells)
            engine.getTileMap(stack.layer(cell.layer)->id(), cell.frame)
                ->setTile(cell.x, cell.y, cell.tile, TTileOrientation{cell.mirrorX, cell.mirrorY});
        // setTile changes only the references in the map. Rendering brings the layer pixels into
        // line with them, and these pixels are saved and compared too.
        engine.renderMaps(false);
    }
};

TEST_F(TileMapProjectFileTest, TileMapProjectComesBackUnchanged)
{
    TProject& original = makeTileMapProject(true);
    fillLibraryAndMaps(original);
    TTileMapEngine& engine = *TTileMapEngine::of(original);
    engine.setSyncModeEnabled(false);
    engine.setShowTileIndexesOnCanvas(tidmDuplicates);
    TExportSettings exportSettings;
    exportSettings.tileMapFileType = QStringLiteral("csv");
    exportSettings.limitTilesPerLineInLibrary = 7;
    exportSettings.baseFileName = QStringLiteral("level");
    exportSettings.oneImageFilePerTile = true;
    engine.setExportSettings(exportSettings);
    TTileSetDisplaySettings display;
    // Neighbouring flags get opposite values, so that two of them stored under each other's name
    // would be noticed.
    display.useFixedTileColumns = true;
    display.markDuplicateTiles = false;
    display.markEmptyTiles = true;
    engine.setTileSetDisplaySettings(display);

    const QString file = path(QStringLiteral("tiles.tsr"));
    // An empty string means success. The entry list below is compared in order, and the group at
    // position 1 has no entry, so the names go from layer-0 straight to layer-2.
    ASSERT_EQ(manager->save(original, file, true), QString());
    // The library, its alpha and codes, then one map per layer with frames and frame.
    EXPECT_EQ(EntryNames(file),
              (QStringList{QStringLiteral("~tessary.tsr"), QStringLiteral("~tessary.tlc"),
                           QStringLiteral("~tessary.tla"), QStringLiteral("~tessary.tls"),
                           QStringLiteral("~layer-0~tilemap-1.stm"), QStringLiteral("~layer-0~tilemap-2.stm"),
                           QStringLiteral("~layer-2~tilemap-1.stm"), QStringLiteral("~layer-2~tilemap-2.stm"),
                           QStringLiteral("~tessary.layer-0.tsd"), QStringLiteral("~tessary.layer-0.alpha.tsd"),
                           QStringLiteral("~tessary.layer-2.tsd"), QStringLiteral("~tessary.layer-2.alpha.tsd"),
                           QStringLiteral("~tessary.brc")}));

    // The original stays open, so the two projects can be compared object by object.
    TProject* loaded = manager->load(file, false);
    ASSERT_NE(loaded, nullptr);
    // The streamed text is evaluated only when the check fails. The list then has an entry, so
    // front() is not called on an empty one.
    EXPECT_TRUE(popups.empty()) << popups.front().toStdString();
    EXPECT_EQ(loaded->projectType, ptTileMap);
    TTileMapEngine* other = TTileMapEngine::of(*loaded);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->tileWidth(), 8);
    EXPECT_EQ(other->tileHeight(), 8);
    EXPECT_EQ(other->mapWidth(), 4);
    // 32 x 16 pixels in tiles of 8 x 8 make a map of 4 x 2 cells.
    EXPECT_EQ(other->mapHeight(), 2);
    EXPECT_TRUE(other->isAllowMirrorX());
    EXPECT_TRUE(other->isAllowMirrorY());
    EXPECT_FALSE(other->syncModeEnabled());
    EXPECT_EQ(other->showTileIndexesOnCanvas(), tidmDuplicates);
    EXPECT_TRUE(other->exportSettings().equals(exportSettings));
    EXPECT_TRUE(other->tileSetDisplaySettings().equals(display));

    const ITileLibrary& a = *engine.tileLibrary();
    const ITileLibrary& b = *other->tileLibrary();
    ASSERT_EQ(b.getTileCount(), 4);
    EXPECT_TRUE(b.getIsAlphaEnabled());
    // Starts at 0 so that the empty tile is compared as well.
    for (int32_t n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(b.getTile(n)->code(), a.getTile(n)->code());
        ExpectSameFrame(*a.getTile(n)->colorFrame(), *b.getTile(n)->colorFrame(), "tile colour");
        ExpectSameFrame(*a.getTile(n)->alphaFrame(), *b.getTile(n)->alphaFrame(), "tile alpha");
    }

    const TProjectLayerStack& stackA = *original.layerStack();
    const TProjectLayerStack& stackB = *loaded->layerStack();
    for (const int32_t position : {0, 2})
        for (int32_t frame = 1; frame <= 2; ++frame) {
            SCOPED_TRACE(testing::Message() << "layer " << position << " frame " << frame);
            // Each map is looked up with the id from its own stack, so the test does not need the
            // ids to survive loading, only the positions.
            const TTileMap& mapA = *engine.getTileMap(stackA.layer(position)->id(), frame);
            const TTileMap& mapB = *other->getTileMap(stackB.layer(position)->id(), frame);
            ASSERT_EQ(mapB.width(), 4);
            ASSERT_EQ(mapB.height(), 2);
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x < 4; ++x)
                    EXPECT_EQ(mapB.getTile(x, y)->toDWord(), mapA.getTile(x, y)->toDWord()) << x << "," << y;
            for (TFrameContainerType plane : {fctIndexedColor, fctAlpha})
                ExpectSameFrame(*stackA.layer(position)->framePlanes()->getFrame(plane, frame),
                                *stackB.layer(position)->framePlanes()->getFrame(plane, frame), "layer pixels");
        }
    // A mirrored cell shows its tile mirrored.
    const TFrame& canvas = *stackB.layer(0)->framePlanes()->getFrame(fctIndexedColor, 1);
    // Cell (1,0) covers columns 8 to 15 and shows tile 2 mirrored in x. Its rightmost pixel,
    // column 15, must therefore be the tile's pixel (0,0), which has the colour 20.
    EXPECT_EQ(canvas.getPixel(8 + 7, 0), a.getTile(2)->colorFrame()->getPixel(0, 0));
    EXPECT_EQ(other->checkIntegrity(), QString());
}

TEST_F(TileMapProjectFileTest, TileMapProjectWithoutAlphaWritesNoLibraryAlpha)
{
    TProject& original = makeTileMapProject(false);
    fillLibraryAndMaps(original);
    const QString file = path(QStringLiteral("opaque.tsr"));
    ASSERT_EQ(manager->save(original, file, true), QString());
    const QStringList names = EntryNames(file);
    EXPECT_TRUE(names.contains(QStringLiteral("~tessary.tlc")));
    // Only the alpha entry may be absent; the colour entry checked above is needed to bring back
    // the four tiles.
    EXPECT_FALSE(names.contains(QStringLiteral("~tessary.tla")));
    TProject* loaded = manager->load(file, false);
    ASSERT_NE(loaded, nullptr);
    const ITileLibrary& library = *TTileMapEngine::of(*loaded)->tileLibrary();
    ASSERT_EQ(library.getTileCount(), 4);
    ExpectSameFrame(*TTileMapEngine::of(original)->tileLibrary()->getTile(3)->colorFrame(),
                    *library.getTile(3)->colorFrame(), "tile colour");
    // This is the second entry of Cells: layer 0, frame 1, cell (1,0) with tile 2 mirrored in x.
    // toDWord puts index and orientation into one number, so a single comparison covers both.
    EXPECT_EQ(TTileMapEngine::of(*loaded)->getTileMap(QString(), 1)->getTile(1, 0)->toDWord(),
              (TTileReference{2, TTileOrientation{true, false}}.toDWord()));
}

TEST_F(TileMapProjectFileTest, ConnectedProjectsAreStoredRelativeAndOpenTogether)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("levels/shared")));
    TProject& host = makeTileMapProject(false);
    fillLibraryAndMaps(host);
    TProject& guest = makeTileMapProject(false);
    const QString hostFile = path(QStringLiteral("levels/host.tsr"));
    const QString guestFile = path(QStringLiteral("levels/shared/guest.tsr"));
    // The guest gets its file before it is connected, while the host has none yet. Both are saved
    // again below, once they share the library.
    ASSERT_EQ(manager->save(guest, guestFile, true), QString());
    TTileMapEngine::of(host)->addConnectedProject(guest);
    ASSERT_TRUE(TTileMapEngine::of(host)->isAllConnectedProjectsLoaded(false));
    // The pointers are compared: both engines must use the same library object, not equal copies.
    ASSERT_EQ(TTileMapEngine::of(guest)->tileLibrary(), TTileMapEngine::of(host)->tileLibrary());
    // Must follow the connection. The guest never had tiles of its own added, so tile 3 exists for
    // it only through the host's library.
    TTileMapEngine::of(guest)->getTileMap(QString(), 2)->setTile(2, 1, 3, TTileOrientation{false, true});
    ASSERT_EQ(manager->save(host, hostFile, true), QString());
    ASSERT_EQ(manager->save(guest, guestFile, true), QString());

    // The settings name the other projects relative to the file, with "/".
    ASSERT_EQ(TZipTools::unzipFiles(hostFile, folder.path(), QStringList{QStringLiteral("~tessary.tsr")}), QString());
    TMemIniFile settings(path(QStringLiteral("~tessary.tsr")), QStringConverter::Utf8);
    const QString s = QStringLiteral("settings");
    // A missing key reads as 0, which leaves the list empty and makes the comparison below fail.
    const int32_t count = settings.ReadInteger(s, QStringLiteral("tileMapping.connectedProjects"), 0);
    QStringList stored;
    for (int32_t n = 0; n < count; ++n)
        stored << settings.ReadString(s, QStringLiteral("tileMapping.connectedProject.%1.file").arg(n), QString());
    // The host names itself too, although it had no file before this save.
    EXPECT_EQ(stored, (QStringList{QStringLiteral("host.tsr"), QStringLiteral("shared/guest.tsr")}));
    for (const QString& name : stored)
        EXPECT_FALSE(QDir::isAbsolutePath(name) || name.contains(u'\\')) << name.toStdString();

    // Opening the host alone brings the guest back with the one shared library.
    manager->clear();
    TProject* loaded = manager->load(hostFile, true);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(popups.empty()) << popups.front().toStdString();
    // Only the host was opened by name, so finding the guest here shows that loading followed the
    // stored relative path.
    TProject* partner = manager->findByFilename(guestFile);
    ASSERT_NE(partner, nullptr);
    ASSERT_TRUE(TTileMapEngine::of(*loaded)->isAllConnectedProjectsLoaded(false));
    EXPECT_EQ(TTileMapEngine::of(*partner)->tileLibrary(), TTileMapEngine::of(*loaded)->tileLibrary());
    EXPECT_EQ(TTileMapEngine::of(*loaded)->tileLibrary()->getTileCount(), 4);
    // The cell set in the guest before saving, with tile 3 mirrored in y, must still point into
    // the shared library of four tiles.
    EXPECT_EQ(TTileMapEngine::of(*partner)->getTileMap(QString(), 2)->getTile(2, 1)->toDWord(),
              (TTileReference{3, TTileOrientation{false, true}}.toDWord()));
    // The host's own map is checked too: the fourth entry of Cells puts tile 1, mirrored both
    // ways, at (3,1) in frame 1.
    EXPECT_EQ(TTileMapEngine::of(*loaded)->getTileMap(QString(), 1)->getTile(3, 1)->toDWord(),
              (TTileReference{1, TTileOrientation{true, true}}.toDWord()));
}
