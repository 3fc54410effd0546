#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "core/message_dialog_types.h"
#include "core/work_progress.h"

class QObject;

// A picture on the clipboard that IUiServices::clipboardDib() leaves out.
struct TRefusedClipboardPicture
{
    // The size its header declares; empty when not even that can be read.
    QSize size;
    // Left for the size its header declares; with no other reason given it
    // could not be decoded.
    bool tooLarge = false;
    // It did not come whole from the program offering it (that program went
    // away or stopped sending); size and tooLarge say nothing then.
    bool notReceived = false;
    // The user stopped its transfer: nothing to tell.
    bool cancelled = false;
    // Why the program offering it gave none; the other fields say nothing then.
    enum class TSender { Gave, OffersNoReadableType, Refused, DidNotAnswer } sender = TSender::Gave;
    // More data came than the picture of its header's size can take: it is
    // damaged (size is that of the header).
    bool dataMismatch = false;
    // More data came, or was announced, than this many bytes, the most the
    // clipboard takes of a picture of its type; 0 when that is not why.
    int64_t byteBound = 0;
};

// What model and service code asks of the window system: held keys, pen
// pressure, the mouse cursor, message boxes, the folder browser, the clipboard
// text and the progress display. The application installs the Qt implementation at
// start-up; tests install fakes. Without one, no key is held, nothing is shown
// and every question is answered "no" (see the free functions below).
class IUiServices
{
public:
    virtual ~IUiServices() = default;

    // True while the Escape key is held; long loops poll it to cancel.
    virtual bool isEscapeKeyDown() const = 0;
    // True while a Ctrl key is held.
    virtual bool isControlKeyDown() const = 0;
    // The opacity percent that the pen's current pressure makes of the preset,
    // or nothing while pressure may not change the opacity (no pen in use,
    // mapping off, eraser end).
    virtual std::optional<int32_t> penPressureOpacity(int32_t presetOpacity100) const = 0;
    // Sets the cursor to its own position so that the window below sets its shape again.
    virtual void refreshMouseCursor() = 0;

    // Shows a modal message box; the answer is the pressed button's TModalResult.
    virtual int32_t showMessageDialog(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    // The browse-for-folder dialog starting at `folder`, titled `title` when not
    // empty. On confirmation `folder` becomes the chosen one and the result is true.
    virtual bool selectFolder(QObject* parent, const QString& title, QString& folder) = 0;
    // Replaces the system clipboard's content by the plain text.
    virtual void setClipboardText(const QString& text) = 0;
    // The clipboard's plain text; empty when there is none.
    virtual QString getClipboardText() const = 0;
    // The clipboard's picture as the bytes of a device-independent bitmap:
    // this program's own bitmap exactly as it was put there, else another
    // program's picture; empty when the clipboard holds none.
    virtual QByteArray clipboardDib() const = 0;
    // Whether the clipboard offers a picture, told without fetching it (a
    // large picture of another program takes seconds to come) and without
    // waiting on a program that does not answer (then true: the paste tells):
    // what menu states ask. clipboardDib() or refusedClipboardPicture() then
    // has it.
    virtual bool clipboardOffersImage() const = 0;
    // Another program's picture that clipboardDib() does not give, too large
    // to convert, unreadable, not received or cancelled while it came, so
    // that a paste can say why it takes nothing.
    // Nothing when clipboardDib() gives the picture or there is none.
    virtual std::optional<TRefusedClipboardPicture> refusedClipboardPicture() const { return std::nullopt; }
    // Replaces the clipboard's content by the bitmap (offered in the private
    // format and as "image/bmp" and "image/png") and the text; an empty
    // bitmap and text leave the clipboard empty.
    virtual void setClipboardImage(const QByteArray& dib, const QString& text) = 0;
    // A job's progress: 1..99 records the job with that percentage; 0, a
    // negative value or 100 and more ends it. The answer is the display's.
    virtual int32_t reportProgress(int32_t jobId, int32_t percent) = 0;
    // Marks a job that stops when its reports are answered
    // ProgressCancelRequested (core/progress.h); only such work is offered a
    // Cancel. Nothing by default.
    virtual void setProgressCancellable(int32_t jobId, bool cancellable)
    {
        (void)jobId;
        (void)cancellable;
    }
    // Runs `work` on a thread of its own while the windows keep drawing and
    // answering under the progress display, whose bar follows what the work
    // tells and whose Cancel stops it: false when the user pressed it
    // meanwhile (the work was told so and may have ended early). The work
    // touches nothing the windows use. Here it simply runs.
    virtual bool runWhileAnswering(const std::function<void(TWorkProgress& progress)>& work)
    {
        TWorkProgress progress;
        work(progress);
        return true;
    }
};

// Null removes them. The caller keeps ownership.
void SetUiServices(IUiServices* services);
IUiServices* InstalledUiServices();

// Runs the work through the installed services (IUiServices::runWhileAnswering),
// without them at once; false when the user cancelled it meanwhile.
bool RunWhileAnswering(const std::function<void(TWorkProgress& progress)>& work);
bool IsEscapeKeyDown();
bool IsControlKeyDown();
void RefreshMouseCursor();
