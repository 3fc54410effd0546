#pragma once

// ITileMapProjectManager: what the tile-map engine asks of the list of open
// projects (connected projects are found, loaded and checked through it).
// The project manager of the project files implements it; the broker holds
// the one installed at start-up. Without one, only the engine's own project
// counts as open.

#include <QString>

class TProject;

class ITileMapProjectManager
{
public:
    virtual ~ITileMapProjectManager() = default;

    // True when the project object is in the list of open projects.
    virtual bool exists(const TProject* project) const = 0;
    // The open project with that identifier, or none.
    virtual TProject* findByUid(const QString& uid) const = 0;
    // The open project whose file name equals the given one exactly, or none.
    virtual TProject* findByFilename(const QString& fileName) const = 0;
    // Opens a project file; none on failure (the manager reports its own errors).
    virtual TProject* load(const QString& projectFileName, bool processTileMapDependencies) = 0;
};
