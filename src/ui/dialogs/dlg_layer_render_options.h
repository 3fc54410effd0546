#pragma once

// TDlgLayerRenderOptions ("Layer Effect Settings"): edits the effect stack of
// one layer live. The list shows the effects with a check box each; "Add"
// appends one of the chosen type (at most ten), "Remove" drops the selected
// one, dragging reorders them, and the selected effect's panel sits below.
// OK records everything changed while the dialog was open as one layer
// settings step; Cancel, Escape or closing the window put the layer back
// exactly as it was. The window
// opens where it was left.

#include <QPoint>

#include <memory>

#include "ui/common/base_dialog.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;
class TFrameEffectRendererOptions;
class TLayerEffectRenderer;
class TProject;
class TProjectLayer;

class TDlgLayerRenderOptions : public TBaseDialog
{
    Q_OBJECT

public:
    static constexpr int MaxEffects = 10;

    explicit TDlgLayerRenderOptions(QWidget* parent = nullptr);
    ~TDlgLayerRenderOptions() override;

    void initialize(TProject* project, TProjectLayer* layerEntry);

    // The steps behind the controls, also for tests.
    void addEffect();
    void removeSelectedEffect();
    void moveEffect(int fromIndex, int toIndex);
    void selectEntry(int index);
    void accept() override;
    // Keeps the placement for the next time; any end but OK puts the layer back.
    void done(int result) override;

    QListWidget* effectList() const { return FList; }
    QComboBox* typeCombo() const { return FTypes; }
    QPushButton* addButton() const { return FAdd; }
    QPushButton* removeButton() const { return FRemove; }
    QLabel* emptyLabel() const { return FEmptyLabel; }
    TFrameEffectRendererOptions* currentSettingsFrame() const { return FCurrentSettingsFrame; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fillList();
    void restoreStartupSettings();
    void checkStateChanged();
    void updateAllViews();

    TProject* FProject = nullptr;
    TProjectLayer* FLayerEntry = nullptr;
    TFrameEffectRendererOptions* FCurrentSettingsFrame = nullptr;
    std::unique_ptr<TProjectLayer> FLayerCopyFromStartup;
    QPoint FDragStartPoint;
    TLayerEffectRenderer* FSelectedRenderer = nullptr;
    QListWidget* FList = nullptr;
    QComboBox* FTypes = nullptr;
    QPushButton* FAdd = nullptr;
    QPushButton* FRemove = nullptr;
    QGroupBox* FSettingsGroup = nullptr;
    QScrollArea* FSettingsScrollbox = nullptr;
    QLabel* FEmptyLabel = nullptr;
    bool FFilling = false;
};
