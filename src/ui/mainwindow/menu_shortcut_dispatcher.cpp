/*
 * Turns key presses in the main window and its tool windows into menu commands, ahead of Qt's own
 * shortcut handling. A filter on the application first sees a key as ShortcutOverride, where it
 * settles whether the focused edit field or the dispatch gets it, then as KeyPress, where
 * isShortCut runs a chain of checks that ends at the main menu. After the key table changes, its
 * keys are stored to the menu and then announced, so that the layout keys and the held-button keys
 * are copied anew. A key shared by several commands is first settled in a dialog and then sent
 * again.
 */
#include "ui/mainwindow/menu_shortcut_dispatcher.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "base/shortcut_text.h"
#include "canvas/drawing_area_frame.h"
#include "canvas/input_utils.h"
#include "core/app_event_queue.h"
#include "platform/gui/key_stroke.h"
#include "platform/gui/virtual_keys.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/tool_manager.h"
#include "ui/common/key_sequence_shortcut.h"
#include "ui/common/menu_shortcuts.h"
#include "ui/common/tooling_form.h"
#include "ui/common/window_layout_manager.h"
#include "ui/dialogs/dlg_choose_duplicated_keyboard_shortcut.h"
#include "ui/mainwindow/main_form.h"

namespace {

// The keys that keep working while a mouse button is held, in this order.
const char* const AllowedWhenMouseDownNames[] = {
    "shortCutSelectPreviousColor",      "shortCutSelectNextColor",
    "shortCutIncreaseBrushSize",        "shortCutDecreaseBrushSize",
    "shortCutLockPressure",             "shortCutIncreasePaintModeValue",
    "shortCutDecreasePaintModeValue",   "shortCutIncreaseDrawingOpacity",
    "shortCutDecreaseDrawingOpacity",   "shortCutMoveViewRight",
    "shortCutMoveViewLeft",             "shortCutMoveViewUp",
    "shortCutMoveViewDown",             "shortCutMoveViewRightFast",
    "shortCutMoveViewLeftFast",         "shortCutMoveViewUpFast",
    "shortCutMoveViewDownFast",         "shortCutNudge",
    "shortCutCanvasBottom",             "shortCutCanvasTop",
    "shortCutCanvasRight",              "shortCutCanvasLeft",
    "shortCutStereoDrawDeltaPlus",      "shortCutStereoDrawDeltaMinus",
    "shortCutCancelOperation",          "shortCutSelectColorOfPreviousRow",
    "shortCutSelectColorNextRow",       "shortCutPreviousGradient",
    "shortCutNextGradient",             "shortCutPreviousGradientColor",
    "shortCutNextGradientColor",        "shortCutFlipGradientDirection",
    "shortCutSwapForegroungBackgroundColor", "shortCutToggleMixPaintWhenAlpha",
    "shortCutToggleUseOpacityOnPainting",
};

constexpr char MenuShortcutDispatcherName[] = "menuShortcutDispatcher";
// "miUseWindowLayout1" to "miUseWindowLayout10".
constexpr int WindowLayoutItemCount = 10;

bool IsEditFieldControl(const QWidget* widget)
{
    // A combo box is decided here alone: one that is not editable takes no text, so it does not
    // count as a field. A null widget fails every cast and gives false.
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QTextEdit*>(widget) != nullptr
           || qobject_cast<const QPlainTextEdit*>(widget) != nullptr
           || qobject_cast<const QAbstractSpinBox*>(widget) != nullptr
           || qobject_cast<const QKeySequenceEdit*>(widget) != nullptr;
}

bool IsInCanvasView(const QWidget* widget)
{
    // Climbs from the widget to its window. The window itself is still tested before the loop
    // stops, but nothing beyond it is.
    for (const QWidget* level = widget; level != nullptr; level = level->parentWidget()) {
        if (dynamic_cast<const TDrawingAreaFrame*>(level) != nullptr)
            return true;
        if (level->isWindow())
            break;
    }
    return false;
}

// Tab, Space and the arrows belong to a control that is reached by Tab (the
// canvas views take the focus but are no stop of tab navigation).
bool IsNavigationKeyOfControl(uint16_t key, const QWidget* focus)
{
    const bool navigationKey = key == VirtualKeyTab || key == VirtualKeySpace
                               || (key >= VirtualKeyLeft && key <= VirtualKeyDown);
    // Qt's focus policies are bit sets, so the mask finds Tab in combined ones: StrongFocus (0xb)
    // & TabFocus (0x1) gives 0x1 and passes, ClickFocus (0x2) gives 0 and does not.
    return navigationKey && focus != nullptr && (focus->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
           && !IsInCanvasView(focus);
}

bool IsShiftCtrlOrAlt(uint16_t key)
{
    return key == VirtualKeyShift || key == VirtualKeyControl || key == VirtualKeyAlt;
}

bool IsParentChainOf(const QObject* ancestor, const QObject* object)
{
    // Starts at the parent, so an object does not count as its own ancestor.
    for (const QObject* level = object != nullptr ? object->parent() : nullptr; level != nullptr;
         level = level->parent())
        if (level == ancestor)
            return true;
    return false;
}

void AnnounceShortcutDefinitions()
{
    if (TAppEventQueue* queue = AppEventQueue()) {
        TShortCutDefinitionUpdateEvent update;
        // Processed at once and not enqueued, because the event lives on this stack frame.
        queue->process(&update, false);
    }
}

} // namespace

TMenuShortcutDispatcher::TMenuShortcutDispatcher(QWidget* mainWindow, QWidget* mainMenu)
    : QObject(mainWindow), FMainWindow(mainWindow), FMainMenu(mainMenu)
{
    setObjectName(QString::fromLatin1(MenuShortcutDispatcherName));
    timerResetTempShortCut.setInterval(ResetTempShortCutMs);
    timerResetTempShortCut.setSingleShot(true);
    connect(&timerResetTempShortCut, &QTimer::timeout, this, &TMenuShortcutDispatcher::timerResetTempShortCutTimer);
    // Whoever changed the table announces it; the held-button keys follow.
    if (TAppEventQueue* queue = AppEventQueue()) {
        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
            return dynamic_cast<const TShortCutDefinitionUpdateEvent*>(&event) != nullptr;
        };
        handler->onEmbeddedAppEventProcess = [this](TAppEvent&) { shortcutDefinitionsApplied(); };
        // The queue takes over the handler; the pointer kept here serves only to remove it again
        // in the destructor.
        FAppEventHandler = queue->addHandler(std::move(handler));
    }
    // Fills the list from the table as it stands now, since no announcement may come before the
    // first key. The application filter follows last, so keys arrive at a dispatcher that is
    // ready.
    rebuildAllowedShortcuts();
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

TMenuShortcutDispatcher::~TMenuShortcutDispatcher()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
    // The handler's callback holds this object's pointer, so it must not outlive it. The queue is
    // asked for again because it may already be gone at this point.
    if (FAppEventHandler != nullptr && AppEventQueue() != nullptr)
        AppEventQueue()->removeHandler(FAppEventHandler);
}

TMenuShortcutDispatcher* TMenuShortcutDispatcher::of(const QWidget* mainWindow)
{
    if (mainWindow == nullptr)
        return nullptr;
    // Relies on the constructor, which makes the dispatcher a direct child of the main window and
    // gives it this object name.
    return mainWindow->findChild<TMenuShortcutDispatcher*>(QString::fromLatin1(MenuShortcutDispatcherName),
                                                           Qt::FindDirectChildrenOnly);
}

TMenuShortcutDispatcher* InstallMenuShortcutDispatcher(QWidget* mainWindow, QWidget* mainMenu)
{
    // The main window is the QObject parent and deletes the dispatcher, so callers must not.
    return new TMenuShortcutDispatcher(mainWindow, mainMenu);
}

// Answers whether the dispatch used the key; on true, handleKeyPress ends its delivery. The order
// of the checks matters, since some act on the way: a temporary tool may be released, a dialog
// scheduled or the latest shortcut recorded even when the answer is false.
bool TMenuShortcutDispatcher::isShortCut(uint16_t key, Qt::KeyboardModifiers modifiers, bool autoRepeat,
                                         QWidget* focus)
{
    if (!ApplicationInitialized())
        return false;
    // Holding a modifier must not run its commands by repetition.
    if (autoRepeat && IsShiftCtrlOrAlt(key))
        return false;
    const TShortCut shortCut = ShortCutWithModifiers(key, modifiers);
    TToolManager* manager = ToolManager();
    if (manager != nullptr && manager->isTemporaryToolActive()) {
        const TCanvasTool* tool = manager->getActiveTool(false);
        // A key the temporary tool has no use for ends that tool, whatever the later checks make
        // of the key.
        if (tool == nullptr || !tool->isShortCutUsed(shortCut))
            manager->releaseTemporaryTool();
    }
    // Keys the drawing framework or the temporary mode uses are left alone here, so the press
    // travels on to its receiver.
    if (const TDrawingFramework* framework = DrawingFramework(); framework != nullptr && framework->isShortCutUsed(shortCut))
        return false;
    if (FTemporaryModeShortcut && shortCut != 0 && FTemporaryModeShortcut() == shortCut)
        return false;
    // Typing in a field must not ask which command keeps a letter.
    const bool editFieldUsesKey = focusedEditFieldUses(focus, shortCut);
    if (const TKeyboardShortcuts* table = KeyboardShortcuts();
        table != nullptr && !editFieldUsesKey && table->hasDuplicate(shortCut)) {
        // After the dialog, not inside this key's delivery: the key goes on.
        if (!FChoosingDuplicate) {
            // Set before the timer is queued and cleared only when chooseDuplicate has its answer,
            // so pressing the key again meanwhile does not queue a second dialog.
            FChoosingDuplicate = true;
            QTimer::singleShot(0, this, [this, shortCut] { chooseDuplicate(shortCut); });
        }
        return false;
    }
    // Reached only by keys that passed the checks above; for the others the previous value stays.
    FLatestShortCutUsed = shortCut;
    // The tool window's answer is final: even when it takes nothing, the key does not fall through
    // to the main menu.
    if (isWindowSpecific(shortCut))
        return embeddedToolWindowTakes(shortCut);
    if (editFieldUsesKey)
        return false;
    if (IsNavigationKeyOfControl(key, focus))
        return false;
    const TDrawingFramework* framework = DrawingFramework();
    const TShortCut mouseButtonBehavior = framework != nullptr ? framework->mouseButtonBehaviorShortCut() : 0;
    // While a mouse button is down, only the key that sets the mouse button behavior and the keys
    // in the allowed list get through, so that other commands do not run in the middle of a stroke
    // or drag.
    if (shortCut != mouseButtonBehavior && IsAnyMouseButtonDown() && !FAllowedShortcutsWhenMouseDown.contains(shortCut))
        return false;
    return FMainMenu.isShortCut(shortCut);
}

bool TMenuShortcutDispatcher::isWindowSpecific(TShortCut shortCut) const
{
    return FWindowSpecificShortcuts.contains(AllShortcuts) || FWindowSpecificShortcuts.contains(shortCut);
}

bool TMenuShortcutDispatcher::embeddedToolWindowTakes(TShortCut shortCut)
{
    auto* form = qobject_cast<TToolingForm*>(GetActiveToolingForm());
    if (form == nullptr || !form->embedded())
        return false;
    // The first enabled action with this key wins and ends the search; a disabled one is passed
    // over, so a later action with the same key can still run.
    for (QAction* action : form->findChildren<QAction*>())
        if (action->isEnabled() && TFixedMainMenu::shortCutOf(action) == shortCut) {
            action->trigger();
            return true;
        }
    return false;
}

// Tells at ShortcutOverride time whether the dispatch wants the key, without running anything. It
// has to stay in step with isShortCut: a key that is not claimed here may be taken by Qt's
// shortcut handling and then never arrive as a key press.
bool TMenuShortcutDispatcher::claimsKey(TShortCut shortCut) const
{
    if (shortCut == 0)
        return false;
    // A tool window's own key, unless the dispatch hands it to that window.
    if (isWindowSpecific(shortCut)) {
        const auto* form = qobject_cast<const TToolingForm*>(GetActiveToolingForm());
        // For a tool window that is not embedded the key stays unclaimed, which leaves it to Qt's
        // handling in that window.
        return form != nullptr && form->embedded();
    }
    const TKeyboardShortcuts* table = KeyboardShortcuts();
    return (table != nullptr && table->hasDuplicate(shortCut)) || FMainMenu.ownsShortCut(shortCut);
}

// Asks the field itself by sending it a copy of the override. The copy starts out ignored, so it
// ends up accepted only if someone accepts it, and the real event keeps its own state.
bool TMenuShortcutDispatcher::editFieldUses(QWidget* focus, const QKeyEvent& event)
{
    if (!IsEditFieldControl(focus))
        return false;
    QKeyEvent question(QEvent::ShortcutOverride, event.key(), event.modifiers(), event.nativeScanCode(),
                       event.nativeVirtualKey(), event.nativeModifiers(), event.text(), event.isAutoRepeat(),
                       event.count());
    question.ignore();
    // The question passes through this application-wide filter too. Without the flag it would land
    // in the ShortcutOverride case, clear the remembered field and ask again without end.
    FAskingEditField = true;
    QCoreApplication::sendEvent(focus, &question);
    FAskingEditField = false;
    return question.isAccepted();
}

// Uses the answer remembered from the ShortcutOverride, which holds only for that same key in that
// same field. Zero means no key is remembered, so it never matches.
bool TMenuShortcutDispatcher::focusedEditFieldUses(const QWidget* focus, TShortCut shortCut) const
{
    return shortCut != 0 && FEditFieldKey == shortCut && FEditField != nullptr && FEditField == focus;
}

bool TMenuShortcutDispatcher::isDispatchedWindow(const QObject* receiver) const
{
    // While a modal window or a popup such as an open menu is up, the keys belong to it and no
    // command is dispatched.
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    // A busy (disabled) main window runs no commands.
    if (widget == nullptr || FMainWindow == nullptr || !FMainWindow->isEnabled()
        || QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr)
        return false;
    const QWidget* window = widget->window();
    if (window == FMainWindow)
        return true;
    // The tool windows float beside the main window as its children.
    if (window->windowType() == Qt::Popup || window->isModal())
        return false;
    return window->parentWidget() != nullptr && window->parentWidget()->window() == FMainWindow;
}

// Qt offers an unaccepted key press to the receiver's parents in turn, as the same event. A press
// in a line edit thus comes back for the panel around it, and must not be run through the checks a
// second time. With no receiver on record, the event, key and modifiers decide alone.
bool TMenuShortcutDispatcher::isRepeatedDelivery(QObject* watched, const QKeyEvent* event) const
{
    return FDelivery.event == event && FDelivery.key == event->key() && FDelivery.modifiers == event->modifiers()
           && (FDelivery.receiver == nullptr || IsParentChainOf(watched, FDelivery.receiver));
}

bool TMenuShortcutDispatcher::handleKeyPress(QObject* watched, QKeyEvent* event)
{
    if (isRepeatedDelivery(watched, event))
        return false;
    // Recorded before the key is examined, so that a key nobody used is also recognized when it
    // reaches the parents.
    FDelivery = TDelivery{event, watched, event->key(), event->modifiers()};
    const uint16_t key = VirtualKeyFromKeyEvent(event->key(), event->modifiers(), event->nativeScanCode());
    if (key == 0)
        return false;
    // The first receiver of a key is the control with the focus.
    if (!isShortCut(key, event->modifiers(), event->isAutoRepeat(), qobject_cast<QWidget*>(watched)))
        return false;
    // Returning true keeps the press from its receiver, and accepting it keeps Qt from offering it
    // to the parents.
    event->accept();
    return true;
}

bool TMenuShortcutDispatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (FAskingEditField)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // A key the dispatch will see as a key press: Qt's shortcut handling
        // (QAction keys, menu mnemonics) must not take it first. The other
        // filters still see the override. A key the focused edit field uses
        // stays the field's.
        FDelivery = {};
        // The edit field's answer is good for one key only, so each override starts by forgetting
        // the last one.
        FEditFieldKey = 0;
        FEditField = nullptr;
        if (!isDispatchedWindow(watched))
            break;
        const auto& key = *static_cast<QKeyEvent*>(event);
        const TShortCut shortCut = ShortCutFromKeyEvent(key);
        auto* focus = qobject_cast<QWidget*>(watched);
        if (shortCut != 0 && editFieldUses(focus, key)) {
            FEditFieldKey = shortCut;
            FEditField = focus;
        } else if (claimsKey(shortCut)) {
            event->accept();
        }
        break;
    }
    case QEvent::KeyPress:
        if (isDispatchedWindow(watched))
            return handleKeyPress(watched, static_cast<QKeyEvent*>(event));
        break;
    case QEvent::KeyRelease:
        // A later press may reuse the address of this event, so the record must not survive the
        // key.
        FDelivery = {};
        break;
    case QEvent::Shortcut:
        // The items' keys are only shown; the dispatch runs the commands.
        if (const auto* action = qobject_cast<const QAction*>(watched); action != nullptr && FMainMenu.ownsItem(action))
            return true;
        break;
    case QEvent::ContextMenu:
        // The menu key is a shortcut key while one uses it.
        if (static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard
            && KeyboardShortcuts() != nullptr && KeyboardShortcuts()->requiresExtraKeyUsage()
            && isDispatchedWindow(watched))
            return true;
        break;
    case QEvent::WindowActivate:
        // Keys reserved for a tool window lose that status once the main window is active again.
        if (watched == FMainWindow)
            FWindowSpecificShortcuts.clear();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// Runs from the event loop after the key's delivery, so the table, the window and the duplicate
// are all checked again. A successful choice implies that the table exists, which the code below
// relies on.
void TMenuShortcutDispatcher::chooseDuplicate(TShortCut shortCut)
{
    TKeyboardShortcuts* table = KeyboardShortcuts();
    const bool chosen = table != nullptr && FMainWindow != nullptr && table->hasDuplicate(shortCut)
                        && ChooseDuplicatedKeyboardShortcut(*table, shortCut, FMainWindow);
    // Cleared before the early return, or a cancelled dialog would keep this key's question from
    // being asked again.
    FChoosingDuplicate = false;
    if (!chosen || FMainMenu.findItem(shortCut) == nullptr)
        return;
    // The menu must carry the new keys before they are announced, because the layout keys are read
    // from its items.
    TMenuShortcuts::storeToMenu(*table, FMainMenu.menuWidget());
    applyShortcutDefinitions();
    // The key again, now that it belongs to one command.
    const auto key = static_cast<uint16_t>(shortCut & 0xFF);
    // The low byte is the key and the modifier bits lie outside it: a shortcut with the Shift and
    // Ctrl bits set is sent as its low byte with KeyFlagShift | KeyFlagCtrl.
    uint8_t flags = 0;
    if (shortCut & ShortCutShiftBit)
        flags |= KeyFlagShift;
    if (shortCut & ShortCutCtrlBit)
        flags |= KeyFlagCtrl;
    if (shortCut & ShortCutAltBit)
        flags |= KeyFlagAlt;
    SendKeyStrokeToWindow(FMainWindow, key, flags, false, true);
    SendKeyStrokeToWindow(FMainWindow, key, flags, false, false);
}

void TMenuShortcutDispatcher::applyShortcutDefinitions()
{
    AnnounceShortcutDefinitions();
    // Also without the bus (or before its handler was added).
    shortcutDefinitionsApplied();
}

void TMenuShortcutDispatcher::shortcutDefinitionsApplied()
{
    // The workspace items' keys belong to the layouts.
    if (TWindowLayoutManager* layouts = WindowLayoutManager(); layouts != nullptr && FMainMenu.menuWidget() != nullptr) {
        std::vector<TShortCut> keys;
        for (int index = 1; index <= WindowLayoutItemCount; ++index) {
            const auto* item = FMainMenu.menuWidget()->findChild<QAction*>(QStringLiteral("miUseWindowLayout%1").arg(index));
            // A missing item still adds a 0, so that positions match the layouts: without
            // miUseWindowLayout3, keys[2] is 0 and layout 4 stays at keys[3].
            keys.push_back(item != nullptr ? TFixedMainMenu::shortCutOf(item) : TShortCut{0});
        }
        layouts->updateShortCuts(keys);
    }
    rebuildAllowedShortcuts();
}

// Copies the keys out of the table, one entry per name and in the order of the names, so it must
// run again after each change of the table. Without a table every entry is 0.
void TMenuShortcutDispatcher::rebuildAllowedShortcuts()
{
    FAllowedShortcutsWhenMouseDown.clear();
    const TKeyboardShortcuts* table = KeyboardShortcuts();
    for (const char* name : AllowedWhenMouseDownNames)
        FAllowedShortcutsWhenMouseDown.append(table != nullptr ? table->findByName(QString::fromLatin1(name)).shortCut
                                                               : TShortCut{0});
}

// Runs a command through its key: the table row is lent TemporaryShortCut, the menu and the copies
// follow, and the stroke is then posted like a typed key. The order is fixed, as the stroke finds
// its command only once the menu carries the key.
void TMenuShortcutDispatcher::runWithTemporaryShortCut(int32_t tableIndex)
{
    TKeyboardShortcuts* table = KeyboardShortcuts();
    if (table == nullptr || !table->at(tableIndex).found())
        return;
    table->setShortCut(tableIndex, TemporaryShortCut);
    TMenuShortcuts::storeToMenu(*table, FMainMenu.menuWidget());
    applyShortcutDefinitions();
    PostShortcutKeyStroke(TemporaryShortCut);
    // The key is not taken back right here, so that a stroke delivered after this call still finds
    // its command.
    scheduleShortcutReset(tableIndex);
}

void TMenuShortcutDispatcher::scheduleShortcutReset(int32_t tableIndex)
{
    FShortcutIndexToReset = tableIndex;
    timerResetTempShortCut.start();
}

void TMenuShortcutDispatcher::timerResetTempShortCutTimer()
{
    timerResetTempShortCut.stop();
    TKeyboardShortcuts* table = KeyboardShortcuts();
    if (FShortcutIndexToReset >= 0 && table != nullptr) {
        // Writes 0, which leaves the row without a key.
        table->setShortCut(FShortcutIndexToReset, 0);
        TMenuShortcuts::storeToMenu(*table, FMainMenu.menuWidget());
        applyShortcutDefinitions();
    }
    // -1 marks that no row waits for a reset; row 0 is a valid index.
    FShortcutIndexToReset = -1;
}
