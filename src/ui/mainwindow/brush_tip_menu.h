#pragma once

// The brush-tip pop-up menu of the upper control panel
// ("popupMenuBrushTips"): ten fixed round and square tips, then the ten most
// recently used other tips, newest first. Every item carries its tip as a tag
// (brush_tip.h); the items form one radio group.

#include <QColor>
#include <QObject>

#include <array>
#include <functional>
#include <optional>

#include "ui/mainwindow/brush_tip.h"

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

class TBrushTipMenu : public QObject
{
public:
    static constexpr int HistoryLength = 10;
    static constexpr int GlyphSize = 16;

    // glyphColor: the colour the items' icons draw their tips in.
    TBrushTipMenu(QWidget* parent, const QColor& glyphColor);

    QMenu* menu() const { return FMenu; }
    // A fixed or history item by object name; null for others.
    QAction* item(const QString& objectName) const;
    // The history items, newest first; hidden while unused.
    const std::array<QAction*, HistoryLength>& historyItems() const { return FHistory; }

    static uint32_t tagOf(const QAction* item);
    static std::optional<TBrushTip> tipOf(const QAction* item);

    // Checks the first item holding the tip; otherwise the history moves down
    // one place (the oldest entry drops out) and its first item takes the tip.
    // Tips without a tag (a side above 4095) enter nothing and check nothing.
    // Answers the checked item, or null.
    QAction* addTip(const TBrushTip& tip);
    // The checked item, or null.
    QAction* checkedItem() const;

    // Told when the user chooses an item.
    std::function<void(QAction* item)> onItemChosen;

private:
    QAction* addItem(const char* objectName, const QString& caption, const std::optional<TBrushTip>& tip);
    void setTip(QAction* item, uint32_t tag);

    QMenu* FMenu = nullptr;
    QActionGroup* FGroup = nullptr;
    QColor FGlyphColor;
    std::array<QAction*, HistoryLength> FHistory{};
};
