#include "params/CParamItemDelegate.h"

#include <QApplication>
#include <QPainter>

void CParamItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette &pal = option.palette;
    if (selected)
        painter->fillRect(option.rect, pal.brush(QPalette::Highlight));
    QRect text = option.rect.adjusted(3, 0, -3, 0);
    const QVariant check = index.data(Qt::CheckStateRole);
    if (check.isValid()) {
        QStyleOptionViewItem box(option);
        box.rect = QRect(option.rect.left() + 3, option.rect.top(), 13, option.rect.height());
        box.state = (box.state & ~(QStyle::State_On | QStyle::State_Off))
                    | (check.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, option.widget);
        text.setLeft(box.rect.right() + 5);
    }
    painter->save();
    painter->setClipRect(text);
    painter->setFont(option.font);
    painter->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QString s = index.data(Qt::DisplayRole).toString();
    auto it = m_texts.find(s);
    if (it == m_texts.end()) {
        if (m_texts.size() > 8192)
            m_texts.clear(); // bounded, whatever the list shows over time
        it = m_texts.insert(s, QStaticText(s));
        it->setTextFormat(Qt::PlainText);
        it->prepare(QTransform(), option.font);
    }
    const int y = text.top() + (text.height() - option.fontMetrics.height()) / 2;
    painter->drawStaticText(QPoint(text.left(), y), *it);
    painter->restore();
}
