#pragma once
// What the install tests share: running a program as a shell would (exit
// status, stdout, stderr, extra environment), and the build tree's simulated
// drive on a pseudo-terminal in a child process, as a user tries it.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace installtest {

struct Run {
    int status = -1; // -1: crashed or did not finish
    QByteArray out, err;
    QString text() const { return QString::fromUtf8(out + err); }
};

// env: NAME=VALUE entries set in the child's copy of this process's
// environment, a bare NAME removed from it. Gives up after timeoutMs.
Run run(const QString &program, const QStringList &args, const QStringList &env = {},
        const QString &workDir = {}, int timeoutMs = 120000);

// drivesim from the build tree with extra options, serving on a pty until
// the object goes; path() is the pty it announced (empty when it did not
// start: error() says why).
class SimulatedDrive {
public:
    explicit SimulatedDrive(const QStringList &options);
    ~SimulatedDrive();
    SimulatedDrive(const SimulatedDrive &) = delete;
    SimulatedDrive &operator=(const SimulatedDrive &) = delete;
    QString path() const { return m_path; }
    QString error() const { return m_error; }

private:
    QProcess m_process;
    QString m_path;
    QString m_error;
};

} // namespace installtest
