#pragma once

// The tile-code file: no header, then the 16-bit user code of every tile of a
// tile library in library order, little-endian; 2 bytes per tile.

#include <QString>

class ITileLibrary;

class TBaseTileSettingsFileIo
{
public:
    // Replaces the file only once it is complete. Empty on success.
    static QString saveToFile(const QString& fileName, const ITileLibrary& tiles);
    // Reads one code per tile of the library. A file shorter than the library
    // sets the codes it holds, leaves the other tiles' codes as they were and
    // reports "Error reading File!". Empty on success.
    static QString loadFromToFile(const QString& fileName, ITileLibrary& tiles);
};
