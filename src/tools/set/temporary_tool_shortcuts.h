#pragma once

// The keys that call a tool in over the active one while they are held come
// from the shortcut table; the main window hands them over whenever the
// table changes.

class INamedShortcuts;
class TToolManager;

// The pipette ("shortCutTemporaryPipette"), the layer mover
// ("shortCutTemporaryLayerMover"), the canvas mover
// ("shortCutTemporaryCanvasMover") and the magnifier's relative zoom
// ("shortCutTemporaryRelativeZoomTool"); a tool that is not registered is
// passed over.
void ApplyTemporaryToolShortcuts(TToolManager& manager, const INamedShortcuts& shortcuts);
