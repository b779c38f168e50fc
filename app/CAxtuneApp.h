#pragma once
// The application: creates the document, the main frame and its view, shows
// the maximised main window and offers the About box.

#include <QObject>
#include <QStringList>

class CMainFrame;

class CAxtuneApp : public QObject {
    Q_OBJECT
public:
    // Takes --db PATH out of the program's arguments (AXTUNE_DB without it)
    // and chooses that drive database for every window. False, after the
    // database-failure box, when the option lacks its path or the file is
    // missing or unreadable; the program then ends.
    static bool ChooseDatabase(QStringList args);
    // False when the main frame could not be created; the program then ends.
    bool InitInstance();
    // The main window made by InitInstance (deleted when it closes).
    CMainFrame *mainWindow() const;

public slots:
    void OnAppAbout();
};
