// Writes the project files the end-to-end tests open, and a PNG of the same
// pixels for comparing screenshots against.
//
//   e2e_make_fixture <kind> <project.tsr> <pixels.png>
//   e2e_make_fixture read-delays <project.tsr>
//   e2e_make_fixture read-size <project.tsr>
//   e2e_make_fixture read-pixels <project.tsr>
//   e2e_make_fixture read-layer-effects <project.tsr>
//
// Kinds:
//   red-square   128 x 96 white, an 8 x 8 pure red square at (60, 44),
//                work view zoom 8, preview zoom 1.
//   white-200    64 x 48 of index 200, the only white entry of a palette
//                that is pure green everywhere else, so that painting with
//                any other index shows green; work view zoom 8, preview 1.
//   white-200-group  white-200 with an empty layer group above it, which is
//                the active layer.
//   white-alpha  white-200 with an alpha plane (the opacity box shows).
//   ramp-16-31   white-200 whose entries 16 to 31 hold sixteen different
//                colours, none of them green or white.
//   banded-640x400  640 x 400 white with a blue band over rows 150 to 249.
//   empty-64     64 x 64 white (the start-up benchmark's project).
//   outlined-64  64 x 48 white with a navy one-pixel square outline from (8, 8)
//                to (27, 27) and a 4 x 4 red block at (40, 8); zoom 8 and 1.
//   frames-3     64 x 48 in three frames of red, green and blue, 400 ms each;
//                zoom 8 and 1.
//   frames-12    64 x 48 in twelve frames, frame n filled with palette entry
//                n - 1 (twelve different colours), 100 ms each; zoom 4 and 1.
//   frames-25    64 x 32 in twenty-five frames, frame n filled with palette
//                entry (n - 1) mod 12; zoom 4 and 1.
//   tilemap-16   16 x 8 tile-map project of two 8 x 8 tiles, white and red;
//                zoom 8 and 1.
//   tiles-6      96 x 16 tile-map project of six 16 x 16 tiles side by side,
//                each one solid colour (red, green, blue, yellow, magenta,
//                cyan on white entry 0); zoom 4 and 1.
//   plain-100x50 100 x 50 white with a red pixel at (99, 49); zoom 4 and 1.
//   layers-2     white-200 with a second, empty layer above it, which is the
//                active one.
//   layers-2-per-layer frames-3 with an empty second layer, both visible
//                ("Layer 1", "Layer 2"), exported a file per layer; its image
//                series is "walk" from 0, PNG, beside the project.
//   block-128x32 128 x 32 white with a 4 x 4 red block at (20, 14); palette
//                white, red, black, magenta (entries 0 to 3); zoom 4 and 1.
//
// read-delays loads a project file as the program does and prints the delay
// of each frame in milliseconds, frame 1 first, separated by spaces;
// read-size prints its width and height, separated by a space;
// read-tile-indices prints the tile index display mode of a tile-map project
// (0 none, 1 all, 2 duplicates, 3 brush tiles, 4 mirrored tiles);
// read-tiles prints "tiles" and the colour index at (0, 0) of every library
// tile in order, then "cells" and the tile index of each cell of the first
// map row;
// read-pixels prints "palette default" when frame 1 of the first layer has
// the program's default palette, else "palette differs at <index>", and then
// one line "<x> <y> <index> <rrggbb>" for each pixel of that frame whose
// index differs from the pixel at (0, 0);
// read-layer-effects prints "active layer <position> of <count>" (positions
// from 1, bottom first) and then one line "<type identifier> enabled" or
// "<type identifier> disabled" for each effect of the active layer, in stack
// order; read-key-frames prints "key <frame> <title>" for each key frame.

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "model/color/default_palette.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_settings.h"
#include "model/project/time_line.h"
#include "model/render/layer_effect_stack.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_map.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_operation_broker.h"
#include "projectio/brush_container.h"
#include "projectio/project_file_formats.h"
#include "projectio/project_manager.h"

namespace {

struct TPaintedProject
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<TRGBTableEntry> palette; // the palette from entry 0 on
    std::vector<uint8_t> pixels;         // one palette index per pixel, rows top first
    std::vector<uint8_t> frameFills;     // frames after the first: one palette index each
    int32_t frameDelay = 0;              // milliseconds of every frame; 0 keeps the default
    float workZoom = 1.0f;
    float previewZoom = 1.0f;
    bool storeThumbnail = false; // the preview in front of the file
    int32_t tileSize = 0;        // a tile-map project of square tiles this wide
    bool alpha = false;          // with an alpha plane
    bool secondLayer = false;    // an empty layer above, made active
    bool filePerLayer = false;   // both layers visible, exported a file per layer
    bool threeLayers = false;    // "L1" at the bottom, "L2", "L3" on top (active), all visible
    bool groupAbove = false;     // an empty layer group above, made active
    bool noisyFrames = false;    // frames after the first hold every entry in a scattered pattern
    QString seriesFolder;        // image series saves go here, named "big", as PNG
};

TPaintedProject RedSquare()
{
    TPaintedProject painted;
    painted.width = 128;
    painted.height = 96;
    painted.palette = {TRGBTableEntry{255, 255, 255, 0}, TRGBTableEntry{255, 0, 0, 0}};
    painted.pixels.assign(size_t(painted.width) * size_t(painted.height), 0);
    for (int32_t y = 44; y < 52; ++y)
        for (int32_t x = 60; x < 68; ++x)
            painted.pixels[size_t(y) * size_t(painted.width) + size_t(x)] = 1;
    painted.workZoom = 8.0f;
    painted.previewZoom = 1.0f;
    return painted;
}

TPaintedProject WhiteOnGreenPalette()
{
    TPaintedProject painted;
    painted.width = 64;
    painted.height = 48;
    painted.palette.assign(256, TRGBTableEntry{0, 255, 0, 0});
    painted.palette[200] = TRGBTableEntry{255, 255, 255, 0};
    painted.pixels.assign(size_t(painted.width) * size_t(painted.height), 200);
    painted.workZoom = 8.0f;
    painted.previewZoom = 1.0f;
    return painted;
}

TPaintedProject RampFrom16To31()
{
    TPaintedProject painted = WhiteOnGreenPalette();
    for (int32_t i = 0; i < 16; ++i)
        painted.palette[size_t(16 + i)] = TRGBTableEntry{uint8_t(16 * i + 8), 0, uint8_t(248 - 16 * i), 0};
    return painted;
}

// A 640 x 400 project with a blue band across its middle (the thumbnailer's test).
TPaintedProject Banded640x400()
{
    TPaintedProject painted;
    painted.width = 640;
    painted.height = 400;
    painted.palette = {TRGBTableEntry{255, 255, 255, 0}, TRGBTableEntry{0, 0, 255, 0}};
    painted.pixels.assign(size_t(painted.width) * size_t(painted.height), 0);
    for (int32_t y = 150; y < 250; ++y)
        for (int32_t x = 0; x < painted.width; ++x)
            painted.pixels[size_t(y) * size_t(painted.width) + size_t(x)] = 1;
    painted.storeThumbnail = true;
    return painted;
}

TPaintedProject Empty64()
{
    TPaintedProject painted;
    painted.width = 64;
    painted.height = 64;
    painted.palette = {TRGBTableEntry{255, 255, 255, 0}};
    painted.pixels.assign(size_t(painted.width) * size_t(painted.height), 0);
    return painted;
}

TPaintedProject Outlined64()
{
    TPaintedProject painted;
    painted.width = 64;
    painted.height = 48;
    painted.palette = {TRGBTableEntry{255, 255, 255, 0}, TRGBTableEntry{0, 0, 160, 0}, TRGBTableEntry{255, 0, 0, 0}};
    painted.pixels.assign(size_t(painted.width) * size_t(painted.height), 0);
    auto set = [&painted](int32_t x, int32_t y, uint8_t index) {
        painted.pixels[size_t(y) * size_t(painted.width) + size_t(x)] = index;
    };
    for (int32_t i = 8; i <= 27; ++i) {
        set(i, 8, 1);
        set(i, 27, 1);
        set(8, i, 1);
        set(27, i, 1);
    }
    for (int32_t y = 8; y < 12; ++y)
        for (int32_t x = 40; x < 44; ++x)
            set(x, y, 2);
    painted.workZoom = 8.0f;
    painted.previewZoom = 1.0f;
    return painted;
}

// Three frames of one colour each, red first: playback shows them in turn.
TPaintedProject ThreeFrames()
{
    TPaintedProject painted;
    painted.width = 64;
    painted.height = 48;
    painted.palette = {TRGBTableEntry{255, 0, 0, 0}, TRGBTableEntry{0, 255, 0, 0}, TRGBTableEntry{0, 0, 255, 0}};
    painted.pixels.assign(size_t(painted.width) * size_t(painted.height), 0);
    painted.frameFills = {1, 2};
    painted.frameDelay = 400;
    painted.workZoom = 8.0f;
    painted.previewZoom = 1.0f;
    return painted;
}

// Twelve frames of 64 x 48, frame n filled with palette entry n - 1, twelve
// clearly different colours.
TPaintedProject TwelveFrames()
{
    TPaintedProject painted;
    painted.width = 64;
    painted.height = 48;
    painted.palette = {TRGBTableEntry{255, 0, 0, 0},   TRGBTableEntry{0, 255, 0, 0},   TRGBTableEntry{0, 0, 255, 0},
                       TRGBTableEntry{255, 255, 0, 0}, TRGBTableEntry{255, 0, 255, 0}, TRGBTableEntry{0, 255, 255, 0},
                       TRGBTableEntry{128, 0, 0, 0},   TRGBTableEntry{0, 128, 0, 0},   TRGBTableEntry{0, 0, 128, 0},
                       TRGBTableEntry{128, 128, 0, 0}, TRGBTableEntry{128, 0, 128, 0}, TRGBTableEntry{0, 128, 128, 0}};
    painted.pixels.assign(size_t(painted.width) * size_t(painted.height), 0);
    for (uint8_t entry = 1; entry < 12; ++entry)
        painted.frameFills.push_back(entry);
    painted.frameDelay = 100;
    painted.workZoom = 4.0f;
    painted.previewZoom = 1.0f;
    return painted;
}

TPaintedProject TwentyFiveFrames()
{
    TPaintedProject painted = TwelveFrames();
    painted.height = 32;
    painted.pixels.assign(size_t(painted.width) * size_t(painted.height), 0);
    painted.frameFills.clear();
    for (int32_t frame = 2; frame <= 25; ++frame)
        painted.frameFills.push_back(static_cast<uint8_t>((frame - 1) % 12));
    return painted;
}

// White with a red and a blue square drawn in entries 3 and 7; entries 1, 2,
// 4, 5 and 6 hold colours no pixel uses.
TPaintedProject SparseEntries()
{
    TPaintedProject painted;
    painted.width = 64;
    painted.height = 48;
    painted.palette = {TRGBTableEntry{255, 255, 255, 0}, TRGBTableEntry{10, 10, 10, 0},
                       TRGBTableEntry{20, 20, 20, 0},    TRGBTableEntry{255, 0, 0, 0},
                       TRGBTableEntry{40, 40, 40, 0},    TRGBTableEntry{50, 50, 50, 0},
                       TRGBTableEntry{60, 60, 60, 0},    TRGBTableEntry{0, 0, 255, 0}};
    painted.pixels.assign(size_t(painted.width) * size_t(painted.height), 0);
    for (int32_t y = 8; y < 16; ++y)
        for (int32_t x = 8; x < 16; ++x) {
            painted.pixels[size_t(y) * size_t(painted.width) + size_t(x)] = 3;
            painted.pixels[size_t(y) * size_t(painted.width) + size_t(x + 24)] = 7;
        }
    painted.workZoom = 8.0f;
    painted.previewZoom = 1.0f;
    return painted;
}

// Left half entry 1 (red), right half entry 2 (blue).
TPaintedProject RedBlueHalves()
{
    TPaintedProject painted;
    painted.width = 64;
    painted.height = 48;
    painted.palette = {TRGBTableEntry{255, 255, 255, 0}, TRGBTableEntry{255, 0, 0, 0}, TRGBTableEntry{0, 0, 255, 0}};
    painted.pixels.assign(size_t(painted.width) * size_t(painted.height), 0);
    for (int32_t y = 0; y < painted.height; ++y)
        for (int32_t x = 0; x < painted.width; ++x)
            painted.pixels[size_t(y) * size_t(painted.width) + size_t(x)] = x < painted.width / 2 ? 1 : 2;
    painted.workZoom = 4.0f;
    painted.previewZoom = 1.0f;
    return painted;
}

// Two tiles side by side, white and red.
TPaintedProject TileMap16()
{
    TPaintedProject painted;
    painted.width = 16;
    painted.height = 8;
    painted.palette = {TRGBTableEntry{255, 255, 255, 0}, TRGBTableEntry{255, 0, 0, 0}};
    painted.pixels.assign(size_t(painted.width) * size_t(painted.height), 0);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 8; x < 16; ++x)
            painted.pixels[size_t(y) * size_t(painted.width) + size_t(x)] = 1;
    painted.tileSize = 8;
    painted.workZoom = 8.0f;
    painted.previewZoom = 1.0f;
    return painted;
}

// The white project with many frames after it, each a scatter of entries
// that compresses badly: a series save of it takes a while.
TPaintedProject LongAnimation(int32_t frames)
{
    TPaintedProject painted = WhiteOnGreenPalette();
    painted.frameFills.assign(size_t(frames - 1), 0);
    painted.noisyFrames = true;
    return painted;
}

// A canvas that holds no whole number of 16 x 16 tiles.
TPaintedProject Plain100x50()
{
    TPaintedProject painted;
    painted.width = 100;
    painted.height = 50;
    painted.palette = {TRGBTableEntry{255, 255, 255, 0}, TRGBTableEntry{255, 0, 0, 0}};
    painted.pixels.assign(size_t(painted.width) * size_t(painted.height), 0);
    painted.pixels.back() = 1;
    painted.workZoom = 4.0f;
    painted.previewZoom = 1.0f;
    return painted;
}

TPaintedProject Block128x32()
{
    TPaintedProject painted;
    painted.width = 128;
    painted.height = 32;
    painted.palette = {TRGBTableEntry{255, 255, 255, 0}, TRGBTableEntry{255, 0, 0, 0}, TRGBTableEntry{0, 0, 0, 0},
                       TRGBTableEntry{255, 0, 255, 0}};
    painted.pixels.assign(size_t(painted.width) * size_t(painted.height), 0);
    for (int32_t y = 14; y < 18; ++y)
        for (int32_t x = 20; x < 24; ++x)
            painted.pixels[size_t(y) * size_t(painted.width) + size_t(x)] = 1;
    painted.workZoom = 4.0f;
    painted.previewZoom = 1.0f;
    return painted;
}

// Six tiles in a row, each solid in its own colour.
TPaintedProject TileMap6()
{
    TPaintedProject painted;
    painted.width = 96;
    painted.height = 16;
    painted.palette = {TRGBTableEntry{255, 255, 255, 0}, TRGBTableEntry{255, 0, 0, 0},
                       TRGBTableEntry{0, 255, 0, 0},     TRGBTableEntry{0, 0, 255, 0},
                       TRGBTableEntry{255, 255, 0, 0},   TRGBTableEntry{255, 0, 255, 0},
                       TRGBTableEntry{0, 255, 255, 0}};
    painted.pixels.assign(size_t(painted.width) * size_t(painted.height), 0);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 96; ++x)
            painted.pixels[size_t(y) * size_t(painted.width) + size_t(x)] = static_cast<uint8_t>(x / 16 + 1);
    painted.tileSize = 16;
    painted.workZoom = 4.0f;
    painted.previewZoom = 1.0f;
    return painted;
}

// The library's tiles and the first map row (see read-tiles).
QString ReadTiles(const QString& fileName, QString& error)
{
    QTemporaryDir backups;
    TProjectManager manager;
    manager.setEmergencyBackupFolder(backups.path());
    InitializeTileMapOperationBroker(&manager);
    QStringList lines;
    const TProject* project = manager.load(fileName, false);
    const TTileMapEngine* engine = project != nullptr ? TTileMapEngine::of(*project) : nullptr;
    const TTileMap* map = engine != nullptr ? engine->getTileMap(QString(), 1) : nullptr;
    if (map != nullptr) {
        QStringList tiles{QStringLiteral("tiles")};
        for (int32_t i = 0; i < engine->tileLibrary()->getTileCount(); ++i)
            tiles << QString::number(engine->tileLibrary()->getTile(i)->colorFrame()->getPixel(0, 0));
        QStringList cells{QStringLiteral("cells")};
        for (int32_t x = 0; x < map->width(); ++x)
            cells << QString::number(map->getTile(x, 0)->tileIndex);
        lines << tiles.join(u' ') << cells.join(u' ');
    } else {
        error = QStringLiteral("could not load the tile-map project");
    }
    manager.clear();
    TearDownTileMapOperationBroker();
    return lines.join(u'\n');
}

bool WriteProject(const TPaintedProject& painted, const QString& fileName, QString& error)
{
    QTemporaryDir backups;
    TProjectManager manager;
    manager.setEmergencyBackupFolder(backups.path());
    InitializeTileMapOperationBroker(&manager);
    const int32_t frames = 1 + static_cast<int32_t>(painted.frameFills.size());
    TProject* project = manager.createNewProject(painted.width, painted.height, frames, painted.alpha, false);
    if (project == nullptr) {
        error = QStringLiteral("could not create the project");
        TearDownTileMapOperationBroker();
        return false;
    }
    TProjectLayer* layer = project->layerStack()->layer(0);
    layer->setTransparentColor(-1);
    TFrame* frame = layer->framePlanes()->getFrame(fctIndexedColor, 1);
    for (size_t i = 0; i < painted.palette.size(); ++i)
        (*frame->getRgbTablePtr())[i] = painted.palette[i];
    for (int32_t y = 0; y < painted.height; ++y)
        for (int32_t x = 0; x < painted.width; ++x)
            frame->setPixel(x, y, painted.pixels[size_t(y) * size_t(painted.width) + size_t(x)]);
    for (size_t i = 0; i < painted.frameFills.size(); ++i) {
        TFrame* later = layer->framePlanes()->getFrame(fctIndexedColor, static_cast<int32_t>(i) + 2);
        *later->getRgbTablePtr() = *frame->getRgbTablePtr();
        uint32_t scatter = static_cast<uint32_t>(i) * 2654435761u + 1u;
        for (int32_t y = 0; y < painted.height; ++y)
            for (int32_t x = 0; x < painted.width; ++x) {
                scatter = scatter * 1664525u + 1013904223u;
                later->setPixel(x, y, painted.noisyFrames ? static_cast<uint8_t>(scatter >> 24) : painted.frameFills[i]);
            }
    }
    if (!painted.seriesFolder.isEmpty()) {
        TFrameExportSettings& settings = project->frameExportSettings;
        settings.flattenLayers = true;
        settings.layerSelection = flsVisible;
        settings.imageSeriesFileNamePrefix = QStringLiteral("big");
        settings.imageSeriesFileNameStartIndex = QStringLiteral("0");
        settings.imageSeriesExportFolder = painted.seriesFolder;
        settings.imageSeriesExportFileType = QStringLiteral("png");
    }
    if (painted.secondLayer) {
        TProjectLayer* above = project->layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
        if (above == nullptr) {
            error = QStringLiteral("could not add the second layer");
            TearDownTileMapOperationBroker();
            return false;
        }
        project->layerStack()->setActiveLayer(above, false);
        if (painted.filePerLayer) {
            project->layerStack()->layer(0)->setCaption(QStringLiteral("Layer 1"));
            project->layerStack()->layer(0)->setVisible(true);
            above->setCaption(QStringLiteral("Layer 2"));
            above->setVisible(true);
            TFrameExportSettings& settings = project->frameExportSettings;
            settings.flattenLayers = false;
            settings.layerSelection = flsVisible;
            settings.imageSeriesFileNamePrefix = QStringLiteral("walk");
            settings.imageSeriesFileNameStartIndex = QStringLiteral("0");
            settings.imageSeriesExportFolder = QFileInfo(fileName).absolutePath();
            settings.imageSeriesExportFileType = QStringLiteral("png");
        }
    }
    if (painted.groupAbove) {
        TProjectLayer* group = project->layerStack()->appendLayer(TProjectLayer::ltGroup);
        if (group == nullptr) {
            error = QStringLiteral("could not add the layer group");
            TearDownTileMapOperationBroker();
            return false;
        }
        project->layerStack()->setActiveLayer(group, false);
    }
    if (painted.threeLayers) {
        TProjectLayerStack& stack = *project->layerStack();
        stack.layer(0)->setCaption(QStringLiteral("L1"));
        for (const char* caption : {"L2", "L3"}) {
            TProjectLayer* above = stack.insertLayer(stack.layer(0), TProjectLayer::ltMultiFrame, false);
            if (above == nullptr) {
                error = QStringLiteral("could not add a layer");
                TearDownTileMapOperationBroker();
                return false;
            }
            above->setCaption(QString::fromLatin1(caption));
            above->setVisible(true);
            above->setTransparentColor(0);
        }
        stack.setActiveLayer(stack.layer(0), true);
    }
    if (painted.frameDelay > 0)
        for (int32_t index = 1; index <= frames; ++index)
            project->delays[static_cast<size_t>(index)] = painted.frameDelay;
    project->ZoomLevel = painted.workZoom;
    project->ZoomValueZSP = painted.workZoom;
    project->ZoomLevelAnimWindow = painted.previewZoom;
    project->zoomCenter = TFloatPoint(painted.width / 2.0, painted.height / 2.0);
    if (painted.storeThumbnail)
        project->projectSettings()->setStoreThumbnail(true);
    if (painted.tileSize > 0) {
        project->projectType = ptTileMap;
        if (!project->initTileMappingEnine(painted.tileSize, painted.tileSize)) {
            error = QStringLiteral("could not make the project a tile-map project");
            TearDownTileMapOperationBroker();
            return false;
        }
        TTileMapEngine::of(*project)->rebuildMaps(false, nullptr, nullptr);
    }
    error = manager.save(*project, fileName, true);
    TearDownTileMapOperationBroker();
    return error.isEmpty();
}

// The frame delays of a saved project (or its size, with `size`), or an empty
// text with the error set.
QString ReadProject(const QString& fileName, bool size, bool tileIndices, QString& error)
{
    QTemporaryDir backups;
    TProjectManager manager;
    manager.setEmergencyBackupFolder(backups.path());
    InitializeTileMapOperationBroker(&manager);
    QStringList delays;
    if (const TProject* project = manager.load(fileName, false)) {
        const TTileMapEngine* engine = TTileMapEngine::of(*project);
        if (tileIndices)
            delays << QString::number(engine != nullptr ? engine->showTileIndexesOnCanvas() : -1);
        else if (size)
            delays << QString::number(project->getWidth()) << QString::number(project->getHeight());
        for (int32_t frame = 1; !size && !tileIndices && frame <= project->getFrameCount(); ++frame)
            delays << QString::number(project->delays[static_cast<size_t>(frame)]);
    } else {
        error = QStringLiteral("could not load the project");
    }
    manager.clear();
    TearDownTileMapOperationBroker();
    return delays.join(u' ');
}

// The palette and the drawn pixels of frame 1 of the first layer (see read-pixels).
QString ReadPixels(const QString& fileName, QString& error)
{
    QTemporaryDir backups;
    TProjectManager manager;
    manager.setEmergencyBackupFolder(backups.path());
    InitializeTileMapOperationBroker(&manager);
    QStringList lines;
    const TProject* project = manager.load(fileName, false);
    const TFrame* frame = project != nullptr && project->layerStack()->count() > 0
                              ? project->layerStack()->layer(0)->framePlanes()->getFrame(fctIndexedColor, 1)
                              : nullptr;
    if (frame != nullptr) {
        CreateDefaultPalette();
        const TRGBTable8& palette = *frame->getRgbTablePtr();
        size_t differing = 0;
        while (differing < palette.size() && palette[differing] == DefaultPalette[differing])
            ++differing;
        lines << (differing == palette.size() ? QStringLiteral("palette default")
                                              : QStringLiteral("palette differs at %1").arg(differing));
        const uint8_t background = frame->getPixel(0, 0);
        for (int32_t y = 0; y < project->getHeight(); ++y)
            for (int32_t x = 0; x < project->getWidth(); ++x) {
                const uint8_t index = frame->getPixel(x, y);
                if (index == background)
                    continue;
                const TRGBTableEntry& colour = palette[index];
                lines << QStringLiteral("%1 %2 %3 %4%5%6")
                             .arg(x)
                             .arg(y)
                             .arg(index)
                             .arg(colour.red, 2, 16, QChar(u'0'))
                             .arg(colour.green, 2, 16, QChar(u'0'))
                             .arg(colour.blue, 2, 16, QChar(u'0'));
            }
    } else {
        error = QStringLiteral("could not load the project");
    }
    manager.clear();
    TearDownTileMapOperationBroker();
    return lines.join(u'\n');
}

// The active layer's place and its effects (see read-layer-effects).
QString ReadLayerEffects(const QString& fileName, QString& error)
{
    QTemporaryDir backups;
    TProjectManager manager;
    manager.setEmergencyBackupFolder(backups.path());
    InitializeTileMapOperationBroker(&manager);
    QStringList lines;
    const TProject* project = manager.load(fileName, false);
    const TProjectLayer* active = project != nullptr ? project->layerStack()->activeLayer() : nullptr;
    if (active != nullptr) {
        lines << QStringLiteral("active layer %1 of %2")
                     .arg(project->layerStack()->getLayerPosition(active) + 1)
                     .arg(project->layerStack()->count());
        if (const TLayerEffectStack* stack = TLayerEffectStack::of(*active))
            for (const auto& effect : stack->getEffectRenderers())
                lines << effect->getTypeIdentifier() + (effect->enabled() ? QStringLiteral(" enabled")
                                                                          : QStringLiteral(" disabled"));
    } else {
        error = QStringLiteral("could not load the project or it has no active layer");
    }
    manager.clear();
    TearDownTileMapOperationBroker();
    return lines.join(u'\n');
}

// "caption opacity visible|hidden" for every layer, top first.
QString ReadLayers(const QString& fileName, QString& error)
{
    QTemporaryDir backups;
    TProjectManager manager;
    manager.setEmergencyBackupFolder(backups.path());
    InitializeTileMapOperationBroker(&manager);
    QStringList lines;
    if (const TProject* project = manager.load(fileName, false)) {
        for (const TProjectLayer* layer : project->layerStack()->layers())
            lines << QStringLiteral("%1 %2 %3")
                         .arg(layer->caption())
                         .arg(layer->opacity)
                         .arg(layer->isVisible() ? QStringLiteral("visible") : QStringLiteral("hidden"));
    } else {
        error = QStringLiteral("could not load the project");
    }
    manager.clear();
    TearDownTileMapOperationBroker();
    return lines.join(u'\n');
}

// "frame N: I" for every frame of the first layer: the palette entry of its
// top-left pixel.
QString ReadFrameCorners(const QString& fileName, QString& error)
{
    QTemporaryDir backups;
    TProjectManager manager;
    manager.setEmergencyBackupFolder(backups.path());
    InitializeTileMapOperationBroker(&manager);
    QStringList lines;
    const TProject* project = manager.load(fileName, false);
    if (project != nullptr && project->layerStack()->count() > 0) {
        const TFramePlanes& planes = *project->layerStack()->layer(0)->framePlanes();
        for (int32_t n = 1; n <= planes.frameCount(); ++n)
            if (const TFrame* frame = planes.getFrame(fctIndexedColor, n))
                lines << QStringLiteral("frame %1: %2").arg(n).arg(frame->getPixel(0, 0));
    } else {
        error = QStringLiteral("could not load the project");
    }
    manager.clear();
    TearDownTileMapOperationBroker();
    return lines.join(u'\n');
}

// "key N title" for every key frame, in frame order.
QString ReadKeyFrames(const QString& fileName, QString& error)
{
    QTemporaryDir backups;
    TProjectManager manager;
    manager.setEmergencyBackupFolder(backups.path());
    InitializeTileMapOperationBroker(&manager);
    QStringList lines;
    if (const TProject* project = manager.load(fileName, false)) {
        for (int32_t frame = 1; frame <= project->getFrameCount(); ++frame)
            if (const TTimeLineKeyFrame* keyFrame = project->timeLine()->getEntry(frame))
                lines << QStringLiteral("key %1 %2").arg(frame).arg(keyFrame->title);
    } else {
        error = QStringLiteral("could not load the project");
    }
    manager.clear();
    TearDownTileMapOperationBroker();
    return lines.join(u'\n');
}

bool WritePng(const TPaintedProject& painted, const QString& fileName)
{
    QImage image(painted.width, painted.height, QImage::Format_RGB32);
    for (int32_t y = 0; y < painted.height; ++y)
        for (int32_t x = 0; x < painted.width; ++x) {
            const TRGBTableEntry& c = painted.palette[painted.pixels[size_t(y) * size_t(painted.width) + size_t(x)]];
            image.setPixel(x, y, qRgb(c.red, c.green, c.blue));
        }
    return image.save(fileName, "PNG");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool redSquare = arguments.size() == 4 && arguments[1] == QStringLiteral("red-square");
    const bool white200 = arguments.size() == 4 && arguments[1] == QStringLiteral("white-200");
    const bool white200Group = arguments.size() == 4 && arguments[1] == QStringLiteral("white-200-group");
    const bool whiteAlpha = arguments.size() == 4 && arguments[1] == QStringLiteral("white-alpha");
    const bool ramp = arguments.size() == 4 && arguments[1] == QStringLiteral("ramp-16-31");
    const bool banded = arguments.size() == 4 && arguments[1] == QStringLiteral("banded-640x400");
    const bool empty = arguments.size() == 4 && arguments[1] == QStringLiteral("empty-64");
    const bool outlined = arguments.size() == 4 && arguments[1] == QStringLiteral("outlined-64");
    const bool threeFrames = arguments.size() == 4 && arguments[1] == QStringLiteral("frames-3");
    const bool twelveFrames = arguments.size() == 4 && arguments[1] == QStringLiteral("frames-12");
    const bool twentyFiveFrames = arguments.size() == 4 && arguments[1] == QStringLiteral("frames-25");
    const bool readKeyFrames = arguments.size() == 3 && arguments[1] == QStringLiteral("read-key-frames");
    const bool readSize = arguments.size() == 3 && arguments[1] == QStringLiteral("read-size");
    const bool tileMap = arguments.size() == 4 && arguments[1] == QStringLiteral("tilemap-16");
    const bool sixTiles = arguments.size() == 4 && arguments[1] == QStringLiteral("tiles-6");
    const bool plain100 = arguments.size() == 4 && arguments[1] == QStringLiteral("plain-100x50");
    const bool block128 = arguments.size() == 4 && arguments[1] == QStringLiteral("block-128x32");
    const bool readTiles = arguments.size() == 3 && arguments[1] == QStringLiteral("read-tiles");
    const bool readTileIndices = arguments.size() == 3 && arguments[1] == QStringLiteral("read-tile-indices");
    const bool readPixels = arguments.size() == 3 && arguments[1] == QStringLiteral("read-pixels");
    const bool readLayerEffects = arguments.size() == 3 && arguments[1] == QStringLiteral("read-layer-effects");
    const bool readFrameCorners = arguments.size() == 3 && arguments[1] == QStringLiteral("read-frame-corners");
    const bool perLayer = arguments.size() == 4 && arguments[1] == QStringLiteral("layers-2-per-layer");
    const bool twoLayers = perLayer || (arguments.size() == 4 && arguments[1] == QStringLiteral("layers-2"));
    const bool threeLayers = arguments.size() == 4 && arguments[1] == QStringLiteral("layers-3");
    const bool readLayers = arguments.size() == 3 && arguments[1] == QStringLiteral("read-layers");
    const bool sparse = arguments.size() == 4 && arguments[1] == QStringLiteral("entries-0-3-7");
    const bool halves = arguments.size() == 4 && arguments[1] == QStringLiteral("halves-red-blue");
    // "long-N": the white project of N frames, its series saved into "series" beside it.
    int32_t longFrames = 0;
    if (arguments.size() == 4 && arguments[1].startsWith(QStringLiteral("long-")))
        longFrames = arguments[1].mid(5).toInt();
    const bool longAnimation = longFrames >= 2;
    const bool readDelays = readSize || readTileIndices || readTiles || readPixels || readLayerEffects || readFrameCorners
                            || readLayers || readKeyFrames
                            || (arguments.size() == 3 && arguments[1] == QStringLiteral("read-delays"));
    if (!redSquare && !white200 && !white200Group && !whiteAlpha && !ramp && !banded && !empty && !outlined && !threeFrames && !twelveFrames
        && !twentyFiveFrames && !tileMap && !sixTiles && !plain100 && !block128 && !twoLayers && !threeLayers && !sparse
        && !halves && !longAnimation && !readDelays) {
        std::fprintf(stderr,
                     "usage: e2e_make_fixture red-square|white-200|white-200-group|white-alpha|ramp-16-31|banded-640x400|empty-64|"
                     "outlined-64|"
                     "frames-3|frames-12|frames-25|tilemap-16|tiles-6|plain-100x50|block-128x32|layers-2|"
                     "layers-2-per-layer|layers-3|"
                     "entries-0-3-7|"
                     "halves-red-blue|long-<frames> <project.tsr> <pixels.png>\n"
                     "       e2e_make_fixture read-delays|read-size|read-tile-indices|read-pixels|read-layer-effects|"
                     "read-frame-corners|read-layers|read-key-frames|read-tiles "
                     "<project.tsr>\n");
        return 2;
    }
    TPaintedProject painted = redSquare ? RedSquare()
        : banded                              ? Banded640x400()
        : empty                               ? Empty64()
        : outlined                            ? Outlined64()
        : threeFrames                         ? ThreeFrames()
        : twelveFrames                        ? TwelveFrames()
        : twentyFiveFrames                    ? TwentyFiveFrames()
        : tileMap                             ? TileMap16()
        : sixTiles                            ? TileMap6()
        : plain100                            ? Plain100x50()
        : block128                            ? Block128x32()
        : sparse                              ? SparseEntries()
        : halves                              ? RedBlueHalves()
        : longAnimation                       ? LongAnimation(longFrames)
        : perLayer                            ? ThreeFrames()
        : ramp                                ? RampFrom16To31()
                                              : WhiteOnGreenPalette();
    painted.alpha = whiteAlpha;
    painted.secondLayer = twoLayers;
    painted.filePerLayer = perLayer;
    painted.threeLayers = threeLayers;
    painted.groupAbove = white200Group;
    if (longAnimation)
        painted.seriesFolder = QFileInfo(arguments[2]).absoluteDir().filePath(QStringLiteral("series"));

    InitializeTextResources(QStringLiteral("/nonexistent-language-folder/"));
    InitializeAppEventQueue();
    InstallLayerEffectStacks();
    InstallProjectBrushContainers();
    SetProjectFilePngLibraryFolder(QStringLiteral(TESSARY_PNGIO_DIR));
    QString error;
    if (readDelays) {
        const QString delays = readPixels         ? ReadPixels(arguments[2], error)
                               : readLayerEffects ? ReadLayerEffects(arguments[2], error)
                               : readFrameCorners ? ReadFrameCorners(arguments[2], error)
                               : readLayers       ? ReadLayers(arguments[2], error)
                               : readKeyFrames    ? ReadKeyFrames(arguments[2], error)
                               : readTiles        ? ReadTiles(arguments[2], error)
                                                  : ReadProject(arguments[2], readSize, readTileIndices, error);
        SetLayerEffectStackFactory({});
        TearDownAppEventQueue();
        TearDownTextResources();
        if (!error.isEmpty()) {
            std::fprintf(stderr, "could not read %s: %s\n", qPrintable(arguments[2]), qPrintable(error));
            return 1;
        }
        std::printf("%s\n", qPrintable(delays));
        return 0;
    }
    const bool written = WriteProject(painted, arguments[2], error);
    SetLayerEffectStackFactory({});
    TearDownAppEventQueue();
    TearDownTextResources();
    if (!written) {
        std::fprintf(stderr, "could not write %s: %s\n", qPrintable(arguments[2]), qPrintable(error));
        return 1;
    }
    if (!WritePng(painted, arguments[3])) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(arguments[3]));
        return 1;
    }
    return 0;
}
