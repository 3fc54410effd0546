/*
 * Builds a pop-up menu of checkable brush tips and keeps the history at its end up to date. An
 * item's tag is what defines its tip: setTip stores it and draws the icon from it, and the lookups
 * read it back. The constructor creates the actions once; addTip afterwards only rewrites the
 * history actions in place. A triggered action reaches the owner through onItemChosen, whereas
 * checking an item from code moves the mark without calling it.
 */
#include "ui/mainwindow/brush_tip_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

#include "ui/mainwindow/main_menu_table.h"

namespace {

struct TFixedTip
{
    const char* objectName;
    const char* caption;
    TBrushType shape;
    int32_t side;
};

constexpr TFixedTip RoundTips[] = {
    {"miSinglePixelRound", "Single Pixel (round)", BtOval, 1}, {"miRoundBrush2x2", "Round 2x2", BtOval, 2},
    {"miRoundBrush3x3", "Round 3x3", BtOval, 3},               {"miRoundBrush7x7", "Round 7x7", BtOval, 7},
    {"miRoundBrush15x15", "Round 15x15", BtOval, 15},
};
constexpr TFixedTip SquareTips[] = {
    {"miSinglePixelSquare", "Single Pixel (square)", BtRectangle, 1},
    {"miSquareBrush2x2", "Square 2x2", BtRectangle, 2},
    {"miSquareBrush4x4", "Square 4x4", BtRectangle, 4},
    {"miSquareBrush8x8", "Square 8x8", BtRectangle, 8},
    {"miSquareBrush16x16", "Square 16x16", BtRectangle, 16},
};
// Indexed in step with FHistory, so it needs a name for each of the HistoryLength places.
constexpr const char* HistoryNames[] = {"miBrushHistoryFirst", "miBrushHistory2", "miBrushHistory3",
                                        "miBrushHistory4",     "miBrushHistory5", "miBrushHistory6",
                                        "miBrushHistory7",     "miBrushHistory8", "miBrushHistory9",
                                        "miBrushHistoryLast"};

} // namespace

TBrushTipMenu::TBrushTipMenu(QWidget* parent, const QColor& glyphColor)
    : QObject(parent), FMenu(new QMenu(parent)), FGroup(new QActionGroup(this)), FGlyphColor(glyphColor)
{
    FMenu->setObjectName(QStringLiteral("popupMenuBrushTips"));
    FGroup->setExclusive(true);
    for (const TFixedTip& fixed : RoundTips)
        addItem(fixed.objectName, QString::fromLatin1(fixed.caption), TBrushTip{fixed.shape, fixed.side, fixed.side});
    FMenu->addSeparator();
    for (const TFixedTip& fixed : SquareTips)
        addItem(fixed.objectName, QString::fromLatin1(fixed.caption), TBrushTip{fixed.shape, fixed.side, fixed.side});
    FMenu->addSeparator();
    for (size_t index = 0; index < FHistory.size(); ++index) {
        FHistory[index] = addItem(HistoryNames[index], QString(), std::nullopt);
        FHistory[index]->setVisible(false);
    }
    // item() answers null for an unknown name, so this one has to match an entry of RoundTips.
    item(QStringLiteral("miSinglePixelRound"))->setChecked(true);
}

QAction* TBrushTipMenu::addItem(const char* objectName, const QString& caption, const std::optional<TBrushTip>& tip)
{
    auto* action = new QAction(caption, FMenu);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setCheckable(true);
    action->setActionGroup(FGroup);
    // No tip becomes tag 0, which decodes to nothing and leaves the icon empty.
    setTip(action, tip ? EncodeBrushTipTag(*tip) : 0);
    // The actions belong to FMenu, not to this object, so passing this as the context ends the
    // connection when this object goes. onItemChosen is read at trigger time and may be set after
    // construction.
    QObject::connect(action, &QAction::triggered, this, [this, action] {
        if (onItemChosen)
            onItemChosen(action);
    });
    FMenu->addAction(action);
    return action;
}

void TBrushTipMenu::setTip(QAction* item, uint32_t tag)
{
    item->setProperty(MenuTagProperty, tag);
    const std::optional<TBrushTip> tip = DecodeBrushTipTag(tag);
    item->setIcon(tip ? QIcon(QPixmap::fromImage(DrawBrushTipGlyph(GlyphSize, GlyphSize, *tip, FGlyphColor)))
                      : QIcon());
}

QAction* TBrushTipMenu::item(const QString& objectName) const
{
    for (QAction* action : FMenu->actions())
        if (action->objectName() == objectName)
            return action;
    return nullptr;
}

uint32_t TBrushTipMenu::tagOf(const QAction* item)
{
    return item != nullptr ? item->property(MenuTagProperty).toUInt() : 0;
}

std::optional<TBrushTip> TBrushTipMenu::tipOf(const QAction* item)
{
    return DecodeBrushTipTag(tagOf(item));
}

QAction* TBrushTipMenu::addTip(const TBrushTip& tip)
{
    const uint32_t tag = EncodeBrushTipTag(tip);
    // Unused history items carry tag 0, so a tip without a tag must leave before the search or it
    // would match one of them.
    if (tag == 0)
        return nullptr;
    // A tip already in the history is checked where it stands; it does not move to the front.
    for (QAction* action : FMenu->actions())
        if (!action->isSeparator() && tagOf(action) == tag) {
            action->setChecked(true);
            return action;
        }
    // Runs from the oldest place down so that each entry is copied before it is overwritten: with
    // A, B in places 0 and 1, place 2 takes B, then place 1 takes A, and place 0 is free for the
    // new tip.
    for (size_t index = FHistory.size() - 1; index > 0; --index) {
        QAction* newer = FHistory[index - 1];
        FHistory[index]->setProperty(MenuTagProperty, newer->property(MenuTagProperty));
        FHistory[index]->setIcon(newer->icon());
        FHistory[index]->setText(newer->text());
        // Reads the tag just copied, so places not filled yet stay hidden.
        FHistory[index]->setVisible(tagOf(FHistory[index]) != 0);
    }
    QAction* first = FHistory.front();
    setTip(first, tag);
    first->setText(BrushTipCaption(tip));
    first->setVisible(true);
    first->setChecked(true);
    return first;
}

QAction* TBrushTipMenu::checkedItem() const
{
    return FGroup->checkedAction();
}
