#pragma once

// The keyboard toggles of the selection and filled-shape tools' options.
// Each inverts its global setting and posts the refresh of the option panel
// that shows it; the tools read the setting at their next operation.

void ToggleFilledShapeExtendedEditMode();
void ToggleSelectionShapeExtendedEditMode();
void TogglePolygonSelectionAutoClose();
void ToggleMagicWandSelectionIsolated();
