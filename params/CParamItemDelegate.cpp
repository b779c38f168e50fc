#include "params/CParamItemDelegate.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QStaticText>

namespace {
// Laid-out texts by font and text, shared by every parameter list of the
// program (all on the user-interface thread): the lists show the same few
// hundred names, ranges and units again and again (scrolling, refills, the
// next window), so each is shaped once.
QStaticText &shaped(const QString &text, const QFont &font)
{
    static QHash<QString, QStaticText> cache;
    static QString cachedFont;
    const QString key = font.key();
    if (key != cachedFont || cache.size() > 8192) {
        cache.clear(); // one font at a time, and bounded whatever the lists show
        cachedFont = key;
    }
    auto it = cache.find(text);
    if (it == cache.end()) {
        it = cache.insert(text, QStaticText(text));
        it->setTextFormat(Qt::PlainText);
        it->prepare(QTransform(), font);
    }
    return *it;
}
} // namespace

void CParamItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette &pal = option.palette;
    if (selected) {
        painter->fillRect(option.rect, pal.brush(QPalette::Highlight));
    } else {
        // A marked row's colour (CParamListCtrl::SetRowMark); most cells have none.
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.isValid())
            painter->fillRect(option.rect, background.value<QBrush>());
    }
    QRect text = option.rect.adjusted(3, 0, -3, 0);
    const QVariant check = index.data(Qt::CheckStateRole);
    if (check.isValid()) {
        // The box where the style places it, which is also where a click
        // toggles it.
        QStyleOptionViewItem box(option);
        initStyleOption(&box, index);
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        box.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, option.widget);
        box.state = (box.state & ~(QStyle::State_On | QStyle::State_Off))
                    | (check.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, option.widget);
        text.setLeft(box.rect.right() + 4);
    }
    painter->save();
    painter->setClipRect(text);
    painter->setFont(option.font);
    painter->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const int y = text.top() + (text.height() - option.fontMetrics.height()) / 2;
    painter->drawStaticText(QPoint(text.left(), y),
                            shaped(index.data(Qt::DisplayRole).toString(), option.font));
    painter->restore();
}
