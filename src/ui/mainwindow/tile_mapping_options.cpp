/*
 * Shows the tile-mapping modes of the current project's engine and writes the user's changes back
 * to it. The engine holds the truth: a click handler changes it, forwards the edit mode attributes
 * and, where other controls depend on the change, reads everything back through
 * updateTileMappingOptions. That refresh must not set off the handlers again, so it works with
 * signals that programmatic changes don't emit, or with blocked ones. A separate label reports a
 * reverted tile change for a while and opens the details on a click.
 */
#include "ui/mainwindow/tile_mapping_options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "core/ui_services.h"
#include "model/project/project.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_operation_broker.h"
#include "tools/framework/processing_util.h"
#include "ui/common/dialog_util.h"

namespace {

// Sync mode on is drawn bold in this colour.
const QColor SyncModeOnColor(5, 171, 234);

// Does nothing while there is no event queue. The event lives on the stack and ends with this
// block.
void TellTileOptionsChanged(TUiUpdateElementsSet elements)
{
    if (TAppEventQueue* queue = AppEventQueue()) {
        TUiUpdateEvent event(elements);
        queue->process(&event, false);
    }
}

void ShowTileWarning(const QString& text, const QString& regId)
{
    if (TAppEventQueue* queue = AppEventQueue()) {
        TNotificationDisplayEvent event(nkWarning, text, TTileMappingOptions::NotificationCloseTimeMs);
        event.setRegId(regId);
        queue->process(&event, false);
    }
}

// Changes a copy of the widget's own font, so its family and size stay as they are.
void SetTileOptionBold(QWidget* widget, bool bold)
{
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}

// Auto-exclusive buttons of one parent form a group: checking one unchecks the other. The refresh
// relies on this and checks just the button that applies.
QToolButton* TileModeButton(QWidget* parent, const char* name, const char* caption)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromLatin1(caption));
    button->setCheckable(true);
    button->setAutoExclusive(true);
    return button;
}

// The order of the items matters: the handlers cast the chosen index straight to an edit mode of
// the engine, and the refresh casts the mode back to an index.
QComboBox* TileModeBox(QWidget* parent, const char* name, const char* hint, std::initializer_list<const char*> items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(QString::fromLatin1(hint));
    for (const char* item : items)
        box->addItem(QString::fromLatin1(item));
    return box;
}

} // namespace

TTileMappingOptions::TTileMappingOptions(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("panelTileMappingOPtions"));
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(2, 0, 2, 0);
    columns->setSpacing(4);

    auto* modes = new QVBoxLayout;
    modes->setSpacing(1);
    FPlaceTiles = TileModeButton(this, "buttonPlaceTiles", "Pick/place Tiles");
    FModifyTiles = TileModeButton(this, "buttonModifyTiles", "Modify/create Tiles");
    // Gives the pair a defined state until the first refresh reads the engine.
    FModifyTiles->setChecked(true);
    modes->addWidget(FPlaceTiles);
    modes->addWidget(FModifyTiles);
    columns->addLayout(modes);

    auto* switches = new QVBoxLayout;
    switches->setSpacing(1);
    FDuplicateMode = new QCheckBox(QStringLiteral("Create Duplicates"), this);
    FDuplicateMode->setObjectName(QStringLiteral("checkBoxTileMappingDuplicateMode"));
    FSyncMode = new QCheckBox(QStringLiteral("Sync Mode"), this);
    FSyncMode->setObjectName(QStringLiteral("checkBoxTileMappingSyncMode"));
    switches->addWidget(FDuplicateMode);
    switches->addWidget(FSyncMode);
    columns->addLayout(switches);

    auto* boxes = new QVBoxLayout;
    boxes->setSpacing(1);
    FEmptyTileMode = TileModeBox(this, "comboBoxTileMappingModifyEmptyTileMode", "When drawing on empty Area...",
                             {"Allow New Tiles", "Merge new Tiles", "Reuse matching Tiles"});
    FExistingTileMode = TileModeBox(this, "comboBoxTileMappingModifyExistingTileMode", "When drawing on existing Tiles",
                                {"Modify existing Tiles", "Auto place matching Tiles", "Duplicate & Modify Tiles"});
    boxes->addWidget(FEmptyTileMode);
    boxes->addWidget(FExistingTileMode);
    columns->addLayout(boxes);

    FWarning = new QLabel(QStringLiteral("Action aborted"), this);
    FWarning->setObjectName(QStringLiteral("labelTileMapEngineWarning"));
    FWarning->setToolTip(QStringLiteral("Click to see Details."));
    FWarning->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    FWarning->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so its mouse releases are caught in eventFilter.
    FWarning->installEventFilter(this);
    FWarning->hide();
    columns->addWidget(FWarning);

    FWarningHideTimer.setObjectName(QStringLiteral("tileMapEngineWarningHideTimer"));
    FWarningHideTimer.setSingleShot(true);
    FWarningHideTimer.setInterval(WarningHideDelayMs);
    // The timer hides the label without clearing FWarningTextKey.
    QObject::connect(&FWarningHideTimer, &QTimer::timeout, FWarning, &QLabel::hide);

    // The clicked signal comes from the user and not from setChecked, so a refresh runs none of
    // these four handlers.
    QObject::connect(FPlaceTiles, &QToolButton::clicked, this, [this] { placeTilesClicked(); });
    QObject::connect(FModifyTiles, &QToolButton::clicked, this, [this] { modifyTilesClicked(); });
    QObject::connect(FDuplicateMode, &QCheckBox::clicked, this, [this] { duplicateModeClicked(); });
    QObject::connect(FSyncMode, &QCheckBox::clicked, this, [this] { syncModeClicked(); });
    // Unlike clicked, currentIndexChanged is also emitted when code sets the index;
    // updateTileMappingOptions therefore blocks it.
    QObject::connect(FEmptyTileMode, &QComboBox::currentIndexChanged, this,
                     [this](int index) { emptyTileModeChanged(index); });
    QObject::connect(FExistingTileMode, &QComboBox::currentIndexChanged, this,
                     [this](int index) { existingTileModeChanged(index); });
}

// Null without a current project or while its tile mapping is off. The handlers ask anew on every
// call, as the current project can change between them.
TTileMapEngine* TTileMappingOptions::currentEngine()
{
    TProject* project = CurrentProject;
    if (project == nullptr || !project->isTileMappingEnabled())
        return nullptr;
    return TTileMapEngine::of(*project);
}

void TTileMappingOptions::updateTileMappingOptions()
{
    const TTileMapEngine* engine = currentEngine();
    // Without an engine the controls keep what they last showed.
    if (engine == nullptr)
        return;
    SetCheckedWithoutEvent(FDuplicateMode, engine->duplicateModeEnabled());
    SetCheckedWithoutEvent(FSyncMode, engine->syncModeEnabled());
    SetTileOptionBold(FSyncMode, FSyncMode->isChecked());
    // The empty style sheet takes the colour away again when sync mode is off.
    FSyncMode->setStyleSheet(FSyncMode->isChecked() ? QStringLiteral("color: rgb(%1, %2, %3);")
                                                          .arg(SyncModeOnColor.red())
                                                          .arg(SyncModeOnColor.green())
                                                          .arg(SyncModeOnColor.blue())
                                                    : QString());
    // Both blockers last to the end of the method. Without them, setting an index would run the
    // box's handler and write the mode back to the engine in the middle of the refresh.
    const QSignalBlocker emptyBlocker(FEmptyTileMode);
    const QSignalBlocker existingBlocker(FExistingTileMode);
    FEmptyTileMode->setCurrentIndex(static_cast<int>(engine->newTilesEditMode()));
    FExistingTileMode->setCurrentIndex(static_cast<int>(engine->existingTilesEditMode()));
    // Any other update mode leaves the two buttons as they are.
    if (engine->updateMode() == tmumPlaceTiles)
        FPlaceTiles->setChecked(true);
    else if (engine->updateMode() == tmumModifyTiles)
        FModifyTiles->setChecked(true);
    SetTileOptionBold(FPlaceTiles, FPlaceTiles->isChecked());
    SetTileOptionBold(FModifyTiles, FModifyTiles->isChecked());
    // Must follow the button and sync updates above, as it reads their new states. With sync on
    // and Modify checked, both boxes are usable and Create Duplicates is not; with Place checked
    // it is the reverse; with sync off all three are disabled.
    const bool sync = FSyncMode->isChecked();
    FEmptyTileMode->setEnabled(FModifyTiles->isChecked() && sync);
    FExistingTileMode->setEnabled(FModifyTiles->isChecked() && sync);
    FDuplicateMode->setEnabled(FPlaceTiles->isChecked() && sync);
}

void TTileMappingOptions::setUpdateMode(bool placeTiles)
{
    TTileMapEngine* engine = currentEngine();
    if (engine == nullptr)
        return;
    const TTileMapUpdateMode mode = placeTiles ? tmumPlaceTiles : tmumModifyTiles;
    // A click on the button already in force leaves the engine alone, but the refresh and the
    // announcement below still run.
    if (engine->updateMode() != mode) {
        engine->setUpdateMode(mode);
        // Placing tiles starts with duplicates off; the refresh below then clears the check box
        // too.
        if (placeTiles)
            engine->setDuplicateModeEnabled(false);
        engine->forwardEditModeAttributes();
    }
    updateTileMappingOptions();
    TellTileOptionsChanged(TUiUpdateElementsSet{ueTileMappingEditOptions});
}

void TTileMappingOptions::placeTilesClicked()
{
    // Checked before the cancel, so that a click without an engine does not interrupt a running
    // tool.
    if (currentEngine() == nullptr)
        return;
    // Running tools are cancelled while the engine is still in its old update mode.
    TProcessingUtil::cancelAnyTooling(CurrentProject, false, false, false);
    setUpdateMode(true);
}

void TTileMappingOptions::modifyTilesClicked()
{
    setUpdateMode(false);
}

void TTileMappingOptions::duplicateModeClicked()
{
    if (TTileMapEngine* engine = currentEngine()) {
        // Qt has already flipped the box when clicked arrives, so isChecked is the state the user
        // wants.
        engine->setDuplicateModeEnabled(FDuplicateMode->isChecked());
        engine->forwardEditModeAttributes();
    }
}

void TTileMappingOptions::syncModeClicked()
{
    TTileMapEngine* engine = currentEngine();
    // The box already shows the wanted state; when the engine has it too, there is nothing to
    // switch and no warning to show.
    if (engine == nullptr || FSyncMode->isChecked() == engine->syncModeEnabled())
        return;
    TProject& project = *CurrentProject;
    // Only switching off warns; switching on goes ahead silently.
    if (!FSyncMode->isChecked())
        ShowTileWarning(GetText(QStringLiteral("STRING_CONST.tileMapping.warning.syncModeDisabled")),
                        QStringLiteral("tileMapSyncModeDisabled"));
    // The broker makes the switch when there is one; otherwise the engine's flag is set directly.
    if (TTileMapOperationBroker* broker = TileMapOperationBroker())
        broker->enableSyncMode(project, FSyncMode->isChecked());
    else
        engine->setSyncModeEnabled(FSyncMode->isChecked());
    project.backupActiveFrameData();
    engine->forwardEditModeAttributes();
    TellTileOptionsChanged(TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueTileLibrary});
    // Sync mode decides which of the other controls are usable, so they are read again after the
    // switch.
    updateTileMappingOptions();
    RefreshMouseCursor();
}

void TTileMappingOptions::emptyTileModeChanged(int index)
{
    // Qt reports -1 when a box has no current item, which is no edit mode to cast to.
    if (TTileMapEngine* engine = currentEngine(); engine != nullptr && index >= 0) {
        engine->setNewTilesEditMode(static_cast<TNewTilesEditMode>(index));
        engine->forwardEditModeAttributes();
    }
}

void TTileMappingOptions::existingTileModeChanged(int index)
{
    if (TTileMapEngine* engine = currentEngine(); engine != nullptr && index >= 0) {
        engine->setExistingTilesEditMode(static_cast<TExistingTilesEditMode>(index));
        engine->forwardEditModeAttributes();
    }
}

// Keeps the key of the text, which is looked up when the label is clicked. A second warning while
// the label is visible replaces the key and starts the hide delay afresh.
void TTileMappingOptions::showTileChangeRevertedWarning(const QString& textKey)
{
    FWarningTextKey = textKey;
    FWarning->show();
    FWarningHideTimer.start();
}

void TTileMappingOptions::warningLabelClicked()
{
    ShowTileWarning(GetText(FWarningTextKey), QString());
}

// The Place and Modify buttons show the same key in their hints, editModeKey.
void TTileMappingOptions::applyShortcutsToHints(uint16_t editModeKey, uint16_t syncModeKey, uint16_t duplicateModeKey)
{
    FPlaceTiles->setToolTip(
        GetTextWithShortCut(QStringLiteral("STRING_CONST.mainForm.buttonPlaceTiles.hint"), editModeKey));
    FModifyTiles->setToolTip(
        GetTextWithShortCut(QStringLiteral("STRING_CONST.mainForm.buttonModifyTiles.hint"), editModeKey));
    FSyncMode->setToolTip(
        GetTextWithShortCut(QStringLiteral("STRING_CONST.mainForm.checkBoxTileMapEngineSyncMode.hint"), syncModeKey));
    FDuplicateMode->setToolTip(GetTextWithShortCut(
        QStringLiteral("STRING_CONST.mainForm.checkBoxTileMappingDuplicateMode.hint"), duplicateModeKey));
}

bool TTileMappingOptions::eventFilter(QObject* watched, QEvent* event)
{
    // A left release on the label is consumed here; other events of the label go on to it as
    // usual.
    if (watched == FWarning && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        warningLabelClicked();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
