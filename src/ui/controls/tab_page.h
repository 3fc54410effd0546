#pragma once

// A page of a QTabWidget that covers its own area. Behind a page the tab
// widget draws its frame with the style; a page that let it show through
// would have that frame drawn again for every change of one of its controls.
// This page paints a copy of what the tab widget draws behind it instead,
// made again when the page's place, size or look changes.

#include <QPixmap>
#include <QPoint>
#include <QWidget>

class QEvent;
class QPaintEvent;
class QStyle;
class QTabWidget;

class TTabPage : public QWidget
{
public:
    explicit TTabPage(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The tab widget this page is shown in, or none.
    QTabWidget* tabWidget() const;
    bool backdropFits(const QTabWidget& tabs) const;
    // Never while painting: the tab widget cannot be drawn inside a paint of its own.
    void refreshBackdrop();

    QPixmap FBackdrop;
    // What the copy was made for.
    QPoint FBackdropAt;
    qint64 FBackdropPalette = 0;
    const QStyle* FBackdropStyle = nullptr;
    bool FBackdropActive = false;
    bool FRefreshPosted = false;
};
