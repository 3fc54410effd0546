#pragma once

// The common ground of the tool options window's settings panels: a disabled
// heading naming the tool above a flow of option groups that wrap to the
// next line when the window is narrow. A panel never gets smaller than its
// visible groups, so a smaller window scrolls. Panels write every change at
// once into the global settings; loading values into the controls never
// runs their handlers (QSignalBlocker).

#include <QLayout>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

#include "core/app_event_queue.h"
// The setters that do not fire the controls' handlers.
#include "ui/common/dialog_util.h"

class QCheckBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;
class TAppEventSubscription;

class TToolSettingsPanel : public QWidget
{
    Q_OBJECT

public:
    // An empty heading leaves the heading out (the general-settings panels).
    TToolSettingsPanel(const QString& objectName, const QString& heading, QWidget* parent = nullptr);
    ~TToolSettingsPanel() override;

    // Loads the controls and subscribes to the bus; once, after construction.
    virtual void initialize() {}

    QWidget* flowPanel() const { return FFlowPanel; }
    // Never smaller than the visible groups.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    // A group of the flow: a frame holding the given widgets side by side
    // (a caption makes a label before them).
    QWidget* addGroup(const QString& objectName, const QString& caption = QString());
    // Controls of a group, in a row.
    static void addToGroup(QWidget* group, QWidget* control);
    // A group whose controls stack in a column.
    QWidget* addColumnGroup(const QString& objectName, const QString& caption = QString());

    QCheckBox* makeCheckBox(QWidget* group, const QString& objectName, const QString& caption,
                            const QString& hint = QString());
    QRadioButton* makeRadio(QWidget* group, const QString& objectName, const QString& caption,
                            const QString& hint = QString());
    // A spin edit; with `trackBar` it gets the pop-up slider.
    QSpinBox* makeSpin(QWidget* group, const QString& objectName, int32_t minimum, int32_t maximum,
                       int32_t value, const QString& hint = QString(), bool trackBar = false);

    // Takes the bus events that canProcess accepts, for the panel's life.
    void subscribe(TOnEmbeddedAppEventCanProcess canProcess, TOnEmbeddedAppEventProcess process);
    // Posts synchronously when there is a bus.
    static void post(std::unique_ptr<TAppEvent> event);

private:
    QVBoxLayout* FLayout = nullptr;
    QWidget* FFlowPanel = nullptr;
    std::unique_ptr<TAppEventSubscription> FSubscription;
};
