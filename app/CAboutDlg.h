#pragma once
// The About box: picture, contact lines, two links into the project's own
// documentation, the version line and the OK button.

#include <QDialog>
#include <QUrl>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget *parent = nullptr);

    // Targets of the two links (static texts 1041 and 1042).
    QUrl readmeUrl() const;
    QUrl docsUrl() const;
};
