#pragma once

// "About Tessary": the window picture with the program version and a
// screen in it where the credits scroll up. The picture's shape comes from
// its grey colour key; a link at its lower left opens the maker's site, a
// click anywhere else closes the box.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <cstdint>

#include "ui/common/base_dialog.h"

class QLabel;

class TDlgAboutBox : public TBaseDialog
{
    Q_OBJECT

public:
    static constexpr const char* BackgroundFile = "about.background.png";
    static constexpr const char* ScreenAlphaFile = "about.screenalpha.png";
    static constexpr const char* ScrollTextFile = "about.scrolltext.png";
    static constexpr int32_t ClientWidth = 840;
    static constexpr int32_t ClientHeight = 512;
    // The scroll screen's place in the window picture.
    static constexpr int32_t ScreenLeft = 256;
    static constexpr int32_t ScreenTop = 230;
    static constexpr int32_t ScreenRight = 576;
    static constexpr int32_t ScreenBottom = 550;
    static constexpr QRgb ColorKey = 0xFFC1C1C1u;
    static constexpr int32_t ScrollStartDelayMs = 1000;
    static constexpr int32_t ScrollStepMs = 70;

    // Where the version stands in the picture; a long version text ends at
    // VersionRight, inside the picture's frame.
    static constexpr int32_t VersionLeft = 717;
    static constexpr int32_t VersionTop = 488;
    static constexpr int32_t VersionRight = 818;

    // The pictures come from `folder` (the program folder when empty); twice
    // the size on a screen higher than 1060 pixels, and no larger than the
    // available area (when given).
    explicit TDlgAboutBox(QWidget* parent = nullptr, const QString& folder = QString(),
                          int32_t screenHeight = PrimaryScreenHeight(), const QSize& available = QSize());

    static int32_t PrimaryScreenHeight();
    // The window's size over the picture's size.
    static double DisplayScale(int32_t screenHeight, const QSize& available);

    // The first error of reading the pictures; empty when all were read.
    QString errorText() const;
    int32_t scrollY() const { return FScrollY; }
    bool scrolling() const { return FStepTimer.isActive(); }
    const QImage& backgroundBitmap() const { return FBackgroundBitmap; }
    // Whether the picture point lies on the link to the maker's site.
    static bool isOverLink(int32_t x, int32_t y);
    // One scroll step; false once the text's end is on the screen.
    bool scrollStep();

    QLabel* ErrorLabel;
    QLabel* labelVersion;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage readPicture(const QString& folder, const char* file, QImage::Format format);
    void recordError(const QString& text);
    void composeScrollScreen();
    void scrollTimerTimer();
    QPoint picturePoint(const QPoint& windowPoint) const;
    void placeVersion();

    double FScale = 1;
    QImage FBackgroundFrameColor;
    QImage FScrollScreenFrameColor;
    QImage FScrollScreenFrameAlpha;
    QImage FScrollTextFrameColor;
    QImage FBackgroundBitmap;
    int32_t FScrollY = 0;
    bool FCloseRequested = false;
    QTimer scrollTimer;
    QTimer FStepTimer;
};
