#pragma once

// "Export Tiles...": asks for the file and writes the project's tile set as
// one image (or one file per tile, as the export settings say).

class QWidget;
class TProject;

// True when the tile set was written; errors are shown.
bool ExportTileSet(QWidget* owner, TProject& project);
