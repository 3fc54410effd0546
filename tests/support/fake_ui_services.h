#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/ui_services.h"

// Window-system answers a test sets by hand, and a record of what was asked;
// installed while it lives.
class TFakeUiServices final : public IUiServices
{
public:
    struct TShownMessage
    {
        QString text;
        TMsgDlgType type;
        TMsgDlgButtons buttons;
    };

    TFakeUiServices() { SetUiServices(this); }
    ~TFakeUiServices() override { SetUiServices(nullptr); }
    TFakeUiServices(const TFakeUiServices&) = delete;
    TFakeUiServices& operator=(const TFakeUiServices&) = delete;

    bool isEscapeKeyDown() const override { return escapeDown; }
    bool isControlKeyDown() const override { return controlDown; }
    std::optional<int32_t> penPressureOpacity(int32_t) const override { return pressureOpacity; }
    void refreshMouseCursor() override { ++cursorRefreshes; }

    int32_t showMessageDialog(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        shownMessages.push_back({text, type, buttons});
        if (!messageAnswers.empty()) {
            const int32_t answer = messageAnswers.front();
            messageAnswers.erase(messageAnswers.begin());
            return answer;
        }
        return messageAnswer;
    }

    bool selectFolder(QObject*, const QString& title, QString& folder) override
    {
        folderTitles.push_back(title);
        if (chosenFolder.isEmpty())
            return false;
        folder = chosenFolder;
        return true;
    }

    void setClipboardText(const QString& text) override
    {
        clipboardText = text;
        clipboardImage.clear();
        refusedPicture.reset();
    }
    QString getClipboardText() const override { return clipboardText; }
    QByteArray clipboardDib() const override
    {
        if (onClipboardImageRead)
            onClipboardImageRead();
        return clipboardImage;
    }
    // From what was put there, as the window system tells the offered formats: no read.
    bool clipboardOffersImage() const override { return !clipboardImage.isEmpty() || refusedPicture.has_value(); }
    std::optional<TRefusedClipboardPicture> refusedClipboardPicture() const override { return refusedPicture; }
    void setClipboardImage(const QByteArray& dib, const QString& text) override
    {
        clipboardImage = dib;
        clipboardText = text;
        refusedPicture.reset();
    }

    bool runWhileAnswering(const std::function<void(TWorkProgress& progress)>& work) override
    {
        if (answeringWork)
            return answeringWork(work);
        TWorkProgress progress;
        work(progress);
        return true;
    }

    int32_t reportProgress(int32_t jobId, int32_t percent) override
    {
        progressReports.emplace_back(jobId, percent);
        return progressHook ? progressHook(jobId, percent) : progressAnswer;
    }

    bool escapeDown = false;
    bool controlDown = false;
    // Set: the pen's pressure turns any preset opacity into this percent.
    std::optional<int32_t> pressureOpacity;
    int cursorRefreshes = 0;
    // The answers of the message boxes in turn, then messageAnswer for every
    // further one; 0 is what a program without a window gets.
    std::vector<int32_t> messageAnswers;
    int32_t messageAnswer = 0;
    std::vector<TShownMessage> shownMessages;
    // Empty: the folder browser is cancelled.
    QString chosenFolder;
    std::vector<QString> folderTitles;
    QString clipboardText;
    // The clipboard's picture as bitmap bytes; set by hand for another program's image.
    QByteArray clipboardImage;
    // Another program's picture that the clipboard does not give as a bitmap.
    std::optional<TRefusedClipboardPicture> refusedPicture;
    // Set: told each time the clipboard's picture is read.
    std::function<void()> onClipboardImageRead;
    int32_t progressAnswer = 0;
    // Set: answers each progress report in place of progressAnswer.
    std::function<int32_t(int32_t jobId, int32_t percent)> progressHook;
    std::vector<std::pair<int32_t, int32_t>> progressReports;
    // Set: runs the work handed over to run while the windows answer, in
    // place of running it at once.
    std::function<bool(const std::function<void(TWorkProgress& progress)>& work)> answeringWork;
};
