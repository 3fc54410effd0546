#pragma once

// The editor's top-level window until the full main window takes its place:
// the work view in the middle and the preview in a dock beside it, both
// registered with the drawing framework. Keys the views leave unhandled reach
// the framework's key handlers.

#include <QMainWindow>
#include <QStringList>

#include <memory>

class TDrawingAreaFrame;
class TProject;

class TStartupWindow : public QMainWindow
{
public:
    TStartupWindow();
    ~TStartupWindow() override;

    TStartupWindow(const TStartupWindow&) = delete;
    TStartupWindow& operator=(const TStartupWindow&) = delete;

    // Makes the project the one being edited and shows it in both views at
    // its stored zoom levels, centred.
    void showProject(TProject& project);

    TDrawingAreaFrame* workView() const { return FWorkView; }
    TDrawingAreaFrame* previewView() const { return FPreviewView; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // The view the cursor enters or the user clicks becomes the one worked in.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDrawingAreaFrame* FWorkView = nullptr;
    TDrawingAreaFrame* FPreviewView = nullptr;
};

// The window with the project named by the first argument that does not begin
// with "-" (a ".tsr" file), or with a new 64 x 64 project when there is none or
// it cannot be opened. The first argument is the program. The window is shown.
std::unique_ptr<TStartupWindow> CreateStartupWindow(const QStringList& arguments = {});
