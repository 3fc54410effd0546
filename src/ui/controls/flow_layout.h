/*
 * Declares a layout whose height follows from its width, because narrowing it adds rows.
 */
#pragma once

#include <QLayout>
#include <QList>

#include <cstdint>

// Lays its items out left to right, wrapping to a new row where the width ends.
class TFlowLayout : public QLayout
{
public:
    explicit TFlowLayout(QWidget* parent, int32_t spacing = 4);
    ~TFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(FItems.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    // Tells Qt to ask heightForWidth; sizeHint alone describes a single row.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Returns the height used; with testOnly no item is moved.
    int doLayout(const QRect& rect, bool testOnly) const;

    // Owned: the destructor deletes the items still here, while takeAt hands ownership to its
    // caller.
    QList<QLayoutItem*> FItems;
    int32_t FSpacing;
};
