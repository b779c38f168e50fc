/*
 * Counts wrong values and stuck states and prints the soak's report lines. wrong() and stuck()
 * keep the current fault of each place in m_open and return early while it is unchanged; fine()
 * forgets it, so the next fault there counts again. A newly counted fault goes through note(),
 * which prints it and adds it to its kind for printKinds().
 */
#include "SoakTally.h"

#include <QRegularExpression>

#include <cstdio>

SoakTally::SoakTally() : m_start(std::chrono::steady_clock::now()) {}

int SoakTally::seconds() const
{
    return int(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_start)
                   .count());
}

void SoakTally::note(const char *kind, const QString &where, const QString &detail)
{
    static const QRegularExpression number(QStringLiteral("\\d+"));
    // Numbers become N so that places of one sort share a kind: "capture 12 CH3" and "capture 7
    // CH1" both count as "capture N CHN".
    ++m_kinds[QStringLiteral("%1: %2").arg(QLatin1String(kind), QString(where).replace(number, QStringLiteral("N")))];
    std::printf("soak: %4d s: %s: %s: %s\n", seconds(), kind, qPrintable(where), qPrintable(detail));
    // Flushed at each line, so that output sent to a file or pipe is current even while a step
    // hangs.
    std::fflush(stdout);
}

void SoakTally::wrong(const QString &where, const QString &what, const QString &detail)
{
    const QString key = QStringLiteral("wrong ") + where;
    // The default "\x01" stands for no open fault, so even an empty what differs from it and is
    // counted.
    if (m_open.value(key, QStringLiteral("\x01")) == what)
        return;
    m_open[key] = what;
    ++m_wrongValues;
    note("wrong value", where, detail);
}

void SoakTally::stuck(const QString &where, const QString &what, const QString &detail)
{
    const QString key = QStringLiteral("stuck ") + where;
    if (m_open.value(key, QStringLiteral("\x01")) == what)
        return;
    m_open[key] = what;
    ++m_stuckStates;
    note("stuck state", where, detail);
}

void SoakTally::fine(const QString &where)
{
    m_open.remove(QStringLiteral("wrong ") + where);
    m_open.remove(QStringLiteral("stuck ") + where);
}

void SoakTally::progress(int hangUps, int boxes) const
{
    std::printf("soak: %4d s: wrong values %d, stuck states %d, boxes %d, captures %d (%d whole), "
                "uploads %d, edits %d (%d skipped: not listed), unknown marks %d, alarm reads %d, monitor restarts %d, "
                "hang-ups %d\n",
                seconds(), m_wrongValues, m_stuckStates, boxes, captures, capturesWhole, uploads, edits,
                editsSkipped, unknownMarks, alarmReads, monitorRestarts, hangUps);
    std::fflush(stdout);
}

void SoakTally::printKinds() const
{
    for (auto it = m_kinds.begin(); it != m_kinds.end(); ++it)
        std::printf("soak: %6d x %s\n", it.value(), qPrintable(it.key()));
    std::fflush(stdout);
}

void SoakTally::finalLine(int boxes) const
{
    std::printf("soak: %d s, wrong values: %d, stuck states: %d, boxes: %d, captures: %d, uploads: %d\n",
                seconds(), m_wrongValues, m_stuckStates, boxes, captures, uploads);
    std::fflush(stdout);
}
