/*
 * Fills the information panels from the current brush, project and tool, and moves the project
 * size to the bottom row that has room for it. Each update method starts from the present state:
 * it hides its panel when extra attributes are off or its subject is missing, and otherwise sets a
 * new text. None of them arranges the rows, so arrangeBottomRows has to run after them, since it
 * decides by the panels' widths and visibility. The text getters read back what the panels show.
 */
#include "canvas/drawing_area_frame.h"

// The information panels in a work view's lower bottom row: brush, bitmap-font
// character, stereo shift, tile under the cursor and the project size.

#include <QHBoxLayout>
#include <QStringList>

#include "canvas/canvas_input.h"
#include "canvas/frame_coordinate_display.h"
#include "canvas/info_panel.h"
#include "canvas/view_information_texts.h"
#include "core/text_table.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/tilemap/tile_map.h"
#include "model/tilemap/tile_map_engine.h"

namespace {

QString VisibleText(const TInfoPanel* panel)
{
    // isHidden rather than isVisible: a panel that is not hidden itself still gives its text while
    // its window is not yet shown.
    return panel->isHidden() ? QString() : panel->text();
}

} // namespace

void TDrawingAreaFrame::updateBrushDetails()
{
    const TBitmapBrush* brush = CurrentBitmapBrush;
    if (!FShowExtraAttributes || !brush) {
        FPanelBrushDetails->hide();
        return;
    }
    int32_t width = brush->width();
    int32_t height = brush->height();
    const TTileGeometry tiles = CurrentTileGeometry();
    // Tile placement counts in whole tiles: a 32 by 16 brush with 16 by 16 tiles shows as 2 by 1,
    // and a remainder is dropped.
    if (tiles.mode == tdmTilePlacement) {
        width /= tiles.tileWidth;
        height /= tiles.tileHeight;
    }
    const TBrushType type = brush->brushType();
    const bool generated = type == BtText || type == BtRectangle || type == BtOval;
    FPanelBrushDetails->showInfoText(BrushDetailsText(width, height, brush->currentFrameIndex(),
                                                      brush->getFrameCount(), generated, brush->isAlphaEnabled()));
}

void TDrawingAreaFrame::updateProjectSizeInfo()
{
    const TProject* current = project();
    if (!FShowExtraAttributes || !current) {
        FPanelProjectSize->hide();
        return;
    }
    const ITileMapEngine* engine = current->tileMapEngine();
    // The checks above zero protect the divisions. A 320 by 200 project with 8 by 8 tiles shows as
    // 40 by 25; if a check fails, the size is given undivided.
    if (current->isTileMappingEnabled() && engine && engine->tileWidth() > 0 && engine->tileHeight() > 0)
        FPanelProjectSize->showInfoText(ProjectSizeText(current->getWidth() / engine->tileWidth(),
                                                        current->getHeight() / engine->tileHeight(),
                                                        current->getFrameCount()));
    else
        FPanelProjectSize->showInfoText(
            ProjectSizeText(current->getWidth(true), current->getHeight(true), current->getFrameCount()));
}

void TDrawingAreaFrame::updateStereoDrawingInfo()
{
    const TProject* current = project();
    if (!FShowExtraAttributes || !current || !current->isStereoDrawingEnabled()) {
        FPanelStereoDrawing->hide();
        return;
    }
    const ICanvasInput* input = CanvasInput();
    const std::vector<int32_t> shifts = input ? input->stereoDrawingShiftValues() : std::vector<int32_t>();
    // A list of shifts is shown only from two values on, such as "2, 4". With one, none or no
    // input, the project's own offset stands in.
    if (shifts.size() < 2) {
        FPanelStereoDrawing->showInfoText(QString::number(current->stereoDrawProcessor()->offsetDelta()));
    } else {
        QStringList texts;
        for (int32_t shift : shifts)
            texts << QString::number(shift);
        FPanelStereoDrawing->showInfoText(texts.join(QStringLiteral(", ")));
    }
}

void TDrawingAreaFrame::updateFontCharacterInfo(const TPoint& projectPos)
{
    const TProject* current = project();
    if (!FShowExtraAttributes || !current || !current->isFontProject()) {
        FPanelFontCharacter->hide();
        return;
    }
    const TFrame* frame = current->getSelectedFramePlane(fctIndexedColor);
    // Without an indexed-colour plane the panel is left as it was, neither hidden nor cleared.
    if (!frame)
        return;
    // Only the column matters for finding the character; a negative code means there is none to
    // show. A code of 65 shows as "A".
    const int32_t code = FontCharacterCode(*frame, projectPos.x);
    if (code < 0)
        FPanelFontCharacter->showInfoText(GetText(QStringLiteral("STRING_CONST.error.label.invalidFontCharDefintion")));
    else
        FPanelFontCharacter->showInfoText(QString(QChar(static_cast<char16_t>(code))));
}

void TDrawingAreaFrame::updateTileInfo(const TPoint& projectPos)
{
    const TProject* current = project();
    // Needs the concrete engine for its tile map; another implementation of the interface gives
    // null here and hides the panel.
    const auto* engine = current ? dynamic_cast<const TTileMapEngine*>(current->tileMapEngine()) : nullptr;
    if (!FShowExtraAttributes || !current || !current->isTileMappingEnabled() || !engine) {
        FPanelTileInfo->hide();
        return;
    }
    // Off the project the panel shows a dash, while a cell without a found tile shows an empty
    // text.
    if (!current->getSizeAsRectangle().isInArea(projectPos)) {
        FPanelTileInfo->showInfoText(QStringLiteral("-"));
    } else {
        const TTileMap* map = engine->getTileMap(QString(), shownFrameIndex());
        if (!map)
            return;
        const TPoint cell = engine->getTilePos(projectPos);
        const TTileReference* tile = map->getTile(cell.x, cell.y);
        FPanelTileInfo->showInfoText(
            tile && tile->isFound()
                ? TileInfoText(tile->tileIndex, tile->orientation.mirrorX, tile->orientation.mirrorY)
                : QString());
    }
}

void TDrawingAreaFrame::arrangeBottomRows()
{
    // The lower row holds the information panels, the zoom controls and the
    // project size; where it cannot hold them whole, the project size moves up
    // to the right end of the coordinate row, which is mostly empty.
    auto* lower = static_cast<QHBoxLayout*>(FPanelBottomLowerHalf->layout());
    // The project size is counted wherever it sits now, so moving it does not alter the sum and it
    // cannot flip back and forth. With zoom controls 200, size 80 and spacing 6 the start is 292;
    // a brush panel of 100 makes it 398.
    int needed = FPanelZooming->minimumSizeHint().width() + FPanelProjectSize->width() + 2 * lower->spacing();
    for (const TInfoPanel* panel : {FPanelBrushDetails, FPanelFontCharacter, FPanelStereoDrawing, FPanelTileInfo})
        if (!panel->isHidden())
            needed += panel->width() + lower->spacing();
    // Strictly greater: 398 still fits a width of 398. Without a coordinate row, or with the size
    // hidden, its place is the lower row.
    const bool moveUp = FCoordinateDisplayFrame && !FPanelProjectSize->isHidden() && needed > FPanelBottom->width();
    if (moveUp == FProjectSizeInUpperRow)
        return;
    FProjectSizeInUpperRow = moveUp;
    auto* upper = static_cast<QHBoxLayout*>(FPanelBottomUpperHalf->layout());
    // Read before the move, because adding the panel to the other half's layout gives it a new
    // parent, which can change its visibility; it is restored at the end.
    const bool shown = !FPanelProjectSize->isHidden();
    (moveUp ? lower : upper)->removeWidget(FPanelProjectSize);
    (moveUp ? upper : lower)->addWidget(FPanelProjectSize);
    FPanelProjectSize->setVisible(shown);
}

int32_t TDrawingAreaFrame::zoomControlsWidth() const
{
    const QMargins margins = FPanelBottomLowerHalf->layout()->contentsMargins();
    // Uses the same minimum width as arrangeBottomRows, plus the row's side margins, which that
    // sum leaves out.
    return FPanelZooming->minimumSizeHint().width() + margins.left() + margins.right();
}

QString TDrawingAreaFrame::brushDetailsText() const
{
    return VisibleText(FPanelBrushDetails);
}

QString TDrawingAreaFrame::projectSizeText() const
{
    return VisibleText(FPanelProjectSize);
}

QString TDrawingAreaFrame::stereoDrawingText() const
{
    return VisibleText(FPanelStereoDrawing);
}

QString TDrawingAreaFrame::fontCharacterText() const
{
    return VisibleText(FPanelFontCharacter);
}

// An empty result does not prove the panel hidden: a cell without a found tile gives one too.
QString TDrawingAreaFrame::tileInfoText() const
{
    return VisibleText(FPanelTileInfo);
}
