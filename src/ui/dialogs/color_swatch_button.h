#pragma once

#include <cstdint>

class QToolButton;

// Shows an RGB colour (0x00RRGGBB) as the face of a swatch button.
void ShowSwatchColor(QToolButton* swatch, uint32_t rgb);
// The colour the swatch shows, as 0x00RRGGBB.
uint32_t SwatchColor(const QToolButton* swatch);
