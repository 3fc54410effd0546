/*
 * Answers the program's window-system questions by passing each to a platform or display helper,
 * translating types where the two sides differ. Clipboard reads and work that runs while the
 * window keeps answering are wrapped in a scoped job, which reports to the one shared progress
 * display and ends itself on every way out. The display's reply comes back through the job's
 * callback, so a user's cancel reaches the running transfer as a false return.
 */
#include "app/qt_ui_services.h"

#include "tools/framework/pen_pressure_translator.h"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include <algorithm>

#include "app/message_dialog_presenter.h"
#include "app/progress_display.h"
#include "core/progress.h"
#include "platform/gui/clipboard_image.h"
#include "platform/gui/clipboard_text.h"
#include "platform/gui/folder_dialog.h"
#include "platform/gui/key_state.h"
#include "platform/gui/mouse_cursor.h"
#include "platform/gui/work_while_answering.h"

TQtUiServices::TQtUiServices()
    : FKeyStateTracker(std::make_unique<TKeyStateTracker>()), FProgressDisplay(std::make_unique<TProgressDisplay>())
{
}

// Defaulted here and not in the header, because the unique_ptr members can only delete their
// objects where both classes are complete types.
TQtUiServices::~TQtUiServices() = default;

namespace {

// A picture that another program sends shows as a cancellable job for as
// long as its transfer runs, and so does its conversion.
class TClipboardTransferJob
{
public:
    explicit TClipboardTransferJob(TProgressDisplay& display) : FDisplay(display), FId(CreateProgressId())
    {
        FDisplay.setCancellable(FId, true);
    }
    ~TClipboardTransferJob()
    {
        // The closing 100 comes from here alone, since progress() stops at 99. Being in the
        // destructor, it is also sent on early returns and exceptions.
        FDisplay.report(FId, 100);
        FDisplay.setCancellable(FId, false);
    }
    // A copy would run the destructor a second time for the same id and report the job finished
    // while the other copy still works.
    TClipboardTransferJob(const TClipboardTransferJob&) = delete;
    TClipboardTransferJob& operator=(const TClipboardTransferJob&) = delete;

    // Told the percentage of the work; false once the user stopped it.
    TTransferProgress progress()
    {
        // The callback keeps a pointer to this job, so it must not be called after the job is
        // gone.
        return [this](int32_t percent) {
            // A transfer that says 0 shows as 1, and one that says 100 shows as 99 until the
            // destructor ends the job.
            return FDisplay.report(FId, std::clamp(percent, 1, 99)) != ProgressCancelRequested;
        };
    }

private:
    TProgressDisplay& FDisplay;
    const int32_t FId;
};

// Maps by name, so the two enumerations need not list their values in the same order. Gave leaves
// the switch and is answered by the return below it.
TRefusedClipboardPicture::TSender SenderOf(TPlatformRefusedPicture::TSender sender)
{
    using TSender = TRefusedClipboardPicture::TSender;
    switch (sender) {
    case TPlatformRefusedPicture::TSender::OffersNoReadableType:
        return TSender::OffersNoReadableType;
    case TPlatformRefusedPicture::TSender::Refused:
        return TSender::Refused;
    case TPlatformRefusedPicture::TSender::DidNotAnswer:
        return TSender::DidNotAnswer;
    case TPlatformRefusedPicture::TSender::Gave:
        break;
    }
    return TSender::Gave;
}

} // namespace

bool TQtUiServices::isEscapeKeyDown() const
{
    return FKeyStateTracker->isEscapeDown();
}

bool TQtUiServices::isControlKeyDown() const
{
    return IsControlHeld();
}

std::optional<int32_t> TQtUiServices::penPressureOpacity(int32_t presetOpacity100) const
{
    return PenPressureOpacity(presetOpacity100);
}

void TQtUiServices::refreshMouseCursor()
{
    PlatformRefreshMouseCursor();
}

int32_t TQtUiServices::showMessageDialog(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return ShowMessageDialog(text, type, buttons);
}

bool TQtUiServices::selectFolder(QObject* parent, const QString& title, QString& folder)
{
    // The cast gives null for a parent that is no widget, and the dialog is then opened without
    // one.
    return BrowseForFolder(qobject_cast<QWidget*>(parent), title, folder);
}

void TQtUiServices::setClipboardText(const QString& text)
{
    PlatformSetClipboardText(text);
}

QString TQtUiServices::getClipboardText() const
{
    // A named local, so the job outlasts the whole return expression and the callback used in it.
    TClipboardTransferJob job(*FProgressDisplay);
    return PlatformClipboardText(job.progress());
}

QByteArray TQtUiServices::clipboardDib() const
{
    TClipboardTransferJob job(*FProgressDisplay);
    return PlatformClipboardDib(job.progress());
}

bool TQtUiServices::clipboardOffersImage() const
{
    // Quick by itself: no job, so the menus show no busy panel.
    return PlatformClipboardOffersPicture();
}

std::optional<TRefusedClipboardPicture> TQtUiServices::refusedClipboardPicture() const
{
    TClipboardTransferJob job(*FProgressDisplay);
    const std::optional<TPlatformRefusedPicture> refused = PlatformRefusedClipboardPicture(job.progress());
    if (!refused)
        return std::nullopt;
    // Filled by position: the order here has to follow TRefusedClipboardPicture, whatever order
    // the platform's structure has.
    return TRefusedClipboardPicture{refused->size,     refused->tooLarge,         refused->notReceived,
                                    refused->cancelled, SenderOf(refused->sender), refused->dataMismatch,
                                    refused->byteBound};
}

void TQtUiServices::setClipboardImage(const QByteArray& dib, const QString& text)
{
    PlatformSetClipboardImage(dib, text);
}

int32_t TQtUiServices::reportProgress(int32_t jobId, int32_t percent)
{
    // Work on a thread of its own is shown by the thread that waits for it.
    const QCoreApplication* application = QCoreApplication::instance();
    // A worker thread gets 0 and the display is not touched. Without an application object there
    // is no main thread to compare with, and the report goes through.
    if (application != nullptr && QThread::currentThread() != application->thread())
        return 0;
    return FProgressDisplay->report(jobId, percent);
}

bool TQtUiServices::runWhileAnswering(const std::function<void(TWorkProgress& progress)>& work)
{
    TClipboardTransferJob job(*FProgressDisplay);
    const TTransferProgress told = job.progress();
    TWorkProgress progress;
    // Both lambdas share progress: the work records its percentage there, the second one passes it
    // to the display and turns a cancel into stop(). They capture locals by reference, so neither
    // may be called once RunWhileTelling has returned.
    return RunWhileTelling([&] { work(progress); },
                           [&] {
                               if (!told(progress.percent()))
                                   progress.stop();
                               // Asks progress itself and not the display's last reply, so a stop
                               // set by the work ends the telling as well.
                               return !progress.stopped();
                           });
}

void TQtUiServices::setProgressCancellable(int32_t jobId, bool cancellable)
{
    FProgressDisplay->setCancellable(jobId, cancellable);
}
