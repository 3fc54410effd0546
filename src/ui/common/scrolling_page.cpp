#include "ui/common/scrolling_page.h"

#include <QScrollBar>
#include <QStyle>

#include <algorithm>

TScrollingPage::TScrollingPage(QWidget* content, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(content->objectName() + QStringLiteral("Scroller"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The page looks as it did without the scroller: the window's colour
    // shows through, and the content's own palette (disabled look included) stays.
    setBackgroundRole(QPalette::Window);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(false);
    setWidget(content);
    content->setAutoFillBackground(false);
}

QSize TScrollingPage::sizeHint() const
{
    // Unlike a plain scroll area, not capped: the whole content where there is room.
    const QWidget* content = widget();
    if (content == nullptr)
        return QScrollArea::sizeHint();
    const QMargins margins = contentsMargins();
    QSize hint = content->sizeHint().expandedTo(content->minimumSizeHint());
    if (content->hasHeightForWidth())
        hint.setHeight(std::max(hint.height(), content->heightForWidth(hint.width())));
    return hint + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize TScrollingPage::minimumSizeHint() const
{
    const QWidget* content = widget();
    if (content == nullptr)
        return QScrollArea::minimumSizeHint();
    const QMargins margins = contentsMargins();
    const QSize contentMinimum = content->minimumSizeHint().expandedTo(content->minimumSize());
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int rows = MinimumRows * fontMetrics().height();
    // When short, the vertical bar takes its width beside the content.
    const int width = contentMinimum.width() + scrollBar + margins.left() + margins.right();
    const int height = std::min(contentMinimum.height(), rows) + margins.top() + margins.bottom();
    return {width, height};
}

TScrollingPage* ScrollWhenShort(QWidget* content)
{
    return new TScrollingPage(content, content->parentWidget());
}
