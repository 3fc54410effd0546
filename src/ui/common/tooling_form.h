#pragma once

#include "ui/common/base_window.h"
#include "ui/common/window_arranger.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include <cstdint>

class QFontMetrics;
class QLabel;
class QMenu;
class QMouseEvent;
class QToolButton;
class TRegIniFile;

// The colours of the tool-window title bars and borders; the style step of
// start-up hands them over, the light style's are the default.
struct TToolingFormColors
{
    QColor activeTitleBar{0, 134, 192};
    QColor activeTitleText{255, 255, 255};
    QColor inactiveTitleBar{56, 56, 128};
    QColor inactiveTitleText{255, 255, 255};
};

// The window's name in its caption: the text before the last " - " (the
// detail), or all of it.
QString CaptionName(const QString& caption);
// The caption as it fits `width` pixels: whole; else its name; else the
// name cut with an ellipsis.
QString FittedCaption(const QString& caption, const QFontMetrics& metrics, int32_t width);

// The base of every tool window: a frameless tool window of the main window
// with a title bar of its own (pin, options and close buttons) and a 2-pixel
// border in the title-bar colour. It is sized by its edges (6 pixels reach,
// when sizeable) and moved by its title bar, both through the window
// system's own move and size loops where the platform offers them; where it
// does not, the window follows the pointer itself and snaps to other windows.
//
// Pinned tool windows are raised above the other tool windows whenever one
// of those comes forward; they never stay above other programs. At most one
// tool window shows the active colours. Every tool window is in ToolingForms
// from construction to destruction.
//
// Subclasses put their content into contentArea(), then call
// setInitialBorderStyle(bsSizeable), setExtraFunctions where they have a
// menu, setAllowOnTopPin(true), loadPinState() and updatePinButton(), and
// last FormCreate() (translation).
class TToolingForm : public TBaseWindow, public IArrangeableWindow
{
    Q_OBJECT

public:
    // Floats beside the main window (TBaseForm::mainForm()) when there is one.
    explicit TToolingForm(QWidget* parent = TBaseForm::mainForm());
    ~TToolingForm() override;

    // The border a window stands for; only the sizeable ones are sized by their edges.
    enum TBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

    static constexpr int32_t TitleBarHeight = 18;
    static constexpr int32_t BorderWidth = 2;
    static constexpr int32_t MinimumFormHeight = 30;

    static void setColors(const TToolingFormColors& colors);
    static const TToolingFormColors& colors();

    // Below the title bar, inside the border.
    QWidget* contentArea() const { return FContentArea; }

    // The title bar shows the caption as far as it fits (FittedCaption);
    // caption() is the whole text.
    void setCaption(const QString& text);
    QString caption() const;
    // The window width that shows `text` whole in the title bar beside its buttons.
    int32_t widthForCaption(const QString& text) const;
    void setCaptionHint(const QString& text);
    // The options button shows exactly while a menu is attached; the menu is not owned.
    void setExtraFunctions(QMenu* menu);
    void allowPin(bool allow) { setAllowOnTopPin(allow); }
    void setAllowOnTopPin(bool allow);
    void updatePinButton();

    bool pinnedWindow() const { return FPinnedWindow; }
    void setPinnedWindow(bool pinned);
    // The pinned state of this window class in the "Dialogs" settings.
    void loadPinState();
    void savePinState() const;

    TBorderStyle initialBorderStyle() const { return FInitialBorderStyle; }
    void setInitialBorderStyle(TBorderStyle style) { FInitialBorderStyle = style; }
    // Whether the edges size the window.
    bool sizeableByEdges() const { return FInitialBorderStyle == bsSizeable || FInitialBorderStyle == bsSizeToolWin; }

    int32_t getHeaderHeight() const;
    int32_t getClientHeight() const;
    void setClientHeight(int32_t height);
    int32_t getClientWidth() const;
    void setClientWidth(int32_t width);

    void updateBorder();
    // Brings the other pinned tool windows above this one.
    void topOtherPinnedWindows();
    bool embedded() const { return FEmbedded; }
    void setEmbedding(bool embedded);
    void updateEmbedding();
    virtual QWidget* getEmbedParent() const;

    // Shows this as the active tool window; the others show inactive.
    void activate();
    bool isActiveToolWindow() const { return FActive; }
    // Focuses the window without letting it cover pinned tool windows.
    void focusWindow();

    // IArrangeableWindow; tool windows with a height of their own override getPreferredHeight.
    TRectangle windowBounds() const override;
    void setWindowBounds(const TRectangle& bounds) override;
    bool isShownWindow() const override;
    bool isPinnedWindow() const override { return FPinnedWindow; }
    int32_t minimumWindowWidth() const override;
    int32_t getPreferredHeight(int32_t precalculated) override;
    TBaseForm* snapForm() override { return this; }

    // The title-bar controls, for subclasses and tests.
    QWidget* titleBar() const { return FPanelTitleBar; }
    QLabel* captionLabel() const { return FLabelTitleBarCaption; }
    QToolButton* pinButton() const { return FBtnPinWindow; }
    QToolButton* optionsButton() const { return FBtnWindowOptions; }
    QToolButton* closeButton() const { return FBtnCloseWindow; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    virtual void formActivate();
    virtual void formDeactivate();

private:
    friend class TToolWindowMouseFilter;

    enum class TDrag : uint8_t { None, Move, Size };

    // Shows the active colours without asking the window system to activate.
    void showActive();
    // Controls shown later can raise the window's minimum size and widen it
    // past the screen's edge: a window that was whole on the screen stays whole.
    void keepWholeWhenGrownByContent(const QSize& oldSize);
    void createTitleBar();
    bool isTitleBarPart(const QObject* object) const;
    bool isCaptionPart(const QObject* object) const;
    void showCaption(const QString& text);
    void fitCaption();
    // The pointer events of the window and everything in it; true when taken.
    bool handleMouse(QWidget* receiver, QMouseEvent* event);
    void beginDrag(TDrag kind, Qt::Edges edges, const QPoint& globalCursor);
    void followDrag(const QPoint& globalCursor);
    void endDrag();
    void showEdgeCursor(Qt::Edges edges);
    // The pointer entered a part of the window that reports no hover moves.
    void pointerEntered(const QWidget* receiver);
    bool reportsHoverMoves(const QWidget* widget) const;

    QWidget* FPanelTitleBar = nullptr;
    QWidget* FPanelPinIcon = nullptr;
    QToolButton* FBtnPinWindow = nullptr;
    QWidget* FPanelTitleBarCaption = nullptr;
    QLabel* FLabelTitleBarCaption = nullptr;
    QString FCaptionText;
    QWidget* FPanelTitlebarButtons = nullptr;
    QToolButton* FBtnWindowOptions = nullptr;
    QToolButton* FBtnCloseWindow = nullptr;
    QWidget* FContentArea = nullptr;
    QPointer<QMenu> FExtraFunctions;

    bool FPinnedWindow = false;
    bool FEmbedded = false;
    bool FActive = false;
    TBorderStyle FInitialBorderStyle = bsNone;
    QPoint FLastHeaderMouseDown;
    bool FHeaderSelected = false;
    bool FDragging = false;

    // A drag this window follows itself, where the system offers no move or size loop.
    TDrag FDrag = TDrag::None;
    Qt::Edges FDragEdges;
    QPoint FDragStartCursor;
    TRectangle FDragStartArea;
    Qt::Edges FEdgeCursor;
};

// Every tool window, in creation order; the list does not own them.
const QList<TToolingForm*>& ToolingForms();

// The tool window last activated while pinned; null once it is gone.
TToolingForm* LastPinnedToolingForm();
// The first tool window showing active, else the main window.
QWidget* GetActiveToolingForm();
// The last pinned tool window still exists, is a tool window, shown and enabled.
bool IsLastPinnedToolWindowUsable();
// Focuses that window when usable; the main window calls it after a modal
// dialog and when the program is activated.
void RefocusLastPinnedToolWindow();

// The pinned state stored in a section of the "Dialogs" settings: a value
// "formStyle" left by earlier versions wins (3 pins) and is removed; without
// it "pinnedWindow", defaulting to current.
bool ReadToolWindowPinState(TRegIniFile& dialogs, const QString& section, bool current);
