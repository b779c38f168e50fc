/*
 * Builds an empty fixed-size child dialog; the template font is set first because toPixels
 * converts dialog units with it.
 */
#include "app/CPlaceholderDlg.h"

#include "app/ui/DialogUnits.h"
#include "app/Resource.h"

CPlaceholderDlg::CPlaceholderDlg(QWidget *view, int templateId, const QString &caption,
                                 const QSize &sizeDu)
    : CChildDialog(view)
{
    setObjectName(idName(templateId));
    setWindowTitle(caption);
    setFont(dlgunits::templateFont());
    setFixedSize(dlgunits::toPixels(font(), sizeDu));
}
