#pragma once
// What a soak counts, and its report lines. A wrong value or a stuck state
// is counted once while it lasts: the same cell showing the same wrong value
// at every check is one wrong value, and it counts again only after it was
// right in between or went wrong another way.

#include <QHash>
#include <QMap>
#include <QString>

#include <chrono>

class SoakTally {
public:
    SoakTally();

    // where: what is wrong (a cell, a register, a capture's channel); what:
    // the wrong value or state, so that another wrong value counts anew.
    void wrong(const QString &where, const QString &what, const QString &detail);
    void stuck(const QString &where, const QString &what, const QString &detail);
    // where is right (again).
    void fine(const QString &where);

    int wrongValues() const { return m_wrongValues; }
    int stuckStates() const { return m_stuckStates; }

    int captures = 0;
    int capturesWhole = 0;
    int uploads = 0;
    int edits = 0;
    int editsSkipped = 0; // the list did not show the parameter to edit
    int unknownMarks = 0; // cells marked as not known at the latest check
    int monitorRestarts = 0;
    int alarmReads = 0;

    int seconds() const;
    // A progress line with every count; hangUps and boxes come from the
    // line and the box hooks.
    void progress(int hangUps, int boxes) const;
    // How many of each kind (where, its numbers left out) were counted.
    void printKinds() const;
    // The last line of a soak.
    void finalLine(int boxes) const;

private:
    void note(const char *kind, const QString &where, const QString &detail);

    std::chrono::steady_clock::time_point m_start;
    QHash<QString, QString> m_open; // where -> what, for what is wrong now
    QMap<QString, int> m_kinds;
    int m_wrongValues = 0;
    int m_stuckStates = 0;
};
