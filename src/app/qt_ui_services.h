#pragma once

#include <memory>

#include "core/ui_services.h"

class TKeyStateTracker;
class TProgressDisplay;

// The window-system answers behind IUiServices, on Qt: an application-wide key
// tracker for Escape, the keyboard modifiers for Ctrl, the cursor position,
// message boxes, the folder dialog, the clipboard and the busy display.
class TQtUiServices final : public IUiServices
{
public:
    TQtUiServices();
    ~TQtUiServices() override;

    bool isEscapeKeyDown() const override;
    bool isControlKeyDown() const override;
    // No pen-tablet input reaches the program yet: pressure never changes the opacity.
    std::optional<int32_t> penPressureOpacity(int32_t presetOpacity100) const override;
    void refreshMouseCursor() override;
    int32_t showMessageDialog(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    // The parent is used when it is a widget.
    bool selectFolder(QObject* parent, const QString& title, QString& folder) override;
    void setClipboardText(const QString& text) override;
    QString getClipboardText() const override;
    QByteArray clipboardDib() const override;
    bool clipboardOffersImage() const override;
    std::optional<TRefusedClipboardPicture> refusedClipboardPicture() const override;
    void setClipboardImage(const QByteArray& dib, const QString& text) override;
    int32_t reportProgress(int32_t jobId, int32_t percent) override;
    void setProgressCancellable(int32_t jobId, bool cancellable) override;
    bool runWhileAnswering(const std::function<void(TWorkProgress& progress)>& work) override;

    TProgressDisplay& progressDisplay() { return *FProgressDisplay; }

private:
    std::unique_ptr<TKeyStateTracker> FKeyStateTracker;
    std::unique_ptr<TProgressDisplay> FProgressDisplay;
};
