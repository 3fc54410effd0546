#pragma once

#include "core/app_event_queue.h"
#include "ui/common/tooling_form.h"

#include <functional>

class QAction;
class QMenu;
class TDrawingAreaFrame;
class TFrameHomeScreen;
class TProject;

// Announces a change of the current project's indicator layer (the overlay
// of the colour-constraint error detection); a newer one replaces a waiting one.
class TIndicatorLayerEvent : public TAppEvent
{
public:
    using TAppEvent::TAppEvent;
    bool canDismiss(const TAppEvent& other) const override;
};

// The tool window the user draws in: it hosts the work view ("workWindow")
// of the current project and, while no project is current, the home screen.
// Its options menu switches view options stored in the presets; its close
// button closes the current project (or leaves the home screen) and never
// closes the window itself.
class TmagnifyWindow : public TToolingForm
{
    Q_OBJECT

public:
    explicit TmagnifyWindow(QWidget* parent = TBaseForm::mainForm());
    ~TmagnifyWindow() override;

    TDrawingAreaFrame* drawingAreaFrame() const { return FDrawingAreaFrame; }
    TFrameHomeScreen* homeScreen() const { return FHomeScreenFrame; }
    QMenu* extraMenu() const { return FPopupMenuExtra; }
    // The options menu's item of this object name ("miShowGrid", ...).
    QAction* option(const QString& objectName) const;
    bool homeScreenShown() const;

    // The project's canvas, or the home screen for none; the main window
    // calls it whenever the current project changes.
    void applyProjectSettings(TProject* project);
    // See-through (half opaque) while the setting is on and a project is current.
    void updateTransparency();
    // The two items' keys from the user's shortcut table.
    void updateShortcuts();
    void updateIndicatorLayer();
    // The caption for a project event: changes only for the current project.
    void applyCaptionOf(TProject* project);

    // The close button: closes this project (null while none is current).
    std::function<void(TProject*)> onCloseProject;
    // "Transparent" changed the setting: the main window updates every canvas window.
    std::function<void()> onCanvasTransparencyChanged;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void formActivate() override;
    void formDeactivate() override;

private:
    void createExtraMenu();
    QAction* addOption(const char* name, const QString& caption, const QString& hint, bool* setting);
    void updateCaption(TProject* project);

    TDrawingAreaFrame* FDrawingAreaFrame = nullptr;
    TFrameHomeScreen* FHomeScreenFrame = nullptr;
    QMenu* FPopupMenuExtra = nullptr;
    QAction* FActionAutoScroll = nullptr;
    QAction* FActionShowAnimationPlayback = nullptr;
    QAction* FActionMakeFullyTransparent = nullptr;
    TAppEventHandler* FEventHandler = nullptr;
};

// Whether the project plays its animation now.
bool IsProjectPlaying(const TProject* project);
