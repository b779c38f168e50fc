/*
 * Starts child processes and turns their endings into plain values a test can compare. One
 * function runs a program to its end and hands back its status and output; the class keeps its
 * child alive as long as the object lives and takes the child's first line as the path to talk to.
 * A failure comes back as text.
 */
#include "InstallRun.h"

namespace installtest {

Run run(const QString &program, const QStringList &args, const QStringList &env, const QString &workDir,
        int timeoutMs)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString &entry : env) {
        // Only the first '=' splits an entry, so A=b=c sets A to b=c.
        const qsizetype eq = entry.indexOf(u'=');
        if (eq < 0)
            e.remove(entry);
        else
            e.insert(entry.left(eq), entry.mid(eq + 1));
    }
    p.setProcessEnvironment(e);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    Run r;
    if (!p.waitForStarted()) {
        r.err = "could not start " + program.toUtf8() + ": " + p.errorString().toUtf8();
        return r;
    }
    if (!p.waitForFinished(timeoutMs)) {
        // The child is reaped here, before p goes out of scope while it still runs.
        p.kill();
        p.waitForFinished();
        r.err = "did not finish: " + program.toUtf8();
        return r;
    }
    // After a crash exitCode() has no meaning, so -1 stands in for it.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

SimulatedDrive::SimulatedDrive(const QStringList &options)
{
    m_process.start(QStringLiteral(AXTUNE_DRIVESIM), QStringList{QStringLiteral("--no-publish")} + options);
    if (!m_process.waitForStarted()) {
        m_error = m_process.errorString();
        return;
    }
    while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(5000);
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    if (line.startsWith(u'/'))
        m_path = line;
    else
        m_error = QStringLiteral("drivesim announced no pty: ") + line +
                  QString::fromUtf8(m_process.readAllStandardError());
}

SimulatedDrive::~SimulatedDrive()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
}

} // namespace installtest
