#pragma once
// The application: creates the document, the main frame and its view, shows
// the maximised main window and offers the About box.

#include <QObject>

class CMainFrame;

class CAxtuneApp : public QObject {
    Q_OBJECT
public:
    // False when the main frame could not be created; the program then ends.
    bool InitInstance();
    // The main window made by InitInstance (deleted when it closes).
    CMainFrame *mainWindow() const;

public slots:
    void OnAppAbout();
};
