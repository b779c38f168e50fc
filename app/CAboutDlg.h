#pragma once
// The About box: picture, contact lines, two links into the project's own
// documentation, the version line and the OK button.

#include <QDialog>
#include <QUrl>
#include <functional>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget *parent = nullptr);

    // Targets of the two links (static texts 1041 and 1042).
    QUrl readmeUrl() const;
    QUrl docsUrl() const;

    // Opens a link's target with the desktop's handler; false when none could.
    // A test replaces it (null restores the desktop's).
    using UrlOpener = std::function<bool(const QUrl &)>;
    static void setUrlOpener(UrlOpener opener);

    // A click on a link: open it, or tell the user where the file lies.
    void OpenLink(const QUrl &url);
};
