#pragma once

#include <QScrollArea>

// A part of a window that scrolls only when the window is made shorter than
// the part wants, so that a window on a small screen keeps its buttons in
// view while a larger screen shows everything at once. Its size hint is the
// whole content; its minimum height is a few rows (less when the content is
// smaller), its minimum width the content's beside the scroll bar.
class TScrollingPage : public QScrollArea
{
    Q_OBJECT

public:
    // The most a page asks to keep when the window is short.
    static constexpr int MinimumRows = 4;

    // Takes the content; the page takes the content's object name with
    // "Scroller" added.
    explicit TScrollingPage(QWidget* content, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// The content in a TScrollingPage, for a layout or a tab in its place.
TScrollingPage* ScrollWhenShort(QWidget* content);
