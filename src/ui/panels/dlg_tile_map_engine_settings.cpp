/*
 * Turns a plain project into a tile-map project, or changes the mirroring and the tile-0 colour of
 * one that already is. showEvent fills the controls from the project, FTile0Color holds the chosen
 * index while the dialog is open, and accept reads everything back. From there a tile-map project
 * goes through applyToTileMapProject, which writes into its engine, and a plain one through
 * TurnProjectIntoTileMaps, which grows the canvas, converts and clears the history in that order.
 * The opener has to set project first: without it accept just rejects.
 */
#include "ui/panels/dlg_tile_map_engine_settings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <vector>

#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "core/app_event_queue.h"
#include "model/history/operation_history.h"
#include "model/image/frame.h"
#include "model/image/plane_types.h"
#include "model/imaging/scaling.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile_map_engine.h"
#include "projectio/project_manager.h"
#include "projectio/project_preset.h"
#include "tools/framework/processing_util.h"
#include "ui/common/dialog_presenters.h"
#include "ui/dialogs/dlg_basic_color_palette.h"

namespace {

// Queues the update instead of processing it on the spot, so callers can post in the middle of a
// longer change. Without an application queue nothing is sent.
void PostUpdate(TUiUpdateElementsSet elements)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->enqueue(std::make_unique<TUiUpdateEvent>(elements));
}

// Layers without frames are left out, so callers may ask the result for frames. The order is the
// one getLayers delivers, which decides which layer FirstColorFrame falls back to.
std::vector<TProjectLayer*> LayersWithFrames(const TProject& project)
{
    std::vector<TProjectLayer*> layers;
    for (TProjectLayer* layer : project.layerStack()->getLayers(flsAll, {}, {}))
        if (layer->hasFrames())
            layers.push_back(layer);
    return layers;
}

// Prefers the active layer and falls back to the first layer that has frames. The result is the
// colour plane of frame 1, or null when no layer has frames.
const TFrame* FirstColorFrame(const TProject& project)
{
    const TProjectLayer* layer = project.layerStack()->activeLayer();
    if (layer == nullptr || !layer->hasFrames()) {
        const std::vector<TProjectLayer*> layers = LayersWithFrames(project);
        layer = layers.empty() ? nullptr : layers.front();
    }
    return layer != nullptr ? layer->framePlanes()->getFrame(fctIndexedColor, 1) : nullptr;
}

// The entry nearest to white; of equals the highest.
int32_t WhiteIndex(const TRGBTable8& table)
{
    int32_t best = 255;
    // The largest possible distance is 3 * 255 * 255 = 195075, so the first entry looked at always
    // replaces this start value.
    int32_t bestDistance = INT32_MAX;
    // Runs downwards with a strict comparison, so an equal entry further down does not replace the
    // one found. With pure white at both 0 and 255 the result is 255.
    for (int32_t i = 255; i >= 0; --i) {
        const int32_t r = 255 - table[i].red;
        const int32_t g = 255 - table[i].green;
        const int32_t b = 255 - table[i].blue;
        const int32_t distance = r * r + g * g + b * b;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

} // namespace

TPoint TileAlignedCanvasSize(const TPoint& canvas, const TPoint& tile)
{
    // Integer division after adding step - 1 rounds up: 100 with step 16 gives 115 / 16 = 7 tiles,
    // so 112, while 96 stays 96. A step of zero or less leaves the size alone and avoids a
    // division by zero.
    const auto grow = [](int32_t size, int32_t step) { return step <= 0 ? size : (size + step - 1) / step * step; };
    return {grow(canvas.x, tile.x), grow(canvas.y, tile.y)};
}

bool ResizeCanvasTopLeft(TProject& project, int32_t width, int32_t height)
{
    // The transparent index is -1 when the project has none; the fill colour then becomes index 0.
    return TProcessingUtil::resize(project, width, height, scaling::rsmTopLeft, scaling::smNone, false,
                                   std::max(0, project.transparentColorIndex()), true);
}

// The first source that applies wins: the library's own background colour for a tile-map project,
// then the transparent colour, then with alpha the entry nearest to white, and last the stack's
// background colour. An alpha project without a colour frame also ends at the background colour.
int32_t InitialTile0Color(const TProject& project)
{
    if (project.isTileMappingEnabled())
        if (const TTileMapEngine* engine = TTileMapEngine::of(project))
            return engine->tileLibrary()->getBackgroundColor();
    const int32_t transparent = project.transparentColorIndex();
    if (transparent != -1)
        return transparent;
    if (project.isAlphaEnabled())
        if (const TFrame* frame = FirstColorFrame(project))
            return WhiteIndex(*frame->getRgbTablePtr());
    return project.layerStack()->backgroundColorIndex;
}

// Works on the project in place. The canvas has to be grown before the conversion, and the history
// is cleared after it. True is returned when tile mapping is really enabled at the end.
bool TurnProjectIntoTileMaps(TProject& project, const TTileMapConversion& conversion,
                             const TCanvasResizer& resizeCanvas)
{
    const TPoint canvas{project.getWidth(), project.getHeight()};
    const TPoint aligned = TileAlignedCanvasSize(canvas, {conversion.tileWidth, conversion.tileHeight});
    if (aligned != canvas) {
        // Converting a canvas that did not grow would cut its last tiles off.
        if (!resizeCanvas || !resizeCanvas(project, aligned.x, aligned.y)) {
            // An empty resizer counts as a failed resize. This is the one failure that is reported
            // to the user here.
            ExecuteMessage(GetText(QStringLiteral("STRING_CONST.000D")), mtError, {mbOK});
            return false;
        }
        // Posted when the canvas has really changed size; a canvas that already fits whole tiles
        // skips both the resize and these updates.
        PostUpdate({ueActiveFramePixelDisplay, ueDimensions, ueAnimationSettings, uePixelSelectionChanged,
                    ueColorPalettes, ueProjectAttributes, ueTileLibrary});
    }
    TProjectPreset preset;
    preset.tileWidth = conversion.tileWidth;
    preset.tileHeight = conversion.tileHeight;
    preset.tileMirrorX = conversion.mirrorX;
    preset.tileMirrorY = conversion.mirrorY;
    preset.backgroundColorIndex = conversion.tile0Color;
    TProjectLayerStack& stack = *project.layerStack();
    // Without alpha an opaque layer needs a defined background, so the stack is switched to the
    // palette index mode.
    if (!project.isAlphaEnabled() && stack.hasOpaqueLayer())
        stack.backGroundMode = lbmPaletteIndex;
    // The layers get the tile-0 colour as their transparent colour before the conversion reads
    // them, so that both agree on which index is empty.
    for (TProjectLayer* layer : LayersWithFrames(project))
        layer->setTransparentColor(conversion.tile0Color);
    TProjectManager* manager = ProjectManager();
    if (manager == nullptr)
        return false;
    manager->initTileMapProject(project, preset, true);
    // The engine is looked up after the conversion because a plain project has no tile maps to
    // render before it.
    if (TTileMapEngine* engine = TTileMapEngine::of(project))
        engine->renderMaps(false);
    // The recorded steps belong to the project before the conversion. The undo step of the canvas
    // growth goes with them.
    if (TOperationHistory* history = TOperationHistory::of(project))
        history->clear();
    project.backupActiveFrameData();
    PostUpdate({ueSnapGridSettings});
    return project.isTileMappingEnabled();
}

// --- Dialog ---------------------------------------------------------------------------------------

TDlgTileMapEngineSettings::TDlgTileMapEngineSettings(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgTileMapEngineSettings"));
    setWindowTitle(QStringLiteral("Tile Mapping Settings"));
    auto* layout = new QGridLayout(this);
    // Both size boxes share the range 4 to 256 and start at 16, the same default as in
    // TTileMapConversion. For a plain project these values stand until the user changes them.
    auto spin = [this](const char* name, const QString& hint) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(4, 256);
        box->setValue(16);
        box->setToolTip(hint);
        return box;
    };
    spinTileWidth = spin("spinTileWidth", QStringLiteral("Width of Map Tile"));
    spinTileHeight = spin("spinTileHeight", QStringLiteral("Height of Map Tile"));
    layout->addWidget(new QLabel(QStringLiteral("Tile Width"), this), 0, 0);
    layout->addWidget(spinTileWidth, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Tile Height"), this), 1, 0);
    layout->addWidget(spinTileHeight, 1, 1);

    auto* mirroring = new QGroupBox(QStringLiteral("Tile Mirroring"), this);
    auto* mirrorLayout = new QHBoxLayout(mirroring);
    CheckBoxMirrorX = new QCheckBox(QStringLiteral("Horizontal (X)"), mirroring);
    CheckBoxMirrorX->setObjectName(QStringLiteral("CheckBoxMirrorX"));
    CheckBoxMirrorY = new QCheckBox(QStringLiteral("Vertical (Y)"), mirroring);
    CheckBoxMirrorY->setObjectName(QStringLiteral("CheckBoxMirrorY"));
    mirrorLayout->addWidget(CheckBoxMirrorX);
    mirrorLayout->addWidget(CheckBoxMirrorY);
    layout->addWidget(mirroring, 2, 0, 1, 2);

    auto* fill = new QWidget(this);
    auto* fillLayout = new QHBoxLayout(fill);
    fillLayout->setContentsMargins(0, 0, 0, 0);
    fillLayout->addWidget(new QLabel(QStringLiteral("Tile 0 Fill"), fill));
    ShapeTransparentColor = new QToolButton(fill);
    ShapeTransparentColor->setObjectName(QStringLiteral("ShapeTransparentColor"));
    ShapeTransparentColor->setFixedSize(24, 18);
    ShapeTransparentColor->setToolTip(QStringLiteral(
        "Color that is used for the 0-Tile. If you use simple Transparency then this should be the transparent "
        "Color.\r\nIf you use Alpha Transparency then it should be a Color Index that contains White."));
    fillLayout->addWidget(ShapeTransparentColor);
    labelTransparentColorIndex = new QLabel(fill);
    labelTransparentColorIndex->setObjectName(QStringLiteral("labelTransparentColorIndex"));
    fillLayout->addWidget(labelTransparentColorIndex);
    imageWarning = new QLabel(QStringLiteral("!"), fill);
    imageWarning->setObjectName(QStringLiteral("imageWarning"));
    imageWarning->setToolTip(QStringLiteral(
        "Please use a Color Entry that has always White.\r\nOtherwise Shimmering can appear at Object Edges."));
    // Hidden until showSwatch has a project to judge the colour by.
    imageWarning->hide();
    fillLayout->addWidget(imageWarning);
    fillLayout->addStretch(1);
    layout->addWidget(fill, 3, 0, 1, 2);
    connect(ShapeTransparentColor, &QToolButton::clicked, this, &TDlgTileMapEngineSettings::pickColor);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(
        QStringLiteral("BtnCancel"));
    // QDialog::accept is virtual, so the OK button ends up in the accept of this class, with its
    // questions and the conversion.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 4, 0, 1, 2);
}

// Loads the controls each time the dialog is shown. A tile-0 colour set before showing is replaced
// here by the project's initial one.
void TDlgTileMapEngineSettings::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    if (project == nullptr)
        return;
    const TTileMapEngine* engine = project->isTileMappingEnabled() ? TTileMapEngine::of(*project) : nullptr;
    // The tile size is fixed once the project has tile maps, so the boxes can be edited for a
    // plain project alone. They still show the engine's size.
    spinTileWidth->setEnabled(engine == nullptr);
    spinTileHeight->setEnabled(engine == nullptr);
    if (engine != nullptr) {
        CheckBoxMirrorX->setChecked(engine->isAllowMirrorX());
        CheckBoxMirrorY->setChecked(engine->isAllowMirrorY());
        spinTileWidth->setValue(engine->tileWidth());
        spinTileHeight->setValue(engine->tileHeight());
    }
    setTile0Color(InitialTile0Color(*project));
}

void TDlgTileMapEngineSettings::setTile0Color(int32_t index)
{
    // Keeps the index within the 256 palette entries: -1 becomes 0 and 300 becomes 255. pickColor
    // relies on this when it narrows the value to a byte.
    FTile0Color = std::clamp(index, 0, 255);
    showSwatch();
}

// Brings the number, the swatch and the warning in line with FTile0Color. Call it after every
// change of that field. Without a colour frame the swatch keeps its last colour.
void TDlgTileMapEngineSettings::showSwatch()
{
    labelTransparentColorIndex->setText(QString::number(FTile0Color));
    const TFrame* frame = project != nullptr ? project->getSelectedFramePlane(fctIndexedColor) : nullptr;
    if (frame != nullptr) {
        const TRGBTableEntry entry = frame->getRgbTableEntry(FTile0Color);
        ShapeTransparentColor->setStyleSheet(
            QStringLiteral("background-color: rgb(%1, %2, %3);").arg(entry.red).arg(entry.green).arg(entry.blue));
    }
    // White matters for alpha projects only, so the warning stays hidden for simple transparency.
    imageWarning->setVisible(project != nullptr && project->isAlphaEnabled() &&
                             !project->layerStack()->isColorIndexWhiteOnActiveLayer(FTile0Color));
}

void TDlgTileMapEngineSettings::pickColor()
{
    const TFrame* frame = project != nullptr ? project->getSelectedFramePlane(fctIndexedColor) : nullptr;
    if (frame != nullptr) {
        // The palette popup takes the index as a byte by reference. The field is written back only
        // when the popup reports a choice, so cancelling keeps the old colour.
        auto index = static_cast<uint8_t>(FTile0Color);
        const QPoint below = ShapeTransparentColor->mapToGlobal(QPoint(0, ShapeTransparentColor->height()));
        if (TDlgBasicColorPalette::pickIndex(this, below, *frame->getRgbTablePtr(), index))
            FTile0Color = index;
    }
    showSwatch();
}

// Needs a project with tile mapping enabled, which accept checks first. Returns false when the
// user declines to go on with connected projects not loaded; nothing has been changed by then.
bool TDlgTileMapEngineSettings::applyToTileMapProject()
{
    TTileMapEngine& engine = *TTileMapEngine::of(*project);
    if (!engine.isAllConnectedProjectsLoaded(false) &&
        ExecuteMessage(GetText(QStringLiteral("STRING_CONST.tileMapping.confirm.connectedProjectsNotLoaded")),
                       mtConfirmation, {mbYes, mbNo}) != mrYes)
        return false;
    // Compares with the engine's old settings, so it has to run before they are overwritten below.
    // The message appears when a mirroring that was allowed is switched off, not when one is
    // switched on.
    if ((engine.isAllowMirrorX() && !CheckBoxMirrorX->isChecked()) ||
        (engine.isAllowMirrorY() && !CheckBoxMirrorY->isChecked()))
        ExecuteMessage(GetText(QStringLiteral("STRING_CONST.tileMapping.info.mirrorDisabledRepairNeeded")),
                       mtInformation, {mbOK});
    engine.setMirrorX(CheckBoxMirrorX->isChecked());
    engine.setMirrorY(CheckBoxMirrorY->isChecked());
    engine.tileLibrary()->setBackgroundColor(static_cast<uint8_t>(FTile0Color));
    // The connected projects share the tile library, so with alpha the new colour goes to the
    // layer stacks of all of them.
    if (project->isAlphaEnabled())
        for (TProject* shared : engine.getConnectedProjects())
            shared->layerStack()->setTransparentColor(FTile0Color);
    // Rendered after the mirroring and background colour are set, so the maps show the new values.
    engine.renderMaps(true);
    engine.tileLibrary()->markAmbiguousTiles();
    return true;
}

// Ends in one of three ways. A declined question returns with the dialog still open, so the user
// can change the settings or cancel. A missing project or a failed conversion closes it as
// rejected. Otherwise the connected projects are marked as changed and the dialog is accepted.
void TDlgTileMapEngineSettings::accept()
{
    if (project == nullptr) {
        TBaseDialog::reject();
        return;
    }
    if (project->isTileMappingEnabled()) {
        if (!applyToTileMapProject())
            return;
    } else {
        // The conversion cannot be undone and erases the history.
        if (ExecuteMessage(GetText(QStringLiteral("STRING_CONST.general.warning.functionErasesUndoHistory")),
                           mtWarning, {mbYes, mbNo}) != mrYes)
            return;
        TTileMapConversion conversion;
        conversion.tileWidth = spinTileWidth->value();
        conversion.tileHeight = spinTileHeight->value();
        conversion.mirrorX = CheckBoxMirrorX->isChecked();
        conversion.mirrorY = CheckBoxMirrorY->isChecked();
        conversion.tile0Color = FTile0Color;
        // The resizer comes from the dialog's public field, so a replaced one is used for the
        // conversion too.
        if (!TurnProjectIntoTileMaps(*project, conversion, resizeCanvas)) {
            TBaseDialog::reject();
            return;
        }
    }
    if (TTileMapEngine* engine = TTileMapEngine::of(*project))
        engine->setUnsavedChangesToAllProjects();
    TBaseDialog::accept();
}
