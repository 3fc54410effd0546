/*
 * Builds the frame that the settings panels fill: an optional heading, a flow panel and a stretch
 * in one vertical layout. The group methods create child widgets of the flow panel, and the
 * control makers append to whichever group they are handed, so the order of calls is the order on
 * screen. The size hints are computed from the flow layout. One subscription object carries events
 * in from the bus, and a static helper sends them out.
 */
#include "ui/panels/tool_settings_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "tools/framework/app_event_subscription.h"
#include "ui/controls/flow_layout.h"
#include "ui/controls/spin_edit_track_bar.h"

TToolSettingsPanel::TToolSettingsPanel(const QString& objectName, const QString& heading, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(4, 2, 4, 2);
    FLayout->setSpacing(2);
    if (!heading.isEmpty()) {
        auto* panelHeading = new QLabel(heading, this);
        panelHeading->setObjectName(QStringLiteral("panelHeading"));
        panelHeading->setEnabled(false);
        FLayout->addWidget(panelHeading);
    }
    FFlowPanel = new QWidget(this);
    FFlowPanel->setObjectName(QStringLiteral("flowPanel"));
    new TFlowLayout(FFlowPanel);
    FLayout->addWidget(FFlowPanel);
    // The stretch takes the spare height, so the groups stay at the top of a tall window instead
    // of spreading out.
    FLayout->addStretch(1);
}

// Defined here because the header only forward-declares TAppEventSubscription, and the unique_ptr
// needs the complete type to delete it.
TToolSettingsPanel::~TToolSettingsPanel() = default;

QSize TToolSettingsPanel::minimumSizeHint() const
{
    const QMargins margins = FLayout->contentsMargins();
    const int flowWidth = FFlowPanel->layout()->minimumSize().width();
    int width = flowWidth + margins.left() + margins.right();
    // The flow panel's y already covers the top margin, heading and spacing, so only the bottom
    // margin is added. With y at 2 and a wrapped height of 60 the result is 2 + 60 + 2 = 64. The
    // width used for wrapping never drops below the flow's own minimum.
    int height = FFlowPanel->y() + FFlowPanel->layout()->heightForWidth(std::max(flowWidth, FFlowPanel->width())) +
                 margins.bottom();
    return {width, height};
}

QSize TToolSettingsPanel::sizeHint() const
{
    return minimumSizeHint();
}

QWidget* TToolSettingsPanel::addGroup(const QString& objectName, const QString& caption)
{
    auto* group = new QWidget(FFlowPanel);
    group->setObjectName(objectName);
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);
    if (!caption.isEmpty())
        layout->addWidget(new QLabel(caption, group));
    FFlowPanel->layout()->addWidget(group);
    return group;
}

QWidget* TToolSettingsPanel::addColumnGroup(const QString& objectName, const QString& caption)
{
    auto* group = new QWidget(FFlowPanel);
    group->setObjectName(objectName);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    if (!caption.isEmpty())
        layout->addWidget(new QLabel(caption, group));
    FFlowPanel->layout()->addWidget(group);
    return group;
}

void TToolSettingsPanel::addToGroup(QWidget* group, QWidget* control)
{
    control->setParent(group);
    group->layout()->addWidget(control);
}

QCheckBox* TToolSettingsPanel::makeCheckBox(QWidget* group, const QString& objectName, const QString& caption,
                                            const QString& hint)
{
    auto* box = new QCheckBox(caption, group);
    box->setObjectName(objectName);
    box->setToolTip(hint);
    group->layout()->addWidget(box);
    return box;
}

QRadioButton* TToolSettingsPanel::makeRadio(QWidget* group, const QString& objectName, const QString& caption,
                                            const QString& hint)
{
    auto* button = new QRadioButton(caption, group);
    button->setObjectName(objectName);
    button->setToolTip(hint);
    group->layout()->addWidget(button);
    return button;
}

QSpinBox* TToolSettingsPanel::makeSpin(QWidget* group, const QString& objectName, int32_t minimum, int32_t maximum,
                                       int32_t value, const QString& hint, bool trackBar)
{
    auto* spin = new QSpinBox(group);
    spin->setObjectName(objectName);
    spin->setRange(minimum, maximum);
    // The range has to come first: a new spin box spans 0 to 99, so a value of 150 set earlier
    // would be cut to 99.
    spin->setValue(value);
    spin->setToolTip(hint);
    group->layout()->addWidget(spin);
    if (trackBar)
        AttachTrackBarDecorator(spin);
    return spin;
}

void TToolSettingsPanel::subscribe(TOnEmbeddedAppEventCanProcess canProcess, TOnEmbeddedAppEventProcess process)
{
    // A panel holds one subscription, so a second call destroys the previous object before the new
    // handlers are registered.
    FSubscription = std::make_unique<TAppEventSubscription>();
    FSubscription->subscribe(std::move(canProcess), std::move(process));
}

void TToolSettingsPanel::post(std::unique_ptr<TAppEvent> event)
{
    // Without a queue the event is dropped and freed when the pointer goes out of scope.
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}
