// The Plugins menu: external tools named in "plugins.ini", started from the
// program folder and polled once a second while they run; they talk to the
// program through the macro channel.

#include "ui/mainwindow/main_form.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/message_timer.h"
#include "core/plugin_settings.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "core/ui_services.h"
#include "model/project/project.h"
#include "tools/framework/drawing_framework.h"
#include "ui/common/key_sequence_shortcut.h"
#include "ui/mainwindow/external_tools.h"

namespace {

constexpr int PluginPollMs = 1000;

void SendProjectElementsUpdate()
{
    // An external tool may have changed nearly anything in the project, so the panels are
    // refreshed broadly instead of by single elements.
    TUiUpdateEvent event(TUiUpdateElementsSet{
        ueActiveFramePixelDisplay, ueForegroundColorSelector, ueBackgroundColorSelector, ueDimensions,
        ueAnimationSettings, ueOpacitySelector, ueQuickSigns, uePixelSelectionChanged, ueLayers,
        uePlaneEditModeChanged, ueColorPalettes, ueProjectAttributes, ueBrushContainer, ueTileLibrary});
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(&event, false);
}

} // namespace

void TMainForm::addPlugins()
{
    // Created before the menu is looked up, so the object exists even when there is no Plugins
    // menu to fill.
    FExternalTools = std::make_unique<TExternalTools>();
    FPluginTimer.setInterval(PluginPollMs);
    QObject::connect(&FPluginTimer, &QTimer::timeout, this, [this] { pluginTimerTimer(); });
    QMenu* plugins = menu(QStringLiteral("miPlugins"));
    if (plugins == nullptr)
        return;
    // Menus taller than the screen wrap into columns by themselves.
    for (int32_t j = 1; j <= PluginSettings.pplugincount; ++j) {
        // Numbers start at 1 while the entries start at 0: j = 3 gives the name miPlugin_3 and
        // reads pplugins[2].
        const QString name = QStringLiteral("miPlugin_") + QString::number(j);
        // An item that already exists is kept, so its number never appears twice in the menu.
        if (findChild<QAction*>(name) != nullptr)
            continue;
        const TPluginEntry& entry = PluginSettings.pplugins[size_t(j - 1)];
        auto* item = new QAction(entry.pname, this);
        item->setObjectName(name);
        item->setData(j);
        // A key text that names no key leaves the item without one.
        const uint16_t shortCut = TextToShortCutLocalized(QStringLiteral("ALT+CTRL+") + entry.pshortcut);
        if (shortCut != 0)
            item->setShortcut(KeySequenceFromShortCut(shortCut));
        // Captures the number and not the entry, which pluginsMenuClick reads from the settings
        // when the item is chosen.
        QObject::connect(item, &QAction::triggered, this, [this, j] { pluginsMenuClick(j); });
        plugins->addAction(item);
    }
}

void TMainForm::pluginsMenuClick(int32_t j)
{
    // The count is checked again at the click, as the settings are read anew then and an index
    // past the end must not be used.
    if (j < 1 || j > PluginSettings.pplugincount)
        return;
    stopAnimation();
    // An empty result means the tool was started; otherwise it is a text table key for the error,
    // and the polling timer is not started.
    const QString errorKey = FExternalTools->start(PluginSettings.pplugins[size_t(j - 1)], ProgramFolder());
    if (!errorKey.isEmpty()) {
        showError(GetText(errorKey));
        return;
    }
    FPluginTimer.start();
}

// Also answers before addPlugins has run, when there is no tools object yet.
bool TMainForm::externalToolRunning() const
{
    return FExternalTools != nullptr && FExternalTools->isRunning();
}

void TMainForm::pluginTimerTimer()
{
    // While poll returns false the timer is left running and the next tick asks again; true leads
    // to the refresh, which stops it.
    if (!FExternalTools->poll())
        return;
    refreshAfterExternalTool();
}

void TMainForm::endExternalToolSession()
{
    // Without a session to end, the clipboard, the backup and the windows are left alone.
    if (FExternalTools == nullptr || !FExternalTools->endSession())
        return;
    if (IUiServices* ui = InstalledUiServices())
        ui->setClipboardImage({}, {});
    // Taken before the refresh, so the backup already matches the frame when the panels and the
    // cursor are updated.
    if (TProject* project = CurrentProject)
        project->backupActiveFrameData();
    refreshAfterExternalTool();
}

// The common end of both ways out, a poll that returns true and an ended session. The timer is
// stopped first, so that no further poll follows the refresh.
void TMainForm::refreshAfterExternalTool()
{
    FPluginTimer.stop();
    activateWindow();
    SendProjectElementsUpdate();
    if (TDrawingFramework* framework = DrawingFramework())
        framework->cursorRefresh(false);
}
