#pragma once

#include <cstdint>

// The project subsystem's document. Opaque below it: the layers under the
// project reach it only through ICurrentProjectQueries.
class TProject;

// The project being edited; null when there is none. The main window sets it
// when it switches the active project and clears it when the program closes.
extern TProject* CurrentProject;

// Cleared when the program starts; the main window sets it at its first idle moment.
extern bool ApplicationReady;

// What the code below the project subsystem asks of a project. The project
// subsystem registers one implementation at start-up.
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
};

// Null removes it; without queries a current project answers false to every question.
void SetCurrentProjectQueries(ICurrentProjectQueries* queries);
ICurrentProjectQueries* CurrentProjectQueries();

// True when a current project exists and its plane being edited is the alpha plane.
bool IsCurrentProjectEditingAlpha();
