#pragma once
// A started program for a test: the main frame, its view and the link state
// as CAxtuneApp::InitInstance makes them, with the program directory placed
// in the test's own working directory (so parallel tests never share a
// settings file) and every modal window answered by the interceptor.

#include "DialogInterceptor.h"

#include "app/CAxtuneApp.h"

#include <QPointer>
#include <QString>

class CAxtuneView;
class CMainFrame;
class QAction;

class AppFixture {
public:
    // programDir: created below the working directory; withSettingsDir makes
    // its Settings folder, as the build does beside the real program.
    explicit AppFixture(const QString &programDir = QStringLiteral("prog"),
                        bool withSettingsDir = true);
    ~AppFixture();

    bool started() const { return !m_frame.isNull(); }
    CMainFrame *frame() const { return m_frame; }
    CAxtuneView *view() const;
    QAction *command(int id) const;
    QString programDir() const { return m_programDir; }
    QString settingsFile() const { return m_programDir + QStringLiteral("/Settings/Setting.ini"); }

    DialogInterceptor dialogs;

private:
    CAxtuneApp m_app;
    QPointer<CMainFrame> m_frame;
    QString m_programDir;
};
