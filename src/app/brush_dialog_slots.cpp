/*
 * Connects three main-form slots to brush dialogs and applies their results to the global current
 * brush. The animated-brush dialog is built anew for each call, while the 3-D animation and text
 * dialogs are created once and reached again through a shared QPointer. An accepted text dialog
 * leads on to CreateTextBrush, which draws with either a bitmap font or a system font and then
 * announces the changed brush through the event queue.
 */
#include "app/brush_dialog_slots.h"

#include <QDialog>
#include <QPointer>
#include <QTextEdit>

#include <memory>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "core/ui_services.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/tool_settings.h"
#include "ui/dialogs/dlg_anim_brush_settings.h"
#include "ui/dialogs/dlg_create_text_brush.h"
#include "ui/dialogs/qt_system_font_text.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_form_dialogs.h"
#include "ui/panels/dlg_create_3d_animation.h"

namespace {

// Nothing opens without a current brush. The frame count to grab is copied from the tool settings
// into the dialog and written back only on acceptance, so cancelling keeps the stored value.
void EditAnimBrushSettings(QWidget* owner)
{
    if (CurrentBitmapBrush == nullptr)
        return;
    TDlgAnimBrushSettings dialog(owner);
    dialog.brush = CurrentBitmapBrush;
    TBrushPickupSettings& pickup = ToolSettings().brushPickup;
    dialog.framesToGrab = pickup.animBrushFramesToGrab;
    if (TProject* project = CurrentProject)
        dialog.projectFrameCount = project->getFrameCount();
    if (dialog.exec() == QDialog::Accepted)
        pickup.animBrushFramesToGrab = dialog.framesToGrab;
}

constexpr int32_t FontColorsNoticeCloseTime = 20000;

void ShowError(const QString& text)
{
    if (IUiServices* services = InstalledUiServices())
        services->showMessageDialog(text, mtError, {mbOK});
}

// A font drawn in other colours than the project's palette paints in wrong
// colours; the user is told where the remedy is.
void NotifyFontColorsDiffer()
{
    TAppEventQueue* queue = AppEventQueue();
    if (queue == nullptr)
        return;
    auto notice = std::make_unique<TNotificationDisplayEvent>(
        nkInfo, GetText(QStringLiteral("STRING_CONST.hint.importBrushColorsWhenCreatingBitmapFontBrush")),
        FontColorsNoticeCloseTime);
    notice->setRegId(QStringLiteral("importBrushColorsWhenCreatingBitmapFontBrush"));
    queue->process(std::move(notice));
}

// The text of the dialog into the current brush; true when the brush holds it.
bool CreateTextBrush(const TDlgCreateTextBrush& dialog)
{
    TBitmapBrush* brush = CurrentBitmapBrush;
    if (brush == nullptr)
        return false;
    // The whole flag value is compared: exactly AlignHCenter gives taCenter, exactly AlignRight
    // gives taRightJustify, and every other value gives taLeftJustify.
    const Qt::Alignment align = dialog.alignment();
    const TAlignment alignment = align == Qt::AlignHCenter ? taCenter : align == Qt::AlignRight ? taRightJustify
                                                                                               : taLeftJustify;
    // The two font kinds report failure differently: the bitmap font overload returns an error
    // text, empty on success, and the system font overload a number, 0 on success.
    if (dialog.selectedBitmapFont != nullptr) {
        TTextMemo memo{dialog.lines(), alignment, nullptr};
        const QString error = brush->createText(memo, *dialog.selectedBitmapFont);
        if (!error.isEmpty()) {
            ShowError(error);
            return false;
        }
        // The reference palette is that of the active layer's indexed frame. Without a project, an
        // active layer or frames, the pointer stays null and both the remapping and the notice
        // below are skipped.
        TProject* project = CurrentProject;
        const TProjectLayer* layer = project != nullptr ? project->layerStack()->activeLayer() : nullptr;
        const TFrame* frame = layer != nullptr && layer->hasFrames()
                                  ? layer->framePlanes()->getFrame(fctIndexedColor, project->getActiveFrameIndex())
                                  : nullptr;
        const TFrame* brushFrame = brush->getFrame(fctIndexedColor, 1);
        // Remapping takes precedence; the notice appears only when remapping was not chosen and
        // the two colour tables differ.
        if (dialog.remapBrushColors && frame != nullptr)
            brush->remapColors(*frame->getRgbTablePtr());
        else if (frame != nullptr && brushFrame != nullptr && *brushFrame->getRgbTablePtr() != *frame->getRgbTablePtr())
            NotifyFontColorsDiffer();
    } else {
        const TQtSystemFontText font(dialog.memoInputText->font());
        const TTextMemo memo{dialog.lines(), alignment, &font};
        // Indexed directly by the error code, so entry 0 only fills the place of success. Code 2,
        // for example, shows STRING_CONST.022E; a code outside 1 to 4 still fails, but without a
        // message.
        static const char* const Errors[] = {nullptr, "STRING_CONST.022D", "STRING_CONST.022E", "STRING_CONST.022F",
                                             "STRING_CONST.0230"};
        const int32_t code = brush->createText(memo);
        if (code != 0) {
            if (code > 0 && code < 5)
                ShowError(GetText(QString::fromLatin1(Errors[code])));
            return false;
        }
    }
    // Both font branches reach this point only after success, so a failed attempt sends no event.
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TBrushRedefinitionEvent>(brush));
    return true;
}

} // namespace

void InstallBrushDialogSlots(TMainForm& form, TMainFormDialogSlots& dialogs)
{
    dialogs.animBrushSettings = [&form] { EditAnimBrushSettings(&form); };
    // Made on first use and kept with the main window, so its values persist.
    auto animation = std::make_shared<QPointer<TDlgCreate3DAnimation>>();
    // The lambda holds the shared pointer by value, so copies of the slot use the same dialog. The
    // QPointer turns null when the dialog is destroyed, and the next call then makes a new one.
    dialogs.create3dAnimation = [&form, animation](TProject& project) {
        if (animation->isNull())
            *animation = new TDlgCreate3DAnimation(&form);
        (*animation)->execute(project);
    };
    auto text = std::make_shared<QPointer<TDlgCreateTextBrush>>();
    dialogs.textBrush = [&form, text] {
        if (text->isNull())
            *text = new TDlgCreateTextBrush(&form);
        return (*text)->exec() == QDialog::Accepted && CreateTextBrush(**text);
    };
}
