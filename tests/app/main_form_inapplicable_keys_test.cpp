// Every key of the main window pressed while the active layer is a layer
// group or a layer of a tile-map project, on the program's own window and
// dialogs: a key whose menu entry the menus show disabled runs nothing, shows
// nothing and changes nothing, and no key claims that memory ran short.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <vector>

#include "app/main_window_setup.h"
#include "base/shortcut_text.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/keyboard_shortcuts.h"
#include "core/text_table.h"
#include "model/history/operation_history.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_parts.h"
#include "projectio/project_manager.h"
#include "projectio/project_preset.h"
#include "ui/common/key_sequence_shortcut.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/menu_shortcut_dispatcher.h"

#include "main_form_test_support.h"

namespace {

// What a command that does not run leaves as it was.
struct TDocumentLook
{
    TProject* project = nullptr;
    int32_t projects = 0;
    int32_t layers = 0;
    const TProjectLayer* activeLayer = nullptr;
    int32_t frames = 0;
    int32_t activeFrame = 0;
    int32_t steps = 0;
    int32_t position = 0;
    bool backgroundFixed = false;
    bool spareFrame = false;
    bool alpha = false;

    bool operator==(const TDocumentLook&) const = default;
};

TDocumentLook LookOfDocument()
{
    TDocumentLook look;
    look.projects = ProjectManager()->getCount();
    TProject* project = CurrentProject;
    look.project = project;
    if (project == nullptr)
        return look;
    look.layers = project->layerStack()->count();
    look.activeLayer = project->layerStack()->activeLayer();
    look.frames = project->getFrameCount();
    look.activeFrame = project->getActiveFrameIndex();
    if (const TOperationHistory* history = TOperationHistory::of(*project)) {
        look.steps = history->getCount();
        look.position = history->getPosition();
    }
    look.backgroundFixed = project->isBackgroundFixed();
    look.spareFrame = project->isSpareFrameEnabled();
    look.alpha = project->isAlphaEnabled();
    return look;
}

// The menus above an item, root first.
std::vector<QMenu*> MenusAbove(const QAction& item)
{
    std::vector<QMenu*> menus;
    const QAction* level = &item;
    for (bool found = true; found;) {
        found = false;
        for (QObject* holder : level->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(holder)) {
                menus.insert(menus.begin(), menu);
                level = menu->menuAction();
                found = true;
                break;
            }
    }
    return menus;
}

// Whether the user finds the item usable: its menus opened one after the
// other, each level enabled (the bar's hidden menu of keyboard-only commands
// is never shown, its items are).
bool UsableInItsMenu(QAction& item)
{
    const std::vector<QMenu*> menus = MenusAbove(item);
    bool usable = true;
    for (size_t level = 0; level < menus.size(); ++level) {
        emit menus[level]->aboutToShow();
        const QAction* title = menus[level]->menuAction();
        usable = usable && (title->isEnabled() || (level == 0 && !title->isVisible()));
    }
    usable = usable && item.isEnabled();
    for (auto menu = menus.rbegin(); menu != menus.rend(); ++menu)
        emit (*menu)->aboutToHide();
    return usable;
}

class MainFormInapplicableKeysTest : public MainFormFixture
{
protected:
    enum class TSetUp { groupActive, tileMapLayerActive, groupOfTileMapActive };

    bool createsFormInSetUp() const override { return false; }
    void SetUp() override
    {
        MainFormFixture::SetUp();
        if (HasFatalFailure())
            return;
        form = CreateMainWindow(plainStart());
        form->appOnIdle();
        // The deferred start-up applies the keys and finds those two commands share.
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->postStartUpActionsDone(); }, 10000));
        // Whatever dialog or pop-up a command opens is closed at once and
        // named; a playback, which runs until it is stopped, is stopped.
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (const TProject* project = CurrentProject;
                project != nullptr && project->playback() != nullptr && project->playback()->isPlaying())
                form->menuAction(QStringLiteral("miStopAnimation"))->trigger();
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened << QString::fromLatin1(modal->metaObject()->className());
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
            if (QWidget* popup = QApplication::activePopupWidget()) {
                opened << QString::fromLatin1(popup->metaObject()->className());
                popup->close();
            }
        });
        closer.start(5);
        SetApplicationInitialized(true);
    }
    void TearDown() override
    {
        SetApplicationInitialized(false);
        closer.stop();
        MainFormFixture::TearDown();
    }

    void closeAll()
    {
        for (int32_t i = 0; i < ProjectManager()->getCount(); ++i)
            ProjectManager()->getProject(i)->setUnsavedChanges(false);
        form->closeAllProjects();
        AppEventQueue()->processQueuedEvents();
    }
    TProject* openProject(TSetUp setUp)
    {
        closeAll();
        TProject* project = ProjectManager()->createNewProject(16, 16, 2, false, false);
        if (setUp != TSetUp::groupActive) {
            TProjectPreset preset;
            preset.tileWidth = 8;
            preset.tileHeight = 8;
            ProjectManager()->initTileMapProject(*project, preset, true);
        }
        if (setUp != TSetUp::tileMapLayerActive) {
            TProjectLayer* group = project->layerStack()->appendLayer(TProjectLayer::ltGroup);
            project->layerStack()->setActiveLayer(group, true);
        }
        form->switchProject(project, false);
        AppEventQueue()->processQueuedEvents();
        messages.clear();
        opened.clear();
        return project;
    }

    // The keys the main window runs commands by, one item each: a key two
    // commands share asks which keeps it and runs nothing by itself.
    std::vector<QAction*> keyedItems() const
    {
        std::vector<QAction*> items;
        std::vector<TShortCut> seen;
        const TKeyboardShortcuts* table = KeyboardShortcuts();
        const std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
            for (QAction* action : actions) {
                if (QMenu* sub = action->menu()) {
                    walk(sub->actions());
                    continue;
                }
                const TShortCut key = ShortCutFromKeySequence(action->shortcut());
                if (key == 0 || std::find(seen.begin(), seen.end(), key) != seen.end()
                    || (table != nullptr && table->hasDuplicate(key)))
                    continue;
                seen.push_back(key);
                // Exit ends the program the test runs in.
                if (action->objectName() != QLatin1String("miQuitApp"))
                    items.push_back(action);
            }
        };
        walk(form->menuBar()->actions());
        return items;
    }
    bool press(TShortCut key) const
    {
        Qt::KeyboardModifiers modifiers;
        if (key & ShortCutShiftBit)
            modifiers |= Qt::ShiftModifier;
        if (key & ShortCutCtrlBit)
            modifiers |= Qt::ControlModifier;
        if (key & ShortCutAltBit)
            modifiers |= Qt::AltModifier;
        TMenuShortcutDispatcher* dispatcher = TMenuShortcutDispatcher::of(form.get());
        const bool consumed = dispatcher->isShortCut(static_cast<uint16_t>(key & 0xFF), modifiers, false, nullptr);
        AppEventQueue()->processQueuedEvents();
        QApplication::processEvents();
        return consumed;
    }

    QTimer closer;
    QStringList opened;
};

TEST_F(MainFormInapplicableKeysTest, AKeyRunsOnlyWhatItsMenuEntryOffersAndNoBoxClaimsMemory)
{
    const QString noMemory = GetText(QStringLiteral("STRING_CONST.000D"));
    // No layer is locked in any of the set-ups: a key that says so tells a
    // reason that is not there either.
    const QString lockedLayers = GetText(QStringLiteral("STRING_CONST.layers.error.functionSkippedBecauseLayerIsLocked"));
    const struct
    {
        TSetUp setUp;
        const char* what;
        // Keys of commands that need the active layer's frames.
        std::vector<const char*> notOffered;
    } cases[] = {
        {TSetUp::groupActive, "a layer group active", {"shortCutBackgroundFixed", "miEnableSpareFrame",
                                                       "miLoadAnimationAsSingleImages"}},
        {TSetUp::tileMapLayerActive, "a tile-map layer active", {"miLoadAnimationAsSingleImages",
                                                                 "shortCutFillWithForegroundColor"}},
        {TSetUp::groupOfTileMapActive, "a layer group of a tile-map project active", {"shortCutBackgroundFixed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openProject(c.setUp);
        const std::vector<QAction*> items = keyedItems();
        ASSERT_GT(items.size(), 100u);
        for (const char* name : c.notOffered) {
            QAction* item = form->menuAction(QString::fromLatin1(name));
            ASSERT_NE(item, nullptr) << name;
            EXPECT_FALSE(UsableInItsMenu(*item)) << name;
        }
        for (QAction* item : items) {
            const QString name = item->objectName();
            const TShortCut key = ShortCutFromKeySequence(item->shortcut());
            SCOPED_TRACE(name.toStdString() + " " + item->shortcut().toString().toStdString());
            openProject(c.setUp);
            const bool usable = UsableInItsMenu(*item);
            const TDocumentLook before = LookOfDocument();
            const bool ran = press(key);
            EXPECT_FALSE(messages.contains(noMemory));
            EXPECT_FALSE(messages.contains(lockedLayers));
            if (usable)
                continue;
            EXPECT_FALSE(ran);
            EXPECT_EQ(messages, QStringList{});
            EXPECT_EQ(opened, QStringList{});
            EXPECT_TRUE(LookOfDocument() == before);
        }
    }
    closeAll();
}

// The tool palette's button of the same command: a group has no frame to
// keep, so a click there fixes nothing and tells nothing; a background fixed
// on a layer with frames is released from a group all the same.
TEST_F(MainFormInapplicableKeysTest, TheFixBackgroundButtonOverAGroupTellsNothingAndStillReleases)
{
    TProject* project = openProject(TSetUp::groupActive);
    auto* button = form->findChild<QToolButton*>(QStringLiteral("btnFixBackground"));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(messages, QStringList{});
    EXPECT_FALSE(project->isBackgroundFixed());
    EXPECT_FALSE(button->isChecked());

    TProjectLayerStack& layers = *project->layerStack();
    layers.setActiveLayer(layers.layer(0), true);
    button->click();
    EXPECT_TRUE(project->isBackgroundFixed());
    layers.setActiveLayer(layers.layer(1), true);
    button->click();
    EXPECT_FALSE(project->isBackgroundFixed());
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(messages, QStringList{});
    closeAll();
}

} // namespace
