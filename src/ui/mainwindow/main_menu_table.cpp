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
    {1, "miEditSeparator2", "-"},
    {1, "miCopyBrush", "Copy Brush", "Ctrl+Shift+C"},
    {1, "miGetBrushfromClipboard", "Paste to Brush", "Ctrl+Shift+V"},
    {1, "miEditSeparator3", "-"},
    {1, "miTransformSelection", "Transform"},
    {2, "miFreeTransformSelection", "Free Transform", "Ctrl+T"},
    {2, "miRotateSelection", "Rotate"},
    {2, "miScaleSelection", "Scale"},
    {2, "miSkewSelection", "Skew"},
    {1, "miFlipFrames", "Flip"},
    {2, "miFlipFramesHorizontal", "Horizontal", "Shift+X"},
    {2, "miFlipFramesVertical", "Vertical", "Shift+Y"},
    {1, "miRotateFrames", "Rotate"},
    {2, "miRotateFrames90Ccw", "90\u00b0 CCW"},
    {2, "miRotateFrames90Cw", "90\u00b0 CW"},
    {2, "miRotateFrames180", "180\u00b0"},
    {1, "miScrollFrame", "Scroll"},
    {2, "miScrollFrameLeft", "Left", "Ctrl+Alt+1"},
    {2, "miScrollFrameRight", "Right", "Ctrl+Alt+2"},
    {2, "miScrollFrameUp", "Up", "Ctrl+Alt+3"},
    {2, "miScrollFrameDown", "Down", "Ctrl+Alt+4"},
    {1, "miEditSeparator4", "-"},
    {1, "miEditGradients", "Edit Gradients..."},
    {1, "miEmptyClipboard", "Empty Clipboard"},

    {0, "miOptions", "&View"},
    {1, "miShowHome", "Show Home Screen"},
    {1, "miShowZoomGrid", "Zoom Grid", "Alt+G"},
    {1, "miAdjustZoomgrid", "Adjust Zoom Grid..."},
    {1, "miWorkspaces", "Workspaces"},
    {2, "miUseWindowLayout1", "Workspace 1"},

    {0, "miBrush", "&Brush"},
    {1, "miRestoreBrush", "Restore", "Shift+B"},
    {1, "miResizeBrush", "Resize", "Shift+Z"},
    {1, "miBrushHandle", "Handle"},
    {2, "miBrushHandleTopLeft", "Top left", "Alt+X"},
    {2, "miBrushHandleTopRight", "Top right"},
    {2, "miBrushHandleCenter", "Center", "Alt+C"},
    {2, "miBrushHandleBottomLeft", "Bottom left"},
    {2, "miBrushHandleBottomRight", "Bottom right", "Alt+V"},
    {2, "miBrushHandleCustomPosition", "Custom Position"},
    {2, "miSetBrushHandlePosition", "Set custom Position", "Alt+H"},
    {1, "miBrushFreeTransform", "Free Transform"},
    {1, "miSkewBrush", "Skew"},
    {1, "miRotateBrush", "Rotate"},
    {2, "miRotateBrush90CCW", "90° CCW", "Z"},
    {2, "miRotateBrush90CW", "90° CW", "Alt+Z"},
    {2, "miRotateBrush180", "180°"},
    {2, "miRotateBrushFree", "Free"},
    {1, "miBendBrush", "Bend"},
    {2, "miBendBrushVertical", "Horizontal"},
    {2, "miBendBrushHorizontal", "Vertical"},
    {1, "miMirrorBrush", "Mirror"},
    {2, "miMirrorBrushHorizontal", "Horizontal", "X"},
    {2, "miMirrorBrushVertical", "Vertical", "Y"},
    {1, "miHalveBrush", "Halve"},
    {2, "miHalveBrushSizeX", "X"},
    {2, "miHalveBrushSizeY", "Y"},
    {2, "miHalveBrushSizeXAndY", "X and Y", "H"},
    {1, "miDoubleBrush", "Double"},
    {2, "miDoubleBrushSizeX", "X", "Shift+X"},
    {2, "miDoubleBrushSizeY", "Y", "Shift+Y"},
    {2, "miDoubleBrushSizeXAndY", "X and Y", "Shift+H"},
    {1, "miBrushBorder", "Border"},
    {2, "miAddBrushOutline", "Outside", "O"},
    {2, "miAddBrushOutlineAndWipe", "Outside Wipe", "Alt+O"},
    {2, "miAddBrushInlineStroke", "Inside"},
    {2, "miAddBrushInlineStrokeAndWipe", "Inside Wipe"},
    {1, "miShade", "Shade"},
    {2, "miShadeBrushUp", "Shade up"},
    {2, "miShadeBrushDown", "Shade down"},
    {1, "miShrinkBrush", "Shrink"},
    {1, "miMakeBrushSingleColored", "Make single Color", "Shift+D"},
    {1, "miMinimizeBrush", "Minimize"},
    {1, "miGrabFrameAsBrush", "Grab Frame as Brush", "Ctrl+A"},
    {1, "miAnimBrush", "AnimBrush"},
    {2, "miAnimBrushSettings", "Settings...", "A"},
    {2, "miAnimBrushNextFrame", "Next Frame", "8"},
    {2, "miAnimBrushPreviousFrame", "Previous Frame", "7"},
    {2, "miAnimBrushFirstFrame", "First Frame", "Shift+7"},
    {2, "miAnimBrushLastFrame", "Last Frame", "Shift+8"},
    {2, "miGrabAllFramesAsBrush", "Grab Frame Selection"},
    {2, "miLoadAnimBrush", "Load AnimBrush..."},
    {2, "miSaveAnimBrush", "Save AnimBrush..."},
    {1, "miChangeBrushTransparentColor", "Change transparent Color..."},
    {1, "miCurrentBackgroundColorAsBrushTransparentColor", "Set Second Color as transparent"},
    {1, "miSwapFgBgColorsOfBrush", "Swap Colors"},
    {1, "miRemoveBrushAlpha", "Remove Alpha"},
    {1, "miLoadBrush", "Load Brush..."},
    {1, "miSaveBrush", "Save Brush..."},

    {0, "miMode", "&Mode"},
    {1, "miPaintModePaint", "Paint"},

    {0, "miFrame", "F&rame"},
    {1, "miClearFrame", "Clear selected Frames", "Del"},
    {1, "miClearFrameRanges", "Clear Frame Range..."},
    {1, "miFrameSeparator1", "-"},
    {1, "miNextFrame", "Next", "2"},
    {1, "miPreviousFrame", "Previous", "1"},
    {1, "miFirstFrame", "First Frame", "Shift+1"},
    {1, "miLastFrame", "Last Frame", "Shift+2"},
    {1, "miFrameSeparator2", "-"},
    {1, "miPreviousKeyFrame", "Previous Key Frame", "Alt+1"},
    {1, "miNextKeyFrame", "Next Key Frame", "Alt+2"},
    {1, "miGotoMainKeyFrame", "Main Key Frame", "Alt+3"},
    {1, "miToggleKeyFrame", "Toggle Key Frame", "Alt+4"},
    {1, "miFrameSeparator3", "-"},
    {1, "miInsertFrame", "Insert Copy", "Ins"},
    {1, "miInsertEmptyFrame", "Insert empty"},
    {1, "miDeleteFrame", "Delete", "Ctrl+Del"},
    {1, "miFrameSeparator4", "-"},
    {1, "miResizeFrame", "Resize Canvas..."},
    {1, "miCropToSelection", "Crop Canvas to Selection"},
    {1, "miRotateCanvas", "Rotate Canvas"},
    {2, "miRotateCanvas90Ccw", "90\u00b0 CCW"},
    {2, "miRotateCanvas90Cw", "90\u00b0 CW"},
    {2, "miRotateCanvas180", "180\u00b0"},
    {1, "miFlipCanvas", "Flip Canvas"},
    {2, "miFlipCanvasHorizontal", "Horizontal"},
    {2, "miFlipCanvasVertical", "Vertical"},
    {1, "miFrameSeparator5", "-"},
    {1, "miSpareFrame", "Spare Frame"},
    {2, "miEnableSpareFrame", "Frame -> Spare Frame", "Ctrl+J"},
    {2, "miFrameToSpareFrame", "Frame <- Spare Frame", "Alt+J"},
    {2, "miFrameSwapSpareFrame", "Frame <-> Spare Frame", "J"},
    {2, "miDeleteSpareFrame", "Delete Spare Frame"},

    {0, "miAnimation", "&Animation"},
    {1, "miPlayAnimationForward", "Play Forward", "5"},
    {1, "miPlayAnimationBackward", "Play Backward", "Shift+5"},
    {1, "miPlayAnimationPingPong", "PingPong", "6"},
    {1, "miLoopAnimationForward", "Loop Forward", "4"},
    {1, "miLoopBackward", "Loop Backward", "Shift+4"},
    {1, "miStopAnimation", "Stop  (ESC)"},
    {1, "miAnimationSeparator1", "-"},
    {1, "miMarkStart", "Mark Playback Start", "9"},
    {1, "miMarkEnd", "Mark Playback End", "0"},
    {1, "miAnimationSeparator2", "-"},
    {1, "miNumberOfFrames", "Number of Frames..."},
    {1, "miInsertFrames", "Insert Frames..."},
    {1, "miDeleteFrames", "Delete Frames..."},
    {1, "miRevertFrames", "Reverse Frames..."},
    {1, "miAnimationSeparator3", "-"},
    {1, "miCreate3dAnimation", "Create 3d Animation..."},
    {1, "miCreateFromColorCycling", "Create from Color Cycling"},
    {1, "miCreateSpriteSheet", "Create Sprite Sheet"},
    {1, "miCreateAnimationFromUndoHistory", "Create from Modification History"},
    {1, "miAnimationSeparator4", "-"},
    {1, "miAnimationImportExport", "Import / Export"},
    {2, "miLoadAnimationAsSingleImages", "Load Animation as single Images..."},
    {2, "miAppedAnimationFile", "Append Animation File..."},

    {0, "miLayers", "&Layers"},
    {1, "miNewLayer", "New"},
    {2, "miNewAnimationLayer", "Animation Layer", "Ctrl+Shift+N"},
    {2, "miNewSingleImageLayer", "Static Image Layer"},
    {2, "miNewLayerGroup", "Group"},
    {1, "miEditLayerProperties", "Edit Properties..."},
    {1, "miDeleteLayer", "Delete"},
    {1, "miDuplicateLayer", "Duplicate"},
    {1, "miLayersSeparator1", "-"},
    {1, "miMergeLayerDown", "Merge down"},
    {1, "miMergeSelectedLayers", "Merge selected"},
    {1, "miFlattenVisibleLayers", "Merge visible"},
    {1, "miLayersSeparator2", "-"},
    {1, "miAlphaLayerEnabled", "Alpha Plane"},

    {0, "miColors", "&Colors"},
    {1, "miResetColorPaletteToDefault", "Reset to default Palette"},
    {1, "miCountColorsUsed", "Count Colors used"},
    {1, "miGetColorPalettefromBrush", "Get Palette from Brush"},
    {1, "miImportColorsfromBrush", "Import Colors from Brush..."},
    {1, "miRemapColors", "Remap Colors"},
    {2, "miRemapFrameRangeColors", "Frame(s)..."},
    {2, "miRemapFramesToGradient", "Frame(s) to Gradient..."},
    {2, "miRemapColorsOfBrush", "Brush", "Ctrl+R"},
    {2, "miRemapColorsOfBrushToGradient", "Brush to Gradient"},
    {1, "miResampleFrameColors", "Resample Colors"},
    {1, "miReplaceSwapColors", "Replace / Swap..."},
    {1, "miColorConstraints", "Color Constraints"},
    {2, "miColorConstraintSettings", "Settings..."},
    {2, "miToggleColorConstraintsIndication", "Check for Errors", "Ctrl+G"},
    {1, "miGenerateColorPalette", "Generate Color Palette..."},
    {1, "miChangeColorChannelBits", "Modify Channel Bit Depth..."},
    {1, "miReduceColors", "Reduce Colors..."},
    {1, "miRemoveDuplicateColors", "Remove duplicate Colors"},
    {2, "miRemoveDuplicateColorsByBlacken", "Blacken"},
    {2, "miRemoveDuplicateColorsByCompacting", "Compact"},
    {1, "miRemoveUnusedColors", "Remove unused Colors"},
    {2, "miRemoveUnusedColorsByBlacken", "Blacken"},
    {2, "miRemoveUnusedColorsByCompact", "Compact"},
    {1, "miLoadColorPaletteFromPaletteFile", "Load Palette..."},
    {1, "miLoadColorPaletteFromImageFile", "Load Palette from Image..."},
    {1, "miSaveColorPalette", "Save Palette..."},

    {0, "miSelection", "&Selection"},
    {1, "miSelectAll", "Select all", "Ctrl+A"},
    {1, "miSelectNone", "Select none", "Ctrl+D"},
    {1, "miSelectNonTransparent", "Select non-transparent Pixels"},
    {1, "miSelectCurrentForegroundColor", "Select Pixels with current Color"},
    {1, "miInvertSelection", "Invert Selection"},
    {1, "miModifySelection", "Modify"},
    {2, "miGrowSelection", "Grow..."},
    {2, "miShrinkSelection", "Shrink..."},
    {2, "miSelectionInsideBorder", "Inside Border..."},
    {2, "miSelectionOutsideBorder", "Outside Border..."},
    {1, "miSelectionSeparator1", "-"},
    {1, "miShowMaskSelection", "Show Selection Area"},
    {1, "miSelectionSeparator2", "-"},
    {1, "miLoadSelection", "Load Selection..."},
    {1, "miSaveSelection", "Save Selection..."},

    {0, "miProcessing", "&Processing"},
    {1, "miPatternDrawSettings", "Pattern Drawing Settings..."},
    {1, "miEnablePatternDrawing", "Enable Pattern Drawing"},
    {1, "miShowPatternBorderGrid", "Show Pattern Border Grid"},
    {1, "miProcessingSeparator1", "-"},
    {1, "miStereoDrawSettings", "Stereo Drawing Settings..."},
    {1, "miEnableStereoDrawing", "Enable Stereo Drawing"},
    {2, "miDisable3DStereoDrawing", "Off"},
    {2, "miEnableStereoDrawingCopy", "Copy", "Ctrl+Alt+U"},
    {2, "miEnableStereoDrawingSmartCopy", "Smart Copy", "Ctrl+Alt+H"},
    {2, "miEnableStereoDrawingClone", "Clone", "Ctrl+Alt+J"},
    {1, "miEnable3DView", "Enable 3D View"},
    {2, "miDisable3DView", "Off"},
    {2, "miEnable3DAnaglyphView", "Red Blue Anaglyph", "Ctrl+Alt+K"},
    {2, "miEnable3DHorizontalInterlaceView", "3D Monitor (horizontal Interlace)", "Ctrl+Alt+G"},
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
