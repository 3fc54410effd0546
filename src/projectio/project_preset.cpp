/*
 * Holds the value semantics of a preset: creating one, copying one and clearing one. Identity is
 * kept apart from content, so both constructors draw a fresh id and neither copying nor clearing
 * touches it afterwards. What the clearing step leaves alone comes from the member initialisers in
 * the class, which is why a new object is fully defined after construction.
 */
#include "projectio/project_preset.h"

#include <QUuid>

TProjectPreset::TProjectPreset()
{
    reset();
    generateId();
}

TProjectPreset::TProjectPreset(const TProjectPreset& projectPreset)
{
    // No reset is needed here, because the assignment overwrites every member except the id just
    // made.
    generateId();
    assign(projectPreset);
}

void TProjectPreset::generateId()
{
    // The braced form starts with "{", so a generated id can't pass the prefix test in isBuiltIn.
    id = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

void TProjectPreset::assign(const TProjectPreset& other)
{
    if (&other == this)
        return;
    // The copy is written out by hand and operator= is deleted, so a field added to the class must
    // be added here too, or duplicates silently keep its old or default value.
    title = other.title;
    version = other.version;
    projectType = other.projectType;
    canvasWidth = other.canvasWidth;
    canvasHeight = other.canvasHeight;
    frameCount = other.frameCount;
    tileWidth = other.tileWidth;
    tileHeight = other.tileHeight;
    tileMirrorX = other.tileMirrorX;
    tileMirrorY = other.tileMirrorY;
    paletteFolder = other.paletteFolder;
    paletteFile = other.paletteFile;
    paletteData = other.paletteData;
    channelBitDepthSettings = other.channelBitDepthSettings;
    channelBitDepthDefined = other.channelBitDepthDefined;
    transparencyPresetMode = other.transparencyPresetMode;
    transparencyColorIndex = other.transparencyColorIndex;
    backgroundPresetMode = other.backgroundPresetMode;
    backgroundColorIndex = other.backgroundColorIndex;
    backgroundColor = other.backgroundColor;
    drawingGridSize = other.drawingGridSize;
    showDrawingGrid = other.showDrawingGrid;
    pixelSize = other.pixelSize;
    lockGridSize = other.lockGridSize;
    enableLockGrid = other.enableLockGrid;
    animationFileType = other.animationFileType;
    imageFileType = other.imageFileType;
    notes = other.notes;
    gradients.assign(other.gradients);
    colorConstraints.assign(other.colorConstraints);
}

void TProjectPreset::reset()
{
    title.clear();
    projectType = ptUnspecified;
    canvasWidth = 0;
    canvasHeight = 0;
    frameCount = 0;
    tileWidth = 0;
    tileHeight = 0;
    tileMirrorX = false;
    tileMirrorY = false;
    paletteFolder.clear();
    paletteFile.clear();
    channelBitDepthSettings = TChannelBitDepthSettings();
    // Matches the member initialiser; the cleared state counts the default depths as defined.
    channelBitDepthDefined = true;
    transparencyPresetMode = tpmUndefined;
    transparencyColorIndex = 0;
    backgroundPresetMode = bpbUndefined;
    backgroundColorIndex = 0;
    backgroundColor = 0;
    drawingGridSize = TPoint();
    showDrawingGrid = false;
    pixelSize = TPoint();
    lockGridSize = TPoint();
    enableLockGrid = false;
    animationFileType.clear();
    imageFileType.clear();
    notes.clear();
    colorConstraints.reset();
}

bool TProjectPreset::isBuiltIn() const
{
    return id.startsWith(QStringLiteral("preset_default"), Qt::CaseSensitive);
}
