#pragma once
// Paints the parameter list's cells the way a report list does: one line of
// text, left-aligned and cut at the cell's edge, the check box in column 0,
// the selection as a full-row highlight, and a cell's own background colour
// (a marked row) where it has one. Plain drawing, without the general
// item delegate's per-cell layout, so the list paints in a fraction of the
// time (it is on screen while the drive is read).

#include <QStyledItemDelegate>

class CParamItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

};
