#pragma once

// A thin strip that shows how a colour changes along one value (a channel,
// hue, saturation or lightness). Its colours are asked for only when it is
// painted, so a hidden bar costs nothing, and a change repaints the strip
// alone: it covers its area, and its size never follows its contents.

#include <QImage>
#include <QRgb>
#include <QWidget>

#include <cstdint>
#include <functional>

class QPaintEvent;

class TColorRangeBar : public QWidget
{
public:
    explicit TColorRangeBar(QWidget* parent);

    // Fills `row` with the colours of a bar `width` pixels wide, from the left.
    std::function<void(QRgb* row, int32_t width)> fillRow;

    // The colours changed: they are asked for again at the next paint.
    void invalidate();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FImage;
    bool FValid = false;
};
