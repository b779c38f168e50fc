/*
 * Words the message for a register transfer that stopped part-way, folding addresses into ranges.
 */
#include "cli/TransferReport.h"

#include <QStringList>

namespace cli {

QString registerRange(int first, int last)
{
    return first == last ? QString::number(first) : QStringLiteral("%1..%2").arg(first).arg(last);
}

QString registerRanges(const QList<int> &addresses)
{
    QStringList parts;
    // j runs to the end of a consecutive stretch: 60, 61, 62, 101 gives "60..62, 101". An empty
    // list gives an empty string.
    for (qsizetype i = 0; i < addresses.size();) {
        qsizetype j = i;
        while (j + 1 < addresses.size() && addresses[j + 1] == addresses[j] + 1)
            ++j;
        parts << registerRange(addresses[i], addresses[j]);
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

QString transferStopped(int first, int stoppedFirst, int stoppedLast, int end, const QString &how,
                        const QString &cause)
{
    QStringList parts;
    if (stoppedFirst > first)
        parts << registerRange(first, stoppedFirst - 1) + QStringLiteral(" written");
    parts << QStringLiteral("%1 %2: %3").arg(registerRange(stoppedFirst, stoppedLast), how, cause);
    if (stoppedLast + 1 < end)
        parts << registerRange(stoppedLast + 1, end - 1) + QStringLiteral(" not sent");
    // Singular only when one stopped register is the whole transfer: a stop at 45 within 0..169
    // adds written and unsent parts, hence the plural.
    const bool one = parts.size() == 1 && stoppedFirst == stoppedLast;
    return (one ? QStringLiteral("register ") : QStringLiteral("registers ")) + parts.join(QStringLiteral(", "));
}

} // namespace cli
