#pragma once

// The tile-mapping options of the upper control panel
// ("panelTileMappingOPtions"), shown for tile-map projects only: the two edit
// modes (pick/place or modify/create tiles), duplicate and sync mode, the
// modes for drawing on empty and on existing tiles, and the red "Action
// aborted" label that a reverted tile change shows for five seconds.

#include <QTimer>
#include <QWidget>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;
class TProject;
class TTileMapEngine;

class TTileMappingOptions : public QWidget
{
public:
    static constexpr int WarningHideDelayMs = 5000;
    static constexpr int NotificationCloseTimeMs = 20000;

    explicit TTileMappingOptions(QWidget* parent = nullptr);

    QToolButton* placeTilesButton() const { return FPlaceTiles; }
    QToolButton* modifyTilesButton() const { return FModifyTiles; }
    QCheckBox* duplicateModeBox() const { return FDuplicateMode; }
    QCheckBox* syncModeBox() const { return FSyncMode; }
    QComboBox* emptyTileModeBox() const { return FEmptyTileMode; }
    QComboBox* existingTileModeBox() const { return FExistingTileMode; }
    QLabel* warningLabel() const { return FWarning; }
    const QTimer& warningHideTimer() const { return FWarningHideTimer; }

    // Shows the engine's modes of the current project; nothing without one.
    void updateTileMappingOptions();
    // The red label for the text key, hidden again after five seconds.
    void showTileChangeRevertedWarning(const QString& textKey);
    const QString& tileChangeRevertedWarningTextKey() const { return FWarningTextKey; }
    // The hints name the keys of their keyboard commands (%1).
    void applyShortcutsToHints(uint16_t editModeKey, uint16_t syncModeKey, uint16_t duplicateModeKey);

    // The controls' handlers (also run by the controls themselves).
    void placeTilesClicked();
    void modifyTilesClicked();
    void duplicateModeClicked();
    void syncModeClicked();
    void emptyTileModeChanged(int index);
    void existingTileModeChanged(int index);
    void warningLabelClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static TTileMapEngine* currentEngine();
    void setUpdateMode(bool placeTiles);

    QToolButton* FPlaceTiles = nullptr;
    QToolButton* FModifyTiles = nullptr;
    QCheckBox* FDuplicateMode = nullptr;
    QCheckBox* FSyncMode = nullptr;
    QComboBox* FEmptyTileMode = nullptr;
    QComboBox* FExistingTileMode = nullptr;
    QLabel* FWarning = nullptr;
    QTimer FWarningHideTimer;
    QString FWarningTextKey;
};
