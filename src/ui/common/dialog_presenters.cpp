#include "ui/common/dialog_presenters.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

#include "core/file_utils.h"
#include "core/safe_file_writer.h"
#include "ui/common/message_dialog.h"

namespace {

TFileDialogPresenter& FilePresenter()
{
    static TFileDialogPresenter presenter;
    return presenter;
}

TMessagePresenter& MessagePresenter()
{
    static TMessagePresenter presenter;
    return presenter;
}

// The windows a closed dialog covered draw themselves again before the
// caller goes on: a load or save that follows keeps the event loop away for
// seconds, and the dialog would stay on the screen meanwhile. A native
// dialog tells not where it was, so every shown window draws.
void RepaintShownWindows()
{
    // The dialog's hiding reaches the display first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->repaint();
    // And so does what they drew.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The name field's completion list is a window of its own that closing the
// dialog leaves on the screen: it goes before the windows under it draw.
void HideCompletionLists(const QFileDialog& dialog)
{
    for (QCompleter* completer : dialog.findChildren<QCompleter*>())
        if (QAbstractItemView* list = completer->popup(); list->isVisible())
            list->hide();
}

// Qt's own dialog keeps itself open without a word when the name typed is
// longer than the file system takes; such a name is handed to the caller,
// who refuses it with its reason and brings the dialog back.
class TSaveNameDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        if (acceptMode() == AcceptSave && nameTooLong())
            QDialog::accept();
        else
            QFileDialog::accept();
    }

private:
    bool nameTooLong() const
    {
        const QStringList files = selectedFiles();
        if (files.isEmpty())
            return false;
        const QFileInfo file(files.constFirst());
        return !file.exists() && QFileInfo(file.absolutePath()).isDir()
               && QFile::encodeName(file.fileName()).size() > LongestFileNameIn(file.absolutePath());
    }
};

std::optional<TFileDialogAnswer> ShowPlatformFileDialog(QWidget* parent, const TFileDialogRequest& request)
{
    TSaveNameDialog dialog(parent, request.title, request.folder);
    const bool save = request.kind == TFileDialogRequest::fdSave;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList nameFilters = FileDialogNameFilters(request.filter);
    dialog.setNameFilters(nameFilters);
    if (request.filterIndex > 0 && request.filterIndex <= nameFilters.size())
        dialog.selectNameFilter(nameFilters[request.filterIndex - 1]);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // Overwriting is asked by the caller, in the program's own words.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    HideCompletionLists(dialog);
    RepaintShownWindows();
    const int32_t picked = static_cast<int32_t>(nameFilters.indexOf(dialog.selectedNameFilter())) + 1;
    return TFileDialogAnswer(QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath(), picked);
}

} // namespace

void SetFileDialogPresenter(TFileDialogPresenter presenter)
{
    FilePresenter() = std::move(presenter);
}

void SetMessagePresenter(TMessagePresenter presenter)
{
    MessagePresenter() = std::move(presenter);
}

std::optional<TFileDialogAnswer> ExecuteTypedFileDialog(QWidget* parent, const TFileDialogRequest& request)
{
    std::optional<TFileDialogAnswer> answer =
        FilePresenter() ? FilePresenter()(parent, request) : ShowPlatformFileDialog(parent, request);
    if (answer && answer->filterIndex < 1)
        answer->filterIndex = std::max(request.filterIndex, 1);
    return answer;
}

std::optional<QString> ExecuteFileDialog(QWidget* parent, const TFileDialogRequest& request)
{
    if (std::optional<TFileDialogAnswer> answer = ExecuteTypedFileDialog(parent, request))
        return std::move(answer->fileName);
    return std::nullopt;
}

int32_t ExecuteMessage(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    // The debug log (switch -l) keeps what the user was told.
    WriteLog(QStringLiteral("Message: ") + text, false);
    if (MessagePresenter())
        return MessagePresenter()(text, type, buttons);
    TMessageDialog dialog(type, QCoreApplication::applicationName(), text, buttons);
    return dialog.execute();
}

QStringList FileDialogNameFilters(const QString& pattern)
{
    const QStringList parts = pattern.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(u';', u' ');
        filters << parts[i] + QStringLiteral(" (") + masks + u')';
    }
    return filters;
}
