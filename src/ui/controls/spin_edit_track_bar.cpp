#include "ui/controls/spin_edit_track_bar.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPoint>
#include <QProxyStyle>
#include <QRect>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

#include "ui/common/dialog_util.h"

namespace {

// The pop-up's size and the slider's place in it, before DPI scaling.
constexpr int FormWidth = 154;
constexpr int FormHeight = 24;
constexpr int TrackBarMargin = 2;
constexpr int ThumbLength = 15;
// How long the pop-up stays after the pointer or the focus left it, and after
// its window lost the focus or changed its size.
constexpr int LeaveHideDelayMs = 500;
constexpr int WindowHideDelayMs = 200;

// The application's style with the pop-up slider's thumb length, scaled to
// the slider's screen like the pop-up itself.
class TTrackBarStyle : public QProxyStyle
{
public:
    explicit TTrackBarStyle(const QString& baseStyleName) : QProxyStyle(baseStyleName), FBaseStyleName(baseStyleName)
    {
    }

    const QString& baseStyleName() const { return FBaseStyleName; }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_SliderLength)
            return ScaleToMonitorDpi(widget, ThumbLength);
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    QString FBaseStyleName;
};

// One style for every pop-up, made again when the application changed its
// style; the application frees it.
QStyle* TrackBarStyle()
{
    static QPointer<TTrackBarStyle> style;
    const QString name = QApplication::style()->name();
    if (style == nullptr || style->baseStyleName() != name) {
        delete style.data();
        style = new TTrackBarStyle(name);
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

using TDecoratorList = std::vector<std::unique_ptr<TSpinEditTrackBarDecorator>>;
std::unique_ptr<TDecoratorList> Decorators;

// The window a box sits on; none when the box is a window of its own.
QWidget* RootFormOf(QSpinBox* spinEdit)
{
    return spinEdit->parentWidget() == nullptr ? nullptr : spinEdit->window();
}

// Shown tool windows of the box's window: they float above it.
bool HasToolWindowsAbove(const QWidget* root)
{
    const QList<QWidget*> owned = root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return std::any_of(owned.begin(), owned.end(), [](const QWidget* widget) {
        return widget->isWindow() && widget->windowType() == Qt::Tool && widget->isVisible();
    });
}

// Takes the decorator off the list and frees it, when it is listed.
void ReleaseDecorator(const TSpinEditTrackBarDecorator* decorator)
{
    if (Decorators == nullptr)
        return;
    const auto found = std::find_if(Decorators->begin(), Decorators->end(),
                                    [decorator](const auto& listed) { return listed.get() == decorator; });
    if (found == Decorators->end())
        return;
    // Off the list before it is freed, so that hiding its pop-up meanwhile
    // never walks a half-changed list.
    std::unique_ptr<TSpinEditTrackBarDecorator> released = std::move(*found);
    Decorators->erase(found);
}

} // namespace

TSpinEditTrackBarDecorator::TSpinEditTrackBarDecorator(QSpinBox* spinEdit, bool /*autoOpen*/)
    : FSpinEdit(spinEdit), FSpinEditor(spinEdit->findChild<QLineEdit*>())
{
    FHideTimer = new QTimer(this);
    FHideTimer->setSingleShot(true);
    FHideTimer->setInterval(WindowHideDelayMs);
    connect(FHideTimer, &QTimer::timeout, this, &TSpinEditTrackBarDecorator::hideTrackBar);
    // Clicks land on the box's editor; the focus leaves from the box itself.
    FSpinEdit->installEventFilter(this);
    if (FSpinEditor != nullptr)
        FSpinEditor->installEventFilter(this);
    connect(FSpinEdit, &QSpinBox::valueChanged, this, &TSpinEditTrackBarDecorator::spinEditChanged);
    connect(FSpinEdit, &QObject::destroyed, this, &TSpinEditTrackBarDecorator::spinEditDestroyed);
}

TSpinEditTrackBarDecorator::~TSpinEditTrackBarDecorator()
{
    hideTrackBar();
    if (FSpinEdit != nullptr) {
        disconnect(FSpinEdit, nullptr, this, nullptr);
        FSpinEdit->removeEventFilter(this);
        if (FSpinEditor != nullptr)
            FSpinEditor->removeEventFilter(this);
    }
}

void TSpinEditTrackBarDecorator::showTrackBar()
{
    if (Decorators != nullptr) {
        for (const auto& decorator : *Decorators)
            decorator->hideTrackBar();
    }
    hideTrackBar();
    if (FSpinEdit == nullptr)
        return;
    QWidget* root = RootFormOf(FSpinEdit);
    hookRootForm(root);
    if (root == nullptr)
        return;
    createTrackBarForm(root);
    placeTrackBarForm(root);
    {
        const QSignalBlocker blocker(FTrackBar);
        FTrackBar->setValue(FSpinEdit->value());
    }
    FTrackBarForm->show();
    FTrackBarForm->raise();
}

void TSpinEditTrackBarDecorator::hideTrackBar()
{
    FHideTimer->stop();
    unhookRootForm();
    if (FTrackBarForm == nullptr)
        return;
    QWidget* form = FTrackBarForm;
    FTrackBarForm = nullptr;
    FTrackBar = nullptr;
    form->hide();
    // Later: this may run from inside one of the slider's own handlers.
    form->deleteLater();
}

QWidget* TSpinEditTrackBarDecorator::trackBarForm() const
{
    return FTrackBarForm;
}

QSlider* TSpinEditTrackBarDecorator::trackBar() const
{
    return FTrackBar;
}

bool TSpinEditTrackBarDecorator::isTrackBarShown() const
{
    return FTrackBarForm != nullptr && FTrackBarForm->isVisible();
}

bool TSpinEditTrackBarDecorator::trackBarHasFocus() const
{
    return FTrackBar != nullptr && FTrackBar->hasFocus();
}

void TSpinEditTrackBarDecorator::hookRootForm(QWidget* root)
{
    if (FRootForm == root)
        return;
    unhookRootForm();
    if (root == nullptr)
        return;
    FRootForm = root;
    root->installEventFilter(this);
}

void TSpinEditTrackBarDecorator::unhookRootForm()
{
    if (FRootForm == nullptr)
        return;
    FRootForm->removeEventFilter(this);
    FRootForm = nullptr;
}

void TSpinEditTrackBarDecorator::createTrackBarForm(QWidget* root)
{
    // A lowered frame around the slider, a child of the box's window above
    // its other controls: it moves and goes with the window and never takes
    // the activation from it; the placement keeps it inside the window. Tool
    // windows floating over the box's window would cover a child, so there
    // it is a tooltip-like window of its own: that stays above them without a
    // window manager restacking it, and never takes the activation either
    // (which would hide it again at once).
    QFrame* form = nullptr;
    if (HasToolWindowsAbove(root)) {
        form = new QFrame(root, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        form->setAttribute(Qt::WA_ShowWithoutActivating);
    } else {
        form = new QFrame(root);
    }
    form->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    form->setLineWidth(1);
    form->resize(ScaleToMonitorDpi(root, FormWidth), ScaleToMonitorDpi(root, FormHeight));
    FTrackBarForm = form;
    FTrackBar = new QSlider(Qt::Horizontal, form);
    const int margin = ScaleToMonitorDpi(root, TrackBarMargin);
    FTrackBar->setGeometry(margin, margin, form->width() - 2 * margin, form->height() - 2 * margin);
    FTrackBar->setStyle(TrackBarStyle());
    FTrackBar->setTickPosition(QSlider::NoTicks);
    // The box keeps the focus while the slider is dragged: typing goes on
    // into the box, and the pop-up goes soon after the box loses the focus.
    FTrackBar->setFocusPolicy(Qt::NoFocus);
    FTrackBar->setRange(FSpinEdit->minimum(), FSpinEdit->maximum());
    FTrackBar->installEventFilter(this);
    connect(FTrackBar, &QSlider::valueChanged, this, &TSpinEditTrackBarDecorator::trackBarChanged);
}

void TSpinEditTrackBarDecorator::placeTrackBarForm(QWidget* root)
{
    const QRect box(FSpinEdit->mapTo(root, QPoint(0, 0)), FSpinEdit->size());
    const int width = FTrackBarForm->width();
    const int height = FTrackBarForm->height();
    const int centredTop = box.top() - (height - box.height()) / 2;
    int left = box.left();
    int top = box.bottom() + 1;
    switch (FPosition) {
    case tpAuto:
        if (top + height <= root->height()) {
            if (left + width > root->width())
                left = root->width() - width;
        } else {
            top = centredTop;
            left = box.right() + 1;
            if (left + width > root->width())
                left = box.left() - width;
        }
        break;
    case tpTop:
        top = box.top() - height;
        break;
    case tpLeft:
        top = centredTop;
        left = box.left() - width;
        break;
    case tpRight:
        top = centredTop;
        left = box.right() + 1;
        break;
    case tpBottom:
        break;
    }
    const QPoint place(left, top);
    FTrackBarForm->move(FTrackBarForm->isWindow() ? root->mapToGlobal(place) : place);
}

void TSpinEditTrackBarDecorator::startHideTimer(int intervalMs)
{
    FHideTimer->start(intervalMs);
}

void TSpinEditTrackBarDecorator::spinEditChanged(int value)
{
    if (FTrackBar == nullptr)
        return;
    const QSignalBlocker blocker(FTrackBar);
    FTrackBar->setValue(value);
}

void TSpinEditTrackBarDecorator::trackBarChanged(int value)
{
    if (FSpinEdit != nullptr)
        FSpinEdit->setValue(value);
}

void TSpinEditTrackBarDecorator::spinEditDestroyed()
{
    // The box is going: nothing of it may be touched any more.
    FSpinEdit = nullptr;
    FSpinEditor = nullptr;
    hideTrackBar();
    ReleaseDecorator(this); // frees this decorator when listed
}

bool TSpinEditTrackBarDecorator::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == FSpinEditor && FSpinEditor != nullptr) {
        if (type == QEvent::MouseButtonPress) {
            if (isTrackBarShown()) {
                hideTrackBar();
            } else {
                FSpinEditFocused = true;
                showTrackBar();
            }
        }
    } else if (watched == FSpinEdit && FSpinEdit != nullptr) {
        if (type == QEvent::FocusOut) {
            FSpinEditFocused = false;
            // A press on the slider may take the focus from the box; the
            // pointer leaving the slider then starts the timer.
            if (isTrackBarShown() && !trackBarHasFocus() && !FTrackBar->underMouse())
                startHideTimer(LeaveHideDelayMs);
        }
    } else if (watched == FTrackBar && FTrackBar != nullptr) {
        if ((type == QEvent::FocusOut || type == QEvent::Leave) && !FSpinEditFocused)
            startHideTimer(LeaveHideDelayMs);
        else if (type == QEvent::Enter)
            FHideTimer->stop();
    } else if (watched == FRootForm && FRootForm != nullptr) {
        if ((type == QEvent::WindowDeactivate || type == QEvent::Resize) && isTrackBarShown())
            startHideTimer(WindowHideDelayMs);
    }
    return QObject::eventFilter(watched, event);
}

// --- The program's decorator list ------------------------------------------------------------------

void InitializeTrackBarDecorators()
{
    if (Decorators == nullptr)
        Decorators = std::make_unique<TDecoratorList>();
}

void FinalizeTrackBarDecorators()
{
    ClearTrackBarDecorators();
    Decorators.reset();
}

TSpinEditTrackBarDecorator* FindTrackBarDecorator(QSpinBox* spinEdit)
{
    if (Decorators == nullptr || spinEdit == nullptr)
        return nullptr;
    for (const auto& decorator : *Decorators) {
        if (decorator->spinEdit() == spinEdit)
            return decorator.get();
    }
    return nullptr;
}

TSpinEditTrackBarDecorator* AttachTrackBarDecorator(QSpinBox* spinEdit)
{
    if (Decorators == nullptr || spinEdit == nullptr)
        return nullptr;
    if (TSpinEditTrackBarDecorator* existing = FindTrackBarDecorator(spinEdit))
        return existing;
    Decorators->push_back(std::make_unique<TSpinEditTrackBarDecorator>(spinEdit, true));
    return Decorators->back().get();
}

void DetachTrackBarDecorator(QSpinBox* spinEdit)
{
    ReleaseDecorator(FindTrackBarDecorator(spinEdit));
}

void ClearTrackBarDecorators()
{
    if (Decorators == nullptr)
        return;
    // Each off the list before it is freed (see ReleaseDecorator).
    while (!Decorators->empty()) {
        std::unique_ptr<TSpinEditTrackBarDecorator> decorator = std::move(Decorators->back());
        Decorators->pop_back();
    }
}

void RaiseShownTrackBars()
{
    if (Decorators == nullptr)
        return;
    for (const auto& decorator : *Decorators) {
        if (decorator->isTrackBarShown())
            decorator->trackBarForm()->raise();
    }
}

bool IsTrackBarShown(QSpinBox* spinEdit)
{
    const TSpinEditTrackBarDecorator* decorator = FindTrackBarDecorator(spinEdit);
    return decorator != nullptr && decorator->isTrackBarShown();
}
