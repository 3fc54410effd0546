#pragma once

#include "base/float_point.h"
#include "base/geometry_types.h"
#include "ui/common/tooling_form.h"

#include <QString>
#include <QTimer>

#include <cstdint>

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class TAppEventHandler;
class TDrawingAreaFrame;
class TProject;

// What the preview window's title shows for a project.
struct TPreviewTitle
{
    QString caption;
    QString hint;
    // The playback range is a single frame: the caption shows red.
    bool singleFrameRange = false;
};
TPreviewTitle PreviewTitleOf(const TProject* project);

// The delays the speed buttons give: step is 5 % of the delay, at least 1.
// Faster never goes below 0, slower never beyond the 16 bits a delay holds.
uint16_t FasterFrameDelay(uint16_t delay);
uint16_t SlowerFrameDelay(uint16_t delay);

// Faster: the time line's selected frames take the faster delay of the
// frame shown now; slower: every frame takes its slower delay. Either marks
// the project changed without an undo step.
void AnimateFaster(TProject& project);
void AnimateSlower(TProject& project);

// The preview window: the tool window with the second canvas view
// ("previewWindow"), where playback runs while the user draws in the work
// window. Its title shows the frame position; during playback it may take
// the screen centre, and its two title-bar buttons change the playback speed.
class TAnimationWindow : public TToolingForm
{
    Q_OBJECT

public:
    explicit TAnimationWindow(QWidget* parent = TBaseForm::mainForm());
    ~TAnimationWindow() override;

    TDrawingAreaFrame* drawingAreaFrame() const { return FDrawingAreaFrame; }

    // Called when a playback starts and ends.
    void startPlayBackView();
    void stopPlayBackView();
    void toggleCenterView();
    // The canvas with a project, else the invitation to create one.
    void enableForUse(bool enable);
    void applyProjectSettings(TProject* project);
    void toggle3dDisplayActions(bool enable);
    void updateTitle();
    int32_t getPreferredHeight(int32_t precalculated) override;
    int32_t minimumWindowWidth() const override;

    void fitWindow();
    void fitCanvas();
    void animateFaster();
    void animateSlower();

    bool playBackViewStarted() const { return FPlayBackViewStarted; }
    bool centerViewEnabled() const { return FCenterViewEnabled; }
    // Keeps the view on an even screen row while the 3-D display interleaves
    // lines.
    void correct3dDisplayPosition();

    // Shown or hidden with the window; the main window hands its "Show
    // Animation/Preview Window" item over.
    void setMenuItem(QAction* item) { FMenuItem = item; }

    QToolButton* slowerButton() const { return FBtnSlower; }
    QToolButton* fasterButton() const { return FBtnFaster; }
    QLabel* createProjectLabel() const { return FLabelCreateProject; }
    QMenu* extraMenu() const { return FPopupMenuExtra; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void formActivate() override;
    void formDeactivate() override;

private:
    void createSpeedButtons();
    void createExtraMenu();
    QAction* addOption(const char* name, const QString& caption, const QString& hint, bool* setting, bool rerender);
    void syncOptionChecks();
    // The frame width and height the window adds around its view.
    TPoint frameSize() const;

    TDrawingAreaFrame* FDrawingAreaFrame = nullptr;
    QLabel* FLabelCreateProject = nullptr;
    QToolButton* FBtnSlower = nullptr;
    QToolButton* FBtnFaster = nullptr;
    QMenu* FPopupMenuExtra = nullptr;
    QAction* FMenuItem = nullptr;
    QTimer FStereoDrawing3dDisplayCorrectionTimer;
    TAppEventHandler* FEventHandler = nullptr;

    int32_t FNormalTop = 0;
    int32_t FNormalLeft = 0;
    int32_t FNormalWidth = 0;
    int32_t FNormalHeight = 0;
    bool FNormalVisible = false;
    bool FNormalStayOnTop = false;
    TFloatPoint FNormalCanvasCenter;
    bool FNormalPin = false;
    bool FCenterViewEnabled = false;
    bool FPlayBackViewStarted = false;
};
