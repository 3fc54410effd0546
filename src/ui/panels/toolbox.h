#pragma once

// TToolbox: the column of 32 x 32 tool buttons. It activates tools through
// the tool manager, shows the active tool, keeps one remembered tool per
// tool group (the checked item of the group's popup, opened by holding the
// group button) and carries the toggles for snap grid, symmetry, fixed
// background, pixel selection and anti-aliasing, and undo, redo and the
// text brush. The keyboard commands select tools through the same group
// operations, which step through a group whose tools share a key.
//
// A plain widget, so a tool window can host it. One palette per program:
// the main window makes it and calls initialize once. The buttons, popups
// and items carry their names as object names; each button's property
// "iconIndex" holds the first cell of the icon run it shows.

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/enumerations.h"
#include "core/keyboard_shortcuts.h"
#include "ui/common/delayed_sub_menu_handler.h"

class QAction;
class QActionGroup;
class QMenu;
class QScrollArea;
class QToolButton;
class TAppEventHandler;
class TIconHandler;
class TProject;

enum TToolGroupKind : int32_t { tgSelection, tgFreehand, tgLine, tgRectangle, tgEllipse, tgBrushPickup };
inline constexpr int32_t TToolGroupKindCount = 6;

// The main-window commands the palette's buttons run; an empty one does nothing.
struct TToolboxCommands
{
    std::function<void()> undo;
    std::function<void()> redo;
    // The text-brush dialog and what follows it.
    std::function<void()> textBrush;
    // The frame-range dialog that clears frames.
    std::function<void()> clearRequester;
};

class TToolbox : public QWidget
{
public:
    explicit TToolbox(QWidget* parent = nullptr);
    ~TToolbox() override;

    // Icons (null: none), paint mode, hints, and the bus handler. Once.
    void initialize(const TIconHandler* icons);
    void setCommands(TToolboxCommands commands) { FCommands = std::move(commands); }

    void selectTool(TToolIdentifier newTool);
    void updateSelectedToolIndication(TToolIdentifier tool);

    // Without rotateIfSelected (a click): the group's remembered tool. With
    // it (a key): the group's next tool with that key while one of the
    // group is active, else its remembered tool when that has the key, else
    // its first tool with the key.
    void selectActiveSelectionTool(bool rotateIfSelected, TShortCut shortCut);
    void selectActiveFreePaintTool(bool rotateIfSelected, TShortCut shortCut);
    void selectActiveLineTool(bool rotateIfSelected, TShortCut shortCut);
    void selectActiveRectangleTool(bool rotateIfSelected, TShortCut shortCut);
    void selectActiveCircleTool(bool rotateIfSelected, TShortCut shortCut);
    void selectActiveBrushPickupTool(bool rotateIfSelected, TShortCut shortCut);
    void selectActiveGroupTool(TToolGroupKind group, bool rotateIfSelected, TShortCut shortCut);

    // The toggles' down states from the project; all up without one.
    using QWidget::update;
    void update(TProject* project);

    void toggleFixedBackground();
    void toggleAntiAliasing();
    // Flips the button, then runs its click.
    void toggleSymmetryMode();
    void openClearRequester();
    void btnTextBrushMouseUp();
    // The keyboard command flips the button first (toggleSnapGrid).
    void btnSnapGridClick();
    void toggleSnapGrid();
    // The selection on/off button (also the keyboard command).
    void btnSelectionStateClick();

    // The group's remembered tool.
    TToolIdentifier rememberedTool(TToolGroupKind group) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TGroupItem
    {
        QAction* action = nullptr;
        TToolIdentifier tool = tlUndefined;
        int32_t icon = 0;
        QString shortCutName;
        QString hintKey;
        TShortCut shortCut = 0;
    };
    struct TToolGroup
    {
        QToolButton* button = nullptr;
        QMenu* menu = nullptr;
        QActionGroup* actions = nullptr;
        std::vector<TGroupItem> items;
        int32_t checked = 0;
    };
    struct TSingleButtonHint
    {
        QToolButton* button = nullptr;
        QString shortCutName;
        QString hintKey;
    };

    void createButtons();
    QToolButton* addButton(const char* name, int32_t top, int32_t icon, bool checkable);
    void addSeparator(int32_t top);
    void createGroup(TToolGroupKind kind, const char* menuName);
    void setButtonIcon(QToolButton* button, int32_t icon);
    void pressToolButton(QToolButton* button);
    void checkGroupItem(TToolGroup& group, int32_t index);
    void updateShortCutsAndHints();
    void installBusHandler();

    // Mouse actions of the table of buttons besides the left click.
    bool handleSecondaryMouse(QToolButton* button, QEvent* event);
    void requestSettings(uint8_t element) const;
    void zoomWorkViewToOne() const;

    void btnSymmetryClick();
    void btnFixBackgroundClick();
    void btnAntiAliasingClick();
    void showError(const QString& textKey) const;

    TToolGroup* groupOfButton(const QToolButton* button);
    TToolGroup* groupOfTool(TToolIdentifier tool, int32_t& index);
    QToolButton* ownButtonOfTool(TToolIdentifier tool) const;

    const TIconHandler* FIcons = nullptr;
    QScrollArea* FPageScroller = nullptr;
    QWidget* FPanelButtons = nullptr;
    std::array<TToolGroup, TToolGroupKindCount> FGroups;
    std::vector<std::pair<TToolIdentifier, QToolButton*>> FToolButtons;
    std::vector<TSingleButtonHint> FSingleHints;
    // Group 1: the tool buttons, of which at most one is down.
    std::vector<QToolButton*> FExclusiveButtons;
    QToolButton* FBtnSnapGrid = nullptr;
    QToolButton* FBtnSymmetry = nullptr;
    QToolButton* FBtnFixBackground = nullptr;
    QToolButton* FBtnSelectionState = nullptr;
    QToolButton* FBtnAntiAliasing = nullptr;
    QToolButton* FBtnTextBrush = nullptr;
    QToolButton* FBtnFillTool = nullptr;
    QToolButton* FBtnColorPickerTool = nullptr;
    QToolButton* FBtnCropTool = nullptr;
    QToolButton* FBtnMagnifyTool = nullptr;
    // Opens a group's popup when its button is held.
    TDelayedSubMenuHandler FDelayedSubMenuHandler;
    TToolboxCommands FCommands;
    TAppEventHandler* FBusHandler = nullptr;
};
