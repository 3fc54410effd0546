// The status bar's memory and experimental-feature panels, the playback
// buttons' hints, and what the window does when the program loses the focus
// or a modal window opens: a tool called in temporarily over another ends.

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QToolButton>

#include "core/preferences.h"
#include "ui/common/keyboard_shortcut_setup.h"
#include "tools/framework/named_shortcuts.h"
#include "tools/framework/drawing_framework.h"
#include "core/keyboard_shortcuts.h"
#include "core/app_event_queue.h"
#include "platform/memory_status.h"
#include "tools/framework/tool_manager.h"
#include "tools/set/temporary_tool_shortcuts.h"
#include "ui/mainwindow/lower_control_panel.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"

namespace {

constexpr int MemoryPanelIntervalMs = 3000;
constexpr int ExperimentalFeatureIntervalMs = 2000;
const QString LowMemoryStyle = QStringLiteral("background: red; color: yellow;");

// Each playback button and the menu command whose key its hint names.
const std::pair<const char*, const char*> PlaybackButtonCommands[] = {
    {"LoopBWDBtn", "miLoopBackward"},        {"StopBtn", "miStopAnimation"},
    {"FastBwdBtn", "miFirstFrame"},          {"PrevBtn", "miPreviousFrame"},
    {"NextBtn", "miNextFrame"},              {"FastFwdBtn", "miLastFrame"},
    {"PlayBwdBtn", "miPlayAnimationBackward"}, {"PlayFwdBtn", "miPlayAnimationForward"},
    {"PlayPingPongBtn", "miPlayAnimationPingPong"}, {"LoopFwdBtn", "miLoopAnimationForward"}};

// The hint with the key in brackets at its end: a bracketed part already
// there is replaced; without a key the brackets go.
QString HintWithShortcut(const QString& hint, const QString& keys)
{
    static const QRegularExpression Bracketed(QStringLiteral("\\s*\\([^()]*\\)$"));
    QString bare = hint;
    bare.remove(Bracketed);
    return keys.isEmpty() ? bare : bare + QStringLiteral(" (") + keys + u')';
}

} // namespace

TMemoryPanelState MemoryPanelState(uint64_t availableBytes, uint64_t totalBytes)
{
    TMemoryPanelState state;
    state.text = QString::number(availableBytes / 1000000) + QStringLiteral(" MB free");
    state.low = availableBytes < static_cast<uint64_t>(static_cast<double>(totalBytes) * 0.05);
    return state;
}

void TMainForm::createStatusPanels()
{
    FExperimentalPanel = new QLabel(QStringLiteral("!"), this);
    FExperimentalPanel->setObjectName(QStringLiteral("panelExperimental"));
    FExperimentalPanel->setToolTip(QStringLiteral("There are experimental Features active!"));
    statusBar()->addPermanentWidget(FExperimentalPanel);
    FMemoryPanel = new QLabel(this);
    FMemoryPanel->setObjectName(QStringLiteral("panelMemory"));
    statusBar()->addPermanentWidget(FMemoryPanel);

    FMemoryTimer.setInterval(MemoryPanelIntervalMs);
    QObject::connect(&FMemoryTimer, &QTimer::timeout, this, &TMainForm::updateMemoryPanel);
    FMemoryTimer.start();
    FExperimentalFeatureTimer.setInterval(ExperimentalFeatureIntervalMs);
    QObject::connect(&FExperimentalFeatureTimer, &QTimer::timeout, this, &TMainForm::updateExperimentalFeaturePanel);
    FExperimentalFeatureTimer.start();
    updateMemoryPanel();
    updateExperimentalFeaturePanel();

    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, &TMainForm::applicationStateChanged);
}

void TMainForm::updateMemoryPanel()
{
    const TMemoryStatus status = QueryMemoryStatus();
    if (!status.valid) {
        FMemoryPanel->hide();
        return;
    }
    const TMemoryPanelState state = MemoryPanelState(status.availablePhysical, status.totalPhysical);
    FMemoryPanel->setText(state.text);
    FMemoryPanel->setStyleSheet(state.low ? LowMemoryStyle : QString());
    FMemoryPanel->show();
}

void TMainForm::updateExperimentalFeaturePanel()
{
    FExperimentalPanel->setVisible(Preferences.enableMultiThreading);
}

void TMainForm::applicationStateChanged(Qt::ApplicationState state)
{
    // A tool held in by its key would otherwise wait for a key release that
    // goes to another program.
    if (FClosing || state == Qt::ApplicationActive)
        return;
    if (TToolManager* manager = ToolManager())
        manager->releaseTemporaryTool();
}

void TMainForm::applyUserShortcuts()
{
    QList<QAction*> layoutItems;
    for (int index = 1; index <= 10; ++index)
        if (QAction* item = menuAction(QStringLiteral("miUseWindowLayout%1").arg(index)))
            layoutItems << item;
    ApplyUserKeyboardShortcuts(menuBar(), layoutItems);
    if (TAppEventQueue* queue = AppEventQueue()) {
        TShortCutDefinitionUpdateEvent update;
        queue->process(&update, false);
    }
}

void TMainForm::shortcutsChanged()
{
    FLowerPanel->setUndoShortCut(menuAction(QStringLiteral("miUndo"))->shortcut());
    applyShortcutsToHints();
    const INamedShortcuts* shortcuts = NamedShortcuts();
    if (TDrawingFramework* framework = DrawingFramework(); framework != nullptr && shortcuts != nullptr)
        framework->applyNamedShortcuts(*shortcuts);
    if (TToolManager* manager = ToolManager(); manager != nullptr && shortcuts != nullptr)
        ApplyTemporaryToolShortcuts(*manager, *shortcuts);
}

bool TMainForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowBlocked && !FClosing)
        if (TToolManager* manager = ToolManager())
            manager->releaseTemporaryTool();
    // Escape goes to the canvas like any key, cancelling what a tool is
    // doing; the base window keeps it only to close modal windows.
    if (event->type() == QEvent::KeyPress && !isModal() && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        return QMainWindow::event(event);
    return TBaseMainWindow::event(event);
}

void TMainForm::applyShortcutsToHints()
{
    for (const auto& [buttonName, commandName] : PlaybackButtonCommands) {
        auto* button = FLowerPanel->findChild<QToolButton*>(QString::fromLatin1(buttonName));
        QAction* command = menuAction(QString::fromLatin1(commandName));
        if (button == nullptr || command == nullptr)
            continue;
        button->setToolTip(HintWithShortcut(button->toolTip(), command->shortcut().toString(QKeySequence::NativeText)));
    }
}
