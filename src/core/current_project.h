#pragma once

#include <QString>

#include <cstdint>

#include "base/rectangle.h"

// The project subsystem's document. Opaque below it: the layers under the
// project reach it only through ICurrentProjectQueries.
class TProject;
class TFrame;

// The project being edited; null when there is none. The main window sets it
// when it switches the active project and clears it when the program closes.
extern TProject* CurrentProject;

// Cleared when the program starts; the main window sets it at its first idle moment.
extern bool ApplicationReady;

// What the frame-modification events read of a project.
struct TFrameModificationProjectInfo
{
    TRectangle area;
    bool alphaEnabled = false;
    QString activeLayerId;
    int32_t activeFrameIndex = -1;
};

// What the code below the project subsystem asks of a project. The project
// subsystem provides the one implementation, which the application installs
// at start-up.
class ICurrentProjectQueries
{
public:
    virtual ~ICurrentProjectQueries() = default;

    // True when the layer stack's plane being edited is the alpha plane.
    virtual bool isAlphaPlaneEdited(const TProject& project) const = 0;
    // Index 0 on the alpha plane, the project's transparent index otherwise.
    virtual bool isIndexTransparent(const TProject& project, uint8_t index) const = 0;
    // When the selected gradient of the plane being edited holds the colour
    // index, moves the gradient's cycle index to that colour's position.
    virtual void followGradientColor(TProject& project, int32_t colorIndex) = 0;
    // The alpha bit depth of the project's channel settings.
    virtual int32_t alphaBitDepth(const TProject& project) const = 0;
    // The frame of the active frame in the plane being edited; null when the
    // active layer has none.
    virtual const TFrame* selectedFramePlane(const TProject& project) const = 0;
    // The project area, whether it has an alpha plane, its active layer and
    // active frame.
    virtual TFrameModificationProjectInfo frameModificationInfo(const TProject& project) const = 0;
};

// Null removes it; without queries a project answers as if it had no alpha
// plane, no frames and no active layer (see the callers).
void SetCurrentProjectQueries(ICurrentProjectQueries* queries);
ICurrentProjectQueries* CurrentProjectQueries();

// True when a current project exists and its plane being edited is the alpha plane.
bool IsCurrentProjectEditingAlpha();
