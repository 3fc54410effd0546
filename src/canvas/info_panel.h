#pragma once

// One labelled panel of a view's bottom rows (coordinate strip, brush,
// project size...). Showing a text makes it visible and widens it to fit;
// it never narrows while visible, so a panel does not flicker when its text
// becomes shorter.

#include <QString>
#include <QWidget>

class QLabel;

class TInfoPanel : public QWidget
{
public:
    explicit TInfoPanel(QWidget* parent, const QString& hint = QString());

    void showInfoText(const QString& text);
    QString text() const;
    // Placed 6 pixels right of the label; the panel then ends 8 pixels after it.
    void setTrailingWidget(QWidget* widget);
    // The width the panel has claimed so far.
    int claimedWidth() const { return FWidth; }

private:
    void updateGeometryOfChildren();

    QLabel* FLabel;
    QWidget* FTrailingWidget = nullptr;
    int FWidth = 0;
};
