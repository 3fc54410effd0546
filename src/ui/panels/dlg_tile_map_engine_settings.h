#pragma once

// TDlgTileMapEngineSettings ("Tile Mapping Settings"): turns a project into a
// tile-map project (tile size, mirroring, the colour of tile 0), or changes
// the mirroring and tile-0 colour of a tile-map project. The conversion
// itself is a plain function, so it can run and be checked without the dialog.

#include <cstdint>
#include <functional>

#include "base/geometry_types.h"
#include "ui/common/base_dialog.h"

class QCheckBox;
class QLabel;
class QSpinBox;
class QToolButton;
class TProject;

// The smallest canvas of whole tiles that holds the canvas.
TPoint TileAlignedCanvasSize(const TPoint& canvas, const TPoint& tile);

struct TTileMapConversion
{
    int32_t tileWidth = 16;
    int32_t tileHeight = 16;
    bool mirrorX = false;
    bool mirrorY = false;
    int32_t tile0Color = 0;
};

// Grows the canvas (content at the top left) as one undo step; false when it could not.
using TCanvasResizer = std::function<bool(TProject& project, int32_t width, int32_t height)>;
bool ResizeCanvasTopLeft(TProject& project, int32_t width, int32_t height);

// Grows the canvas to whole tiles, turns it into maps and tiles and clears the
// history. When the canvas cannot grow the error is shown and nothing is
// converted (false).
bool TurnProjectIntoTileMaps(TProject& project, const TTileMapConversion& conversion,
                             const TCanvasResizer& resizeCanvas = ResizeCanvasTopLeft);
// The tile-0 colour a project starts with in the dialog.
int32_t InitialTile0Color(const TProject& project);

class TDlgTileMapEngineSettings : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgTileMapEngineSettings(QWidget* parent = nullptr);

    // Set by the opener before showing; not owned.
    TProject* project = nullptr;
    // How the canvas grows; tests replace it.
    TCanvasResizer resizeCanvas = ResizeCanvasTopLeft;

    QSpinBox* spinTileWidth = nullptr;
    QSpinBox* spinTileHeight = nullptr;
    QCheckBox* CheckBoxMirrorX = nullptr;
    QCheckBox* CheckBoxMirrorY = nullptr;
    QToolButton* ShapeTransparentColor = nullptr;
    QLabel* labelTransparentColorIndex = nullptr;
    QLabel* imageWarning = nullptr;

    int32_t tile0Color() const { return FTile0Color; }
    void setTile0Color(int32_t index);
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showSwatch();
    void pickColor();
    bool applyToTileMapProject();

    int32_t FTile0Color = 0;
};
