#include "ui/common/tool_window_geometry.h"

Qt::Edges ToolWindowEdgesAt(QPoint pointInWindow, QSize windowSize)
{
    const int64_t dx = pointInWindow.x();
    const int64_t dy = pointInWindow.y();
    const bool nearLeft = dx <= ToolWindowEdgeReach;
    const bool nearTop = dy <= ToolWindowEdgeReach;
    const bool nearRight = windowSize.width() - dx <= ToolWindowEdgeReach;
    const bool nearBottom = windowSize.height() - dy <= ToolWindowEdgeReach;
    if (nearRight && nearBottom)
        return Qt::RightEdge | Qt::BottomEdge;
    if (nearRight && nearTop)
        return Qt::RightEdge | Qt::TopEdge;
    if (nearLeft && nearTop)
        return Qt::LeftEdge | Qt::TopEdge;
    if (nearLeft && nearBottom)
        return Qt::LeftEdge | Qt::BottomEdge;
    if (nearLeft)
        return Qt::LeftEdge;
    if (nearTop)
        return Qt::TopEdge;
    if (nearRight)
        return Qt::RightEdge;
    if (nearBottom)
        return Qt::BottomEdge;
    return {};
}

TBaseForm::TFormSides FormSidesOfEdges(Qt::Edges edges)
{
    TBaseForm::TFormSides sides = 0;
    if (edges.testFlag(Qt::TopEdge))
        sides |= TBaseForm::sideBit(TBaseForm::fsTop);
    if (edges.testFlag(Qt::LeftEdge))
        sides |= TBaseForm::sideBit(TBaseForm::fsLeft);
    if (edges.testFlag(Qt::BottomEdge))
        sides |= TBaseForm::sideBit(TBaseForm::fsBottom);
    if (edges.testFlag(Qt::RightEdge))
        sides |= TBaseForm::sideBit(TBaseForm::fsRight);
    return sides;
}

TRectangle DraggedWindowArea(const TRectangle& start, Qt::Edges edges, QPoint delta, QSize minimumSize)
{
    TRectangle area = start;
    if (!edges) {
        area.left += delta.x();
        area.top += delta.y();
        return area;
    }
    if (edges.testFlag(Qt::LeftEdge)) {
        area.left += delta.x();
        area.width -= delta.x();
    }
    if (edges.testFlag(Qt::RightEdge))
        area.width += delta.x();
    if (edges.testFlag(Qt::TopEdge)) {
        area.top += delta.y();
        area.height -= delta.y();
    }
    if (edges.testFlag(Qt::BottomEdge))
        area.height += delta.y();
    return KeepMinimumSize(area, edges, minimumSize);
}

TRectangle KeepMinimumSize(const TRectangle& area, Qt::Edges edges, QSize minimumSize)
{
    TRectangle kept = area;
    if (kept.width < minimumSize.width()) {
        if (edges.testFlag(Qt::LeftEdge))
            kept.left = area.left + area.width - minimumSize.width();
        kept.width = minimumSize.width();
    }
    if (kept.height < minimumSize.height()) {
        if (edges.testFlag(Qt::TopEdge))
            kept.top = area.top + area.height - minimumSize.height();
        kept.height = minimumSize.height();
    }
    return kept;
}
