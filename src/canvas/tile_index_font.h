#pragma once

// The small digit font the tile-index overlay writes tile numbers in: 3 x 5
// pixel digits, built once for the program from its own glyph table, so the
// numbers look the same on every system.

class TBitmapFont;

// Built on first use; lives until the program ends.
TBitmapFont& TileIndexFont();
