#pragma once

// The intro: the logo on a borderless stay-on-top window, wiped in from the
// left while the program starts and wiped out once the main window is ready
// (the first idle moment), then gone. A click closes it at once. Magenta
// pixels are see-through (the window's mask follows them).

#include <QImage>
#include <QRegion>
#include <QSize>
#include <QTimer>

#include <cstdint>
#include <functional>

#include "ui/common/base_window.h"

class TDlgIntro : public TBaseWindow
{
    Q_OBJECT

public:
    // The logo, in the program folder.
    static constexpr const char* PictureFile = "intro.logo.png";
    static constexpr int32_t ClientWidth = 480;
    static constexpr int32_t ClientHeight = 86;
    static constexpr int32_t ColumnWidth = 16;
    static constexpr int32_t StepIntervalMs = 40;
    static constexpr int32_t HideCheckIntervalMs = 100;

    // Twice the size on a screen wider than 1280 pixels. Becomes the open
    // intro (IntroWindow()) until it closes; it frees itself then.
    explicit TDlgIntro(int32_t screenWidth = PrimaryScreenWidth());
    ~TDlgIntro() override;

    // Centres the window on the screen, shows it and wipes the logo in;
    // once `ready` answers true it wipes the logo out and closes.
    void start(std::function<bool()> ready);

    // One step of the wipe: every column whose turn has come takes a strip
    // at its right edge; the timer runs these every 40 ms.
    void wipeStep();

    const QImage& maskedPicture() const { return FMasked; }
    const QImage& logo() const { return FLogo; }
    bool wiping() const { return FWipeTimer.isActive(); }

    static int32_t PrimaryScreenWidth();
    // The see-through colour.
    static constexpr QRgb ColorKey = 0xFFFF00FFu;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void applyMask();
    void HideTimerTimer();

    QImage FLogo;
    QImage FMasked;
    QTimer FWipeTimer;
    QTimer HideTimer;
    std::function<bool()> FReady;
    int32_t FWipeStep = 0;
    bool FHiding = false;
};

// The open intro window; null when none is shown.
TDlgIntro* IntroWindow();

// The pixels of the picture that are not the colour key, scaled to the
// window's size: the shape of a window with a see-through colour.
QRegion ColorKeyShape(const QImage& picture, QRgb colorKey, const QSize& windowSize);
