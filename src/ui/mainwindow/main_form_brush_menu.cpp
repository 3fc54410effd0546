// The Brush menu: commands that change the global painting brush in place,
// start the interactive brush tools, grab frames as brush, and load and
// save the brush as image or animation. None touches the project's pixels
// or its history.

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/file_utils.h"
#include "core/preferences.h"
#include "core/recent_files.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "core/ui_services.h"
#include "fileformats/accessor_support.h"
#include "fileformats/animation_file_accessor.h"
#include "fileformats/file_accessor_manager.h"
#include "fileformats/image_file_accessor.h"
#include "model/color/color_table.h"
#include "model/image/frame_planes.h"
#include "model/image/frame_planes_compositing.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/global_palette.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer_stack.h"
#include "projectio/brush_processing_storage.h"
#include "tools/framework/brush_utils.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/processing_util.h"
#include "tools/framework/tool_manager.h"
#include "ui/common/save_file_dialog.h"
#include "ui/common/file_type_positions.h"
#include "ui/mainwindow/save_file_rules.h"
#include "ui/mainwindow/true_color_reduction.h"
#include "ui/mainwindow/busy_cursor.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"
#include "ui/mainwindow/menu_command_support.h"

namespace {

// The brush dialogs share one folder for the session.
QString& BrushFolder()
{
    // The folder is built on the first call and handed out by reference, so AskForFile and
    // AskForFileAndWriter can assign to it. It stays empty until a dialog has ended with a chosen
    // file.
    static QString folder;
    return folder;
}

// Does nothing while there is no drawing framework. Handlers also call it on paths that left the
// brush alone.
void RefreshViewCursor()
{
    if (TDrawingFramework* framework = DrawingFramework())
        framework->cursorRefresh(false);
}

// Handles the event at once. The events passed in are locals of the calling function, so their
// address is good only until this call returns.
void ProcessNow(TAppEvent& event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(&event, false);
}

// Sends the event without touching the cursor, for handlers that refresh the cursor themselves,
// some of them before the event.
void PostBrushModified(TBitmapBrush& brush)
{
    TBrushModificationEvent event(&brush, true);
    ProcessNow(event);
}

// The common ending of the commands that change the brush.
void NotifyBrushModified(TBitmapBrush& brush)
{
    PostBrushModified(brush);
    RefreshViewCursor();
}

// Used where the whole content of the brush was replaced, by a grab or a load. Edits of the
// existing content go through PostBrushModified instead.
void PostBrushRedefined(TBitmapBrush& brush)
{
    TBrushRedefinitionEvent event(&brush);
    ProcessNow(event);
}

void PostDrawingColorChanged()
{
    TDrawingColorChangedEvent event;
    ProcessNow(event);
}

// The current drawing colour as a palette index that fits in a byte. Without the shared UI values
// it falls back to index 0.
uint8_t FirstColor()
{
    return static_cast<uint8_t>(SharedGlobalUIValues != nullptr ? SharedGlobalUIValues->foregroundDrawingColor() : 0);
}

// The brush at a new size: generated shapes are made again, pictures resampled.
void ResizeBrush(TBitmapBrush& brush, int32_t width, int32_t height)
{
    // Collects the result of whichever way was taken. Only BtOval and BtRectangle are drawn anew;
    // any other type, including one added later, lands in the default branch and is scaled.
    bool done = false;
    switch (brush.brushType()) {
    case BtOval:
        done = brush.createCircle(width, height);
        break;
    case BtRectangle:
        done = brush.createRectangle(width, height);
        break;
    default:
        done = brush.scale(width, height);
        break;
    }
    // A failure shows the message but does not leave the function, so the modification event and
    // the cursor refresh follow in either case.
    if (!done)
        ShowErrorMessageOf("STRING_CONST.0016");
    NotifyBrushModified(brush);
}

// Doubles only the axes asked for: a 20 x 10 brush with inX alone becomes 40 x 10. The new size is
// checked before anything is changed, so a refused size leaves the brush as it was.
void DoubleBrush(TBitmapBrush& brush, bool inX, bool inY)
{
    const int32_t width = inX ? brush.width() * 2 : brush.width();
    const int32_t height = inY ? brush.height() * 2 : brush.height();
    // The check has told the user.
    if (!TBitmapBrush::checkBrushSize(width, height)) {
        RefreshViewCursor();
        return;
    }
    ResizeBrush(brush, width, height);
}

// Halves by integer division, so a width of 7 becomes 3. An axis of 1 would become 0, which is why
// the command is refused then. Only the axes asked for are tested: a 1 x 8 brush can be halved in
// Y to 1 x 4, but halving it in both axes does nothing.
void HalveBrush(TBitmapBrush& brush, bool inX, bool inY)
{
    if ((inX && brush.width() <= 1) || (inY && brush.height() <= 1)) {
        RefreshViewCursor();
        return;
    }
    ResizeBrush(brush, inX ? brush.width() / 2 : brush.width(), inY ? brush.height() / 2 : brush.height());
}

// Draws the outline in the current drawing colour first and steps the colour afterwards, so in
// cycle mode the stepped colour shows up in the next outline, not in this one.
void AddOutline(TProject& project, TBitmapBrush& brush, bool wipe)
{
    // The outline needs one more pixel on each side, so a 16 x 16 brush is checked as 18 x 18.
    if (!TBitmapBrush::checkBrushSize(brush.width() + 2, brush.height() + 2))
        return;
    if (!brush.addOutline(FirstColor(), wipe))
        ShowErrorMessageOf("STRING_CONST.0016");
    // In colour-cycle mode every outline steps the painting colour along the gradient.
    const TDrawingFramework* framework = DrawingFramework();
    // A project without gradients, or without a selected one, gives a null gradient here, and the
    // colour step below is skipped while the outline stays.
    TGradientCollection* gradients = project.getGradients();
    TGradient* gradient = gradients != nullptr ? gradients->selectedGradient() : nullptr;
    if (framework != nullptr && framework->paintMode() == PMCycle && gradient != nullptr) {
        const auto index = static_cast<uint8_t>(gradient->getCycledNextPaletteIndex(true));
        // The brush and the shared UI values get the same index, so the brush colour and the
        // colour FirstColor reads for the next outline stay in step. The brush keeps its
        // transparent colour.
        brush.setColors(index, brush.transparentColor());
        if (SharedGlobalUIValues != nullptr) {
            SharedGlobalUIValues->setForceForegroundColorTransparent(false);
            SharedGlobalUIValues->setForegroundDrawingColor(index);
        }
        PostDrawingColorChanged();
    }
    NotifyBrushModified(brush);
}

// Shades the brush one way or the other with the project's gradients. For a brush that is not
// custom, the colour it ends up with is then made the drawing colour, so the palette display
// follows the brush.
void ShadeBrush(TProject& project, TBitmapBrush& brush, bool up)
{
    const TGradientCollection* gradients = project.getGradients();
    // Only a custom brush depends on a gradient with multi shade. Without one the command stops
    // with a message before the brush is touched; other brushes go on even if the project has no
    // gradients.
    if (brush.isCustom() && (gradients == nullptr || !gradients->hasGradientWithMultiShade())) {
        ShowErrorMessageOf("STRING_CONST.gradient.noGradientForMultiShadeAvailable");
        return;
    }
    TBrushUtils::shade(project, brush, up);
    RefreshMouseCursor();
    // A custom brush has no single colour to hand back, so the drawing colour is left alone for
    // it.
    if (!brush.isCustom()) {
        if (SharedGlobalUIValues != nullptr)
            SharedGlobalUIValues->setForegroundDrawingColor(brush.color());
        PostDrawingColorChanged();
    }
}

// Takes the full project area of the active frame into the brush. The redefinition event is sent
// only when the grab succeeded, while the cursor is refreshed either way.
void GrabFrameAsBrush(TProject& project, TBitmapBrush& brush)
{
    // A null mask stands for no restriction: the selection's map is used only while the pixel
    // selection is enabled.
    const TBooleanMap* mask = project.isPixelSelectionEnabled() ? project.pixelSelection()->map() : nullptr;
    // Alpha is requested only when the layer stack is set to edit colour and alpha together.
    const bool alpha = project.layerStack()->planeEditMode() == pemColorAndAlpha;
    if (TBrushUtils::getFromRectangleArea(brush, project, project.getSizeAsRectangle(), project.getActiveFrameIndex(), 1,
                                          alpha, mask, bptLayer, flsCurrent))
        PostBrushRedefined(brush);
    else
        ShowErrorMessageOf("STRING_CONST.0016");
    RefreshViewCursor();
}

// Frame numbers start at 1. The number is not checked here, so callers must pass one from 1 to the
// frame count, and they refresh the cursor themselves.
void SetBrushFrame(TBitmapBrush& brush, int32_t frame)
{
    brush.setCurrentFrameIndex(frame);
    TBrushActiveFrameChangedEvent event(&brush);
    ProcessNow(event);
}

// Steps one frame and wraps at both ends. With 4 frames, forward from 3 gives 3 % 4 + 1 = 4 and
// forward from 4 gives 4 % 4 + 1 = 1; backward from 1 gives 4. A brush with one frame sends no
// event.
void StepBrushFrame(TBitmapBrush& brush, bool forward)
{
    const int32_t count = brush.getFrameCount();
    if (count > 1) {
        const int32_t current = brush.currentFrameIndex();
        if (forward)
            SetBrushFrame(brush, current % count + 1);
        else
            SetBrushFrame(brush, current == 1 ? count : current - 1);
    }
    RefreshViewCursor();
}

// Zero alpha takes the transparent colour; the alpha plane stays only when asked for.
void FinishLoadedAlpha(TBitmapBrush& brush)
{
    if (!brush.isAlphaEnabled())
        return;
    // This reads the brush's transparent colour, so the loaders must set that colour before they
    // call this function. It also has to run before the alpha plane is dropped, because afterwards
    // nothing tells which pixels had zero alpha.
    TFramePlanesCompositing(brush.framePlanes()).setColorForZeroAlpha(brush.transparentColor());
    if (!AppPresets.colorQuantizationPresets.importAlphaData)
        brush.disableAlpha();
}

std::optional<QString> AskForFile(QWidget* parent, TFileDialogRequest::TKind kind, const char* title,
                                  const QString& filter)
{
    // Returns nothing when no file was chosen. In that case the shared folder keeps its old value,
    // so a cancelled dialog does not change where the next one opens.
    TFileDialogRequest request;
    request.kind = kind;
    request.title = QString::fromLatin1(title);
    request.folder = BrushFolder();
    request.filter = filter;
    std::optional<QString> chosen = ExecuteFileDialog(parent, request);
    if (chosen)
        BrushFolder() = QFileInfo(*chosen).absolutePath();
    return chosen;
}

// The save dialog with the remembered type preselected; the file to write,
// with the ending of the writer of the type picked, and that writer.
template <typename TWriter>
std::optional<std::pair<QString, TWriter*>> AskForFileAndWriter(QWidget* parent, const char* title,
                                                                 const QString& filter,
                                                                 const std::vector<TWriter*>& writers,
                                                                 const QString& rememberedType,
                                                                 const TWriterRefusal<TWriter>& refusal,
                                                                 const TWriterCheck<TWriter>& check)
{
    TFileDialogRequest request;
    request.kind = TFileDialogRequest::fdSave;
    request.title = QString::fromLatin1(title);
    request.folder = BrushFolder();
    request.filter = filter;
    // The remembered type is looked up among the writers to find its place in the filter list, so
    // the position depends on the filter and the writers being in matching order.
    request.filterIndex = PreselectedTypePosition(writers, rememberedType, QString());
    // This calls the overload that takes a finished request, not this template again. The save
    // commands do the writing inside their check, so when a value comes back from here the file
    // has already been written.
    auto chosen = AskForFileAndWriter(parent, request, writers, refusal, check);
    if (chosen)
        BrushFolder() = QFileInfo(chosen->first).absolutePath();
    return chosen;
}

} // namespace

// Ties the items of the Brush menu to their handlers. The handlers read the global project, brush
// and tool manager when the item is triggered, not when it is connected, so they work on whatever
// is current then and do nothing if it is missing.
void TMainForm::connectBrushCommands()
{
    // The form is the context object of the connection, so Qt drops the handler when the form is
    // destroyed and the captured pointer to it is not used after that.
    const auto command = [this](const char* name, auto handler) {
        QObject::connect(enableCommand(name), &QAction::triggered, this, handler);
    };
    // Every command needs the brush and a project to work in.
    const auto onBrush = [](auto work) {
        // The work is copied into the returned handler, which outlives this function. A missing
        // project or brush ends the command silently, and the work itself can take both as
        // references without testing them.
        return [work] {
            TProject* project = CurrentProject;
            TBitmapBrush* brush = CurrentBitmapBrush;
            if (project != nullptr && brush != nullptr)
                work(*project, *brush);
        };
    };
    const auto startTool = [](TToolIdentifier tool, bool cancelTooling) {
        // Unlike onBrush, this asks for a project and a tool manager but does not look at the
        // brush.
        return [tool, cancelTooling] {
            TProject* project = CurrentProject;
            TToolManager* manager = ToolManager();
            if (project == nullptr || manager == nullptr)
                return;
            // Tooling in progress has to be cancelled before the new tool becomes active. The
            // resize, free transform, skew and rotate items ask for this; the bend and handle
            // items do not.
            if (cancelTooling)
                TProcessingUtil::cancelAnyTooling(project, false, false, false);
            manager->setActiveTool(tool);
            RefreshViewCursor();
        };
    };

    // Fills the brush from the processing storage. Without a storage the brush is not changed and
    // no event is sent.
    command("miRestoreBrush", onBrush([](TProject&, TBitmapBrush& brush) {
                if (TBrushProcessingStorage* storage = BrushProcessingStorage()) {
                    storage->getRestoreBrush(brush);
                    NotifyBrushModified(brush);
                }
            }));
    command("miResizeBrush", startTool(tlResizeBrush, true));
    command("miBrushFreeTransform", startTool(tlFourPointBrushTransformation, true));
    command("miSkewBrush", startTool(tlSkewBrush, true));
    command("miRotateBrushFree", startTool(tlRotateBrush, true));
    // The item names run crosswise to their captions.
    command("miBendBrushVertical", startTool(tlBendBrushHorizontal, false));
    command("miBendBrushHorizontal", startTool(tlBendBrushVertical, false));
    command("miSetBrushHandlePosition", startTool(tlSetBrushHandle, false));

    // The modes count counter-clockwise: a quarter turn clockwise is therefore rm270, since 270
    // degrees one way equals 90 degrees the other.
    struct TRotation
    {
        const char* name;
        TRotationMode mode;
    };
    for (const TRotation& rotation : {TRotation{"miRotateBrush90CCW", rm90}, TRotation{"miRotateBrush90CW", rm270},
                                      TRotation{"miRotateBrush180", rm180}}) {
        // The table lives only as long as the loop, while the handler runs much later. The mode is
        // therefore copied and captured by value; a captured reference to the table entry would
        // dangle.
        const TRotationMode mode = rotation.mode;
        command(rotation.name, onBrush([mode](TProject&, TBitmapBrush& brush) {
                    if (!brush.framePlanes().rotateFrames(mode))
                        ShowErrorMessageOf("STRING_CONST.0016");
                    NotifyBrushModified(brush);
                }));
    }
    command("miMirrorBrushHorizontal", onBrush([](TProject&, TBitmapBrush& brush) {
                // The argument picks the axis: 1 for the horizontal item, 0 for the vertical one
                // below.
                brush.mirror(1);
                NotifyBrushModified(brush);
            }));
    command("miMirrorBrushVertical", onBrush([](TProject&, TBitmapBrush& brush) {
                brush.mirror(0);
                NotifyBrushModified(brush);
            }));

    // One row for each size item. doubling chooses between DoubleBrush and HalveBrush, and an axis
    // marked false keeps its size.
    struct TSizeStep
    {
        const char* name;
        bool doubling;
        bool inX;
        bool inY;
    };
    for (const TSizeStep& step :
         {TSizeStep{"miHalveBrushSizeX", false, true, false}, TSizeStep{"miHalveBrushSizeY", false, false, true},
          TSizeStep{"miHalveBrushSizeXAndY", false, true, true}, TSizeStep{"miDoubleBrushSizeX", true, true, false},
          TSizeStep{"miDoubleBrushSizeY", true, false, true}, TSizeStep{"miDoubleBrushSizeXAndY", true, true, true}}) {
        // A copy for the same reason as with the rotations: the handler must not refer to the
        // table after the loop.
        const TSizeStep chosen = step;
        command(step.name, onBrush([chosen](TProject&, TBitmapBrush& brush) {
                    if (chosen.doubling)
                        DoubleBrush(brush, chosen.inX, chosen.inY);
                    else
                        HalveBrush(brush, chosen.inX, chosen.inY);
                }));
    }

    command("miAddBrushOutline",
            onBrush([](TProject& project, TBitmapBrush& brush) { AddOutline(project, brush, false); }));
    command("miAddBrushOutlineAndWipe",
            onBrush([](TProject& project, TBitmapBrush& brush) { AddOutline(project, brush, true); }));
    command("miAddBrushInlineStroke", onBrush([](TProject&, TBitmapBrush& brush) {
                brush.inlineEdges(FirstColor(), false);
                RefreshViewCursor();
            }));
    command("miAddBrushInlineStrokeAndWipe", onBrush([](TProject&, TBitmapBrush& brush) {
                {
                    // The inner block ends the busy cursor before the view cursor is refreshed.
                    const TBusyCursorScope hourglass;
                    brush.inlineEdges(FirstColor(), true);
                }
                RefreshViewCursor();
            }));
    command("miShadeBrushUp", onBrush([](TProject& project, TBitmapBrush& brush) { ShadeBrush(project, brush, true); }));
    command("miShadeBrushDown",
            onBrush([](TProject& project, TBitmapBrush& brush) { ShadeBrush(project, brush, false); }));
    command("miShrinkBrush", onBrush([](TProject&, TBitmapBrush& brush) {
                // Both sides must be at least 3: a 3 x 3 brush is shrunk, a 2 x 10 brush is left
                // alone without a message or an event.
                if (brush.width() <= 2 || brush.height() <= 2)
                    return;
                if (!brush.shrink())
                    ShowErrorMessageOf("STRING_CONST.0016");
                NotifyBrushModified(brush);
            }));
    command("miMakeBrushSingleColored", onBrush([](TProject&, TBitmapBrush& brush) {
                // The brush is reduced to a single colour first and then given the drawing colour,
                // while the transparent colour is passed back in unchanged.
                brush.turnSingleColored();
                brush.setColors(FirstColor(), brush.transparentColor());
                NotifyBrushModified(brush);
            }));
    command("miMinimizeBrush", onBrush([](TProject&, TBitmapBrush& brush) {
                brush.trim();
                RefreshViewCursor();
                PostBrushModified(brush);
            }));
    command("miGrabFrameAsBrush", onBrush(GrabFrameAsBrush));
    command("miGrabAllFramesAsBrush", onBrush([](TProject& project, TBitmapBrush& brush) {
                TBrushUtils::grabSelectedFramesAsBrush(brush, project);
                RefreshViewCursor();
            }));

    command("miAnimBrushSettings", [this] {
        // The dialog is a callback that may not be set; the item then does nothing.
        if (CurrentProject != nullptr && FDialogs.animBrushSettings)
            FDialogs.animBrushSettings();
    });
    command("miAnimBrushNextFrame", onBrush([](TProject&, TBitmapBrush& brush) { StepBrushFrame(brush, true); }));
    command("miAnimBrushPreviousFrame",
            onBrush([](TProject&, TBitmapBrush& brush) { StepBrushFrame(brush, false); }));
    command("miAnimBrushFirstFrame", onBrush([](TProject&, TBitmapBrush& brush) {
                SetBrushFrame(brush, 1);
                RefreshViewCursor();
            }));
    command("miAnimBrushLastFrame", onBrush([](TProject&, TBitmapBrush& brush) {
                // Frames count from 1, so the last one has the number of the count itself: 5 for a
                // brush of 5 frames.
                SetBrushFrame(brush, brush.getFrameCount());
                RefreshViewCursor();
            }));

    command("miChangeBrushTransparentColor", onBrush([this](TProject&, TBitmapBrush& brush) {
                // The dialog is given the indexed frame now showing, so without such a frame, or
                // without the dialog, there is nothing to choose from and the command ends.
                const TFrame* frame = brush.getCurrentFrame(fctIndexedColor);
                if (frame == nullptr || !FDialogs.brushTransparentColor)
                    return;
                const std::optional<int32_t> chosen = FDialogs.brushTransparentColor(brush.transparentColor(), *frame);
                // The range test comes before the narrowing to a byte, where 256 would turn into
                // colour 0. An empty or out-of-range answer leaves the transparent colour as it
                // is.
                if (chosen && *chosen >= 0 && *chosen <= 255) {
                    brush.setTransColor(static_cast<uint8_t>(*chosen));
                    PostBrushModified(brush);
                }
                RefreshViewCursor();
            }));
    command("miCurrentBackgroundColorAsBrushTransparentColor", onBrush([](TProject&, TBitmapBrush& brush) {
                // A brush with an alpha plane keeps its transparent colour. The refresh and the
                // event below follow even then.
                if (!brush.isAlphaEnabled() && SharedGlobalUIValues != nullptr)
                    brush.setTransparentColor(static_cast<uint8_t>(SharedGlobalUIValues->backgroundColor()));
                RefreshViewCursor();
                PostBrushModified(brush);
            }));
    command("miSwapFgBgColorsOfBrush", onBrush([](TProject&, TBitmapBrush& brush) {
                // The swap is part of the condition: it runs only if the shared UI values exist,
                // and listeners are told only when it returns true.
                if (SharedGlobalUIValues != nullptr
                    && brush.swapColors(static_cast<uint8_t>(SharedGlobalUIValues->foregroundColor()),
                                        static_cast<uint8_t>(SharedGlobalUIValues->backgroundColor())))
                    NotifyBrushModified(brush);
            }));
    command("miRemoveBrushAlpha", onBrush([](TProject&, TBitmapBrush& brush) {
                if (brush.isAlphaEnabled())
                    brush.disableAlpha();
                RefreshViewCursor();
                PostBrushModified(brush);
            }));
    // The file commands are methods because they use the form as parent of their dialogs and its
    // dialog callbacks or recent files menu. They test the brush, project and accessor manager
    // themselves and so do without onBrush.
    command("miLoadBrush", [this] { loadBrushCommand(); });
    command("miLoadAnimBrush", [this] { loadAnimBrushCommand(); });
    command("miSaveBrush", [this] { saveBrushCommand(); });
    command("miSaveAnimBrush", [this] { saveAnimBrushCommand(); });

    // The handle items are a radio group; opening the submenu shows the brush's type.
    struct THandleItem
    {
        const char* name;
        TBrushHandleType type;
    };
    // An action group is exclusive by default, so checking one handle item unchecks the others.
    // The group is a child of the form, which deletes it.
    auto* handles = new QActionGroup(this);
    for (const THandleItem& item :
         {THandleItem{"miBrushHandleTopLeft", bhtTopLeft}, THandleItem{"miBrushHandleTopRight", bhtTopRight},
          THandleItem{"miBrushHandleCenter", bhtCenter}, THandleItem{"miBrushHandleBottomLeft", bhtBottomLeft},
          THandleItem{"miBrushHandleBottomRight", bhtBottomRight},
          THandleItem{"miBrushHandleCustomPosition", bhtCustom}}) {
        QAction* action = menuAction(QString::fromLatin1(item.name));
        action->setCheckable(true);
        handles->addAction(action);
        const TBrushHandleType type = item.type;
        command(item.name, [this, type] {
            TBitmapBrush* brush = CurrentBitmapBrush;
            if (CurrentProject == nullptr || brush == nullptr)
                return;
            // The type is written straight into the brush, and the menu is then set from the
            // brush, so the mark shows what the brush holds.
            brush->handle.handleType = type;
            updateBrushHandleMenu();
            RefreshViewCursor();
        });
    }
    // A starting mark until the submenu is first opened. Setting a mark from code does not emit
    // triggered, so neither this nor updateBrushHandleMenu runs a handler and changes the brush.
    menuAction(QStringLiteral("miBrushHandleCenter"))->setChecked(true);
    QObject::connect(menu(QStringLiteral("miBrushHandle")), &QMenu::aboutToShow, this,
                     [this] { updateBrushHandleMenu(); });
}

// Sets the mark from the brush's handle type. With no brush, the mark stays where it was.
void TMainForm::updateBrushHandleMenu()
{
    // Indexed by the numeric value of the handle type, so the order must follow the enumeration
    // and not the order of the menu table in connectBrushCommands. Value 4, for example, marks
    // miBrushHandleTopRight. A change to the enumeration needs the same change here.
    static const char* const ItemsByType[] = {"miBrushHandleTopLeft",        "miBrushHandleCenter",
                                              "miBrushHandleBottomRight",    "miBrushHandleCustomPosition",
                                              "miBrushHandleTopRight",       "miBrushHandleBottomLeft"};
    const TBitmapBrush* brush = CurrentBitmapBrush;
    if (brush == nullptr)
        return;
    const auto type = static_cast<int32_t>(brush->handle.handleType);
    // Keeps a type outside the table from reading past its end; the mark then stays as it was.
    if (type < 0 || type >= static_cast<int32_t>(std::size(ItemsByType)))
        return;
    menuAction(QString::fromLatin1(ItemsByType[type]))->setChecked(true);
}

// The file is read into a copy of the brush, which replaces the brush only
// when the whole load succeeded: a failed load leaves the brush as it was.
void TMainForm::loadBrushCommand()
{
    TBitmapBrush* brush = CurrentBitmapBrush;
    TFileAccessorManager* manager = FileAccessorManager();
    if (CurrentProject == nullptr || brush == nullptr || manager == nullptr)
        return;
    const std::optional<QString> chosen =
        AskForFile(this, TFileDialogRequest::fdOpen, "Open Image as Brush", manager->imageReadFileFilter());
    if (!chosen)
        return;
    // An empty error text means success so far. Each later stage runs only while it is empty, and
    // a single place below reports it.
    QString error;
    TImageFileAccessor* reader = manager->getMatchingImageFileAccessor(*chosen, error);
    if (reader == nullptr) {
        ShowNoReaderMessage(error, "STRING_CONST.102c");
        return;
    }
    // The reader comes from the manager and is not freed here. It is set up for this file before
    // any query, and the file information has to be read before bit depth, size and alpha are
    // asked for.
    reader->setProject(nullptr);
    reader->reset();
    reader->setFilename(*chosen);
    error = reader->getFileInfo();
    // Brush frames hold palette indexes, so a picture of more than 8 bits needs a colour reduction
    // prepared before it is loaded. A separate palette file makes that step unnecessary. If the
    // preparation returns false, the command ends without a message and the brush is unchanged.
    if (error.isEmpty() && reader->getColorBitDepth() > 8 && !reader->separatePaletteFileExists()
        && !PrepareTrueColorReduction(*reader, FDialogs, true, false))
        return;
    std::unique_ptr<TBitmapBrush> scratch = brush->clone();
    if (error.isEmpty()) {
        // Alpha is taken off the copy first, so a plane left from the old brush cannot survive; it
        // is added again only if the file has alpha.
        scratch->disableAlpha();
        const int32_t width = reader->getWidth();
        const int32_t height = reader->getHeight();
        if (!TBitmapBrush::checkBrushSize(width, height))
            error = GetText(QStringLiteral("STRING_CONST.0194"));
        else if (!scratch->resize(width, height, 1, TPlaneTypeSet{fctIndexedColor})
                 || (reader->isAlphaEnabled() && !scratch->enableAlpha(true, 8)))
            error = GetText(QStringLiteral("STRING_CONST.0016"));
        else {
            // The frames are fetched from the copy only now, after the resize and the alpha change
            // have given it its final planes.
            const TBusyCursorScope hourglass;
            error = reader->loadImage(scratch->getCurrentFrame(fctIndexedColor), scratch->getCurrentFrame(fctAlpha));
        }
    }
    if (!error.isEmpty()) {
        ShowErrorMessage(ReaderErrorText(error, *chosen));
        return;
    }
    // The copy may still carry the type of an oval or rectangle. As a picture it is scaled by
    // ResizeBrush later, instead of being replaced by a newly drawn shape.
    scratch->setBrushType(BtPicture);
    // The reader gives -1 when the file names no transparent colour, and index 0 is used then.
    // FinishLoadedAlpha needs this colour, so it is set first.
    scratch->setTransparentColor(reader->transparentColor() != -1 ? static_cast<uint8_t>(reader->transparentColor()) : 0);
    FinishLoadedAlpha(*scratch);
    // Only here does the real brush change. If the assignment fails, no redefinition event is sent
    // and the active tool stays.
    if (!brush->assign(*scratch)) {
        ShowErrorMessageOf("STRING_CONST.0016");
        return;
    }
    PostBrushRedefined(*brush);
    // After an image load the user can paint with the new brush at once; loading an animation
    // leaves the active tool as it is.
    if (TToolManager* tools = ToolManager())
        tools->setActiveTool(tlPaintDotted);
}

// As the image: a copy takes the frames and replaces the brush on success.
void TMainForm::loadAnimBrushCommand()
{
    TProject* project = CurrentProject;
    TBitmapBrush* brush = CurrentBitmapBrush;
    TFileAccessorManager* manager = FileAccessorManager();
    if (project == nullptr || brush == nullptr || manager == nullptr)
        return;
    const std::optional<QString> chosen =
        AskForFile(this, TFileDialogRequest::fdOpen, "Open Animation as Brush", manager->animationReadFileFilter());
    if (!chosen)
        return;
    QString error;
    TAnimationFileAccessor* reader = manager->getMatchingAnimationFileAccessor(*chosen, false, error);
    if (reader == nullptr) {
        ShowNoReaderMessage(error, "STRING_CONST.018D");
        RefreshViewCursor();
        return;
    }
    reader->reset();
    reader->setProject(project);
    reader->setFilename(*chosen);
    error = reader->getFileInfo();
    // The type is remembered before the result of reading the file information is looked at, so it
    // is kept even if the load fails. saveAnimBrushCommand preselects the same value.
    AppPresets.defaultAnimationFileType = reader->getFileTypeId();
    if (error.isEmpty()) {
        if (reader->getColorBitDepth() > 8 && !PrepareTrueColorReduction(*reader, FDialogs, true, false)) {
            RefreshViewCursor();
            return;
        }
        // The conditions run in order and stop at the first that fails. A reader reporting 0
        // frames still gives a brush of one, by max(1, 0). Alpha is switched to what the file has,
        // which also removes a plane left from the old brush.
        std::unique_ptr<TBitmapBrush> scratch = brush->clone();
        // The size check tells the user itself; a failing resize ends silently.
        if (TBitmapBrush::checkBrushSize(reader->getWidth(), reader->getHeight())
            && scratch->resize(reader->getWidth(), reader->getHeight(), std::max(1, reader->numberOfFrames()),
                               TPlaneTypeSet{fctIndexedColor})
            && scratch->enableAlpha(reader->isAlphaEnabled(), 8)) {
            {
                // The inner block limits the busy cursor to the reading itself.
                const TBusyCursorScope hourglass;
                error = reader->loadAnimation(scratch->framePlanes());
            }
            if (error.isEmpty()) {
                scratch->setBrushType(BtPicture);
                // The copied brush may have stood on a later frame, say 7, while the file has only
                // 3, so the new animation starts at its first frame.
                scratch->setCurrentFrameIndex(1);
                // Without a transparent colour in the file, the copy keeps that of the old brush,
                // whereas loadBrushCommand falls back to 0.
                if (reader->transparentColor() != -1)
                    scratch->setTransColor(static_cast<uint8_t>(reader->transparentColor()));
                FinishLoadedAlpha(*scratch);
                if (brush->assign(*scratch))
                    PostBrushRedefined(*brush);
                else
                    error = GetText(QStringLiteral("STRING_CONST.0016"));
            }
        }
    }
    // Errors from reading the information, loading the frames and taking over the copy all end up
    // here, so each failed load shows one of them.
    if (!error.isEmpty())
        ShowErrorMessage(ReaderErrorText(error, *chosen));
    RefreshViewCursor();
}

// Saves the current frame of the brush as an image. The writing takes place in the check, while
// the dialog can still come back; what follows the dialog only records the success.
void TMainForm::saveBrushCommand()
{
    TBitmapBrush* brush = CurrentBitmapBrush;
    TFileAccessorManager* manager = FileAccessorManager();
    if (CurrentProject == nullptr || brush == nullptr || manager == nullptr)
        return;
    // A type that cannot take the brush brings the dialog back.
    const auto refusal = [brush](TImageFileAccessor& candidate) {
        return candidate.framesRefusal(brush->getCurrentFrame(fctIndexedColor), brush->getCurrentFrame(fctAlpha));
    };
    // No to the overwrite question, or a write that failed and so changed
    // no file, brings the dialog back.
    const auto check = [brush](const QString& fileName, TImageFileAccessor& candidate) {
        // The writer needs its file name before it can list the files it will produce, and those
        // are what the overwrite question is about.
        candidate.setProject(nullptr);
        candidate.reset();
        candidate.setFilename(fileName);
        // A missing alpha frame means that the brush has no alpha, and the list of files to write
        // depends on that.
        const bool alpha = brush->getCurrentFrame(fctAlpha) != nullptr;
        const TSaveFiles files = candidate.getSaveFiles(QString(), alpha);
        if (!ConfirmOverwrite(FilesToWrite(files)))
            return TChosenFile::askAgain;
        candidate.setTransparentColor(brush->transparentColor());
        QStringList written;
        // The list of files goes along with the write, so that a failure can be undone for all of
        // them. An empty text means success and ends the dialog; otherwise the message is shown
        // and the user can pick another name or type.
        const QString error = WriteAllOrNothing(
            [&] {
                return candidate.writeImage(brush->getCurrentFrame(fctIndexedColor), brush->getCurrentFrame(fctAlpha),
                                            QString());
            },
            files, written, nullptr);
        if (error.isEmpty())
            return TChosenFile::write;
        ShowErrorMessage(error);
        return TChosenFile::askAgain;
    };
    const auto chosen =
        AskForFileAndWriter(this, "Save Brush", manager->imageWriteFileFilter(), manager->imageWriteFileAccessors(),
                            AppPresets.defaultImageFileType, refusal, check);
    // Null when the dialog was given up. The remembered type and the recent files then stay as
    // they were.
    TImageFileAccessor* writer = chosen ? chosen->second : nullptr;
    if (writer != nullptr) {
        AppPresets.defaultImageFileType = writer->getFileTypeId();
        AddRecentFile(chosen->first);
        rebuildRecentFilesMenu();
    }
    RefreshViewCursor();
}

void TMainForm::saveAnimBrushCommand()
{
    TProject* project = CurrentProject;
    TBitmapBrush* brush = CurrentBitmapBrush;
    TFileAccessorManager* manager = FileAccessorManager();
    if (project == nullptr || brush == nullptr || manager == nullptr)
        return;
    // Refreshed once before the dialog opens and again at the end, whether or not a file was
    // saved.
    RefreshViewCursor();
    // A type that cannot take the brush brings the dialog back.
    const auto refusal = [brush](TAnimationFileAccessor& candidate) {
        // A writer can be asked more than once as the user changes type or name, so it is reset
        // before each question about the planes.
        candidate.reset();
        return candidate.planesRefusal(brush->framePlanes());
    };
    const auto check = [project, brush](const QString& fileName, TAnimationFileAccessor& candidate) {
        // The reset comes first, so that the project and file name set after it are not lost.
        // Unlike the image writer, this one is given the project.
        candidate.reset();
        candidate.setProject(project);
        candidate.setFilename(fileName);
        const TSaveFiles files = candidate.getSaveFiles();
        if (!ConfirmOverwrite(FilesToWrite(files)))
            return TChosenFile::askAgain;
        candidate.setTransparentColor(brush->transparentColor());
        QStringList written;
        // Hands over the planes of the whole brush, so every frame is written and not just the
        // current one.
        const QString error = WriteAllOrNothing(
            [&] { return candidate.writeAnimation(brush->framePlanes(), QString()); }, files, written, nullptr);
        if (error.isEmpty())
            return TChosenFile::write;
        ShowErrorMessage(error);
        return TChosenFile::askAgain;
    };
    const auto chosen =
        AskForFileAndWriter(this, "Save AnimBrush", manager->animationWriteFileFilter(),
                            manager->animationWriteFileAccessors(), AppPresets.defaultAnimationFileType, refusal,
                            check);
    TAnimationFileAccessor* writer = chosen ? chosen->second : nullptr;
    // Only the type is remembered here; unlike a saved image, the file is not added to the recent
    // files.
    if (writer != nullptr)
        AppPresets.defaultAnimationFileType = writer->getFileTypeId();
    RefreshViewCursor();
}
