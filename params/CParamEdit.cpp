#include "params/CParamEdit.h"

#include "params/ParamDlgIds.h"

#include "ui/ControlId.h"
#include "common/PostedMessage.h"

#include <QKeyEvent>

CParamEdit::CParamEdit(QWidget *parent, QObject *list) : QLineEdit(parent), m_pList(list)
{
    setObjectName(idName(paramdlg::IDC_EDIT));
    setAlignment(Qt::AlignCenter);
    setFrame(false);
    hide();
}

bool CParamEdit::event(QEvent *e)
{
    // Taken before the widget's own handling would pass the focus along the
    // window's chain (or let the list move its current cell under the editor).
    if (e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        const bool other = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        if (!other && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)) {
            emit tabPressed(k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QLineEdit::event(e);
}

void CParamEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    CPostedMessage finished(WM_EDIT_FINISHED, 0, 0);
    QCoreApplication::sendEvent(m_pList, &finished);
}
