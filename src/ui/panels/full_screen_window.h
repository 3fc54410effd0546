#pragma once

#include "ui/common/base_window.h"

#include <functional>

class TDrawingAreaFrame;
class TProject;

// The borderless maximised window with a second work view
// ("fullScreenWindow"). While it is open its view is the framework's work
// view; closing it hands zoom and centre back to the view of the work window.
class TfullScreenMagnifyWindow : public TBaseWindow
{
    Q_OBJECT

public:
    // workView: the work window's view, which waits while this window is open.
    TfullScreenMagnifyWindow(QWidget* parent, TDrawingAreaFrame* workView);
    ~TfullScreenMagnifyWindow() override;

    TDrawingAreaFrame* drawingAreaFrame() const { return FDrawingAreaFrame; }

    // The view takes the work view's zoom value and centre.
    void applyProjectSettingsAccordingToMagnifyWindow();
    // The view takes the current project's work-view zoom and its centre.
    void applyProjectSettingsFromActiveProject();
    // See-through while the setting is on, with or without a project.
    void updateTransparency();

    // Shown: the main window updates every canvas window's see-through state.
    std::function<void()> onCanvasTransparencyChanged;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void formActivate();
    // Hands the work view its role back; runs once, on close or destruction.
    void handBack();

    TDrawingAreaFrame* FDrawingAreaFrame = nullptr;
    TDrawingAreaFrame* FWorkView = nullptr;
    bool FHandedBack = false;
};

// The open full-screen window; null while none is open.
TfullScreenMagnifyWindow* FullScreenMagnifyWindow();
