#pragma once
// The application: creates the document, the main frame and its view, shows
// the maximised main window and offers the About box.

#include <QObject>
#include <QStringList>

#include "ui/Language.h"

class CMainFrame;

class CAxtuneApp : public QObject {
    Q_OBJECT
public:
    // Takes --db PATH out of the program's arguments (AXTUNE_DB without it)
    // and chooses that drive database for every window. False, after the
    // database-failure box, when the option lacks its path or the file is
    // missing or unreadable; the program then ends.
    static bool ChooseDatabase(QStringList args);
    // Takes --lang en|zh out of the program's arguments: the language of the
    // windows. False, after a box saying so, for a value that is no language.
    static bool ChooseLanguage(QStringList args);
    // The language InitInstance installs: the one --lang chose, else the
    // locale's (LC_ALL, LC_MESSAGES, LANG).
    static language::Language ChosenLanguage();
    // False when the main frame could not be created; the program then ends.
    bool InitInstance();
    // The main window made by InitInstance (deleted when it closes).
    CMainFrame *mainWindow() const;

public slots:
    void OnAppAbout();
};
