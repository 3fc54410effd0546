#pragma once

#include <QString>

#include <cstdint>

class TProject;

// What of a project an image or animation file written from it leaves out.
// A file that leaves nothing out holds the project whole: the project may
// count as saved by it, and closing it loses nothing.
struct TExportLosses
{
    bool layers = false;       // more than one layer, or none with pixels
    bool layerLook = false;    // the layer's opacity or its effects
    bool frames = false;       // frames the file does not hold
    bool tileMap = false;      // the map is written as the picture it shows
    bool alphaChannel = false; // the alpha plane went to a file of its own
    bool size = false;         // scaled or zoomed on the way out
    bool transparency = false; // merged onto the background colour
    bool brushes = false;      // unsaved brushes of the project's brush container

    bool none() const
    {
        return !layers && !layerLook && !frames && !tileMap && !alphaChannel && !size && !transparency && !brushes;
    }
};

// framesWritten: how many of the project's frames the file holds;
// alphaInSideFile: its writer puts the alpha plane in a file of its own.
TExportLosses ExportLosses(const TProject& project, int32_t framesWritten, bool alphaInSideFile);

// The parts left out in the text table's words, in the order above: "Layers, Frames".
QString ExportLossesText(const TExportLosses& losses);
