#pragma once

// The parts of a project that later layers build (floating selection, canvas
// elements, playback, brush container), seen through what the project itself
// needs of them. Each layer installs its factory at start-up; a project made
// without one simply lacks that part and works all the same.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TProject;

// Lifted pixels of the project that can be moved and placed.
class IProjectFloatingSelection
{
public:
    virtual ~IProjectFloatingSelection() = default;

    virtual bool isActive() const = 0;
    // The project frames the floating pixels cover.
    virtual int32_t firstProjectFrame() const = 0;
    virtual int32_t lastProjectFrame() const = 0;
    // The tile-map cell that the lifted pixels of the layer show over map cell
    // (column, row) at the project frame, packed as a map cell's 32-bit value
    // (tile index in bits 0-15, mirror X at bit 16, mirror Y at bit 24); none
    // where no lifted cell lies there (no tile-map data, another layer or
    // frame, or outside the lifted cells).
    virtual std::optional<uint32_t> liftedTileCell(const QString& /*layerId*/, int32_t /*projectFrame*/,
                                                   int32_t /*column*/, int32_t /*row*/) const
    {
        return std::nullopt;
    }
};

// The canvas elements drawn over the project in its views.
class IProjectCanvasElements
{
public:
    virtual ~IProjectCanvasElements() = default;
};

class IProjectPlayback
{
public:
    virtual ~IProjectPlayback() = default;

    virtual bool isPlaying() const = 0;
};

class IProjectBrushContainer
{
public:
    virtual ~IProjectBrushContainer() = default;

    virtual bool hasUnsavedChanges() const = 0;
};

// Each factory is called while the project is being built: it may keep the
// reference but must not call the project yet.
struct TProjectPartFactories
{
    std::function<std::unique_ptr<IProjectFloatingSelection>(TProject&)> floatingSelection;
    std::function<std::unique_ptr<IProjectCanvasElements>(TProject&)> canvasElements;
    std::function<std::unique_ptr<IProjectPlayback>(TProject&)> playback;
    std::function<std::unique_ptr<IProjectBrushContainer>(TProject&)> brushContainer;
};

// Installed at start-up; empty members leave that part out.
void SetProjectPartFactories(TProjectPartFactories factories);
const TProjectPartFactories& ProjectPartFactories();
