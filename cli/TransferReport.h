#pragma once
// How a transfer of registers tells what landed when it stopped short:
// "registers 0..39 written, 40..59 refused: value 0 outside 1..1000 at 45,
// 60..169 not sent".

#include <QList>
#include <QString>

namespace cli {

// "40..59", or "45" for one register.
QString registerRange(int first, int last);
// Addresses in ascending order as ranges: "60..79, 101".
QString registerRanges(const QList<int> &addresses);

// A transfer of the registers first..end-1 that stopped at
// stoppedFirst..stoppedLast: what went before it was written, what came after
// was not sent. how is what happened to the stopped ones ("refused",
// "failed"), cause why.
QString transferStopped(int first, int stoppedFirst, int stoppedLast, int end, const QString &how,
                        const QString &cause);

} // namespace cli
