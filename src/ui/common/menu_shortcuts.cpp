/*
 * Walks a menu tree in both directions between QAction items and a shortcut table, matching them
 * by object name. Loading recurses through addItem, which records the items and takes their
 * caption path and group from parentPathOf, cached per holding menu. Storing recurses through
 * StoreToItem and sets the keys from the table.
 */
#include "ui/common/menu_shortcuts.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <utility>

#include "core/keyboard_shortcuts.h"
#include "core/text_table.h"
#include "ui/common/key_sequence_shortcut.h"

namespace {

const char GroupIndexProperty[] = "groupIndex";
const char TagProperty[] = "tag";
constexpr int32_t HiddenMenuTag = 1;
constexpr int32_t RunTimeItemsTag = -1;

// Commands that may take a modifier key alone as their shortcut.
bool AllowsExtraKeyOnly(const QString& name)
{
    return name == QStringLiteral("shortCutTemporaryPipette") || name == QStringLiteral("shortCutTemporaryLayerMover")
           || name == QStringLiteral("shortCutTemporaryCanvasMover");
}

int32_t IntProperty(const QAction* action, const char* name)
{
    return action->property(name).toInt();
}

// The menu the action is an item of; null for an action of the bar or of no menu.
QMenu* MenuHolding(const QAction* action)
{
    // An action can be attached to several objects, such as a tool bar or button besides its menu;
    // the first QMenu found wins.
    for (QObject* holder : action->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(holder))
            return menu;
    }
    return nullptr;
}

bool IsOnMenuBar(const QAction* action)
{
    for (QObject* holder : action->associatedObjects()) {
        if (qobject_cast<QMenuBar*>(holder))
            return true;
    }
    return false;
}

bool IsSeparator(const QAction* action)
{
    // A caption of a single dash counts as a separator too.
    return action->isSeparator() || action->text() == QStringLiteral("-");
}

bool HasSubItems(const QAction* action)
{
    return action->menu() != nullptr && !action->menu()->actions().isEmpty();
}

void StoreToItem(TKeyboardShortcuts& table, QAction* item)
{
    // The shortcut is set before the recursion, so a submenu's own action is overwritten as well,
    // even when its run-time items are then left alone.
    item->setShortcut(KeySequenceFromShortCut(table.findByName(item->objectName()).shortCut));
    if (item->menu() != nullptr && IntProperty(item, TagProperty) != RunTimeItemsTag) {
        for (QAction* subItem : item->menu()->actions())
            StoreToItem(table, subItem);
    }
}

} // namespace

struct TMenuShortcuts::TParentPath
{
    // Without the mnemonic marks.
    QString path;
    int32_t groupId = 0;
};

QString TMenuShortcuts::parentPathOf(const QAction* menuItem, int32_t& groupId)
{
    // Zero means no group and is also the result when no menu above has one.
    groupId = 0;
    QString path;
    for (QMenu* menu = MenuHolding(menuItem); menu != nullptr;) {
        const QAction* ancestor = menu->menuAction();
        QMenu* above = MenuHolding(ancestor);
        // A menu that is on no bar and in no menu is the walk's root.
        const bool topLevel = above == nullptr && IsOnMenuBar(ancestor);
        // A popup that is the root of the walk adds neither caption nor group.
        if (above == nullptr && !topLevel)
            break;
        if (IntProperty(ancestor, TagProperty) != HiddenMenuTag) {
            // Captions are put in front while climbing: for an item in Recent inside File, the
            // path goes from "Recent" to "File > Recent", and the bar level then adds the menu
            // word before it.
            path = path.isEmpty() ? ancestor->text() : ancestor->text() + QStringLiteral(" > ") + path;
            if (topLevel)
                path = GetText(QStringLiteral("STRING_CONST.global.caption.menuItem")) + u' ' + path;
            // The climb starts at the nearest menu, so the first nonzero group is kept and outer
            // ones are ignored. Hidden menus are passed over for the group as well.
            if (groupId == 0)
                groupId = IntProperty(ancestor, GroupIndexProperty);
        }
        menu = above;
    }
    return path;
}

void TMenuShortcuts::loadFromMenu(TKeyboardShortcuts& table, const QWidget* menu)
{
    table.clear();
    // Shared by the whole walk, so that a menu with many items has its path worked out once.
    QHash<const QMenu*, TParentPath> paths;
    for (QAction* item : menu->actions())
        addItem(table, item, false, paths);
    table.finishLoading();
}

void TMenuShortcuts::addFromMenuItem(TKeyboardShortcuts& table, QAction* menuItem, bool deleteExisting)
{
    QHash<const QMenu*, TParentPath> paths;
    addItem(table, menuItem, deleteExisting, paths);
    // The re-added items may clash with others or belong to a cycle.
    table.finishLoading();
}

void TMenuShortcuts::addItem(TKeyboardShortcuts& table, QAction* menuItem, bool deleteExisting,
                             QHash<const QMenu*, TParentPath>& paths)
{
    // Removed even if the item is then not recorded, so an item that has become invisible leaves
    // the table.
    if (deleteExisting)
        table.remove(menuItem->objectName());
    // A submenu that is still empty is recorded like a command; one with items is represented by
    // those items instead.
    if (!IsSeparator(menuItem) && !HasSubItems(menuItem) && menuItem->isVisible()) {
        TKeyboardShortcut record;
        record.name = menuItem->objectName();
        // The path depends on the menu holding the item alone.
        const QMenu* holder = MenuHolding(menuItem);
        // Items that are in no QMenu share the null key, with an empty path and group 0.
        auto known = paths.find(holder);
        if (known == paths.end()) {
            TParentPath parent;
            // The mnemonic marks are taken out here, before caching, as parentPathOf leaves them
            // in.
            parent.path = parentPathOf(menuItem, parent.groupId).remove(u'&');
            known = paths.insert(holder, parent);
        }
        record.groupId = known->groupId;
        record.allowExtraKeyOnly = AllowsExtraKeyOnly(record.name);
        record.shortCut = ShortCutFromKeySequence(menuItem->shortcut());
        record.parentHierarchyCaption = known->path;
        record.caption = menuItem->text().remove(u'&');
        record.fullHierarchyCaption = record.parentHierarchyCaption + QStringLiteral(" > ") + record.caption;
        record.hint = menuItem->statusTip();
        record.executionElement = menuItem;
        table.append(std::move(record));
    }
    // This stands outside the check above, so the items of an invisible submenu are still walked
    // and recorded if they are visible themselves.
    if (menuItem->menu() != nullptr && IntProperty(menuItem, TagProperty) != RunTimeItemsTag) {
        for (QAction* subItem : menuItem->menu()->actions())
            addItem(table, subItem, deleteExisting, paths);
    }
}

bool TMenuShortcuts::isEnabledThroughMenus(const QAction* menuItem)
{
    for (const QAction* level = menuItem; level != nullptr;) {
        const QMenu* menu = MenuHolding(level);
        // The exception is for menus above the item only: a hidden item itself still fails through
        // its disabled state.
        const bool hiddenMenu = level != menuItem && !level->isVisible();
        if (!level->isEnabled() && !hiddenMenu)
            return false;
        if (menu == nullptr)
            break;
        // The QMenu widget has an enabled state that is asked for besides that of its action; this
        // one also counts for a hidden menu.
        if (!menu->isEnabled())
            return false;
        level = menu->menuAction();
    }
    return true;
}

void TMenuShortcuts::storeToMenu(TKeyboardShortcuts& table, const QWidget* menu)
{
    table.updateExtraKeyUsageCheck();
    for (QAction* item : menu->actions())
        StoreToItem(table, item);
}
