#pragma once

// TFrameTimeLine: the time-line strip of the main window. A row of numbered
// frame boxes for the current project's frames shows the active frame, the
// frames selected in the time line, key frames and the main key frame, the
// frame being played, the playback range, the frames lifted into a floating
// selection, where the audio track starts and, while dragging, where the
// frames will land.
//
// A click navigates, Shift and Ctrl select; a drag of more than 5 pixels
// with frames selected (or with Alt) moves the selected frames, or copies
// them with Ctrl or the right button, as one undo step. The right button
// opens the frame menu. While the mouse is over the strip and the project
// has more frames than fit, a scroll bar shows at the strip's lower edge.
// The strip follows the active frame when it changes, and when a new width
// changes the number of boxes that fit.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "ui/panels/time_line_layout.h"

class QAction;
class QMenu;
class QScrollBar;
class TAppEventHandler;
class TFrameNumberGlyphs;
class TProject;

class TFrameTimeLine : public QWidget
{
    Q_OBJECT

public:
    explicit TFrameTimeLine(QWidget* parent = nullptr);
    ~TFrameTimeLine() override;

    // After the panel has its place in the window: the scroll bar (a child
    // of the window) and the shortcuts.
    void initialize();
    // The project shown (null: nothing shown); repaints.
    void updateFromProject(TProject* project);
    // Copies the keys of the main window's commands onto the menu's actions.
    void updateShortcuts();

    // Asked to make another frame the active one.
    std::function<void(int32_t frame)> frameChangeRequestedCallback;

    TProject* project() const { return FProject; }
    const QImage& image() const { return FImage; }
    const TTimeLineLayout& layout() const { return FLayout; }
    QScrollBar* scrollBar() const { return FScrollbar; }
    QMenu* popupMenu() const { return FPopupMenu; }
    QAction* action(const QString& objectName) const;
    QSize sizeHint() const override;
    bool isDragging() const { return FDraggingInProgress; }
    int32_t dragTargetFrame() const { return FDraggingTargetFrame; }

    // Redraws the strip into its image.
    void paintTimeLine();

    // The active frame's frame and dashes, the selected frames' colour.
    static QColor activeFrameColor() { return {255, 248, 64}; }
    static QColor activeFrameDashColor() { return {216, 80, 0}; }
    static QColor selectedFrameColor() { return {63, 90, 110}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum TDragMode { dmCopy = 0, dmMove = 1 };

    void createActions();
    void installEventHandler();
    void calculateLayout();
    // After the strip's width changed the number of boxes that fit.
    void fitShownFramesToWidth();
    void keepActiveFrameVisible();
    // The box's fill and number; the border is drawn after every number.
    void drawFrameBox(QPainter& painter, int32_t frame);
    void drawFrameBorder(QPainter& painter, int32_t frame);
    void drawBars(QPainter& painter);
    void drawActiveFrame(QPainter& painter);
    void drawDragTarget(QPainter& painter);
    void requestFrameChange(int32_t frame);
    void scrollWhileDragging(int32_t x);
    void finishDragging();
    void updateCursor();
    void updateHint(const QPoint& position);
    void placeScrollbar();
    void showScrollbar();
    void hideScrollbar();
    void scrollBarChange(int value);
    void popupMenuPopup();

    // The action handlers.
    void selectAllFrames();
    void selectNoFrames();
    void setAsPlaybackLimit();
    void resetPlaybackLimit();
    void reverseFrames();
    void editKeyFrame();
    void editAudio();

    TProject* FProject = nullptr;
    QImage FImage;
    TTimeLineLayout FLayout;
    // The boxes that fitted at the last layout of this project; -1 before it.
    int32_t FBoxesLaidOut = -1;
    QFont FFont;
    std::unique_ptr<TFrameNumberGlyphs> FNumberGlyphs;
    int32_t FFrameNumberTextTop = 0;
    int32_t FFrameNumberBaseline = 0;
    QColor FBackgroundColor;
    QColor FBorderColor;

    int32_t FLatestFrameClicked = -1;
    QPoint FLatestMouseClickPos;
    bool FNavigationDone = false;
    int32_t FActiveFrameBeforeMouseDown = 0;
    bool FDraggingInProgress = false;
    int32_t FDraggingTargetFrame = 0;
    TDragMode FDragMode = dmMove;
    Qt::CursorShape FCursor = Qt::ArrowCursor;

    QWidget* FRootForm = nullptr;
    // A child of the window, which may delete it before the strip.
    QScrollBar* FScrollbar = nullptr;
    QMenu* FPopupMenu = nullptr;
    TAppEventHandler* FEventHandler = nullptr;
};
