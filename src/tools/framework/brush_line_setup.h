#pragma once

// What the line and curve tools hand a line of brush dots before drawing it.

class TAbstractBrushLine;
class TPaintModeDrawHandler;
class TProject;

// The line settings, the project's selected gradient and dot snap grid, the
// paint-mode handler and whether the line paints over frames.
void SetUpBrushLine(TAbstractBrushLine& line, const TProject& project, TPaintModeDrawHandler* paintModeDrawHandler,
                    bool animPainting);
