#pragma once

// Gives every new layer stack its brush preview overlay ("brushPreview")
// ahead of the overlays installed before. What the overlay shows comes from
// the tools' IBrushPreviewState.
void InstallBrushPreviewOverlays();
