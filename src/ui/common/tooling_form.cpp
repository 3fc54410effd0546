/*
 * Gives frameless tool windows what a system frame would: a title bar with caption and buttons, a
 * coloured border, edge sizing, moving and activation. An application-wide event filter finds the
 * tool window owning the widget under the pointer and hands it the mouse event before that widget
 * sees it. A press on an edge or the title bar starts a drag, left to the window system if it
 * accepts and otherwise followed here move by move. The windows share one list, one set of colours
 * and the last pinned window; activating one through that list deactivates the others and raises
 * the pinned ones.
 */
#include "ui/common/tooling_form.h"

#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "platform/gui/window_manager_hints.h"
#include "ui/common/screen_fitting.h"
#include "ui/common/tool_window_geometry.h"
#include "ui/common/visual_resources.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Passed again whenever an embedded window is turned back into a top-level one, since reparenting
// replaces the window flags.
constexpr Qt::WindowFlags ToolWindowFlags = Qt::Tool | Qt::FramelessWindowHint;

// Runs of the 16 x 16 multi strip.
constexpr int32_t PinIconRun = 36;
constexpr int32_t OptionsIconRun = 40;
constexpr int32_t CloseIconRun = 44;

constexpr int32_t PinPanelWidth = 20;
constexpr int32_t TitleButtonSize = 16;
constexpr int32_t OptionsButtonRightMargin = 6;
constexpr int32_t CloseButtonRightMargin = 2;
// A form style stored by earlier versions that kept the window on top.
constexpr int32_t StayOnTopFormStyle = 3;

// Holds plain pointers in order of creation. The constructor adds and the destructor removes, so
// code walking the list can use its entries without a null check.
QList<TToolingForm*>& ToolingFormList()
{
    static QList<TToolingForm*> list;
    return list;
}

// The QPointer turns null when the form is destroyed, so users must test it before use.
QPointer<TToolingForm>& LastPinnedRef()
{
    static QPointer<TToolingForm> form;
    return form;
}

TToolingFormColors& ColorsRef()
{
    static TToolingFormColors colors;
    return colors;
}

QString DialogsKey()
{
    return GetRegistryRootKey() + QStringLiteral("\\Dialogs");
}

// Expects at least one edge; an empty set would fall through to the vertical cursor. Left with top
// and right with bottom share one diagonal, the other two corners the opposite one.
Qt::CursorShape EdgeCursorShape(Qt::Edges edges)
{
    const bool horizontal = edges.testAnyFlags(Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges.testAnyFlags(Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical)
        return edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge) ? Qt::SizeFDiagCursor
                                                                                                 : Qt::SizeBDiagCursor;
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

constexpr int32_t CaptionLeftMargin = 4;

// Tells of the widget's resizes.
class TResizeWatch : public QObject
{
public:
    // The watched widget is the parent, so the watch is deleted with it and needs no owner of its
    // own.
    TResizeWatch(QWidget* watched, std::function<void()> resized) : QObject(watched), FResized(std::move(resized))
    {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            FResized();
        return false;
    }

private:
    std::function<void()> FResized;
};

QToolButton* TitleButton(QWidget* parent, const char* name, int32_t height)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(TitleButtonSize, height);
    return button;
}

} // namespace

// Sees the pointer events of every tool window and of everything inside it:
// the edges of a sizeable window lie over its content, as they would on a
// system frame. Installed on the application once the first tool window exists.
class TToolWindowMouseFilter : public QObject
{
public:
    using QObject::QObject;

    static void ensureInstalled()
    {
        static QPointer<TToolWindowMouseFilter> installed;
        // The pointer empties when the application object deletes its child filter, so a later
        // application object gets a new one. Without an application nothing is installed, and the
        // next tool window tries again.
        if (installed || !QCoreApplication::instance())
            return;
        installed = new TToolWindowMouseFilter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(installed);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove
            && type != QEvent::MouseButtonRelease && type != QEvent::Enter)
            return false;
        // An application filter also sees events sent to QWindow and other objects; this test
        // makes the cast below valid.
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        TToolingForm* form = owningForm(widget);
        if (!form)
            return false;
        if (type == QEvent::Enter) {
            // Entering is only observed; the widget still receives the event. For mouse events the
            // form decides whether they are swallowed.
            form->pointerEntered(widget);
            return false;
        }
        return form->handleMouse(widget, static_cast<QMouseEvent*>(event));
    }

private:
    // The tool window the widget belongs to, not looking past another window.
    static TToolingForm* owningForm(QWidget* widget)
    {
        // The form test comes before the window test because a tool window is usually a window
        // itself. A menu or dialog opened from a tool window stops the walk, so its clicks are not
        // taken for the form's.
        for (QWidget* w = widget; w; w = w->parentWidget()) {
            if (auto* form = qobject_cast<TToolingForm*>(w))
                return form;
            if (w->isWindow())
                return nullptr;
        }
        return nullptr;
    }
};

// Tool windows belong to the main window (their transient parent). Window
// managers that read that only when they first take a window on (openbox)
// keep a tool window shown before the main window reached the screen as a
// window of its own - at start-up the work window and the preview appear
// first - and the main window then covers it whenever it comes forward. So
// each time the main window reaches the screen, the tool windows already
// there name it as their owner again.
class TMainWindowArrivalWatch : public QObject
{
public:
    using QObject::QObject;

    static void ensureInstalled()
    {
        static QPointer<TMainWindowArrivalWatch> installed;
        if (installed || !QCoreApplication::instance())
            return;
        installed = new TMainWindowArrivalWatch(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(installed);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Expose || !watched->isWindowType())
            return false;
        auto* window = static_cast<QWindow*>(watched);
        const QWidget* main = TBaseForm::mainForm();
        if (main == nullptr || window != main->windowHandle())
            return false;
        // Expose events repeat while the window is shown; only its arrival counts.
        if (!window->isExposed()) {
            // Forgetting the window here makes its next exposure count as a new arrival.
            FExposedMainWindow = nullptr;
        } else if (FExposedMainWindow != window) {
            FExposedMainWindow = window;
            // Embedded, hidden and not yet created windows are passed over: they have no native
            // window on the screen whose owner could be renewed.
            for (const TToolingForm* form : ToolingFormList())
                if (form->isWindow() && form->isVisible() && form->windowHandle() != nullptr)
                    RenewTransientParentHint(*form->windowHandle());
        }
        return false;
    }

private:
    QPointer<QWindow> FExposedMainWindow;
};

TToolingForm::TToolingForm(QWidget* parent) : TBaseWindow(parent, ToolWindowFlags)
{
    // Registration comes first, so the form is in the shared list before anything else is set up.
    // The title bar must exist before updateBorder at the end, which sets its palette.
    ToolingFormList().append(this);
    TToolWindowMouseFilter::ensureInstalled();
    TMainWindowArrivalWatch::ensureInstalled();

    setAllowSnapping(true);
    setSnapTarget(true);
    setMinimumHeight(MinimumFormHeight);
    // Without tracking, Qt reports moves only while a button is held, and the edge cursor would
    // not follow a hovering pointer. The title bar parts turn it on for the same reason.
    setMouseTracking(true);
    QFont formFont(QStringLiteral("Tahoma"));
    formFont.setPixelSize(11);
    setFont(formFont);

    auto* layout = new QVBoxLayout(this);
    // The margins keep child widgets off the strip that paintEvent fills with the border colour.
    layout->setContentsMargins(BorderWidth, BorderWidth, BorderWidth, BorderWidth);
    layout->setSpacing(0);
    createTitleBar();
    layout->addWidget(FPanelTitleBar);
    FContentArea = new QWidget(this);
    FContentArea->setObjectName(QStringLiteral("contentArea"));
    layout->addWidget(FContentArea, 1);

    updateBorder();
}

TToolingForm::~TToolingForm()
{
    ToolingFormList().removeOne(this);
}

void TToolingForm::createTitleBar()
{
    FPanelTitleBar = new QWidget(this);
    FPanelTitleBar->setObjectName(QStringLiteral("panelTitleBar"));
    FPanelTitleBar->setFixedHeight(TitleBarHeight);
    FPanelTitleBar->setAutoFillBackground(true);
    FPanelTitleBar->setMouseTracking(true);
    auto* bar = new QHBoxLayout(FPanelTitleBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);

    FPanelPinIcon = new QWidget(FPanelTitleBar);
    FPanelPinIcon->setObjectName(QStringLiteral("panelPinIcon"));
    FPanelPinIcon->setFixedWidth(PinPanelWidth);
    FBtnPinWindow = TitleButton(FPanelPinIcon, "btnPinWindow", TitleButtonSize);
    FBtnPinWindow->move(2, 1);
    FBtnPinWindow->setCheckable(true);
    FBtnPinWindow->setToolTip(QStringLiteral("Keep Window on top"));
    // Stays hidden until setAllowOnTopPin shows it; widthForCaption leaves its width out
    // meanwhile.
    FPanelPinIcon->hide();
    bar->addWidget(FPanelPinIcon);

    FPanelTitleBarCaption = new QWidget(FPanelTitleBar);
    FPanelTitleBarCaption->setObjectName(QStringLiteral("panelTitleBarCaption"));
    FPanelTitleBarCaption->setMouseTracking(true);
    auto* captionLayout = new QHBoxLayout(FPanelTitleBarCaption);
    captionLayout->setContentsMargins(CaptionLeftMargin, 1, 0, 0);
    FLabelTitleBarCaption = new QLabel(FPanelTitleBarCaption);
    FLabelTitleBarCaption->setObjectName(QStringLiteral("labelTitleBarCaption"));
    FLabelTitleBarCaption->setTextFormat(Qt::PlainText);
    FLabelTitleBarCaption->setMouseTracking(true);
    QFont captionFont(QStringLiteral("Tahoma"));
    captionFont.setPixelSize(12);
    captionFont.setBold(true);
    FLabelTitleBarCaption->setFont(captionFont);
    // Its text is fitted to the room the title bar leaves it.
    FLabelTitleBarCaption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    captionLayout->addWidget(FLabelTitleBarCaption, 1, Qt::AlignTop);
    // Installed once the label exists, because the callback writes the fitted text into it.
    new TResizeWatch(FPanelTitleBarCaption, [this] { fitCaption(); });
    // Uses showCaption rather than setCaption, so the window title itself stays unset.
    showCaption(QStringLiteral("Tooling"));
    bar->addWidget(FPanelTitleBarCaption, 1);

    FPanelTitlebarButtons = new QWidget(FPanelTitleBar);
    FPanelTitlebarButtons->setObjectName(QStringLiteral("panelTitlebarButtons"));
    auto* buttons = new QHBoxLayout(FPanelTitlebarButtons);
    buttons->setContentsMargins(0, 0, CloseButtonRightMargin, 0);
    buttons->setSpacing(OptionsButtonRightMargin);
    FBtnWindowOptions = TitleButton(FPanelTitlebarButtons, "btnWindowOptions", TitleBarHeight);
    FBtnWindowOptions->setToolTip(QStringLiteral("Options"));
    FBtnWindowOptions->hide();
    FBtnCloseWindow = TitleButton(FPanelTitlebarButtons, "btnCloseWindow", TitleBarHeight);
    buttons->addWidget(FBtnWindowOptions);
    buttons->addWidget(FBtnCloseWindow);
    bar->addWidget(FPanelTitlebarButtons);

    if (const TDlgVisualResources* resources = VisualResources()) {
        const TIconHandler& icons = resources->iconHandlerMulti16x16();
        icons.assignIcon(FBtnPinWindow, PinIconRun);
        icons.assignIcon(FBtnWindowOptions, OptionsIconRun);
        icons.assignIcon(FBtnCloseWindow, CloseIconRun);
    } else {
        // No icon strips (tests, a broken installation): plain marks.
        FBtnPinWindow->setText(QStringLiteral("\u2022"));
        FBtnWindowOptions->setText(QStringLiteral("\u25BE"));
        FBtnCloseWindow->setText(QStringLiteral("\u00D7"));
    }

    // A checkable button flips its own check mark on a click. The last call sets it again from
    // FPinnedWindow, which is the state that counts.
    connect(FBtnPinWindow, &QToolButton::clicked, this, [this] {
        setPinnedWindow(!FPinnedWindow);
        updatePinButton();
    });
    connect(FBtnCloseWindow, &QToolButton::clicked, this, [this] { close(); });
    connect(FBtnWindowOptions, &QToolButton::clicked, this, [this] {
        if (FExtraFunctions)
            FExtraFunctions->popup(FBtnWindowOptions->mapToGlobal(FBtnWindowOptions->rect().bottomLeft()));
    });
}

void TToolingForm::setColors(const TToolingFormColors& colors)
{
    // The colours are shared by all tool windows, so each one refreshes its title bar and border
    // at once.
    ColorsRef() = colors;
    for (TToolingForm* form : ToolingFormList())
        form->updateBorder();
}

const TToolingFormColors& TToolingForm::colors()
{
    return ColorsRef();
}

QString CaptionName(const QString& caption)
{
    // Cuts at the last separator: "Preview - Page - 2" becomes "Preview - Page". A caption that
    // begins with the separator is kept whole, as the cut would leave nothing.
    const qsizetype detail = caption.lastIndexOf(QStringLiteral(" - "));
    return detail > 0 ? caption.left(detail) : caption;
}

QString FittedCaption(const QString& caption, const QFontMetrics& metrics, int32_t width)
{
    // Tries the full caption, then the name without its detail, and shortens the name with an
    // ellipsis only when even that is too wide.
    if (metrics.horizontalAdvance(caption) <= width)
        return caption;
    const QString name = CaptionName(caption);
    if (metrics.horizontalAdvance(name) <= width)
        return name;
    return metrics.elidedText(name, Qt::ElideRight, width);
}

void TToolingForm::setCaption(const QString& text)
{
    // A changed title also reaches showCaption through the WindowTitleChange event. The direct
    // call covers a title equal to the present one, for which Qt sends no event. There is no loop,
    // since showCaption leaves the window title alone.
    setWindowTitle(text);
    showCaption(text);
}

void TToolingForm::showCaption(const QString& text)
{
    FCaptionText = text;
    // The window's layout keeps room for the name; the detail shows where there is room.
    FLabelTitleBarCaption->setMinimumWidth(FLabelTitleBarCaption->fontMetrics().horizontalAdvance(CaptionName(text)));
    fitCaption();
}

QString TToolingForm::caption() const
{
    return FCaptionText;
}

void TToolingForm::fitCaption()
{
    // The panel's width is used rather than the label's; the left margin is the only horizontal
    // space its layout takes away.
    const int32_t room = FPanelTitleBarCaption->width() - CaptionLeftMargin;
    FLabelTitleBarCaption->setText(FittedCaption(FCaptionText, FLabelTitleBarCaption->fontMetrics(), room));
}

int32_t TToolingForm::widthForCaption(const QString& text) const
{
    // Asks isHidden, not isVisible, because before the window is first shown every child is
    // invisible though not explicitly hidden. The sum then works for a window still being
    // prepared.
    const int32_t pin = FPanelPinIcon->isHidden() ? 0 : PinPanelWidth;
    return 2 * BorderWidth + pin + CaptionLeftMargin + FLabelTitleBarCaption->fontMetrics().horizontalAdvance(text)
           + FPanelTitlebarButtons->sizeHint().width();
}

void TToolingForm::setCaptionHint(const QString& text)
{
    FLabelTitleBarCaption->setToolTip(text);
}

void TToolingForm::setExtraFunctions(QMenu* menu)
{
    // A null menu takes the options button away.
    FExtraFunctions = menu;
    FBtnWindowOptions->setVisible(menu != nullptr);
}

void TToolingForm::setAllowOnTopPin(bool allow)
{
    FPanelPinIcon->setVisible(allow);
}

void TToolingForm::updatePinButton()
{
    FBtnPinWindow->setChecked(FPinnedWindow);
}

void TToolingForm::setPinnedWindow(bool pinned)
{
    // Changes only the state and its display: the value is stored when the window closes, and
    // LastPinnedRef is updated on activation.
    if (pinned == FPinnedWindow)
        return;
    FPinnedWindow = pinned;
    updateBorder();
    updatePinButton();
}

bool ReadToolWindowPinState(TRegIniFile& dialogs, const QString& section, bool current)
{
    // -1 stands for a missing value. An old formStyle wins over pinnedWindow: 3 means pinned and
    // any other number unpinned. It is deleted once read, so later reads use pinnedWindow, with
    // current as the default.
    const int32_t formStyle = dialogs.ReadInteger(section, QStringLiteral("formStyle"), -1);
    if (formStyle == -1)
        return dialogs.ReadBool(section, QStringLiteral("pinnedWindow"), current);
    dialogs.DeleteKey(section, QStringLiteral("formStyle"));
    return formStyle == StayOnTopFormStyle;
}

void TToolingForm::loadPinState()
{
    TRegIniFile dialogs(DialogsKey());
    // The meta object yields the derived class's name, so each window class has its own section,
    // and savePinState must build the same name to find it again.
    FPinnedWindow = ReadToolWindowPinState(dialogs, QString::fromLatin1(metaObject()->className()), FPinnedWindow);
}

void TToolingForm::savePinState() const
{
    TRegIniFile dialogs(DialogsKey());
    dialogs.WriteBool(QString::fromLatin1(metaObject()->className()), QStringLiteral("pinnedWindow"), FPinnedWindow);
}

// Counts the top border but not the bottom one, which is why the client height functions handle a
// further BorderWidth.
int32_t TToolingForm::getHeaderHeight() const
{
    return TitleBarHeight + BorderWidth;
}

int32_t TToolingForm::getClientHeight() const
{
    return height() - getHeaderHeight() - BorderWidth;
}

void TToolingForm::setClientHeight(int32_t value)
{
    // The exact inverse of getClientHeight: both borders and the title bar are added back. The
    // resize is still subject to the window's minimum size.
    resize(width(), value + getHeaderHeight() + BorderWidth);
}

int32_t TToolingForm::getClientWidth() const
{
    return width() - 2 * BorderWidth;
}

void TToolingForm::setClientWidth(int32_t value)
{
    resize(value + 2 * BorderWidth, height());
}

// Must run after each change of FActive or of the colours. The palette recolours the title bar,
// while update() schedules the repaint of the border, which paintEvent draws from the same state.
void TToolingForm::updateBorder()
{
    const TToolingFormColors& colors = ColorsRef();
    QPalette bar = FPanelTitleBar->palette();
    bar.setColor(QPalette::Window, FActive ? colors.activeTitleBar : colors.inactiveTitleBar);
    bar.setColor(QPalette::WindowText, FActive ? colors.activeTitleText : colors.inactiveTitleText);
    bar.setColor(QPalette::ButtonText, FActive ? colors.activeTitleText : colors.inactiveTitleText);
    FPanelTitleBar->setPalette(bar);
    update();
}

void TToolingForm::paintEvent(QPaintEvent* event)
{
    // The base class paints first so that the border strips lie on top of its background.
    TBaseWindow::paintEvent(event);
    const QColor color = FActive ? ColorsRef().activeTitleBar : ColorsRef().inactiveTitleBar;
    QPainter painter(this);
    painter.fillRect(0, 0, width(), BorderWidth, color);
    painter.fillRect(0, height() - BorderWidth, width(), BorderWidth, color);
    painter.fillRect(0, 0, BorderWidth, height(), color);
    painter.fillRect(width() - BorderWidth, 0, BorderWidth, height(), color);
}

// A pinned window raises no others, so pinned windows do not push each other about on activation.
// Embedded and modal windows leave the order alone as well.
void TToolingForm::topOtherPinnedWindows()
{
    if (FEmbedded || FPinnedWindow || isModal())
        return;
    // Raised within the program only: pinned windows never cover other programs.
    for (TToolingForm* form : ToolingFormList()) {
        if (form != this && form->FPinnedWindow && form->isWindow() && form->isVisible())
            form->raise();
    }
}

void TToolingForm::setEmbedding(bool embedded)
{
    FEmbedded = embedded;
    updateEmbedding();
}

void TToolingForm::updateEmbedding()
{
    // Read before setParent, which hides the widget; without the show() at the end a visible
    // window would vanish when docked or released.
    const bool wasVisible = isVisible();
    // Compares the wanted state with the actual one, so repeated calls do nothing. Without a
    // usable parent the window stays top-level although FEmbedded is set, and a later call can try
    // again.
    if (FEmbedded && isWindow()) {
        QWidget* embedParent = getEmbedParent();
        if (!embedParent || embedParent == this)
            return;
        setParent(embedParent, Qt::Widget);
    } else if (!FEmbedded && !isWindow()) {
        setParent(TBaseForm::mainForm(), ToolWindowFlags);
    } else {
        return;
    }
    if (wasVisible)
        show();
}

QWidget* TToolingForm::getEmbedParent() const
{
    return TBaseForm::mainForm();
}

void TToolingForm::activate()
{
    if (FActive)
        return;
    // activateWindow only asks the window system and may take effect later, so showActive sets the
    // state at once. When the WindowActivate event arrives, FActive is already true and nothing is
    // repeated.
    if (isWindow() && isVisible())
        activateWindow();
    showActive();
}

void TToolingForm::showActive()
{
    if (FActive)
        return;
    // Others are deactivated before this one is activated, so two title bars do not show as active
    // together. Embedded windows depend on this, as they ignore the window system's deactivation
    // event.
    for (TToolingForm* form : ToolingFormList()) {
        if (form != this && form->FActive)
            form->formDeactivate();
    }
    formActivate();
}

void TToolingForm::formActivate()
{
    // Set before updateBorder, which picks its colours by it.
    FActive = true;
    updateBorder();
    topOtherPinnedWindows();
    if (FPinnedWindow)
        LastPinnedRef() = this;
}

void TToolingForm::formDeactivate()
{
    FActive = false;
    updateBorder();
}

void TToolingForm::focusWindow()
{
    if (isWindow()) {
        raise();
        activateWindow();
    }
    setFocus(Qt::ActiveWindowFocusReason);
    activate();
    // activate() returns early for a window already active, yet raise() may have put it above the
    // pinned ones; this call brings them back to the front.
    topOtherPinnedWindows();
}

TRectangle TToolingForm::windowBounds() const
{
    return getPosition();
}

void TToolingForm::setWindowBounds(const TRectangle& bounds)
{
    notePlacement();
    move(bounds.left, bounds.top);
    // The larger of the wanted size, the minimum and 1 is used, so even a width of 0 with no
    // minimum set gives a window one pixel wide.
    resize(std::max({bounds.width, minimumWidth(), 1}), std::max({bounds.height, minimumHeight(), 1}));
}

bool TToolingForm::isShownWindow() const
{
    return isVisible();
}

int32_t TToolingForm::minimumWindowWidth() const
{
    return minimumWidth();
}

int32_t TToolingForm::getPreferredHeight(int32_t /*precalculated*/)
{
    return -1;
}

bool TToolingForm::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        // An embedded window shares the activation of the window it lives in.
        // The window system has activated this one already: asking again
        // would make two windows hand the activation back and forth.
        if (isWindow())
            showActive();
        break;
    case QEvent::WindowDeactivate:
        if (isWindow() && FActive)
            formDeactivate();
        break;
    // Catches titles set directly through setWindowTitle, so the title bar follows those as well.
    case QEvent::WindowTitleChange:
        showCaption(windowTitle());
        break;
    case QEvent::Leave:
        showEdgeCursor({});
        break;
    case QEvent::Resize:
        keepWholeWhenGrownByContent(static_cast<QResizeEvent*>(event)->oldSize());
        break;
    // A window hidden during a drag may not get the button release, so the drag and the header
    // press are ended here.
    case QEvent::Hide:
        showEdgeCursor({});
        if (FDrag != TDrag::None)
            endDrag();
        FHeaderSelected = false;
        FDragging = false;
        break;
    default:
        break;
    }
    return TBaseWindow::event(event);
}

void TToolingForm::keepWholeWhenGrownByContent(const QSize& oldSize)
{
    if (!isWindow() || !isVisible() || !oldSize.isValid())
        return;
    // Only growth the minimum size forced: placing and sizing the window is left to whoever does it.
    if (oldSize.width() >= minimumWidth() && oldSize.height() >= minimumHeight())
        return;
    const QRect available = AvailableScreenArea(*this);
    // Acts only if the old size fitted at this position and the new one does not; a window already
    // partly off the screen is left where it is.
    if (available.contains(QRect(pos(), oldSize)) && !available.contains(frameGeometry()))
        fitIntoAvailableArea();
}

void TToolingForm::closeEvent(QCloseEvent* event)
{
    TBaseWindow::closeEvent(event);
    // A close refused by the base class keeps the window open, so nothing is stored then.
    if (event->isAccepted())
        savePinState();
}

bool TToolingForm::isTitleBarPart(const QObject* object) const
{
    return object == FPanelTitleBar || isCaptionPart(object);
}

bool TToolingForm::isCaptionPart(const QObject* object) const
{
    return object == FPanelTitleBarCaption || object == FLabelTitleBarCaption;
}

bool TToolingForm::reportsHoverMoves(const QWidget* widget) const
{
    return widget == this || isTitleBarPart(widget);
}

// Called by the application filter before the receiver gets the event: true swallows it, false
// lets it go on to the widget.
bool TToolingForm::handleMouse(QWidget* receiver, QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (event->button() != Qt::LeftButton)
            return false;
        // A press anywhere inside an inactive embedded window activates it, and then goes on
        // through the checks below like any other press.
        if (FEmbedded && !FActive) {
            activate();
            if (FEmbedded)
                raise();
        }
        // Edges are tested before the title bar and whatever the receiver is, so a press within
        // reach of the border sizes the window even over a button or the caption.
        const Qt::Edges edges =
            sizeableByEdges() && isWindow() ? ToolWindowEdgesAt(mapFromGlobal(global), size()) : Qt::Edges();
        if (edges) {
            activate();
            notePlacement();
            QWindow* handle = windowHandle();
            // Only when the window system declines is the drag followed here; otherwise FDrag
            // stays None.
            if (!handle || !handle->startSystemResize(edges))
                beginDrag(TDrag::Size, edges, global);
            return true;
        }
        if (!isTitleBarPart(receiver))
            return false;
        activate();
        topOtherPinnedWindows();
        // Relative to the receiver. Qt sends the following moves to the pressed widget, so their
        // positions compare directly with this one.
        FLastHeaderMouseDown = event->position().toPoint();
        FHeaderSelected = true;
        FDragging = false;
        return true;
    }
    case QEvent::MouseMove: {
        if (FDrag != TDrag::None) {
            followDrag(global);
            return true;
        }
        const QPoint point = event->position().toPoint();
        // The drag starts on the first real movement, so a plain click on the caption does not
        // move the window.
        if (FHeaderSelected && !FDragging && isCaptionPart(receiver) && (event->buttons() & Qt::LeftButton)
            && point != FLastHeaderMouseDown) {
            FDragging = true;
            const QPoint moved = point - FLastHeaderMouseDown;
            QWindow* handle = isWindow() ? windowHandle() : nullptr;
            notePlacement();
            if (handle) {
                // Catch up with the pointer, then let the window system follow it.
                move(pos() + moved);
                if (handle->startSystemMove())
                    return true;
                // The window system declined, so the catch-up is undone and the drag starts from
                // the original place.
                move(pos() - moved);
            }
            // The start is put back to the press point: pressed at x = 10 and now at 14, moved is
            // 4, and followDrag at once finds a delta of 4 and makes up the lost distance.
            beginDrag(TDrag::Move, {}, global - moved);
            followDrag(global);
            return true;
        }
        if (event->buttons() == Qt::NoButton && reportsHoverMoves(receiver))
            showEdgeCursor(sizeableByEdges() && isWindow() ? ToolWindowEdgesAt(mapFromGlobal(global), size())
                                                          : Qt::Edges());
        return false;
    }
    case QEvent::MouseButtonRelease: {
        if (event->button() != Qt::LeftButton)
            return false;
        // The release is swallowed only if the press was taken for the header or a drag is
        // running; other releases reach their widget.
        const bool taken = FDrag != TDrag::None || FHeaderSelected;
        if (FDrag != TDrag::None)
            endDrag();
        FHeaderSelected = false;
        FDragging = false;
        return taken;
    }
    default:
        return false;
    }
}

void TToolingForm::pointerEntered(const QWidget* receiver)
{
    // Content widgets need not report hover moves, and those without a cursor of their own inherit
    // the form's. The edge cursor is therefore cleared on entering them, or it would stay on over
    // the content.
    if (!reportsHoverMoves(receiver))
        showEdgeCursor({});
}

void TToolingForm::beginDrag(TDrag kind, Qt::Edges edges, const QPoint& globalCursor)
{
    FDrag = kind;
    FDragEdges = edges;
    FDragStartCursor = globalCursor;
    // Every later area is computed from this start and the total pointer offset, so adjustments
    // made at one step do not add up over the drag.
    FDragStartArea = getPosition();
    enterSizeMove(globalCursor);
}

void TToolingForm::followDrag(const QPoint& globalCursor)
{
    const QPoint delta = globalCursor - FDragStartCursor;
    TRectangle area = DraggedWindowArea(FDragStartArea, FDragEdges, delta, minimumSize());
    if (FDrag == TDrag::Move) {
        moving(globalCursor, area);
    } else {
        sizing(globalCursor, FormSidesOfEdges(FDragEdges), area);
        // The minimum size is applied a second time because the sizing step may have changed the
        // area; the edges opposite the dragged ones keep their place.
        area = KeepMinimumSize(area, FDragEdges, minimumSize());
    }
    setWindowBounds(area);
}

void TToolingForm::endDrag()
{
    // Cleared before exitSizeMove, so whatever that call sets off no longer sees a drag in
    // progress.
    FDrag = TDrag::None;
    FDragEdges = {};
    exitSizeMove();
}

void TToolingForm::showEdgeCursor(Qt::Edges edges)
{
    // Moves arrive often, so the cursor is touched only when the edges change. An empty set
    // removes the form's own cursor instead of setting an arrow.
    if (edges == FEdgeCursor)
        return;
    FEdgeCursor = edges;
    if (edges)
        setCursor(EdgeCursorShape(edges));
    else
        unsetCursor();
}

const QList<TToolingForm*>& ToolingForms()
{
    return ToolingFormList();
}

TToolingForm* LastPinnedToolingForm()
{
    return LastPinnedRef().data();
}

QWidget* GetActiveToolingForm()
{
    // Falls back to the main form when no tool window is active, so the result need not be a tool
    // window.
    for (TToolingForm* form : ToolingFormList()) {
        if (form->isActiveToolWindow())
            return form;
    }
    return TBaseForm::mainForm();
}

bool IsLastPinnedToolWindowUsable()
{
    TToolingForm* form = LastPinnedRef().data();
    // A form leaves the list in its destructor, slightly before the QPointer empties; the list
    // test keeps one being destroyed from counting as usable.
    return form && ToolingFormList().contains(form) && form->isVisible() && form->isEnabled();
}

void RefocusLastPinnedToolWindow()
{
    if (!IsLastPinnedToolWindowUsable())
        return;
    try {
        LastPinnedRef()->focusWindow();
    } catch (...) {
        // Refocusing is a courtesy; a failure must not break the caller.
    }
}
