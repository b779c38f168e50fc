#pragma once
// An empty child dialog with the caption and size of a dialog whose window
// has not been built yet; its command already opens and closes it.

#include "app/ui/CChildDialog.h"

class CPlaceholderDlg : public CChildDialog {
    Q_OBJECT
public:
    // sizeDu: the template's size in dialog units.
    CPlaceholderDlg(QWidget *view, int templateId, const QString &caption, const QSize &sizeDu);
};
