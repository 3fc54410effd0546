/*
 * Turns short messages into small frameless windows on top of the screen, each of which deletes
 * itself when closed. A display event reaches the handler on the application's event queue, which
 * calls ShowNotification; the new window then consults its hint id, takes its colours and shows
 * itself. The show event sizes and places it and starts the timer that closes it. The ids met in
 * this run live in ShownHints and the answered ones in the registry-style settings, so
 * InitializeNotifications has to run before the once-per-session limit can work.
 */
#include "ui/dialogs/dlg_notification.h"

#include <QApplication>

#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/app_event_queue.h"
#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "ui/common/dialog_util.h"

namespace {

constexpr int MaxTextWidth = 600;

// Hint ids shown since start-up; null outside InitializeNotifications .. TearDown.
std::unique_ptr<QSet<QString>> ShownHints;

// The one source of the key, so that gotIt writes the answers where IsNotificationHintAnswered
// looks for them.
QString HintsKey()
{
    return GetRegistryRootKey() + QStringLiteral("\\Hints");
}

class TNotificationDisplayEventHandler final : public TAppEventHandler
{
public:
    bool canProcess(const TAppEvent& event) override
    {
        return dynamic_cast<const TNotificationDisplayEvent*>(&event) != nullptr;
    }
    void process(TAppEvent& event) override
    {
        // The static_cast relies on canProcess having accepted the event through its dynamic_cast.
        const auto& notification = static_cast<const TNotificationDisplayEvent&>(event);
        ShowNotification(notification.text(), notification.kind(), notification.oncePerSession(),
                         notification.regId(), notification.closeTime());
    }
};

// Not owned: the event queue receives the handler's unique_ptr, and this pointer is kept only to
// name the handler when it is removed.
TNotificationDisplayEventHandler* Handler = nullptr;

struct TKindColours
{
    QColor content, border, text, gotIt;
};

// The least contrast of text to its background that reads well (WCAG level AA).
constexpr double ReadableContrast = 4.5;

// Brightness as WCAG defines it, from 0 for black to 1 for white. The sRGB channels are made
// linear before they are weighted, and the weights add up to 1.
double RelativeLuminance(const QColor& colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// Runs from 1 for equal luminances to 21 for black with white: (1 + 0.05) / (0 + 0.05). The order
// of the arguments does not matter, and the added 0.05 keeps the divisor above zero.
double ContrastRatio(const QColor& first, const QColor& second)
{
    const double a = RelativeLuminance(first);
    const double b = RelativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The wanted colour where it reads on the background; otherwise black or
// white, whichever reads better (a style may pair its colours poorly).
QColor ReadableOn(const QColor& background, const QColor& wanted)
{
    if (ContrastRatio(background, wanted) >= ReadableContrast)
        return wanted;
    // One of the two is sure to reach ReadableContrast: the contrasts of a background to black and
    // to white multiply to 21, so the better one is at least the root of 21, about 4.58.
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return ContrastRatio(background, black) >= ContrastRatio(background, white) ? black : white;
}

QColor Between(const QColor& from, const QColor& to, double share)
{
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * share),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * share),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * share));
}

TKindColours ColoursOf(TNotificationKind kind, const QPalette& palette)
{
    TKindColours colours;
    switch (kind) {
    case nkWarning:
        colours = {QColor(255, 255, 144), QColor(255, 169, 56), QColor(104, 72, 0), QColor(104, 72, 0)};
        break;
    case nkError:
        // A darker red than the border's: pure red on the pink does not read.
        colours = {QColor(255, 192, 192), QColor(255, 0, 0), QColor(150, 0, 0), QColor(Qt::black)};
        break;
    case nkInfo: {
        // The style's own text field colours, so that it reads in light and dark styles alike.
        const QColor content = palette.color(QPalette::Base);
        colours = {content, Between(content, palette.color(QPalette::Text), 0.4), palette.color(QPalette::Text),
                   palette.color(QPalette::Link)};
        break;
    }
    }
    // Done after the switch so that the text colours of every kind are checked, including those
    // from the user's style. The border carries no text and stays as chosen.
    colours.text = ReadableOn(colours.content, colours.text);
    colours.gotIt = ReadableOn(colours.content, colours.gotIt);
    return colours;
}

// A QLabel has no clicked signal, so the filter object watches its mouse events instead; here that
// is the window's eventFilter.
QLabel* ClickableLabel(const QString& text, QWidget* parent, QObject* filter)
{
    auto* label = new QLabel(text, parent);
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(filter);
    return label;
}

} // namespace

TDlgNotification::TDlgNotification(const QString& text, TNotificationKind kind, bool oncePerSession,
                                   const QString& regId, int32_t closeTimeMs)
    : TBaseWindow(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FText(text), FKind(kind), FRegId(regId), FOncePerSession(oncePerSession)
{
    setObjectName(QStringLiteral("TDlgNotification"));
    // Closing in any way frees the window, so callers must not keep a pointer to it beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    // Keeps the keyboard focus where the user is working when the message appears.
    setAttribute(Qt::WA_ShowWithoutActivating);

    auto* border = new QVBoxLayout(this);
    // These two pixels around the content frame are the visible border: the window's own
    // background shows through there in the border colour.
    border->setContentsMargins(2, 2, 2, 2);
    FContent = new QFrame(this);
    FContent->setObjectName(QStringLiteral("panelContent"));
    FContent->setAutoFillBackground(true);
    border->addWidget(FContent);

    auto* layout = new QGridLayout(FContent);
    layout->setContentsMargins(8, 13, 8, 6);
    FTextArea = new QLabel(FContent);
    FTextArea->setObjectName(QStringLiteral("textArea"));
    // Text that happens to contain markup is shown literally instead of being interpreted.
    FTextArea->setTextFormat(Qt::PlainText);
    FTextArea->setMaximumWidth(MaxTextWidth);
    QFont font = FTextArea->font();
    font.setPixelSize(11);
    FTextArea->setFont(font);
    FClose = ClickableLabel(QStringLiteral("X"), FContent, this);
    FClose->setObjectName(QStringLiteral("Label1"));
    FGotIt = ClickableLabel(QStringLiteral("Got it"), FContent, this);
    FGotIt->setObjectName(QStringLiteral("labelGotIt"));
    QFont bold = FGotIt->font();
    bold.setBold(true);
    FGotIt->setFont(bold);
    layout->addWidget(FTextArea, 0, 0);
    layout->addWidget(FClose, 0, 1, Qt::AlignTop | Qt::AlignRight);
    layout->addWidget(FGotIt, 1, 0, 1, 2, Qt::AlignRight);

    FCloseTimer = new QTimer(this);
    FCloseTimer->setSingleShot(true);
    // Only the interval is set here. The timer starts in showEvent, so the time before the window
    // appears does not count.
    FCloseTimer->setInterval(closeTimeMs);
    connect(FCloseTimer, &QTimer::timeout, this, &QWidget::close);
}

// An empty hint id skips both checks, so such a message is shown every time. A silenced window was
// never shown and is released with deleteLater, which leaves the object valid until control is
// back in the event loop.
void TDlgNotification::showNotification()
{
    if (!FRegId.isEmpty()) {
        if (FOncePerSession && ShownHints && ShownHints->contains(FRegId)) {
            deleteLater();
            return;
        }
        // Recorded even when this message is not limited to once per session, so a later one with
        // the same id that is limited stays silent.
        if (ShownHints)
            ShownHints->insert(FRegId);
        if (IsNotificationHintAnswered(FRegId)) {
            deleteLater();
            return;
        }
    }
    applyKindColours();
    FTextArea->setText(FText);
    FTextArea->setWordWrap(true);
    show();
}

void TDlgNotification::applyKindColours()
{
    const TKindColours colours = ColoursOf(FKind, palette());
    QPalette outer = palette();
    outer.setColor(QPalette::Window, colours.border);
    setAutoFillBackground(true);
    setPalette(outer);
    QPalette inner = FContent->palette();
    inner.setColor(QPalette::Window, colours.content);
    inner.setColor(QPalette::WindowText, colours.text);
    FContent->setPalette(inner);
    // Taken after the content palette is set, so the label starts from the inherited colours and
    // replaces only its text colour.
    QPalette gotIt = FGotIt->palette();
    gotIt.setColor(QPalette::WindowText, colours.gotIt);
    FGotIt->setPalette(gotIt);
}

void TDlgNotification::showEvent(QShowEvent* event)
{
    TBaseWindow::showEvent(event);
    adjustSize();
    // Adds only what scaling gains over the unscaled margins: if 20 becomes 30, the window grows
    // by 10, and an unchanged 20 adds nothing. This has to come before the placing, which centres
    // by the final width.
    resize(width() + ScaleToMonitorDpi(this, 20) - 20, height() + ScaleToMonitorDpi(this, 30) - 30);
    placeAtTopCentre();
    raise();
    FCloseTimer->start();
}

void TDlgNotification::placeAtTopCentre()
{
    const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    // Centred within the area left free by task bars and the like. On a second screen starting at
    // 1920 and 1920 wide, a window of 400 goes to 1920 + 960 - 200 = 2680.
    move(area.left() + area.width() / 2 - width() / 2, area.top());
}

void TDlgNotification::gotIt()
{
    // A message without an id has nothing to remember and is just closed. The stored 1 is what
    // later makes IsNotificationHintAnswered true.
    if (!FRegId.isEmpty()) {
        TRegIniFile hints(HintsKey());
        hints.WriteInteger(QString(), FRegId, 1);
    }
    close();
}

void TDlgNotification::keyReleaseEvent(QKeyEvent* event)
{
    TBaseWindow::keyReleaseEvent(event);
    if (event->key() == Qt::Key_Escape)
        close();
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        gotIt();
}

// Sees the events of the two clickable labels, the only objects it is installed on here. A handled
// release returns true and goes no further. Closing merely schedules the deletion, so the label
// still exists while its event is finished.
bool TDlgNotification::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == FGotIt) {
            gotIt();
            return true;
        }
        if (watched == FClose) {
            close();
            return true;
        }
    }
    return TBaseWindow::eventFilter(watched, event);
}

void ShowNotification(const QString& text, TNotificationKind kind, bool oncePerSession, const QString& regId,
                      int32_t closeTimeMs)
{
    (new TDlgNotification(text, kind, oncePerSession, regId, closeTimeMs))->showNotification();
}

bool IsNotificationHintAnswered(const QString& regId)
{
    // An id that was never stored reads as the default 0 and so counts as unanswered.
    return TRegIniFile(HintsKey()).ReadInteger(QString(), regId, 0) != 0;
}

void InitializeNotifications()
{
    // The set exists before the handler is added, so the first event processed can already be
    // recorded.
    ShownHints = std::make_unique<QSet<QString>>();
    auto handler = std::make_unique<TNotificationDisplayEventHandler>();
    Handler = handler.get();
    AppEventQueue()->addHandler(std::move(handler));
}

void TearDownNotifications()
{
    // A notification still showing would outlive the services it reads.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* notification = dynamic_cast<TDlgNotification*>(widget))
            delete notification;
    // The handler goes before the set is released, and the queue is checked because it may already
    // be gone at shut-down.
    if (Handler != nullptr && AppEventQueue() != nullptr)
        AppEventQueue()->removeHandler(Handler);
    Handler = nullptr;
    ShownHints.reset();
}
