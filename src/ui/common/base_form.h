#pragma once

#include "base/rectangle.h"
#include "base/types.h"

#include <QMargins>
#include <QPoint>
#include <QTimer>

#include <cstdint>

class QEvent;
class QKeyEvent;
class QWidget;

// The base of the windows the editor shows: the main window, tool windows and
// dialogs. It adds translated texts, Escape closing a modal window with
// Cancel, remembered placement and input values, edges that snap to other
// windows, nested redraw suspension, full transparency and a close
// notification.
//
// It is a mix-in over the Qt widget of the window, not a widget itself: the
// window classes (TBaseDialog, TBaseMainWindow, TBaseWindow) derive from
// their Qt class first and from this second, and hand it their events.
//
// Window managers move and resize top-level windows themselves, so the moving
// and sizing steps are fed in by whoever tracks the drag (enterSizeMove,
// moving, sizing, exitSizeMove); the snapping geometry is the same either way.
class TBaseForm
{
public:
    enum TFormSide : uint8_t { fsTop, fsLeft, fsBottom, fsRight };
    using TFormSides = uint8_t; // one bit per side: 1 << TFormSide
    static constexpr TFormSides AllSides = 0x0F;
    static constexpr TFormSides sideBit(TFormSide side) { return static_cast<TFormSides>(1u << side); }

    explicit TBaseForm(QWidget& window);
    virtual ~TBaseForm();
    TBaseForm(const TBaseForm&) = delete;
    TBaseForm& operator=(const TBaseForm&) = delete;

    // The widget this form is.
    QWidget& formWidget() const { return FWindow; }

    // The window that dialogs centre on and that never is moved back on screen.
    static void setMainForm(QWidget* mainForm);
    static QWidget* mainForm();

    virtual void loadFromRegistry(const QString& classifier);
    virtual void storeToRegistry(const QString& classifier);
    virtual void loadPosition();
    virtual TPoint getDefaultPosition() const;
    virtual TPoint getDefaultSize() const;
    // The one-pixel strip just outside a side; empty while hidden.
    virtual TRectangle getSnapToArea(TFormSide formSide) const;

    void savePosition();
    // Keeps a strip of the window on the screens, where the user can take hold of it.
    void ensureScreenRange();
    // Puts the whole window inside the available area of its screen, made
    // smaller where it does not fit; the main window too.
    void fitIntoAvailableArea();
    void beginUpdate();
    void endUpdate();
    void forceRealignment();
    bool mouseOverWindow() const;
    void setFullyTransparent(bool flag);
    bool isFullyTransparent() const { return FFullyTransparent; }

    // Left, top, outer width and height.
    TRectangle getPosition() const;
    // An empty rectangle is ignored.
    void setPosition(const TRectangle& position);
    // How often the window was placed on purpose: by setPosition, an
    // arrangement or the user moving or sizing it. Whoever keeps a window
    // somewhere until it is placed otherwise compares this count rather than
    // geometries, which a busy window manager reports late or adjusted.
    int32_t placementCount() const { return FPlacementCount; }
    void notePlacement() { ++FPlacementCount; }
    // The frame around the window in its normal state. Window managers may
    // draw another one around a maximised window (openbox drops the borders),
    // so while the window is maximised or minimised this is the frame its
    // last placement allowed for.
    QMargins normalFrameMargins() const;

    TRectangle getSnapPosOnMove(const TRectangle& initialArea, TFormSides sideLimit) const;
    TRectangle getSnapPosOnMove(const TRectangle& initialArea, const TBaseForm* targetForm,
                                TFormSides sideLimit) const;
    TRectangle getSnapPosOnSizing(const TRectangle& initialArea, TFormSides sizingEdges) const;
    TRectangle getSnapPosOnSizing(const TRectangle& initialArea, const TBaseForm* targetForm,
                                  TFormSides sizingEdges) const;

    void adjustClientHeight();

    // The steps of a move or resize by the user; cursor positions in screen coordinates.
    void enterSizeMove(const QPoint& cursor);
    // Replaces the proposed outer rectangle by the snapped one.
    void moving(const QPoint& cursor, TRectangle& proposed);
    void sizing(const QPoint& cursor, TFormSides draggedEdges, TRectangle& proposed);
    void exitSizeMove();

    // Closes the window as the automatic-close request does, marking it so.
    void closeAutomatically();
    // Posts that request to the window.
    static void postAutomaticClose(TBaseForm* form);
    bool lastCloseWasAutomatic() const { return FLastCloseWasAutomatic; }

    const TWindowCloseEvent& closeEventHandler() const { return FCloseEventHandler; }
    void setCloseEventHandler(TWindowCloseEvent handler) { FCloseEventHandler = std::move(handler); }
    bool snapTarget() const { return FSnapTarget; }
    void setSnapTarget(bool value) { FSnapTarget = value; }
    bool allowSnapping() const { return FAllowSnapping; }
    void setAllowSnapping(bool value) { FAllowSnapping = value; }
    int32_t lockRefreshCount() const { return FLockRefreshCount; }

protected:
    // Derived windows call this at the end of their constructor, once their
    // controls exist: translates the window.
    void FormCreate();
    // Calls the close handler; the window classes call it whenever the window closes.
    void FormClose();
    void FormKeyUp(QKeyEvent* event);

    // The window classes offer every event here first; true when it was
    // handled (Escape, the automatic-close request).
    bool handleFormEvent(QEvent* event);
    // Escape released in a modal window: a dialog ends with Cancel, any other
    // window closes.
    virtual void closeWithCancel();

private:
    bool isResizable() const;
    // The window manager's frame around the window, also before it is first shown.
    QMargins frameMargins() const;
    // The frame Qt knows of: none before the window manager has framed the window.
    QMargins knownFrameMargins() const;

    QWidget& FWindow;
    QTimer ResizeRedrawTimer;
    QMargins FPlacedFrameMargins;
    bool FLastCloseWasAutomatic = false;
    TWindowCloseEvent FCloseEventHandler;
    int32_t FLockRefreshCount = 0;
    bool FFullyTransparent = false;
    TRectangle FSizeMoveStartArea;
    QPoint FCursorPosOnMoveStart;
    bool FSnapTarget = false;
    bool FAllowSnapping = false;
    int32_t FPlacementCount = 0;
};
