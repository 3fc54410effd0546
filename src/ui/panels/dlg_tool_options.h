#pragma once

// The "Tool & Paint Settings" tool window: the settings panel of the active
// tool on the "Tool" tab and five panels of general drawing settings on the
// others. It follows the tool manager's tool events; the tool palette brings
// it forward on a chosen tab the same way. A strip at the top fixes or
// cancels floating pixels.

#include <QPointer>

#include <memory>

#include "base/enumerations.h"
#include "ui/common/tooling_form.h"

class QAction;
class QLabel;
class QPushButton;
class QScrollArea;
class QTabBar;
class TAppEventSubscription;
class TFrameBrushPickup;
class TFrameContinuousPaintSettings;
class TFrameCropSettings;
class TFrameFillSettings;
class TFrameFourPointTransformation;
class TFrameLineSettings;
class TFrameLockGridSettings;
class TFrameMagicWandBrushPickup;
class TFrameMagicWandSelectionSettings;
class TFrameMagnifySettings;
class TFrameMouseControl;
class TFrameMoveLayerSettings;
class TFramePaintModeOptions;
class TFramePenTabletSettings;
class TFramePipette;
class TFramePolygonSelectionSettings;
class TFrameShapeSelectionSettings;
class TFrameSingleDotSpacing;
class TFrameSpraySettings;
class TFrameSymmetrySettings;
class TToolSettingsPanel;

class TDlgToolOptions : public TToolingForm
{
    Q_OBJECT

public:
    enum TTab : int32_t { tabTool, tabPaintMode, tabSnapGrid, tabSymmetry, tabControl, tabPen, TabCount };

    explicit TDlgToolOptions(QWidget* parent = TBaseForm::mainForm());
    ~TDlgToolOptions() override;

    // 150 .. 270.
    int32_t getPreferredHeight(int32_t precalculated) override;
    // The View menu's item, ticked while the window is shown.
    void setMenuItem(QAction* item) { FMenuItem = item; }

    void selectTab(int32_t tabIndex);
    void activeToolChanged(TToolIdentifier toolId);
    void updateFloatingSelectionPanel();

    // The panel in the scroll area now; null before the window was shown.
    QWidget* currentSettingsElement() const { return FCurrentSettingsElement; }
    QWidget* activeToolSettingsElement() const { return FActiveToolSettingsElement; }
    // Every panel, in creation order.
    const QList<TToolSettingsPanel*>& panels() const { return FPanels; }

    QScrollArea* scrollBox = nullptr;
    QWidget* panelNoToolOptionsAvailable = nullptr;
    QTabBar* tabControlOverallEditSwitch = nullptr;
    QWidget* panelFloatingSelection = nullptr;
    QPushButton* btnFixateFloatingSelection = nullptr;
    QPushButton* btnCancelFloatingSelection = nullptr;

    TFrameLockGridSettings* FFrameLockGridSettings = nullptr;
    TFrameSymmetrySettings* FFrameSymmetrySettings = nullptr;
    TFramePaintModeOptions* FFramePaintModeOptions = nullptr;
    TFrameFourPointTransformation* FFrameFourPointTransformation = nullptr;
    TFrameBrushPickup* FFrameBrushPickup = nullptr;
    TFramePipette* FFramePipette = nullptr;
    TFrameContinuousPaintSettings* FFrameContinuousPaintSettings = nullptr;
    TFrameSpraySettings* FFrameSpraySettings = nullptr;
    TFrameSingleDotSpacing* FFrameSingleDotSpacing = nullptr;
    TFrameMagicWandBrushPickup* FFrameMagicWandBrushPickup = nullptr;
    TFrameLineSettings* FFrameLineSettings = nullptr;
    TFrameFillSettings* FFrameFillSettings = nullptr;
    TFrameMouseControl* FFrameMouseControl = nullptr;
    TFramePenTabletSettings* FFramePenTabletSettings = nullptr;
    TFrameShapeSelectionSettings* FFrameShapeSelectionSettings = nullptr;
    TFramePolygonSelectionSettings* FFramePolygonSelectionSettings = nullptr;
    TFrameMagnifySettings* FFrameMagnifySettings = nullptr;
    TFrameMagicWandSelectionSettings* FFrameMagicWandSelectionSettings = nullptr;
    TFrameMoveLayerSettings* FFrameMoveLayerSettings = nullptr;
    TFrameCropSettings* FFrameCropSettings = nullptr;

    void btnFixateFloatingSelectionClick();
    void btnCancelFloatingSelectionClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    template <typename TPanel>
    TPanel* addPanel();
    QWidget* panelForTab(int32_t tabIndex) const;
    void showSettingsElement(int32_t tabIndex);
    void detachSettingsElement();
    void fitSettingsElement();

    QList<TToolSettingsPanel*> FPanels;
    QWidget* FCurrentSettingsElement = nullptr;
    QWidget* FActiveToolSettingsElement = nullptr;
    QPointer<QAction> FMenuItem;
    std::unique_ptr<TAppEventSubscription> FSubscription;
};
