#pragma once

// TDlgLightTableSettings: the project's light-table settings, edited live:
// which of the ten frames before and after the active frame show under it,
// how opaque, tinted or not, key frames only, within the playback range, and
// how opaque the active frame is. OK keeps the edit; every other way of
// closing (Cancel, Escape, the close button) restores the settings from when
// the dialog was shown. No undo step is recorded.

#include <array>
#include <functional>

#include "model/project/project.h"
#include "ui/common/base_dialog.h"

class QCheckBox;
class QPushButton;
class QScrollBar;
class QTimer;
class QToolButton;

class TDlgLightTableSettings : public TBaseDialog
{
    Q_OBJECT

public:
    static constexpr int FrameColumns = 10;

    explicit TDlgLightTableSettings(QWidget* parent = nullptr);

    // Set by the opener before showing.
    TProject* project = nullptr;
    // Re-renders every view; without one a pixel-display update is sent.
    std::function<void()> updateViews;

    // Takes the backup and shows the settings (also done on show).
    void initialize();
    void done(int result) override;

    std::array<QScrollBar*, FrameColumns> backwardFrameScrollbars{};
    std::array<QToolButton*, FrameColumns> backwardFrameSpeedButtons{};
    std::array<QScrollBar*, FrameColumns> forwardFrameScrollbars{};
    std::array<QToolButton*, FrameColumns> forwardFrameSpeedButtons{};
    QToolButton* activeFrameSpeedButton = nullptr;
    QScrollBar* activeFrameScrollbar = nullptr;
    QToolButton* shapeBackwardColor = nullptr;
    QCheckBox* CheckBoxUseBackwardShapeColor = nullptr;
    QToolButton* ShapeForwardColor = nullptr;
    QCheckBox* CheckBoxUseForwardShapeColor = nullptr;
    QCheckBox* checkBoxKeyFramesOnly = nullptr;
    QCheckBox* checkBoxTintWithColor = nullptr;
    QCheckBox* checkBoxLimit = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* BtnCancel = nullptr;
    QTimer* screenUpdateTimer = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* createColumn(const QString& caption, const char* buttonName, const char* barName, QToolButton*& button,
                          QScrollBar*& bar);
    void showSettings();
    void frameBarMoved(bool backward, int index, int position);
    void frameButtonToggled(bool backward, int index, bool pressed);
    void editColor(bool backward);
    void settingsChanged();
    void renderViews();

    TLightTableSettings FSettingsBackup;
    bool FHasBackup = false;
};
