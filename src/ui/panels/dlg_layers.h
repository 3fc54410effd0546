#pragma once

// TDlgLayers: the layers tool window. It shows the layer tree of the current
// project (TFrameLayerList), the blend mode and opacity of the selected
// layers, the project-wide state buttons (alpha plane, stencil, spare frame,
// global palette), a transparent colour for all layers, the canvas
// background mode and a warning page. Changes go through the layer commands
// and the undo history; changes made elsewhere arrive through the event bus.

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

#include "ui/common/tooling_form.h"
#include "ui/panels/frame_layer_list.h"
#include "ui/panels/layer_opacity_edit.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolButton;
class TAppEventHandler;
class TProject;
class TProjectLayer;

// The dialogs the window opens; the program fills them at start-up.
struct TLayersWindowDialogs
{
    TLayerRowDialog editLayerSettings;
    TLayerRowDialog editLayerEffects;
    std::function<void(TProject& project)> lightTableSettings;
};

class TDlgLayers : public TToolingForm
{
    Q_OBJECT

public:
    static constexpr int OpacityRecordDelayMs = 1000;
    static constexpr int UpdateDelayMs = 100;

    explicit TDlgLayers(QWidget* parent = TBaseForm::mainForm());
    ~TDlgLayers() override;

    void setDialogs(TLayersWindowDialogs dialogs);
    const TLayersWindowDialogs& dialogs() const { return FDialogs; }

    // Binds the window to a project (or none). An opacity edit still open
    // on the previous project is recorded there first.
    void loadDataFromProject(TProject* project, bool focusActiveLayer);
    TProject* project() const { return FProject; }
    void updateShortcuts();
    // Scrolls the list by 20 pixels: down for a delta of 0 or less, else up.
    void processMouseWheel(int wheelDelta);
    // Ends an open opacity edit with its undo step (the timer does it 1 s
    // after the last change).
    void finalizeOpacityChange();
    void updateWarnings();
    void updateStateButtons();
    TFrameLayerList* layerList() const { return FFrameLayerList; }
    // The keys of the window's own commands (shortcut table values).
    QList<uint16_t> windowKeys() const;
    // Called whenever the window becomes the active tool window.
    std::function<void()> onFormActivate;
    // The arrangement's height, kept unless it is too low to show the
    // window's rows: then the height that shows two.
    int32_t getPreferredHeight(int32_t precalculated) override;
    // The item that shows the window in the View menu; checked while shown.
    void setMenuItem(QAction* item) { FMenuItem = item; }

    QTabWidget* pageControl = nullptr;
    QWidget* tabSheetLayers = nullptr;
    QWidget* tabSheetBackgroundSettings = nullptr;
    QWidget* tabSheetWarning = nullptr;
    QComboBox* comboBoxBlendMode = nullptr;
    QSpinBox* spinEditOpacity = nullptr;
    QToolButton* btnLayerTransparency = nullptr;
    QToolButton* btnAlphaPlane = nullptr;
    QToolButton* btnStencil = nullptr;
    QToolButton* btnSpareFrame = nullptr;
    QToolButton* btnGlobalPalette = nullptr;
    QToolButton* BtnAddLayer = nullptr;
    QToolButton* btnAddImageLayer = nullptr;
    QToolButton* btnDeleteLayer = nullptr;
    QToolButton* BtnEdit = nullptr;
    QToolButton* BtnLightTableSettings = nullptr;
    QToolButton* btnColorPlaneVisibility = nullptr;
    QToolButton* btnAlphaPlaneVisibility = nullptr;
    QComboBox* ComboBoxLayerEditSelect = nullptr;
    QRadioButton* RadioButtonBackgroundPattern = nullptr;
    QRadioButton* RadioButtonBackgroundColor = nullptr;
    QRadioButton* RadioButtonBackgroundColorIndex = nullptr;
    QToolButton* ShapeBackgroundColor = nullptr;
    QToolButton* ShapeBackgroundColorIndex = nullptr;
    QLabel* labelBackgroundColor = nullptr;
    QLabel* labelBackgroundColorIndex = nullptr;
    QLabel* labelWarnings = nullptr;
    QPushButton* BtnLoadProjects = nullptr;
    QTimer* UpdateTimer = nullptr;
    QTimer* timerFinalizeOpacityChange = nullptr;
    QMenu* popupMenuLayerEntries = nullptr;
    QMenu* popupMenuNewLayer = nullptr;

    // The actions by object name ("actionDeleteLayer", ...).
    QAction* action(const QString& name) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void formActivate() override;

private:
    void createLayersPage();
    void createBackgroundPage();
    // The background page's controls, made when first needed.
    void ensureBackgroundControls();
    void createWarningPage();
    void createActions();
    QAction* addAction(const char* name, const QString& caption, std::function<void(TProject&)> command);
    void fillBlendModeList();
    void setActionsEnabled(bool enabled);
    void installEventHandler();

    void redrawListAndWarnings();
    void showLayerOpacity(const TProjectLayer* layer);
    void showLayerBlendMode(const TProjectLayer* layer);
    void updatePlaneControls();
    void showBackgroundColorIndex();
    void showBackgroundColor();
    void layerSettingsChanged(TProjectLayer* layer);
    void selectedLayerChanged(TProjectLayer* layer);
    void updateTypeActions();
    void startUpdateTimer();

    void blendModeChosen(int index);
    void opacityEntered();
    void opacityChanged(int value);
    void layerTransparencyClicked();
    void alphaPlaneClicked();
    void stencilClicked();
    void spareFrameClicked();
    void globalPaletteClicked();
    void planeVisibilityClicked(bool colorPlane);
    void planeEditModeChosen(int index);
    void backgroundModeChosen(int mode, bool byClick);
    void backgroundColorClicked();
    void backgroundColorIndexClicked();
    void mergeDown(TProject& project);
    void turnInto(TProject& project, bool animation);
    void editEffectSettings(TProject& project);
    void flattenEffects(TProject& project);

    TProject* FProject = nullptr;
    TFrameLayerList* FFrameLayerList = nullptr;
    TLayerOpacityEdit FOpacityEdit;
    TLayersWindowDialogs FDialogs;
    TAppEventHandler* FEventHandler = nullptr;
    QAction* FMenuItem = nullptr;
    QList<QAction*> FActions;
};
