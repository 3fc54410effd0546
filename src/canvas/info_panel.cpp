/*
 * Shows a text in a label, optionally with a second widget beside it, and fixes the panel's size
 * from the measured text and the width claimed before.
 */
#include "canvas/info_panel.h"

#include <QLabel>

#include <algorithm>

namespace {

constexpr int LabelLeft = 4;

int RoundUpToTen(int value)
{
    // Steps of ten keep small text changes from resizing the label: 31 to 40 all give 40. Meant
    // for values from 0 up.
    return (value + 9) / 10 * 10;
}

} // namespace

TInfoPanel::TInfoPanel(QWidget* parent, const QString& hint) : QWidget(parent), FLabel(new QLabel(this))
{
    setToolTip(hint);
    FLabel->move(LabelLeft, 0);
    hide();
}

QString TInfoPanel::text() const
{
    return FLabel->text();
}

void TInfoPanel::showInfoText(const QString& text)
{
    show();
    // The width test lets a first empty text through; it equals the new label's text, but the
    // panel has not been measured yet.
    if (FLabel->text() == text && FWidth > 0)
        return;
    FLabel->setText(text);
    updateGeometryOfChildren();
}

void TInfoPanel::setTrailingWidget(QWidget* widget)
{
    FTrailingWidget = widget;
    widget->setParent(this);
    // A hidden panel is measured when it first shows a text.
    if (!isHidden())
        updateGeometryOfChildren();
}

void TInfoPanel::updateGeometryOfChildren()
{
    const int trailingHeight = FTrailingWidget ? FTrailingWidget->sizeHint().height() : 0;
    const int height = std::max(FLabel->sizeHint().height(), trailingHeight);
    const int labelWidth = RoundUpToTen(FLabel->fontMetrics().horizontalAdvance(FLabel->text()) + 2);
    FLabel->setGeometry(LabelLeft, 0, labelWidth, height);
    int wanted = LabelLeft + labelWidth;
    if (FTrailingWidget) {
        const QSize size = FTrailingWidget->sizeHint();
        FTrailingWidget->setGeometry(wanted + 6, 0, size.width(), height);
        wanted = wanted + 6 + size.width() + 8;
    }
    // FWidth only grows.
    FWidth = std::max(FWidth, wanted);
    setFixedSize(FWidth, height);
}
