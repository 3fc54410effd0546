#pragma once

// The "Tool & Paint Settings" tool window: the settings panel of the active
// tool on the "Tool" tab and five panels of general drawing settings on the
// others. It follows the tool manager's tool events; the tool palette brings
// it forward on a chosen tab the same way. A strip at the top fixes or
// cancels floating pixels.
//
// A panel is built the first time it is needed (its tool becomes active or
// its tab shows): most of the twenty are never seen in a session.

#include <QPointer>

#include <functional>
#include <memory>

#include "base/enumerations.h"
#include "ui/common/tooling_form.h"

class QAction;
class QLabel;
class QPushButton;
class QScrollArea;
class QTabBar;
class TAppEventSubscription;
class TToolSettingsPanel;

class TDlgToolOptions : public TToolingForm
{
    Q_OBJECT

public:
    enum TTab : int32_t { tabTool, tabPaintMode, tabSnapGrid, tabSymmetry, tabControl, tabPen, TabCount };

    explicit TDlgToolOptions(QWidget* parent = TBaseForm::mainForm());
    ~TDlgToolOptions() override;

    // 150 .. 270.
    int32_t getPreferredHeight(int32_t precalculated) override;
    // The View menu's item, ticked while the window is shown.
    void setMenuItem(QAction* item) { FMenuItem = item; }

    void selectTab(int32_t tabIndex);
    void activeToolChanged(TToolIdentifier toolId);
    void updateFloatingSelectionPanel();

    // The panel in the scroll area now; null before the window was shown.
    QWidget* currentSettingsElement() const { return FCurrentSettingsElement; }
    QWidget* activeToolSettingsElement() const { return FActiveToolSettingsElement; }
    // The panels built so far, in the order they were built.
    const QList<TToolSettingsPanel*>& panels() const { return FPanels; }

    // The panel of that type, built (loaded, subscribed and translated) the
    // first time it is asked for.
    template <typename TPanel>
    TPanel* panel()
    {
        if (TToolSettingsPanel* built = builtPanel(TPanel::staticMetaObject))
            return static_cast<TPanel*>(built);
        auto* created = new TPanel(this);
        adoptPanel(created);
        return created;
    }

    // The symmetry panel's button that lets the user place the centre.
    std::function<void()> onPlaceSymmetryCenter;

    QScrollArea* scrollBox = nullptr;
    QWidget* panelNoToolOptionsAvailable = nullptr;
    QTabBar* tabControlOverallEditSwitch = nullptr;
    QWidget* panelFloatingSelection = nullptr;
    QPushButton* btnFixateFloatingSelection = nullptr;
    QPushButton* btnCancelFloatingSelection = nullptr;

    void btnFixateFloatingSelectionClick();
    void btnCancelFloatingSelectionClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TToolSettingsPanel* builtPanel(const QMetaObject& type) const;
    void adoptPanel(TToolSettingsPanel* panel);
    QWidget* panelForTab(int32_t tabIndex);
    void showSettingsElement(int32_t tabIndex);
    void detachSettingsElement();
    void fitSettingsElement();
    // The current panel's size for that room: at least its content.
    QSize fittedPanelSize(int width, int height) const;

    QList<TToolSettingsPanel*> FPanels;
    QWidget* FCurrentSettingsElement = nullptr;
    QWidget* FActiveToolSettingsElement = nullptr;
    QPointer<QAction> FMenuItem;
    std::unique_ptr<TAppEventSubscription> FSubscription;
};
