#include "ui/mainwindow/main_menu_table.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <vector>

namespace {

// clang-format off
const TMainMenuRow Rows[] = {
    {0, "miFile", "&File"},
    {1, "miNewProject", "New Project"},
    {2, "miCreateProject", "Create...", "Ctrl+N"},
    {2, "miCreateProjectFromBrush", "Create from Brush"},
    {2, "miCreateProjectfromClipboard", "Create from Clipboard Contents"},
    {2, "miCreateProjectFromImages", "Create from single Images..."},
    {1, "miRecentFiles", "Recent Files", "", 0, 0, "", true},
    {1, "miLoadProject", "Load Project...", "Ctrl+L"},
    {1, "miSaveProject", "Save Project", "Ctrl+S"},
    {1, "miSaveProjectas", "Save Project as..."},
    {1, "miSaveProjectCopy", "Save Copy as..."},
    {1, "miSaveModifiedProjects", "Save all modified", "Ctrl+Shift+S"},
    {1, "miFileSeparator1", "-"},
    {1, "miCloseProject", "Close", "Ctrl+W"},
    {1, "miCloseOtherProjects", "Close other"},
    {1, "miCloseAllProjects", "Close all", "Ctrl+Shift+W"},
    {1, "miFileSeparator2", "-"},
    {1, "miLoadImage", "Load Image...", "Ctrl+O"},
    {1, "miSaveImage", "Save Image"},
    {1, "miSaveImageAs", "Save Image as..."},
    {1, "miLoadAnimation", "Load Animation..."},
    {1, "miSaveAnimation", "Save Animation"},
    {1, "miSaveAnimationAs", "Save Animation as..."},
    {1, "miFileSeparator3", "-"},
    {1, "miProjectSettings", "Project Settings..."},
    {1, "miPrint", "Print ..."},
    {1, "miPreferences", "Preferences..."},
    {1, "miKeyboradShortCuts", "Keyboard Shortcuts..."},
    {1, "miFileSeparator4", "-"},
    {1, "miQuitApp", "Exit", "Alt+F4"},

    {0, "miEdit", "&Edit"},
    {1, "miUndo", "Undo", "Ctrl+Z"},
    {1, "miRedo", "Redo", "Ctrl+Y"},
    {1, "miEditSeparator1", "-"},
    {1, "miCutSelectionToClipboard", "Cut", "Ctrl+X"},
    {1, "miCutMerged", "Cut merged"},
    {1, "miCopySelectionToClipboard", "Copy", "Ctrl+C"},
    {1, "miCopyMerged", "Copy merged", "Ctrl+Shift+C"},
    {1, "miPasteToFloatingSelectionFromClipboard", "Paste", "Ctrl+V"},
    {1, "miPasteToNewLayersFromClipboard", "Paste to new Layer(s)"},
    {1, "miEditGradients", "Edit Gradients..."},
    {1, "miFlipFrames", "Flip"},
    {2, "miFlipFramesHorizontal", "Horizontal", "Shift+X"},
    {2, "miFlipFramesVertical", "Vertical", "Shift+Y"},
    {1, "miRotateFrames", "Rotate"},
    {2, "miRotateFrames90Ccw", "90\u00b0 CCW"},
    {2, "miRotateFrames90Cw", "90\u00b0 CW"},
    {2, "miRotateFrames180", "180\u00b0"},

    {0, "miOptions", "&View"},
    {1, "miShowHome", "Show Home Screen"},
    {1, "miShowZoomGrid", "Zoom Grid", "Alt+G"},
    {1, "miAdjustZoomgrid", "Adjust Zoom Grid..."},
    {1, "miShowMaskSelection", "Show Selection"},
    {1, "miShowPatternBorderGrid", "Pattern Border Grid"},
    {1, "miWorkspaces", "Workspaces"},
    {2, "miUseWindowLayout1", "Workspace 1"},

    {0, "miBrush", "&Brush"},
    {1, "miLoadBrush", "Load Brush..."},
    {1, "miLoadAnimBrush", "Load Animation as Brush..."},
    {1, "miGrabFrameAsBrush", "Grab Frame as Brush"},
    {1, "miChangeBrushTransparentColor", "Change transparent Color..."},
    {1, "miCurrentBackgroundColorAsBrushTransparentColor", "Background Color as transparent Color"},
    {1, "miRemoveBrushAlpha", "Remove Alpha"},

    {0, "miMode", "&Mode"},
    {1, "miPaintModePaint", "Paint"},
    {1, "miEnablePatternDrawing", "Pattern Drawing"},

    {0, "miFrame", "F&rame"},
    {1, "miFirstFrame", "First Frame", "Home"},
    {1, "miPreviousFrame", "Previous Frame", ","},
    {1, "miNextFrame", "Next Frame", "."},
    {1, "miLastFrame", "Last Frame", "End"},
    {1, "miInsertFrame", "Insert Copy", "Ins"},
    {1, "miInsertEmptyFrame", "Insert empty"},
    {1, "miDeleteFrame", "Delete", "Ctrl+Del"},
    {1, "miResizeFrame", "Resize Canvas..."},

    {0, "miAnimation", "&Animation"},
    {1, "miPlayAnimationForward", "Play Forward", "5"},
    {1, "miPlayAnimationBackward", "Play Backward", "Shift+5"},
    {1, "miPlayAnimationPingPong", "PingPong", "6"},
    {1, "miLoopAnimationForward", "Loop Forward", "4"},
    {1, "miLoopBackward", "Loop Backward", "Shift+4"},
    {1, "miStopAnimation", "Stop  (ESC)"},
    {1, "miAnimationSeparator1", "-"},
    {1, "miAnimationImportExport", "Import / Export"},
    {2, "miLoadAnimationAsSingleImages", "Load Animation as single Images..."},
    {2, "miAppedAnimationFile", "Append Animation File..."},

    {0, "miLayers", "&Layers"},
    {1, "miNewSingleImageLayer", "New Image Layer"},
    {1, "miNewAnimationLayer", "New Animation Layer"},
    {1, "miNewLayerGroup", "New Layer Group"},
    {1, "miAlphaLayerEnabled", "Alpha Layer"},

    {0, "miColors", "&Colors"},
    {1, "miLoadColorPaletteFromPaletteFile", "Load Palette..."},
    {1, "miLoadColorPaletteFromImageFile", "Load Palette from Image..."},

    {0, "miSelection", "&Selection"},
    {1, "miLoadSelection", "Load Selection..."},

    {0, "miProcessing", "&Processing"},
    {1, "miRenderTileMap", "Render Tile Map"},

    {0, "miTileMapping", "&Tile Mapping"},
    {1, "miConnectedTileMapProjects", "Connected Projects..."},
    {1, "miLoadDependentTileMapProjects", "Load connected Projects"},

    {0, "miPlugins", "&Plugins"},

    {0, "miHelp", "&Help"},
    {1, "miSearchHelp", "Search ..."},
    {1, "miNews", "News..."},

    {0, "miOtherShortcuts", "Other Shortcuts", "", 0, 1},
    {1, "shortCutTemporaryRelativeZoomTool", "Temporary relative Zoom", "Ctrl+Space", 1},
    {1, "shortCutToggleTileMappingEditMode", "Toggle Tile Mapping Edit Mode", "", 1},
    {1, "shortCutTileMappingSyncMode", "Tile Mapping Sync Mode", "", 1},
    {1, "shortCutTileMappingDuplicateMode", "Tile Mapping Duplicate Mode", "", 1},
    {1, "shortCutRound3x3Brush", "Round 3x3 Brush", "", 1},
    {1, "shortCut1x1BrushRound", "Single Pixel Brush (round)", "", 1},
    {1, "shortCut1x1BrushSquare", "Single Pixel Brush (square)", "", 1},
};
// clang-format on

QAction* CreateAction(QObject* parent, const TMainMenuRow& row)
{
    auto* action = new QAction(QString::fromUtf8(row.caption), parent);
    action->setObjectName(QString::fromLatin1(row.objectName));
    action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut), QKeySequence::PortableText));
    action->setStatusTip(QString::fromUtf8(row.hint));
    action->setToolTip(QString::fromUtf8(row.hint));
    action->setProperty(MenuGroupIndexProperty, row.groupIndex);
    action->setProperty(MenuTagProperty, row.tag);
    action->setEnabled(false);
    return action;
}

} // namespace

std::span<const TMainMenuRow> MainMenuRows()
{
    return Rows;
}

TMainMenu::TMainMenu(QMenuBar* bar, QWidget* shortcutOwner, std::span<const TMainMenuRow> rows)
{
    // The open menu of each depth while the rows are walked.
    std::vector<QMenu*> open;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TMainMenuRow& row = rows[i];
        const bool hasChildren = row.dynamicMenu || (i + 1 < rows.size() && rows[i + 1].depth > row.depth);
        const QString name = QString::fromLatin1(row.objectName);
        open.resize(static_cast<size_t>(row.depth));
        if (row.depth == 0 || hasChildren) {
            QMenu* menu = row.depth == 0 ? new QMenu(QString::fromUtf8(row.caption), bar)
                                         : open.back()->addMenu(QString::fromUtf8(row.caption));
            menu->setObjectName(name);
            QAction* menuAction = menu->menuAction();
            menuAction->setObjectName(name);
            menuAction->setProperty(MenuGroupIndexProperty, row.groupIndex);
            menuAction->setProperty(MenuTagProperty, row.tag);
            if (row.depth == 0) {
                // The hidden menu lends its shortcuts to the window instead of the bar.
                if (row.tag == 1)
                    menuAction->setVisible(false);
                bar->addMenu(menu);
            }
            FMenus.insert(name, menu);
            FActions.insert(name, menuAction);
            open.push_back(menu);
            continue;
        }
        if (qstrcmp(row.caption, "-") == 0) {
            open.back()->addSeparator()->setObjectName(name);
            continue;
        }
        QAction* action = CreateAction(open.back(), row);
        open.back()->addAction(action);
        // The window holds every action, so shortcuts work while a menu is hidden.
        shortcutOwner->addAction(action);
        FActions.insert(name, action);
    }
}
