/*
 * Paints a combo box in three places: the closed control in paintEvent, the rows of the drop-down
 * list through a delegate, and the edit field of the editable form through an event filter. All
 * three use the same two colours, which the setters store before applyColors puts them to work and
 * asks for repaints. The edit field can appear after construction, so event() hooks it once Qt has
 * polished it, and from then on eventFilter() paints beneath its text.
 */
#include "ui/CColorComboBox.h"

#include <QAbstractItemView>
#include <QChildEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

// Paints a text in the owner's colours: the text cell (the text's advance by
// the line height) in the text background colour, the text on top of it.
void paintColoredText(QPainter &p, const QRect &area, const QString &text, const QFont &font,
                      const QColor &fore, const QColor &back, Qt::LayoutDirection dir)
{
    if (text.isEmpty())
        return;
    const QFontMetrics fm(font);
    const int h = fm.height();
    // The cell is centred vertically: in an area 20 pixels high a font 14 high starts 3 pixels
    // down. Text wider than the area gets a cell as wide as the area and is cut there.
    QRect cell(area.left(), area.top() + (area.height() - h) / 2,
               qMin(fm.horizontalAdvance(text), area.width()), h);
    // Mirrors the cell for right-to-left layouts: 30 pixels wide at the left of a 100 pixel area,
    // it moves to x = 70.
    cell = QStyle::visualRect(dir, area, cell);
    // The painter belongs to the caller, so its clip, font and pen are put back at the end.
    p.save();
    p.setClipRect(area);
    p.fillRect(cell, back);
    p.setFont(font);
    p.setPen(fore);
    p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    p.restore();
}

// The drop-down list's entries.
class ColorItemDelegate : public QStyledItemDelegate {
public:
    ColorItemDelegate(CColorComboBox *owner) : QStyledItemDelegate(owner), m_pOwner(owner) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, selected ? option.palette.highlight() : QBrush(Qt::white));
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect area = option.rect.adjusted(3, 0, -3, 0);
        // A selected row keeps the palette's highlight colours, so the selection stays visible
        // whatever the owner's colours are.
        if (selected) {
            p->setPen(option.palette.highlightedText().color());
            p->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
            return;
        }
        paintColoredText(*p, area, text, option.font, colorref::toQColor(m_pOwner->textColor()),
                         colorref::toQColor(m_pOwner->textBackColor()), option.direction);
    }

private:
    // Also the delegate's QObject parent, which deletes it. The colours are read from it at each
    // paint, so a change needs only a repaint.
    CColorComboBox *m_pOwner;
};

} // namespace

CColorComboBox::CColorComboBox(QWidget *parent) : QComboBox(parent), m_brBack(Qt::white)
{
    setItemDelegate(new ColorItemDelegate(this));
    applyColors();
}

CColorComboBox::~CColorComboBox() = default;

bool CColorComboBox::event(QEvent *e)
{
    // The edit field of the editable form, however it was made editable:
    // its text background is painted under its own painting.
    if (e->type() == QEvent::ChildPolished) {
        QLineEdit *le = lineEdit();
        // The event comes for other children too. m_pColoredEdit keeps one edit field from being
        // hooked twice, and as a QPointer it turns null when that field is deleted, so a later one
        // is hooked as well.
        if (le && static_cast<QChildEvent *>(e)->child() == le && le != m_pColoredEdit) {
            le->installEventFilter(this);
            m_pColoredEdit = le;
            // Earlier calls found no edit field to colour, so the new one gets its palette here.
            applyColors();
        }
    }
    return QComboBox::event(e);
}

bool CColorComboBox::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Paint && watched == lineEdit()) {
        QLineEdit *le = lineEdit();
        // Painting on the edit field from outside its class works here because the filter runs
        // while its paint event is being delivered.
        QPainter p(le);
        p.fillRect(le->rect(), Qt::white);
        // With a selection only the white is laid down, and the edit field draws its own highlight
        // over it.
        if (!le->hasSelectedText()) {
            // Where QLineEdit puts unscrolled text: inside the text margins,
            // 2 pixels from the left.
            const QRect area = le->contentsRect().marginsRemoved(le->textMargins()).adjusted(2, 0, -2, 0);
            const QFontMetrics fm(le->font());
            const int h = fm.height();
            // The + 1 rounds an odd remainder up: 20 pixels of area and a 15 pixel font give an
            // offset of 3, where paintColoredText would give 2.
            const QRect cell(area.left(), area.top() + (area.height() - h + 1) / 2,
                             qMin(fm.horizontalAdvance(le->text()), area.width()), h);
            p.fillRect(cell, colorref::toQColor(m_crBack));
        }
        return false; // the edit field paints its text on top
    }
    return QComboBox::eventFilter(watched, e);
}

void CColorComboBox::SetBackColor(COLORREF cr)
{
    m_crBack = cr;
    applyColors();
}

void CColorComboBox::SetForeColor(COLORREF cr)
{
    m_crText = cr;
    applyColors();
}

void CColorComboBox::applyColors()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Text, colorref::toQColor(m_crText));
    pal.setBrush(QPalette::Base, m_brBack);
    pal.setBrush(QPalette::Window, m_brBack);
    pal.setBrush(QPalette::Button, m_brBack);
    setPalette(pal);
    if (QLineEdit *le = lineEdit()) {
        QPalette lp = le->palette();
        lp.setColor(QPalette::Text, colorref::toQColor(m_crText));
        // The edit field paints after the filter, so an opaque base would cover the text
        // background laid down there.
        lp.setColor(QPalette::Base, Qt::transparent);
        le->setPalette(lp);
        // The text background colour is in neither palette, so a change of it alone shows only
        // through these explicit updates.
        le->update();
    }
    if (view())
        view()->viewport()->update();
    update();
}

void CColorComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    p.fillRect(rect(), m_brBack);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QString text = opt.currentText;
    opt.currentText.clear(); // the text is drawn below, in the owner's colours
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    if (isEditable())
        return; // the edit field paints itself
    // The closed form has no edit field, so the text goes where the style would place one, with
    // one pixel kept free on either side.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                QStyle::SC_ComboBoxEditField, this);
    paintColoredText(p, field.adjusted(1, 0, -1, 0), text, font(), colorref::toQColor(m_crText),
                     colorref::toQColor(m_crBack), layoutDirection());
}
