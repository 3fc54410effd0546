/*
 * Holds the main menu as one flat table, where a row's depth says how it nests, and builds the
 * menu bar, the submenus, the actions and their keys from it. The TMainMenu constructor walks the
 * rows it is given twice: the first walk creates the objects and records them by row number, the
 * second hangs them into their menus. Between the walks GiveKeys sets the shortcuts, while the
 * items are still disabled and sit in no menu. Menus and actions are stored under their row's
 * name, so renaming a row breaks the code that asks for the old name.
 */
#include "ui/mainwindow/main_menu_table.h"

#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <algorithm>
#include <string_view>
#include <unordered_map>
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
    {1, "miLoadImage", "Load Image...", "Ctrl+Shift+L"},
    {1, "miSaveImage", "Save Image", "Shift+S"},
    {1, "miSaveImageAs", "Save Image as..."},
    {1, "miLoadAnimation", "Load Animation...", "Alt+L"},
    {1, "miSaveAnimation", "Save Animation", "Alt+S"},
    {1, "miSaveAnimationAs", "Save Animation as..."},
    {1, "miAnimationImportExport", "&Animation"},
    {2, "miAppedAnimationFile", "Append Animation..."},
    {2, "miLoadAnimationAsSingleImages", "Append single Images...", "Shift+L"},
    {2, "miImportImage", "Import Image..."},
    {2, "miSaveAnimationAsSingleImages", "Save as single Images..."},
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
    {1, "miCopyMerged", "Copy merged", "Ctrl+Shift+C", 0, 0,
     "Copy the selected Pixels of all chosen Layers merged into one Image"},
    {1, "miPasteToFloatingSelectionFromClipboard", "Paste", "Ctrl+V"},
    {1, "miPasteToNewLayersFromClipboard", "Paste to new Layer(s)"},
    {1, "miEditSeparator2", "-"},
    {1, "miCopyBrush", "Copy Brush", "Ctrl+Shift+C", 0, 0,
     "Copy the Frames of the current Brush to the Clipboard"},
    {1, "miGetBrushfromClipboard", "Paste to Brush", "Ctrl+Shift+V"},
    {1, "miEditSeparator3", "-"},
    {1, "miTransformSelection", "Transform"},
    {2, "miFreeTransformSelection", "Free Transform", "Ctrl+T"},
    {2, "miRotateSelection", "Rotate"},
    {2, "miScaleSelection", "Scale"},
    {2, "miSkewSelection", "Skew"},
    {1, "miFlipFrames", "Flip"},
    {2, "miFlipFramesHorizontal", "Horizontal", "Shift+X", 0, 0,
     "Mirror the selected Frames or the floating Selection from left to right"},
    {2, "miFlipFramesVertical", "Vertical", "Shift+Y", 0, 0,
     "Mirror the selected Frames or the floating Selection from top to bottom"},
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
    {1, "miEmptyClipboard", "Empty Clipboard"},

    {0, "miOptions", "&View"},
    {1, "miShowHome", "Show Home Screen"},
    {1, "miShowZoomGrid", "Show Zoom Grid", "Alt+G"},
    {1, "miAdjustZoomgrid", "Adjust Zoom Grid..."},
    {1, "miViewSeparator1", "-"},
    {1, "miShowAnimationWindow", "Show Animation/Preview Window"},
    {1, "miShowLayerWindow", "Show Layers Window"},
    {1, "miShowPaletteWindow", "Show Color Palette"},
    {1, "miShowBrushContainer", "Show Brush Container"},
    {1, "miShowToolOptions", "Show Tool / Paint Settings"},
    {1, "miViewSeparator2", "-"},
    {1, "miWorkspaces", "Workspaces"},
    {2, "miUseWindowLayout1", "Workspace 1"},
    {2, "miUseWindowLayout2", "Workspace 2"},
    {2, "miUseWindowLayout3", "Workspace 3"},
    {2, "miUseWindowLayout4", "Workspace 4"},
    {2, "miUseWindowLayout5", "Workspace 5"},
    {2, "miUseWindowLayout6", "Workspace 6"},
    {2, "miUseWindowLayout7", "Workspace 7"},
    {2, "miUseWindowLayout8", "Workspace 8"},
    {2, "miUseWindowLayout9", "Workspace 9"},
    {2, "miUseWindowLayout10", "Workspace 10"},
    {2, "miWorkspacesSeparator1", "-"},
    {2, "miReloadWorkspace", "Reload Workspace"},
    {2, "miSaveWindowLayout", "Save Workspace"},
    {2, "miSaveWindowLayoutAs", "Save Workspace as..."},
    {2, "miWindowLayoutSettings", "Manage Workspaces..."},
    {2, "miSetDefaultWindowLayout", "Set Default Layout"},

    {0, "miBrush", "&Brush"},
    {1, "miRestoreBrush", "Restore", "Shift+B"},
    {1, "miResizeBrush", "Resize", "Shift+Z"},
    {1, "miBrushHandle", "Handle"},
    {2, "miBrushHandleTopLeft", "Top left", "Alt+X"},
    {2, "miBrushHandleTopRight", "Top right"},
    {2, "miBrushHandleCenter", "Center", "Alt+C"},
    {2, "miBrushHandleBottomLeft", "Bottom left"},
    {2, "miBrushHandleBottomRight", "Bottom right", "Alt+V", 0, 0,
     "Put the Handle of the Brush at its bottom right Corner"},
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
    {2, "miDoubleBrushSizeX", "X", "Shift+X", 0, 0,
     "Double the Width of the current Brush"},
    {2, "miDoubleBrushSizeY", "Y", "Shift+Y", 0, 0,
     "Double the Height of the current Brush"},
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
    {1, "miGrabFrameAsBrush", "Grab Frame as Brush", "Ctrl+A", 0, 0,
     "Take the whole active Frame as the new Brush"},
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
    {1, "miPaintModePaint", "Paint", "F2"},
    {1, "miPaintModeErase", "Erase", "F3"},
    {1, "miPaintModeSelection", "Selection", "F4", 0, 0,
     "Paint into the Pixel Selection instead of the Image"},
    {1, "miPaintModeHalftone", "Halftone", "F5"},
    {1, "miPaintModeColorize", "Tint", "F6"},
    {1, "miPaintModeTranslucent", "Translucent", "F7"},
    {1, "miPaintModeShade", "Shade", "F8"},
    {1, "miPaintModeMultiShade", "Multi Shade"},
    {1, "miPaintModeSingleColor", "Paint single Color"},
    {1, "miPaintModeReplace", "Replace"},
    {1, "miPaintModeGray", "Gray"},
    {1, "miPaintModeDifference", "Difference"},
    {1, "miPaintModeInvert", "Invert"},
    {1, "miPaintModeBrighten", "Brightness"},
    {1, "miPaintModeShiftHue", "Inc/Dec Hue"},
    {1, "miPaintModeSaturation", "Inc/Dec Saturation"},
    {1, "miPaintModeBlendHue", "Hue"},
    {1, "miPaintModeColorCycle", "Color Cycle"},
    {1, "miPaintModeRubthrough", "Rub through"},
    {1, "miPaintModeSmear", "Smear"},
    {1, "miPaintModeBlend", "Blend"},
    {1, "miPaintModeFormula", "Formula"},
    {1, "miPaintModeSeparator1", "-"},
    {1, "miPaintModeHighPass", "High Pass"},
    {1, "miPaintModeSoften", "Soften"},
    {1, "miPaintModeSoftenMore", "Soften more"},
    {1, "miPaintModeLightEdgesSE", "Light Edges SE"},
    {1, "miPaintModeLightEdgesNW", "Light Edges NW"},
    {1, "miPaintModeEmboss1", "Emboss I"},
    {1, "miPaintModeEmboss2", "Emboss II"},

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
    {1, "miEditGradients", "Gradients...", "Q"},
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
    {2, "miToggleColorConstraintsIndication", "Check for Errors", "Ctrl+G", 0, 0,
     "Mark the Pixels of the active Frame that break the Color Constraints, or remove the Marks"},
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
    {1, "miSelectAll", "Select all", "Ctrl+A", 0, 0,
     "Select all Pixels of the Canvas"},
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

    {0, "miTileMapping", "&Tile Mapping"},
    {1, "miTurnProjectIntoTileMaps", "Turn Project into Tile Maps..."},
    {1, "miShowTilePaletteWindow", "Show Tile Set..."},
    {1, "mitmSplitter1", "-"},
    {1, "miShowTileNumbers", "Show Tile Indices"},
    {2, "miShowNoTileNumbers", "None"},
    {2, "miShowAllTileNumbers", "Show All", "Alt+D"},
    {2, "miShowTileNumbersForDuplicates", "Duplicates only"},
    {2, "miShowTileNumbersForTilesInBrush", "Brush Tiles only"},
    {2, "miShowTileNumbersForMirroredTiles", "Mirrored Tiles only"},
    {1, "mitmSplitter2", "-"},
    {1, "miRemoveEmptyTiles", "Remove empty Tiles"},
    {1, "miRemoveDuplicateTiles", "Remove duplicate Tiles"},
    {1, "miRemoveUnusedTiles", "Remove unused Tiles"},
    {1, "miOptimizeTiles", "Optimize"},
    {1, "miRenderTileMap", "*** Render Map ***"},
    {1, "miDebugCheckTileMapConsistency", "Auto check Tile Map Integrity (Beta Debug Helper)"},
    {1, "mitmSplitter3", "-"},
    {1, "miTileMapingSettings", "Settings..."},
    {1, "miConnectedTileMapProjects", "Manage connected Projects..."},
    {1, "miLoadDependentTileMapProjects", "Load connected Projects"},
    {1, "miTurnIntoNonTileMapProject", "Turn into ordinary Project"},
    {1, "mitmSplitter4", "-"},
    {1, "miImportTiles", "Import Tiles..."},
    {1, "miExportTiles", "Export Tiles..."},
    {1, "miTileMapDataExport", "Export All..."},

    {0, "miPlugins", "&Plugins"},

    {0, "miHelp", "&Help"},
    {1, "miHelpContents", "Contents..."},
    {1, "miSearchHelp", "Search ..."},
    {1, "shortcutFindShortcuts", "Find Shortcuts", "Ctrl+Shift+P"},
    {1, "miSupport", "Support..."},
    {1, "miTutorialVideos", "Tutorial Videos..."},
    {1, "miNews", "News..."},
    {1, "miHelpSplitter1", "-"},
    {1, "miAboutProgram", "About..."},

    {0, "miOtherShortcuts", "Other Shortcuts", "", 0, 1},
    {1, "shortCutsTools", "Main Tools"},
    {2, "shortCutRectangularSelection", "Rectangular Select Tool", "M", 0, 0,
     "Select a rectangular Area of Pixels"},
    {2, "shortCutOvalSelection", "Elliptical Select Tool", "M", 0, 0,
     "Select an elliptical Area of Pixels"},
    {2, "shortCutMagicWandSelection", "Magic Wand Selection Tool"},
    {2, "shortCutPolygonSelection", "Freeform Select Tool"},
    {2, "shortCutPaintContinuous", "Paint Tool", "D"},
    {2, "shortCutPaintDotted", "Paint Dotted Tool", "S"},
    {2, "shortCutAirBrush", "Spray Paint Tool"},
    {2, "shortCutDrawLine", "Line Tool", "V", 0, 0,
     "Draw straight Lines"},
    {2, "shortCutDrawCurve", "Curve Tool"},
    {2, "shortCutDrawPolygon", "Freeform Line Tool"},
    {2, "shortCutDrawFilledPolygon", "Freeform Solid Tool"},
    {2, "shortCutDrawRectangle", "Rectangle Tool", "R"},
    {2, "shortCutDrawFilledRectangle", "Rectangle Solid Tool", "Shift+R"},
    {2, "shortCutDrawOval", "Ellipse Tool", "C"},
    {2, "shortCutDrawFilledOval", "Ellipse Solid Tool", "Shift+C"},
    {2, "shortCutPickBrushRectangleSelection", "Rectangular Brush Grab Tool", "B"},
    {2, "shortCutPickBrushPolygonSelection", "Freeform Brush Grab Tool", "Alt+B"},
    {2, "shortCutPickBrushMagicWand", "Magic Wand Brush Grab Tool", "Ctrl+M"},
    {2, "shortCutFloodFill", "Fill Tool", "F"},
    {2, "shortCutZoomTool", "Zoom Tool", "M", 0, 0,
     "Zoom into the Canvas and out again; pressed again it returns to the previous Tool"},
    {2, "shortCutMoveCanvas", "Pan Tool", "Alt+N"},
    {2, "shortCutMovePixelSelection", "Move Tool", "V", 0, 0,
     "Move Layers or the selected Pixels"},
    {2, "shortCutPipetteTool", "Color Picker Tool", ","},
    {2, "shortCutGridSnap", "Grid Snap", "G"},
    {2, "miSymmetryMode", "Symmetry", "Shift+G"},
    {2, "miCrop", "Crop Tool", "Shift+W"},
    {2, "shortCutTextBrushTool", "Text Tool", "T"},
    {2, "shortCutTileSelectionTool", "Tile Select Tool", "I"},
    {2, "shortCutAntiAlias", "Anti-Alias", "Alt+A"},
    {2, "shortCutPickLayerTool", "Pick Layer Tool", "Shift+T"},
    {2, "shortCutSetSymmetryCenterTool", "Place Symmetry Center", "Shift+P"},
    {2, "shortCutToggleSelection", "Toggle Selection", "Alt+M"},
    {2, "shortCutQuickSelectionTool", "Quick Selection Tool", "E"},
    // The modifier keys alone are given in code: a key sequence cannot name them.
    {2, "shortCutTemporaryPipette", "Temporary Color Picker Tool"},
    {2, "shortCutTemporaryLayerMover", "Temporary Move Tool"},
    {2, "shortCutTemporaryCanvasMover", "Temporary Canvas Mover", "Space"},
    {2, "shortCutTemporaryRelativeZoomTool", "Temporary Relative Zoom", "Ctrl+Space"},
    {2, "shortCutFillToolOptions", "Fill Tool Options"},
    {3, "shortcutToggleFloodFillIsolationMode", "Toggle Flood Fill Isolation Mode"},
    {3, "shortcutPreviousFillMode", "Select previous Fill Mode"},
    {3, "shortcutNextFillMode", "Select next Fill Mode"},
    {2, "shortCutPaintContinuousOptions", "Paint Tool Options"},
    {3, "shortCutTogglePixelPerfectDrawing", "Toggle Pixel perfect Drawing"},
    {2, "shortCutAnimBrushHandlingOptions", "AnimBrush Handling Options"},
    {3, "shortCutToggleAnimBrushPickup", "Toggle AnimBrush Pickup"},
    {3, "shortCutToggleAnimPainting", "Toggle AnimPainting"},
    {3, "shortCutTogglStampAnimBrush", "Toggle Stamp AnimBrush"},
    {2, "shortCutSelectionToolOptions", "Selection Options"},
    {3, "shortcutTogglePolygonSelectionAutoClose", "Toggle Polygon Selection auto Close"},
    {3, "shortCutToggleExtendedSelectionShapeEditMode", "Toggle extended Edit Mode"},
    {3, "shortCutToggleMagicWandSelctionIsolated", "Toggle Magic Wand isolated Mode"},
    {2, "shortCutLineToolOptions", "Lined Shape Tool Options"},
    {3, "shortCutToggleExtendedEditMode", "Toggle extended Edit Mode"},
    {3, "shortCutToggleEvenLineStepping", "Toggle even line Stepping"},
    {2, "shortCutFilledShapeToolOptions", "Filled Shape Tool Options"},
    {3, "shortCutToggleFilledShapeToolExtendedEditMode", "Toggle extended Edit Mode"},
    {2, "shortCutsMoveLayerTool", "Move Tool Options"},
    {3, "shortCutMoveLayerToolAutoSelectLayer", "Toggle auto select Layer"},
    {2, "shortCutsSpraypaintToolOptions", "Spraypaint Tool Options"},
    {3, "shortCutIncreaseSprayPaintRadius", "Increase Radius"},
    {3, "shortCutDecreaseSprayPaintRadius", "Decrease Radius"},
    {3, "shortCutIncreaseSprayPaintPressure", "Increase Pressure"},
    {3, "shortCutDecreaseSprayPaintPressure", "Decrease Pressure"},
    {1, "shortCutsAnimBrush", "Animated Brush Playback"},
    {2, "shortCutPlayAnimBrushForward", "Play forward", "Alt+9"},
    {2, "shortCutPlayAnimBrushBackward", "Play backward", "Shift+9"},
    {2, "shortCutPlayAnimBrushPingPong", "Play pingpong", "Shift+0"},
    {2, "shortCutStopAnimBrushPlayback", "Stop", "Alt+0"},
    {2, "shortCutRandomAnimBrushPlayback", "Random"},
    {1, "shortCutsPaintModeOptions", "Paint Mode Options"},
    {2, "shortCutEnableRealtimeDitherHalftone", "Activate Dither/Halftone", "Shift+F2"},
    {2, "shortCutInverseDitherHalftone", "Invert Dither/Halftone Mode"},
    {2, "shortCutPreviousHalftonePatternSlot", "Previous Halftone Pattern Slot"},
    {2, "shortCutNextHalftonePatternSlot", "Next Halftone Pattern Slot"},
    // Meant for the "<>" key beside the left Shift key, which no key sequence names yet.
    {2, "shortCutDecreasePaintModeValue", "Decrease Paint Mode Value"},
    {2, "shortCutIncreasePaintModeValue", "Increase Paint Mode Value"},
    {2, "shortCutPaintTransparencyLockEnabled", "Transparency Lock Enabled"},
    {2, "shortCutPaintTransparencyLockTypeTransparent", "Toggle Transparency Lock Type"},
    {2, "shortCutDecreaseDrawingOpacity", "Decrease Opacity"},
    {2, "shortCutIncreaseDrawingOpacity", "Increase Opacity"},
    {2, "shortCutToggleUseOpacityOnPainting", "Toggle Opacity"},
    {2, "shortCutToggleMixPaintWhenAlpha", "Toggle Mix Colors"},
    {1, "shortCutsColorNavigation", "Color Navigation"},
    {2, "shortCutSelectPreviousColor", "Select previous Color", "["},
    {2, "shortCutSelectNextColor", "Select next Color", "]"},
    {2, "shortCutSelectColorOfPreviousRow", "Select Color of previous Row"},
    {2, "shortCutSelectColorNextRow", "Select Color of next Row"},
    {2, "shortCutPreviousGradientColor", "Select previous Gradient Color"},
    {2, "shortCutNextGradientColor", "Select next Gradient Color"},
    {2, "shortCutPreviousGradient", "Previous Gradient", "Shift+U"},
    {2, "shortCutNextGradient", "Next Gradient", "Shift+I"},
    {2, "shortCutFlipGradientDirection", "Flip Gradient Direction", "Shift+Q"},
    {2, "shortCutSwapForegroungBackgroundColor", "Swap Foregroungd/Second Color", "Shift+A"},
    {2, "shortCutSelectTransparencyAsBackgroundColor", "Transparency for RMB", "Backspace"},
    {1, "shortCutsPenPressureOptions", "Pen/Pressure Options"},
    {2, "shortCutLockPressure", "Lock Pen Pressure", "F4", 0, 0,
     "Keep the current Pen Pressure while drawing"},
    {2, "shortCutToggleBrushTipSizeOnPressure", "Toggle Brush Tip Size on Pressure"},
    {1, "shortCutsBrushOperations", "Brush Operations"},
    {2, "shortCut1x1BrushRound", "Single Pixel Brush (round)", "."},
    {2, "shortCut1x1BrushSquare", "Single Pixel Brush (square)", "Shift+."},
    {2, "shortCutRound2x2Brush", "Round 2x2 Brush"},
    {2, "shortCutRound3x3Brush", "Round 3x3 Brush"},
    {2, "shortCutIncreaseBrushSize", "Increase Brush Size", "Shift+="},
    {2, "shortCutDecreaseBrushSize", "Decrease Brush Size", "Shift+-"},
    {2, "shortCutSendBrushToContainer", "Send Brush To Container (prepend)"},
    {2, "shortCutSendBrushToContainerAfterFocused", "Send Brush To Container (append)"},
    {2, "shortCutSelectCurrentShapeBrushTip", "Standard Brush Tip"},
    {2, "shortCutAppendBrushAsProjectFrame", "Append Brush as Project Frame"},
    {1, "shortCutsStencilOperations", "Stencil Operations"},
    {2, "shortCutInvertStencil", "Invert Stencil"},
    {2, "shortCutClearStencil", "Clear Stencil"},
    {2, "shortCutPickStencilFromCanvas", "Pick Stencil Colors"},
    // View, frames, layers and tile mapping.
    {1, "shortCutsAnimationControl", "Animation Control"},
    {2, "shortCutAnimationSpeedSetting", "Frame Speed/Delay", "Ctrl+F"},
    {2, "shortCutCycleGradient", "Gradient Color Cycle forward"},
    {2, "shortCutCanvasWindowShowAnimationPlayback", "Canvas: Show Animation Playback"},
    {1, "shortCutsZoomLevels", "Zooming"},
    {2, "shortCutZoom1", "1:1", "Ctrl+1"},
    {2, "shortCutZoom2", "1:2", "Ctrl+2"},
    {2, "shortCutZoom3", "1:3", "Ctrl+3"},
    {2, "shortCutZoom4", "1:4", "Ctrl+4"},
    {2, "shortCutZoom5", "1:5", "Ctrl+5"},
    {2, "shortCutZoom6", "1:6", "Ctrl+6"},
    {2, "shortCutZoom7", "1:7", "Ctrl+7"},
    {2, "shortCutZoom8", "1:8", "Ctrl+8"},
    {2, "shortCutZoom9", "1:9", "Ctrl+9"},
    {2, "shortCutZoom10", "1:10", "Ctrl+0"},
    {2, "shortCutZoomOut", "Zoom Out", "-"},
    {2, "shortCutZoomIn", "Zoom In", "="},
    {2, "shortCutSwapZoomLevel", "Swap Zoom Level", "W"},
    {2, "shortCutToggleRelativeZoomMode", "Toggle relative/rectangular Magnifier Mode"},
    {1, "shortCutsDrawGrid", "Draw Grid"},
    {2, "shortCutToggleZoomGrid1", "Toggle Grid 1", "Ctrl+Alt+F1"},
    {2, "shortCutToggleZoomGrid2", "Toggle Grid 2", "Ctrl+Alt+F2"},
    {2, "shortCutToggleZoomGrid3", "Toggle Grid 3", "Ctrl+Alt+F3"},
    {2, "shortCutToggleZoomGrid4", "Toggle Grid 4", "Ctrl+Alt+F4"},
    {2, "shortCutToggleZoomGrid5", "Toggle Grid 5", "Ctrl+Alt+F5"},
    {2, "shortCutToggleZoomGrid6", "Toggle Grid 6", "Ctrl+Alt+F6"},
    {2, "shortCutToggleZoomGrid7", "Toggle Grid 7", "Ctrl+Alt+F7"},
    {2, "shortCutToggleZoomGrid8", "Toggle Grid 8", "Ctrl+Alt+F8"},
    {1, "shortCutsNavigation", "Navigation"},
    {2, "shortCutNudge", "Nudge", "N"},
    {2, "shortCutCanvasBottom", "Jump To Bottom Border", "Shift+End"},
    {2, "shortCutCanvasTop", "Jump To Top Border", "Shift+Home"},
    {2, "shortCutCanvasRight", "Jump To Right Border", "End"},
    {2, "shortCutCanvasLeft", "Jump To Left Border", "Home"},
    {2, "shortCutMoveViewRight", "Move Canvas left", "Right"},
    {2, "shortCutMoveViewLeft", "Move Canvas right", "Left"},
    {2, "shortCutMoveViewUp", "Move Canvas down", "Up"},
    {2, "shortCutMoveViewDown", "Move Canvas up", "Down"},
    {2, "shortCutMoveViewRightFast", "Move Canvas left fast", "Shift+Right"},
    {2, "shortCutMoveViewLeftFast", "Move Canvas right fast", "Shift+Left"},
    {2, "shortCutMoveViewUpFast", "Move Canvas down fast", "Shift+Up"},
    {2, "shortCutMoveViewDownFast", "Move Canvas up fast", "Shift+Down"},
    {2, "shortCutToggleAnimationWindowCenterPosition", "(Un)Center Animation Window", "Alt+V", 0, 0,
     "Switch the centered View of the Preview Window on or off"},
    {2, "shortCutToggleFullScreen", "Full Screen", "U"},
    {2, "shortCutPreviousProject", "Previous Project", "Ctrl+Shift+Tab"},
    {2, "shortCutNextProject", "Next Project", "Ctrl+Tab"},
    {2, "shortCutOpenProjectList", "Open Project List"},
    {1, "shortCutsTmeline", "Timeline"},
    {2, "shortCutSetAsPlaybackLimit", "Set as Playback Limit"},
    {2, "shortCutResetPlaybackLimit", "Reset Playback Limit"},
    {2, "shortCutReverseFrames", "Reverse Frames"},
    {2, "shortCutKeyFrameProperties", "Key Frame Properties..."},
    {2, "shortCutSelectAllFrames", "Select all"},
    {2, "shortCutSelectNoFrames", "Select none"},
    {2, "shortCutAudioTrackSettings", "Audio Track Settings"},
    {1, "shortCutsTileMapping", "Tile Mapping"},
    {2, "shortCutNextTile", "Next Tile", "Shift+V"},
    {2, "shortCutPreviousTile", "Previous Tile", "Shift+F"},
    {2, "shortCutToggleTileMappingEditMode", "Toggle Tile Map Edit Mode", "Ctrl+Alt+0"},
    {2, "shortCutTileMappingSyncMode", "Toggle Sync Mode", "Ctrl+Alt+8"},
    {2, "shortCutTileMappingDuplicateMode", "Toggle Create Duplicates", "Ctrl+Alt+7"},
    {2, "shortCutEnableEditModeAutoPlaceMatching", "Toggle \"Auto place matching\" Mode"},
    {2, "shortCutTempEditModeAutoPlaceMatching", "Temporary \"Auto Place matching\" Mode"},
    {2, "shortCutEnableEditModeDuplicateAndModify", "Toggle \"Duplicate and Modify\" Mode"},
    {2, "shortCutTempEditModeDuplicateAndModify", "Temporary \"Duplicate and Modify\" Workflow"},
    {2, "shortCutEnableEditModeReuseMatchingTiles", "Toggle \"Reuse matching Tiles\" Mode"},
    {2, "shortCutTempEditModeReuseMatchingTiles", "Temporary \"Reuse matching Tiles\" Workflow"},
    {2, "shortCutEnableEditModeMergeNewTiles", "Toggle \"Merge new Tiles\" Mode"},
    {2, "shortCutTempEditModeMergeNewTiles", "Temporary \"Merge new Tiles\" Mode"},
    {2, "shortCutCheckTileMapIntegrity", "Check Integrity", "Ctrl+Shift+I"},
    {1, "shortCutsMiscellaneous", "Miscellaneous"},
    {2, "shortCutClearRequester", "Clear Requester", "Shift+K"},
    {2, "shortCutUndoAll", "Undo All", "Ctrl+U"},
    {2, "shortCutRedoAll", "Redo All", "Ctrl+I"},
    {2, "shortCutInsertPixelColumn", "Insert Pixel Column", "Ctrl+Shift+X"},
    {2, "shortCutInsertPixelRow", "Insert Pixel Row", "Ctrl+Shift+Y"},
    {2, "shortCutRemovePixelColumn", "Remove Pixel Column", "Ctrl+Alt+X"},
    {2, "shortCutRemovePixelRow", "Remove Pixel Row", "Ctrl+Alt+Y"},
    {2, "shortCutFillWithForegroundColor", "Fill with First Color", "Alt+Backspace"},
    {2, "shortCutFillwithBackgroundColor", "Fill with Second Color", "Ctrl+Backspace"},
    {2, "shortCutSimulateRightMouseButton", "Simulate right Mouse Button", "P"},
    {2, "shortCutOpenHelpTopic", "Open Help Topic", "F1"},
    {2, "shortCutFinishOperation", "Finish Operation", "Return"},
    {2, "shortCutCancelOperation", "Cancel Operation", "Esc"},
    {2, "shortCutBackgroundFixed", "Background fixed", "Alt+F"},
    {2, "shortCutToggleCanvasWindowTransparency", "Toggle Canvas Window Transparency"},
    {1, "shortCutsStereoDrawing", "Stereo drawing"},
    {2, "shortCutStereoDrawDeltaPlus", "Increase Stereo draw Delta", "Alt+W"},
    {2, "shortCutStereoDrawDeltaMinus", "Decrease Stereo draw Delta", "Alt+Q"},
    {1, "shortCutsLayers", "Layers"},
    {2, "shortCutToggleLightTable", "Toggle Light Table for current Layer", "L"},
    {2, "shortCutLightTableToggleAllLayers", "Toggle Light Table for visible Layers", "Ctrl+Alt+F"},
    {2, "shortCutToggleLightTableTintMode", "Toggle Light Table Tint Mode", "Ctrl+Alt+Z"},
    {2, "shortCutLightTableSettings", "Light Table Settings...", "Ctrl+Alt+L"},
    {2, "shortCutNextLayer", "Next Layer", "Ctrl+Alt+M"},
    {2, "shortCutPreviousLayer", "Previous Layer", "Ctrl+Alt+N"},
    {2, "shortCutMoveLayerBottom", "Move Layer bottom"},
    {2, "shortCutMoveLayerTopmost", "Move Layer top"},
    {2, "shortCutMoveLayerDown", "Move Layer down"},
    {2, "shortCutMoveLayerUp", "Move Layer up"},
    {2, "shortCutToggleLayerVisibility", "Toggle Layer Visibility", "Ctrl+Alt+B"},
    {2, "shortCutToggleLayerSoloMode", "Toggle Layer Solo Mode"},
    {2, "shortCutToggleLayerLock", "Toggle Layer Lock"},
    {2, "shortCutToggleLayerCollapseState", "Toggle Layer Group collapse State"},
    {2, "shortCutToggleColorPlaneVisibility", "Toggle Color Plane", "Ctrl+Alt+S"},
    {2, "shortCutToggleAlphaPlane", "Toggle Alpha Plane", "Ctrl+Alt+A"},
    {2, "shortCutToggleLayerEffects", "Toggle Layer Effects of current Layer", "Ctrl+Alt+E"},
    {2, "shortCutToggleAllLayerEffects", "Toggle Layer Effects of visible Layers", "Ctrl+Alt+D"},
    {2, "shortCutShiftLayerFramePositionForward", "Shift selected Frames forward", "Ctrl+Alt+P"},
    {2, "shortCutShiftLayerFramePositionBackward", "Shift selected Frames backward", "Ctrl+Alt+O"},
    {2, "shortCutUnGroupSelectedLayers", "Ungroup selected Layers", "Ctrl+Shift+G"},
    {2, "shortCutGroupSelectedLayers", "Group selected Layers", "Ctrl+G", 0, 0,
     "Put the selected Layers into a new Layer Group"},
    {2, "shortCutOpenLayerEffectsSettings", "Layer Effects Settings"},
    // The keys of other windows come last; each window's group from the
    // palette editor's edit tab on is a shortcut namespace of its own.
    {1, "miN3", "-"},
    {1, "shortCutsPaletteEditorCommon", "Palette Editor - Common"},
    {2, "shortcutApplyColorSelectionToStencil", "Color Selection to Stencil"},
    {2, "shortcutApplyStencilToColorSelection", "Stencil to Color Selection"},
    {2, "shortCutToggleSelectEditColorArea", "Toggle Color Select/Edit Area"},
    {1, "shortCutsPaletteEditor", "Palette Editor - Edit Tab", "", 11},
    {2, "shortCutFlipcolors", "Flip", "X"},
    {2, "shortCutGraycolors", "Gray", "G"},
    {2, "shortCutInvertcolors", "Invert", "I"},
    {2, "shortCutSetColorsToBlack", "Blacken", "Backspace"},
    {2, "shortCutRampRGB", "Ramp RGB", "R"},
    {2, "shortCutRampHSV", "Ramp HSB", "Shift+R"},
    {2, "shortCutSelectallColors", "Select all", "Ctrl+A"},
    {2, "shortCutSelectNoColors", "Select none", "Ctrl+D"},
    {2, "shortCutInvertColorSelection", "Invert Selection", "Shift+I"},
    {2, "shortCutSelectunusedcolors", "Select unused Colors"},
    {2, "shortCutShowunusedcolors", "Show unused Colors"},
    {2, "shortCutCopyColors", "Copy Colors", "Ctrl+C"},
    {2, "shortCutPasteColors", "Paste Colors", "Ctrl+V"},
    {2, "shortCutCreateGradientfromSelection", "Create Gradient from Color Selection", "Q"},
    {2, "shortCutSortByBrightness", "Sort by Brightness"},
    {2, "shortCutSortByHue", "Sort by Hue"},
    {2, "shortCutSortBySaturation", "Sort by Saturation"},
    {2, "shortCutSortByPopularity", "Sort by Popularity"},
    {2, "shortCutSortByColor", "Sort by Color"},
    {2, "shortCutSortByAppearance", "Sort by Appearance"},
    {2, "shortCutRemapProjectToSelection", "Remap Project to Selection"},
    {2, "shortCutRemapBrushToSelection", "Remap Brush to Selection"},
    {2, "shortCutCopyColorsAndBlackenSourceOnDrag", "Drag Mode \"Copy and blacken Source\""},
    {2, "shortCutCopyColorsOnDrag", "Drag Mode \"Copy\""},
    {2, "shortCutSwapColorsOnDrag", "Drag Mode \"Swap\""},
    {2, "shortCutMoveColorsOnDrag", "Drag Mode \"Move\""},
    {1, "shortCutsPaletteEditorRGBHSBTabs", "Palette Editor - RGB/HSB Tabs", "", 12},
    {2, "shortCutQuickColorCopy", "Quick Copy", "C"},
    {2, "shortCutQuickColorSwap", "Quick Swap", "S"},
    {2, "shortCutQuickColorRamp", "Quick Ramp", "R"},
    {1, "shortCutsBrushContainer", "Brush Container", "", 13},
    {2, "shortCutBrushContainerInsert", "Insert current Brush", "Ins"},
    {2, "shortCutBrushContainerDelete", "Delete", "Del"},
    {2, "shortCutBrushContainerCopy", "Copy selected Brushes", "Ctrl+C"},
    {2, "shortCutBrushContainerCut", "Cut selected Brushes", "Ctrl+X"},
    {2, "shortCutBrushContainerPaste", "Paste Brushes", "Ctrl+V"},
    {2, "shortCutBrushContainerOverwrite", "Paste Brushes (overwrite)", "Alt+V"},
    {1, "shortCutsTileLibraryWindow", "Tile Set Window", "", 14},
    {2, "shortCutTileLibraryInsertEmptyTile", "Insert empty Tile", "Ins"},
    {2, "shortCutTileLibraryInsertDuplicateTile", "Insert empty Tile", "Shift+Ins", 0, 0,
     "Insert Tile Copy at current Position"},
    {2, "shortCutTileLibraryRemoveSelected", "Remove selected", "Del"},
    {2, "shortCutTileLibraryJoinDuplicates", "Join Duplicates"},
    {2, "shortCutTileLibraryEmptySelectedTiles", "Empty selected"},
    {1, "shortCutsGroupTransforming", "Object Transformation", "", 15},
    {2, "shortCutRotateObjectClockwise", "Rotate clockwise", "Ctrl+Right"},
    {2, "shortCutRotateObjectClockwise5", "Rotate clockwise 5\u00b0", "Ctrl+Shift+Right"},
    {2, "shortCutRotateObjectCounterClockwise", "Rotate counter clockwise", "Ctrl+Left"},
    {2, "shortCutRotateObjectCounterClockwise5", "Rotate counter clockwise 5\u00b0", "Ctrl+Shift+Left"},
    {1, "shortCutsGroupObject", "Transformation / Floating Object", "", 16},
    {2, "shortCutMoveObjectUp", "Move up", "Up"},
    {2, "shortCutMoveObjectDown", "Move down", "Down"},
    {2, "shortCutMoveObjectRight", "Move right", "Right"},
    {2, "shortCutMoveObjectLeft", "Move left", "Left"},
    {2, "shortCutMoveObjectUp10px", "Move up 10px", "Shift+Up"},
    {2, "shortCutMoveObjectDown10px", "Move down 10px", "Shift+Down"},
    {2, "shortCutMoveObjectRight10px", "Move right 10px", "Shift+Right"},
    {2, "shortCutMoveObjectLeft10px", "Move left 10px", "Shift+Left"},
    {2, "shortCutRemoveFloatingObject", "Remove floating Object", "Del"},
    {2, "shortCutToggleObjectTransformationHandles", "Toggle Transformation Handles"},
    {1, "shortCutsLayersWindow", "Layers Window", "", 17},
    {2, "shortCutSelectAllLayers", "Select all Layers", "Ctrl+A"},
    {2, "shortCutSelectCurrentLayerOnly", "Select current Layer only", "Ctrl+D"},
    {2, "shortCutSelectVisibleLayers", "Select visible Layers"},
    {2, "shortCutSelectLockedLayers", "Select locked Layers"},
    {2, "shortCutInvertLayerSelection", "Invert Layer Selection"},
    {2, "shortCutDeleteLayer", "Delete Layer(s)", "Del"},
};
// clang-format on

// A menu of the bar or a submenu. Its item in the parent keeps the state the
// commands give it: a plain QMenu sets that item to its own enabled state,
// which follows the window, so disabling and enabling the window (a busy
// spell, the start) would make every locked submenu and menu title usable.
class TMainMenuPopup : public QMenu
{
public:
    using QMenu::QMenu;

protected:
    // Sends change events on to QMenu, except the one for the enabled state. Code that wants to
    // lock a whole submenu therefore has to disable the menu's action: disabling the menu itself
    // no longer reaches the item that opens it.
    void changeEvent(QEvent* event) override
    {
        // This event arrives when the menu's effective state flips, be it through its own
        // setEnabled or through a parent widget. Both causes look alike here, so both are kept
        // away from the item.
        if (event->type() == QEvent::EnabledChange) {
            // Calls the class above QMenu on purpose. QWidget still refreshes the widget for its
            // new state, while the step in QMenu that copies that state to the menu's action is
            // passed over. Calling QMenu::changeEvent here would bring the copying back.
            QWidget::changeEvent(event);
            return;
        }
        // Style, font and similar changes still have to reach QMenu, which updates its own layout
        // for them.
        QMenu::changeEvent(event);
    }
};

// The group index and the tag as properties; a missing one reads as 0, and
// most rows have neither, which spares each item the property records.
void SetRowProperties(QAction* action, const TMainMenuRow& row)
{
    // In the table the index stands on the row that heads a group, such as 11 on
    // shortCutsPaletteEditor and 17 on shortCutsLayersWindow. The rows below it carry none, so
    // code that wants the group of a single item has to look at the heading it belongs to. Zero
    // cannot be told apart from a missing index.
    if (row.groupIndex != 0)
        action->setProperty(MenuGroupIndexProperty, row.groupIndex);
    // Of the rows in this table only miOtherShortcuts has a tag, the value 1, which the
    // constructor also tests directly to hide that menu. As with the index, a tag of 0 is the same
    // as no tag for whoever reads the property.
    if (row.tag != 0)
        action->setProperty(MenuTagProperty, row.tag);
}

// An item without its key: the keys are given together once every item exists.
QAction* CreateAction(QObject* parent, const TMainMenuRow& row)
{
    // The parent menu owns the action and deletes it with itself, but being its child does not
    // make the action appear there; that takes the addAction call of the constructor's second
    // walk. The caption is read as UTF-8 because some captions hold characters outside ASCII, such
    // as the degree sign.
    auto* action = new QAction(QString::fromUtf8(row.caption), parent);
    // The object name is the same text the constructor uses as the key in FActions, so an action
    // can also tell which row it came from. The names are plain ASCII, for which Latin-1 is
    // enough.
    action->setObjectName(QString::fromLatin1(row.objectName));
    // Disabled before it has a key, so that the key is registered disabled
    // instead of being registered and then looked up again to disable it.
    action->setEnabled(false);
    // Only the first character is looked at, so a row without a hint needs an empty string here; a
    // null pointer would be read through. Without a hint both tips are left alone, and Qt then
    // derives the tool tip from the caption.
    if (*row.hint != '\0') {
        // The status tip is what Qt sends to the window's status bar while the pointer is on the
        // item.
        action->setStatusTip(QString::fromUtf8(row.hint));
        // The same words serve as the tool tip, for places that show the action as a button. A
        // changed hint in the table thus changes both texts, and they cannot drift apart.
        action->setToolTip(QString::fromUtf8(row.hint));
    }
    // The constructor does the same for the actions of menus, so a reader of the properties need
    // not care whether a name belongs to an item or to a submenu.
    SetRowProperties(action, row);
    // The action leaves here disabled, without a key and in no menu. The caller must enter it in
    // its row lists, or it gets neither a shortcut nor a place.
    return action;
}

// One entry of the list that GiveKeys sorts. Action and key are kept together because sorting
// breaks the link by row number that the two came from.
struct TKeyedItem
{
    // Not owned here, and not null: rows without an action are left out before an entry is made.
    QAction* action;
    // The parsed key rather than its text, since the sort has to compare keys the way Qt does and
    // not by spelling.
    QKeySequence key;
};

// Gives each item its key. Qt keeps every key of the application in one list
// sorted by key and, for a disabled action, searches its new entry from the
// end; in ascending key order each entry lands at the end and is found at
// once. Equal keys keep their row order, so the list ends up as row order
// would leave it. A key text that several rows share is parsed once.
void GiveKeys(std::span<const TMainMenuRow> rows, const std::vector<QAction*>& items)
{
    // The keys of this map are views into the rows' own texts, so the rows must stay in place
    // until the function returns. Views compare by content, which lets equal texts match even at
    // different addresses: "Ctrl+A" stands in four rows, from miGrabFrameAsBrush to
    // shortCutSelectAllLayers, and gets one entry.
    std::unordered_map<std::string_view, QKeySequence> parsed;
    // Collected first and assigned later, because the right order is known only when all the keys
    // have been parsed.
    std::vector<TKeyedItem> keyed;
    // The two lists run side by side: items[i] is the action made for rows[i]. The caller has to
    // pass a list at least as long as the rows, with null where a row has no action of its own.
    for (size_t i = 0; i < rows.size(); ++i) {
        // The shortcut is a C string that may be empty but not null, as the test below reads its
        // first character.
        const char* text = rows[i].shortcut;
        // Submenus and separators have a null entry, so a shortcut written on such a row is
        // ignored without notice. Items with an empty text simply stay without a key and are left
        // out of the sort.
        if (items[i] == nullptr || *text == '\0')
            continue;
        // With one lookup this either finds the text or adds it with an empty key sequence. The
        // flag tells the two cases apart: for the first "Ctrl+A" row it is true, and for the three
        // later ones it is false and the entry already holds the key.
        auto [known, added] = parsed.try_emplace(text);
        // The portable form uses fixed names such as Ctrl, Shift and Del, whatever language the
        // user's system has. The native form would expect the names of that language, and the
        // table's texts could then fail to parse.
        if (added)
            known->second = QKeySequence(QString::fromLatin1(text), QKeySequence::PortableText);
        // The entry takes its own copy of the key, so nothing in the list depends on the map. The
        // entries are still in row order here, which the stable sort below relies on for equal
        // keys.
        keyed.push_back({items[i], known->second});
    }
    // A plain sort could swap items with equal keys. With the stable one, the three rows for "M"
    // keep their order: rectangular selection, oval selection, zoom tool. The comparison has to be
    // QKeySequence's own, because another order, such as one by text, would not match the order of
    // Qt's list and the gain would be lost.
    std::stable_sort(keyed.begin(), keyed.end(), [](const TKeyedItem& a, const TKeyedItem& b) { return a.key < b.key; });
    for (const TKeyedItem& item : keyed)
        item.action->setShortcut(item.key);
}

} // namespace

// Gives out the table that this program's menu is built from. The span only points at the static
// array, so it stays valid for the whole run, costs no copy and may be asked for at any time after
// the start.
std::span<const TMainMenuRow> MainMenuRows()
{
    // The span takes its length from the array, so a row added to or removed from the table needs
    // no count to be changed anywhere.
    return Rows;
}

// Builds the menus for the given rows, which need not be the table above. The first row must have
// depth 0, and the depth may rise by at most one from a row to the next, while it may fall by any
// amount. The bar becomes the parent of the top menus and so owns everything made here; the
// shortcut owner only gets the items added to its action list. The rows are needed during the call
// alone, as their texts are copied into Qt strings.
TMainMenu::TMainMenu(QMenuBar* bar, QWidget* shortcutOwner, std::span<const TMainMenuRow> rows)
{
    // The number of rows is an upper limit, since separators are not entered. Reserving it once
    // spares the map from growing step by step while several hundred names go in.
    FActions.reserve(qsizetype(rows.size()));
    // First every menu and item is made where it belongs, then the items get
    // their keys, and only then is each put in its menu, so that a key given
    // does not notify the menus and the window about the changed item.
    std::vector<QAction*> placed(rows.size());
    // Holds only the items that can be triggered; the entries of menus and separators stay null.
    // The difference from the list above matters twice: GiveKeys skips the null entries, and the
    // second walk does not add them to the shortcut owner.
    std::vector<QAction*> items(rows.size());
    // The open menu of each depth while the rows are walked.
    std::vector<QMenu*> open;
    // Walks by number and not by element, because a row has to look at the next one, and because
    // the number is what ties the row to its entries in both lists.
    for (size_t i = 0; i < rows.size(); ++i) {
        // A reference is enough, as the rows are not changed and outlive the loop.
        const TMainMenuRow& row = rows[i];
        // A row is a submenu when the next row is deeper. miNewProject has depth 1 and
        // miCreateProject after it depth 2, so the first becomes a menu; miCreateProject is
        // followed by another row of depth 2 and stays an item. The flag covers menus with no rows
        // of their own: miRecentFiles is followed by a row of equal depth and would otherwise be a
        // plain item. The last row has no next one, hence the test of the range first.
        const bool hasChildren = row.dynamicMenu || (i + 1 < rows.size() && rows[i + 1].depth > row.depth);
        // Serves as the object name and as the key in the maps, so the names have to be unique
        // within the rows. With a repeated name the later row would replace the earlier one in the
        // map, though both would still appear in the menu.
        const QString name = QString::fromLatin1(row.objectName);
        // Closes the menus that this row is no longer inside. After the rows of depth 2 under
        // miAnimationImportExport the list holds that menu and miFile; miFileSeparator3 has depth
        // 1, so the list shrinks to miFile alone. If the depth jumped by two, the resize would
        // instead add a null menu and the row would have no parent.
        open.resize(static_cast<size_t>(row.depth));
        // At depth 0 the list has just been emptied, so back() must not be called and the bar is
        // the parent. Otherwise the last open menu is the one a level above. The cast gives both
        // branches a common type, which the conditional needs because QMenuBar and QMenu do not
        // convert to each other.
        QWidget* parent = row.depth == 0 ? static_cast<QWidget*>(bar) : open.back();
        // Top rows are menus even when nothing follows below them: miPlugins comes directly before
        // miHelp, also of depth 0, and still gets an empty menu that can be filled later. This
        // branch reads neither the shortcut nor the hint, so these have no effect on a row that
        // has children.
        if (row.depth == 0 || hasChildren) {
            // Has to be this class and not a plain QMenu, or the item's state would follow the
            // window again. The parent given here decides ownership only; the menu shows up in its
            // parent when its action is added in the second walk.
            auto* menu = new TMainMenuPopup(QString::fromUtf8(row.caption), parent);
            // The menu and its action both get the row's name, so either object can be traced back
            // to the row.
            menu->setObjectName(name);
            // The action is made and owned by the menu and stands for it in the parent. Unlike the
            // items from CreateAction it is not disabled here, so a submenu can be opened from the
            // start, even while all the items in it are still locked.
            QAction* menuAction = menu->menuAction();
            menuAction->setObjectName(name);
            // The numbers go on the action and not on the menu, because the action is what is
            // stored for every name, be it a menu or an item.
            SetRowProperties(menuAction, row);
            // The hidden menu lends its shortcuts to the window instead of the bar.
            if (row.depth == 0 && row.tag == 1)
                menuAction->setVisible(false);
            // Only this map leads to the menu as a menu, which is what code needs to fill one at
            // run time, such as the one for recent files.
            FMenus.insert(name, menu);
            // Menus are entered beside the ordinary items, so a lookup by name can enable, hide or
            // rename a submenu through its action without knowing that it is one.
            FActions.insert(name, menuAction);
            // From here on the rows one level deeper find this menu at the end of the list. It
            // stays there until a row of the same or a lower depth cuts it off.
            open.push_back(menu);
            // The second walk gets back to the menu through this action, so no separate list of
            // menus is needed. The entry in the items list is left null.
            placed[i] = menuAction;
            // The row is finished. Going on would make a second, ordinary action for the same name
            // and replace the menu's action in the map.
            continue;
        }
        // Compares the characters, as two equal literals need not share an address. The test comes
        // after the one for menus, so a dash row followed by a deeper row would become a menu with
        // a dash as its title.
        if (qstrcmp(row.caption, "-") == 0) {
            // Made by hand and not with QMenu::addSeparator, which would put it into the menu at
            // once, ahead of the items that wait for the second walk.
            auto* separator = new QAction(parent);
            separator->setSeparator(true);
            // A separator is not entered in FActions, so this name is the only way to tell one
            // from another. It also means that a lookup for miFileSeparator1 in that map finds
            // nothing.
            separator->setObjectName(name);
            // It needs a place in the menu like any other row, but no entry among the items: it
            // has no key and nothing to trigger.
            placed[i] = separator;
            continue;
        }
        // What is left is an ordinary item. Its parent is a menu and not the bar, because rows of
        // depth 0 have been dealt with above.
        QAction* action = CreateAction(parent, row);
        // The commands reach the item by this name, for example to enable it, since it starts out
        // disabled.
        FActions.insert(name, action);
        // Each of the three branches fills this entry, so after the walk the list has no null in
        // it and the second walk can use every entry without a test.
        placed[i] = action;
        // This entry makes the item take part in the two later steps, getting its key and being
        // added to the shortcut owner.
        items[i] = action;
    }
    // Has to stand between the two walks. Earlier, not all the items would exist and the keys
    // could not be sorted as a whole; later, each key would be announced to the menus and the
    // window that already hold the item.
    GiveKeys(rows, items);
    // The list still holds the menus open at the last row. The second walk starts again at the
    // top, so it begins empty like the first.
    open.clear();
    // Adds everything in row order, which is therefore the order seen on the bar and in each menu.
    // To move an item, it is enough to move its row, together with the deeper rows after it.
    for (size_t i = 0; i < rows.size(); ++i) {
        const TMainMenuRow& row = rows[i];
        // The same rule as in the first walk, so each row meets the same open menus as before. For
        // shortcutPreviousFillMode with depth 3 the list holds miOtherShortcuts, shortCutsTools
        // and shortCutFillToolOptions, and the last of them takes the item.
        open.resize(static_cast<size_t>(row.depth));
        if (row.depth == 0)
            bar->addAction(placed[i]);
        else
            open.back()->addAction(placed[i]);
        // Only the action of a menu returns one here; items and separators give null and open
        // nothing. The menu is added to its parent before its own rows are added to it, which
        // works because the parent holds the action and not a copy of the contents.
        if (QMenu* menu = placed[i]->menu())
            open.push_back(menu);
        // The window holds every item, so shortcuts work while a menu is hidden.
        if (items[i] != nullptr)
            shortcutOwner->addAction(items[i]);
    }
}
