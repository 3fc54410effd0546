#pragma once

// TLayerOpacityEdit: one edit of the opacity field of the layers window.
// Entering the field saves the opacities of the selected layers; each change
// sets them at once (0..100) without an undo step; recording ends the edit
// with one step whose undo restores the opacities from before it.
//
// The edit remembers its project: it is recorded there even when the window
// has moved on, and layers deleted meanwhile are skipped.

#include <QString>

#include <cstdint>
#include <map>

class TProject;

class TLayerOpacityEdit
{
public:
    // Starts (or restarts) an edit on the project's selected layers, groups
    // included (the active layer when none is selected).
    void save(TProject& project);
    // Sets the opacity, clamped to 0..100, on the layers of the edit's
    // selection in the project; answers the value set.
    int32_t apply(TProject& project, int32_t value);
    // One undo step for the layers whose opacity changed since save; then
    // the edit is closed. Nothing when no edit is open.
    void record();
    // Forgets the edit without a step.
    void discard();

    bool isOpen() const { return FProject != nullptr; }
    TProject* project() const { return FProject; }

private:
    TProject* FProject = nullptr;
    std::map<QString, int32_t> FSavedOpacities;
};
