#include "params/CParamEdit.h"

#include "params/ParamDlgIds.h"

#include "app/ui/ControlId.h"
#include "common/PostedMessage.h"

CParamEdit::CParamEdit(QWidget *parent, QObject *list) : QLineEdit(parent), m_pList(list)
{
    setObjectName(idName(paramdlg::IDC_EDIT));
    setAlignment(Qt::AlignCenter);
    setFrame(false);
    hide();
}

void CParamEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    CPostedMessage finished(WM_EDIT_FINISHED, 0, 0);
    QCoreApplication::sendEvent(m_pList, &finished);
}
